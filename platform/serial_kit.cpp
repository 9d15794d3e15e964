#include "platform/serial_kit.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/end_signals.h"
#include "platform/environment.h"
#include "platform/exit_restores.h"
#include "platform/failure.h"
#include "platform/host_io.h"
#include "platform/input_wait.h"
#include "platform/tcp_connect.h"

namespace aph {
namespace {

// A UART buffer that is full loses what comes next; so does ours, so a caller
// flooding the line can neither stall the door nor grow its memory.
constexpr size_t kReceiveCapacity = 64 * 1024;
// One pump reads at most this much, so a line that never pauses cannot hold
// the door inside a single call.
constexpr size_t kPumpLimit = 4 * kReceiveCapacity;
// While output waits on flow control, look at the carrier and the end signals
// this often.
constexpr int kFlowCheckMs = 250;

// What OpenComm changed on a terminal or a TCP socket, kept where a signal
// handler can put it back: plain data, no allocation.
struct SavedSettings {
  int fd;
  bool haveTermios;
  termios tio;
  // The socket's TCP_NODELAY as the kit found it; -1 on any other line.
  int noDelay;
};
SavedSettings saved[2];

std::string callerDevice;
double heldOutputLimit = 0;
bool heldTooLong = false;

volatile sig_atomic_t savedCount = 0;

// Notes a terminal's settings before OpenComm changes them.
void Save(int fd) {
  SavedSettings& s = saved[savedCount];
  s.fd = fd;
  s.haveTermios = isatty(fd) && tcgetattr(fd, &s.tio) == 0;
  socklen_t size = sizeof s.noDelay;
  if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &s.noDelay, &size) != 0) s.noDelay = -1;
  savedCount = savedCount + 1;
}

// Each gathered write is a whole screen: Nagle's algorithm would hold the
// next one back for the peer's delayed acknowledgement.
void SendAtOnce(const SavedSettings& s) {
  const int on = 1;
  if (s.noDelay == 0) setsockopt(s.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Puts the line's terminal settings back as OpenComm found them.
// Async-signal-safe and idempotent: CloseComm and a signal handler may both
// run it.
void RestoreSerialLine() {
  const sig_atomic_t count = savedCount;
  savedCount = 0;
  for (sig_atomic_t i = count; i-- > 0;) {
    const SavedSettings& s = saved[i];
    if (s.haveTermios) tcsetattr(s.fd, TCSANOW, &s.tio);
    if (s.noDelay == 0) setsockopt(s.fd, IPPROTO_TCP, TCP_NODELAY, &s.noDelay, sizeof s.noDelay);
  }
}

bool SameTerminal(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev &&
         sa.st_ino == sb.st_ino;
}

// One side of the line, read and written without ever blocking. A descriptor
// the host gave shares its open file, and with it the file status flags, with
// the host: making it non-blocking would outlive a door killed outright
// (SIGKILL restores nothing) and break the host. So only a descriptor of the
// kit's own is made non-blocking.
struct LineEnd {
  enum class Way {
    kOwn,     // opened by the kit, non-blocking
    kSocket,  // the host's socket: each call asks not to block
    kPolled,  // the host's pipe, or a terminal the kit cannot open again:
              // looked at before each call
  };
  int fd = -1;
  Way way = Way::kOwn;
  // Looked at: the most a write may carry without blocking once poll()
  // allows one. A pipe takes PIPE_BUF; a terminal promises room for one
  // byte only, and a longer write waits for the rest.
  size_t piece = PIPE_BUF;
};

// The way to a descriptor the host gave. A terminal is opened again, since
// looked at it could only be written a byte at a time.
LineEnd HostsEnd(int fd) {
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode)) return {fd, LineEnd::Way::kSocket};
  if (!isatty(fd)) return {fd, LineEnd::Way::kPolled};
  const std::string again = "/proc/self/fd/" + std::to_string(fd);
  const int own = ::open(again.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (own >= 0 && SameTerminal(fd, own)) return {own, LineEnd::Way::kOwn};
  if (own >= 0) ::close(own);
  return {fd, LineEnd::Way::kPolled, 1};
}

// poll() says whether `fd` is ready for `events` now; a hang-up or an error
// counts, so that the call that follows finds it.
bool ReadyNow(int fd, short events) {
  pollfd p{fd, events, 0};
  return poll(&p, 1, 0) > 0;
}

constexpr short kLineGone = POLLHUP | POLLERR | POLLNVAL;

// poll() says the other end of `fd` hung up, or the descriptor failed.
bool HungUp(int fd) {
  pollfd p{fd, 0, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & kLineGone);
}

// What read() and write() give, EAGAIN included, whatever the way.
ssize_t ReadSome(const LineEnd& end, char* bytes, size_t size) {
  switch (end.way) {
    case LineEnd::Way::kSocket:
      return ::recv(end.fd, bytes, size, MSG_DONTWAIT);
    case LineEnd::Way::kPolled:
      if (!ReadyNow(end.fd, POLLIN)) {
        errno = EAGAIN;
        return -1;
      }
      break;
    case LineEnd::Way::kOwn:
      break;
  }
  return ::read(end.fd, bytes, size);
}

ssize_t WriteSome(const LineEnd& end, std::string_view bytes) {
  switch (end.way) {
    case LineEnd::Way::kSocket:
      return ::send(end.fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    case LineEnd::Way::kPolled: {
      if (!ReadyNow(end.fd, POLLOUT)) {
        errno = EAGAIN;
        return -1;
      }
      return ::write(end.fd, bytes.data(), std::min(bytes.size(), end.piece));
    }
    case LineEnd::Way::kOwn:
      break;
  }
  return ::write(end.fd, bytes.data(), bytes.size());
}

struct SpeedCode {
  long speed;
  speed_t code;
};
constexpr SpeedCode kSpeeds[] = {{300, B300},     {1200, B1200},   {2400, B2400},
                                 {4800, B4800},   {9600, B9600},   {19200, B19200},
                                 {38400, B38400}, {57600, B57600}, {115200, B115200}};

void ApplyLineSettings(termios& tio, int dataBits, int parity, long speed) {
  for (const SpeedCode& s : kSpeeds) {
    if (s.speed != speed) continue;
    cfsetispeed(&tio, s.code);
    cfsetospeed(&tio, s.code);
  }
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD);
  tio.c_cflag |= dataBits == 5 ? CS5 : dataBits == 6 ? CS6 : dataBits == 7 ? CS7 : CS8;
  if (parity == kParityOdd) tio.c_cflag |= PARENB | PARODD;
  if (parity == kParityEven) tio.c_cflag |= PARENB;
}

// Raw mode as a UART gives it: no line editing, echo, signals or output
// translation. Character size and parity stay as the BBS set them unless a
// speed is given.
void MakeRaw(const SavedSettings& s, bool modemLines, int dataBits, int parity, long speed,
             int flowMode) {
  termios raw = s.tio;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CREAD;
  raw.c_cflag &= ~CRTSCTS;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // On a modem line the carrier is DCD, which the tty only watches without CLOCAL.
  if (modemLines) raw.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
  if (flowMode & kFlowXonXoff) raw.c_iflag |= IXON | IXOFF;
  if (flowMode & kFlowRtsCts) raw.c_cflag |= CRTSCTS;
  if (speed != kSpeedAsSet) ApplyLineSettings(raw, dataBits, parity, speed);
  tcsetattr(s.fd, TCSANOW, &raw);
}

// The descriptor an "fd:N" device names, as it must be: one the host left
// open. Any other is an absent line.
int HostsDescriptor(const std::string& device) {
  const int given = GivenDescriptor(device);
  if (given < 0 || fcntl(given, F_GETFD) < 0) {
    throw Failure{68, 0, device + " is not an open descriptor"};
  }
  return given;
}

// A port with no device behind it is an absent UART (68, Device
// unavailable), not a missing file.
[[noreturn]] void ThrowDeviceFailure(int error, const std::string& device) {
  if (error == ENOENT) throw Failure{68, 0, device};
  ThrowHostFailure(error, device);
}

// What exit and the fatal report do with the host's line: give it back.
void CloseHostLine();

class HostSerialKit final : public SerialKit {
 public:
  void OpenComm(int port, int /*irq*/, int dataBits, int parity, long speed,
                int flowMode) override {
    if (IsOpen()) CloseComm();
    const std::string device = CallerDevicePath(port);
    if (device == "stdio") {
      in_ = HostsEnd(STDIN_FILENO);
      out_ = HostsEnd(STDOUT_FILENO);
    } else if (device.starts_with("fd:")) {
      const int given = HostsDescriptor(device);
      fcntl(given, F_SETFD, fcntl(given, F_GETFD) | FD_CLOEXEC);
      in_ = out_ = HostsEnd(given);
    } else if (TcpAddressOf(device)) {
      // A host that waits for the door to connect: the connection is ours.
      in_ = out_ = {ConnectTcp(device), LineEnd::Way::kOwn};
    } else {
      const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) ThrowDeviceFailure(errno, device);
      in_ = out_ = {fd, LineEnd::Way::kOwn};
    }
    AddExitRestore(CloseHostLine, RestoreSerialLine);
    IgnoreBrokenPipes();
    // Both are noted before either changes: stdin and stdout may be one
    // terminal.
    Save(in_.fd);
    if (out_.fd != in_.fd) Save(out_.fd);
    int bits = 0;
    // A pty or a socket has no modem lines; there the carrier is the connection.
    modemLines_ = isatty(in_.fd) && ioctl(in_.fd, TIOCMGET, &bits) == 0;
    if (saved[0].haveTermios) MakeRaw(saved[0], modemLines_, dataBits, parity, speed, flowMode);
    if (savedCount == 2 && saved[1].haveTermios && !SameTerminal(in_.fd, out_.fd)) {
      MakeRaw(saved[1], false, dataBits, parity, speed, flowMode);
    }
    for (sig_atomic_t i = 0; i < savedCount; ++i) SendAtOnce(saved[i]);
    struct stat out {};
    watchOutput_ = out_.fd != in_.fd && fstat(out_.fd, &out) == 0 && S_ISFIFO(out.st_mode);
    carrierLost_ = lossReported_ = false;
    head_ = held_ = 0;
    ring_.assign(kReceiveCapacity, '\0');
    gathered_.clear();
    gathered_.reserve(2 * kOutputBound);
  }

  void CloseComm() override {
    if (!IsOpen()) return;
    FlushOutput();
    RestoreSerialLine();
    if (out_.way == LineEnd::Way::kOwn && out_.fd != in_.fd) ::close(out_.fd);
    if (in_.way == LineEnd::Way::kOwn) ::close(in_.fd);
    in_ = out_ = {};
    filter_ = nullptr;
    ring_.clear();
    ring_.shrink_to_fit();
    head_ = held_ = 0;
    gathered_.clear();
    gathered_.shrink_to_fit();
  }

  bool IsOpen() const override { return in_.fd >= 0; }

  void FlushComm() override {
    if (!IsOpen()) return;
    if (isatty(in_.fd)) tcflush(in_.fd, TCIFLUSH);
    Pump();
    head_ = held_ = 0;
  }

  int CommWaiting() override {
    if (!IsOpen()) return 0;
    Pump();
    return static_cast<int>(held_);
  }

  int CommBuffered() override { return static_cast<int>(held_); }

  void FilterReceived(ReceiveFilter filter) override { filter_ = std::move(filter); }

  char ReadComm() override {
    if (!IsOpen()) return '\0';
    if (held_ == 0) Pump();
    if (held_ == 0) return '\0';
    const char c = ring_[head_];
    head_ = (head_ + 1) % ring_.size();
    --held_;
    return c;
  }

  void WriteComm(std::string_view bytes) override {
    if (!IsOpen()) return;
    gathered_ += bytes;
    OutputAppended();
  }

  std::string& OutputBuffer() override { return gathered_; }

  // What was appended while no port is open goes nowhere, as WriteComm's
  // bytes do.
  void OutputAppended() override {
    if (!IsOpen()) gathered_.clear();
    if (gathered_.size() >= kOutputBound) FlushOutput();
  }

  // A lost carrier does not stop a write: a modem without carrier still takes
  // commands ("ATH1" at hang-up), and a dead pty or socket fails at once.
  void FlushOutput() override {
    if (gathered_.empty()) return;
    // EPIPE, ECONNRESET, EIO: the line is gone.
    const auto writeSome = [this](std::string_view rest) { return WriteSome(out_, rest); };
    if (WriteWhole(writeSome, gathered_, [this] { return AwaitRoom(); }).error != 0) {
      carrierLost_ = true;
    }
    gathered_.clear();
  }

  bool OutputHeldTooLong() const override { return heldTooLong; }

  bool CarrierLost() override {
    if (!IsOpen()) return false;
    if (!carrierLost_) LookAtCarrier();
    return CarrierFoundLost();
  }

  bool CarrierFoundLost() override {
    if (!IsOpen()) return false;
    lossReported_ = carrierLost_;
    return carrierLost_;
  }

  // What was sent before DTR drops reaches the modem while it is on line.
  void SetDTR(bool on) override {
    if (!IsOpen() || !modemLines_) return;
    FlushOutput();
    if (!on) IgnoreCarrierDrop();
    int bit = TIOCM_DTR;
    ioctl(in_.fd, on ? TIOCMBIS : TIOCMBIC, &bit);
  }

  // Once the loss is reported the handle would wake every wait at once. Until
  // then it stays: a loss found by a read or a write must still wake the wait.
  int WaitHandle() const override { return IsOpen() && !lossReported_ ? in_.fd : -1; }

  // What a wait's poll() found waiting: a read the host cannot fill has
  // emptied the line for now, and the next poll() tells of more.
  void TakeInReady() {
    if (IsOpen()) Pump(PumpUntil::kShortRead);
  }

  // The output of a line that is a pipe each way, which a wait watches too:
  // its reader going away is a hang-up as well.
  int OutputHandle() const { return watchOutput_ && WaitHandle() >= 0 ? out_.fd : -1; }
  void LookAtOutput() {
    if (HungUp(out_.fd)) carrierLost_ = true;
  }

 private:
  void LookAtCarrier() {
    Pump();
    if (carrierLost_) return;
    if (modemLines_) {
      int bits = 0;
      if (ioctl(in_.fd, TIOCMGET, &bits) == 0 && !(bits & TIOCM_CD)) carrierLost_ = true;
    }
    if (HungUp(in_.fd) || (out_.fd != in_.fd && HungUp(out_.fd))) carrierLost_ = true;
  }

  enum class PumpUntil { kNothingLeft, kShortRead };

  // Moves what the host has received through the filter into the ring; what
  // does not fit is lost.
  void Pump(PumpUntil until = PumpUntil::kNothingLeft) {
    char chunk[4096];
    for (size_t total = 0; total < kPumpLimit && !carrierLost_;) {
      const ssize_t n = ReadSome(in_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      if (n <= 0) {
        carrierLost_ = true;  // end of input or EIO: the caller hung up
        return;
      }
      total += static_cast<size_t>(n);
      for (ssize_t i = 0; i < n; ++i) {
        auto byte = static_cast<unsigned char>(chunk[i]);
        if ((filter_ && !filter_(byte, byte)) || held_ == ring_.size()) continue;
        ring_[(head_ + held_) % ring_.size()] = static_cast<char>(byte);
        ++held_;
      }
      if (until == PumpUntil::kShortRead && static_cast<size_t>(n) < sizeof chunk) return;
    }
  }

  // Dropping DTR hangs the modem up; without CLOCAL the tty would hang up
  // with it and refuse the modem commands that follow. DCD is still read.
  void IgnoreCarrierDrop() {
    termios tio;
    if (tcgetattr(in_.fd, &tio) != 0) return;
    tio.c_cflag |= CLOCAL;
    tcsetattr(in_.fd, TCSANOW, &tio);
  }

  // Waits while flow control holds the output back; false when the carrier
  // went meanwhile or the program is asked to end. What the caller sends
  // meanwhile is taken in at once: the XON that lets the output go on may be
  // queued behind it.
  bool AwaitRoom() {
    if (heldTooLong) return false;
    const ClockReading heldSince = TheClock().Now();
    for (;;) {
      pollfd p[2] = {{out_.fd, POLLOUT, 0}, {in_.fd, POLLIN, 0}};
      const int ready = poll(p, 2, kFlowCheckMs);
      if (ready > 0 && ((p[0].revents | p[1].revents) & kLineGone)) {
        carrierLost_ = true;
        return false;
      }
      if (p[1].revents & POLLIN) Pump();
      if (p[0].revents & POLLOUT) return true;
      if (carrierLost_ || EndSignalled()) return false;
      if (ready == 0 && CarrierLost()) return false;
      if (heldOutputLimit > 0 && SecondsSince(heldSince) >= heldOutputLimit) {
        heldTooLong = true;
        return false;
      }
    }
  }

  LineEnd in_;
  LineEnd out_;
  bool modemLines_ = false;
  bool watchOutput_ = false;
  bool carrierLost_ = false;
  bool lossReported_ = false;
  ReceiveFilter filter_;
  std::vector<char> ring_;
  size_t head_ = 0;
  size_t held_ = 0;
  std::string gathered_;
};

HostSerialKit hostKit;
SerialKit* installed = &hostKit;

void CloseHostLine() { hostKit.CloseComm(); }

// Every wait for input watches the caller's line, whichever kit is installed;
// every wait sends what was gathered for the caller first. The wait's poll()
// is the one look at the line: what it wakes for is read at once, and a read
// finds a hang-up, an error or the end of input as well as the caller's keys.
[[maybe_unused]] const int lineSource = AddWaitSource({
    .kind = WaitSource::Kind::CallerInput,
    .handle = [] { return TheSerialKit().WaitHandle(); },
    .flush = [] { TheSerialKit().FlushOutput(); },
    .ready =
        [] {
          SerialKit& line = TheSerialKit();
          // A hang-up found by a read or a write and not yet reported wakes
          // the wait once: without the line's handle it would sleep to its
          // time-out.
          return (line.WaitHandle() >= 0 && line.CarrierFoundLost()) || line.CommBuffered() > 0;
        },
    // Only the host kit has a handle to wake for.
    .serve = [] { hostKit.TakeInReady(); },
});

[[maybe_unused]] const int outputSource = AddWaitSource({
    .kind = WaitSource::Kind::CallerInput,
    .handle = [] { return hostKit.OutputHandle(); },
    .serve = [] { hostKit.LookAtOutput(); },
});

}  // namespace

std::string& SerialKit::OutputBuffer() {
  appended_.clear();
  return appended_;
}

void SerialKit::OutputAppended() { WriteComm(appended_); }

SerialKit& TheSerialKit() { return *installed; }

std::string ComDevicePath(int port) {
  const std::string var = "APHORIUM_COM" + std::to_string(port);
  const std::string value = EnvironmentValue(var);
  if (!value.empty()) return value;
  return "/dev/ttyS" + std::to_string(port - 1);
}

void UseCallerDevice(std::string_view device) { callerDevice = device; }

std::string CallerDevicePath(int port) {
  return callerDevice.empty() ? ComDevicePath(port) : callerDevice;
}

void CheckCallerDevice(int port) {
  const std::string device = CallerDevicePath(port);
  // A connection is tried only by the session: the host listens only then.
  if (device == "stdio" || TcpAddressOf(device)) return;
  if (device.starts_with("fd:")) {
    HostsDescriptor(device);
    return;
  }
  if (::access(device.c_str(), R_OK | W_OK) != 0) ThrowDeviceFailure(errno, device);
}

bool CallerLineIsSocket(int port) {
  const std::string device = CallerDevicePath(port);
  if (TcpAddressOf(device)) return true;
  const int fd = device == "stdio" ? STDIN_FILENO : GivenDescriptor(device);
  struct stat line {};
  return fd >= 0 && fstat(fd, &line) == 0 && S_ISSOCK(line.st_mode);
}

int GivenDescriptor(std::string_view device) {
  constexpr std::string_view kPrefix = "fd:";
  if (!device.starts_with(kPrefix) || device.size() == kPrefix.size() || device.size() > 12) {
    return -1;
  }
  int fd = 0;
  for (char c : device.substr(kPrefix.size())) {
    if (c < '0' || c > '9') return -1;
    fd = fd * 10 + (c - '0');
  }
  return fd;
}

void LimitHeldOutput(double seconds) {
  heldOutputLimit = seconds;
  heldTooLong = false;
}

void InstallSerialKit(SerialKit* kit) { installed = kit ? kit : &hostKit; }

}  // namespace aph
