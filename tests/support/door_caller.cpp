/*
 * Runs a built door as a child process and plays the far end of its line. A FarEnd holds a pty
 * master or a loopback TCP socket and gathers what arrives in one buffer, along which Await moves
 * a mark. Output is read only inside Type, Await and Drain, so a test has to call one of them
 * before it can see anything new. DoorProcess forks, reaches exec through ExecInChild, and
 * remembers whether the child has been reaped. Waits run against deadlines on the monotonic clock.
 */
#include "tests/support/door_caller.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "tests/support/child_exec.h"

namespace aph::test {
namespace {

// The monotonic clock, so that a change of the wall clock cannot stretch or cut a wait.
double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Rounds up, so that 0 means only that the deadline has passed: with 0.0004 s left the product
// truncates to 0 and the result is 1 ms. Without the added 1, the last fraction of a millisecond
// would look like the end.
int MsLeft(double deadline) {
  const double left = deadline - Now();
  return left > 0 ? static_cast<int>(left * 1000) + 1 : 0;
}

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

double Seconds(const timeval& tv) {
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

// In the forked child: the door's line, console and standard streams, then exec.
[[noreturn]] void Exec(const std::string& program, const DoorStart& start) {
  // An empty string becomes no value, which makes ExecInChild unset the variable, so the door does
  // not pick up the one in the test's own environment.
  const auto setting = [](const std::string& value) {
    return value.empty() ? std::nullopt : std::optional<std::string>(value);
  };
  // Each door's node socket in its own directory, so that doors run side by
  // side never meet in the host's run directory; start.env may say otherwise.
  ChildSetup setup{start.dir,
                   {{"APHORIUM_COM1", setting(start.com1)},
                    {"APHORIUM_CONSOLE", setting(start.console)},
                    {"SHELL", setting(start.shell)},
                    {"APHORIUM_RUN_DIR", start.dir + "/run"}},
                   start.fileSizeLimit,
                   start.user};
  // Appended last: ExecInChild goes through the list in order, so a name given here overrides the
  // same name above.
  for (const auto& [name, value] : start.env) setup.env.emplace_back(name, value);
  if (start.consoleControls) {
    // Only a session leader without a controlling terminal can take one, hence setsid first.
    // O_NOCTTY leaves the taking to the ioctl, and the session keeps the terminal after the
    // descriptor is closed.
    setsid();
    const int console = open(start.console.c_str(), O_RDWR | O_NOCTTY);
    ioctl(console, TIOCSCTTY, 0);
    close(console);
  }
  const int devNull = open("/dev/null", O_RDWR);
  // dup2 leaves close-on-exec clear on the copy, so streams 0 and 1 survive the exec. Standard
  // error stays the one the test has.
  dup2(start.socketOnStdio ? start.socket : devNull, STDIN_FILENO);
  const int out =
      start.terminal.empty() ? devNull : open(start.terminal.c_str(), O_RDWR | O_NOCTTY);
  dup2(start.socketOnStdio ? start.socket : out, STDOUT_FILENO);
  // The socket from DoorSocket() is close-on-exec since accept4, so the flag has to go for the
  // door to find it at the same number.
  if (start.socket >= 0 && !start.socketOnStdio) fcntl(start.socket, F_SETFD, 0);
  ExecInChild(program, start.args, setup);
}

}  // namespace

FarEnd::FarEnd() {
  // Close-on-exec keeps the door from inheriting this extra hold on its own line.
  slave_ = open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  fd_ = pty_.Master();
}

// One thread can make both ends: the listener's backlog lets the kernel complete the connection,
// so Connect returns before accept4 is called. The listener has then done its work.
FarEnd::FarEnd(OverTcp) : FarEnd(Awaiting{}) {
  Connect(port_);
  doorSocket_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener_);
  listener_ = -1;
}

FarEnd::FarEnd(Awaiting) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 lets the kernel choose a free port, which getsockname reads back, so tests running side
  // by side do not collide.
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener_, 1) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("no loopback TCP");
  }
  port_ = ntohs(address.sin_port);
}

bool FarEnd::Accept(double seconds) {
  // Polling first bounds the wait, since accept4 on this blocking listener could otherwise wait
  // without end.
  pollfd knock{listener_, POLLIN, 0};
  if (listener_ < 0 || poll(&knock, 1, MsLeft(Now() + seconds)) <= 0) return false;
  fd_ = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  return fd_ >= 0;
}

FarEnd::FarEnd(ToPort to) { Connect(to.port); }

void FarEnd::Connect(int port) {
  const sockaddr_in address = Loopback(port);
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("no loopback TCP");
  }
  // Set only after connect, which would otherwise return before the connection stands. Take needs
  // a non-blocking descriptor, or its last read would hang.
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

FarEnd::~FarEnd() { HangUp(); }

// After the first byte it reads until nothing is left. A drained line, an end of file and an error
// all end the loop alike, and fd_ stays set, so callers cannot tell a closed line from a quiet
// one.
void FarEnd::Take(int timeoutMs) {
  pollfd p{fd_, POLLIN, 0};
  if (p.fd < 0 || poll(&p, 1, timeoutMs) <= 0) return;
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(fd_, chunk, sizeof chunk);
    if (n <= 0) return;
    seen_.append(chunk, static_cast<size_t>(n));
  }
}

void FarEnd::Type(std::string_view bytes) {
  while (!bytes.empty() && fd_ >= 0) {
    pollfd p{fd_, POLLIN | POLLOUT, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    if (p.revents & POLLIN) Take(0);
    if (p.revents & POLLOUT) {
      const ssize_t n = write(fd_, bytes.data(), bytes.size());
      // A write may take only part of the bytes; the rest goes round again. EAGAIN and EINTR leave
      // them unchanged for another try, while another error gives up with the remainder unsent.
      if (n > 0) bytes.remove_prefix(static_cast<size_t>(n));
      if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    }
  }
}

// Searches before it looks at the time, so text already received is found even with 0 seconds.
// Each search starts at from_, so text split over two reads is still matched. With "Name? Name? "
// received, a first Await of "Name?" moves from_ from 0 to 5, and a second to 11.
bool FarEnd::Await(std::string_view text, double seconds) {
  const double deadline = Now() + seconds;
  for (;;) {
    const size_t at = seen_.find(text, from_);
    if (at != std::string::npos) {
      from_ = at + text.size();
      return true;
    }
    if (MsLeft(deadline) == 0 || fd_ < 0) return false;
    Take(MsLeft(deadline));
  }
}

void FarEnd::Drain(double seconds) {
  const double deadline = Now() + seconds;
  // The body runs at least once, so 0 seconds still takes in what has already arrived.
  do {
    Take(MsLeft(deadline));
  } while (MsLeft(deadline) > 0 && fd_ >= 0);
}

termios FarEnd::Modes() const {
  // Zeroed first: a TCP end has no slave, tcgetattr fails there, and the caller gets all zeros.
  termios modes{};
  tcgetattr(slave_, &modes);
  return modes;
}

// May be called again, as the destructor does after a test's own call, because each descriptor
// closed here is set to -1. The master belongs to pty_ and is left to it. With fd_ at -1, Type,
// Await and Drain stop reading and writing.
void FarEnd::HangUp() {
  if (fd_ >= 0 && fd_ != pty_.Master()) close(fd_);
  if (listener_ >= 0) close(listener_);
  listener_ = -1;
  pty_.Hangup();
  if (doorSocket_ >= 0) close(doorSocket_);
  doorSocket_ = -1;
  fd_ = -1;
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
}

std::string CallerDoorSys(const std::map<int, std::string>& changed) {
  static const char* const kLines[52] = {"COM1:",
                                         "2400",
                                         "8",
                                         "1",
                                         "38400",
                                         "Y",
                                         "N",
                                         "N",
                                         "N",
                                         "ADA QUILL",
                                         "Dover",
                                         "555-0100",
                                         "555-0199",
                                         "SECRET",
                                         "100",
                                         "12",
                                         "12/01/26",
                                         "2700",
                                         "45",
                                         "GR",
                                         "24",
                                         "N",
                                         "1,2,3",
                                         "1",
                                         "12/31/99",
                                         "2",
                                         "Z",
                                         "3",
                                         "7",
                                         "0",
                                         "9999",
                                         "01/01/70",
                                         "C:\\BBS\\MAIN",
                                         "C:\\BBS\\GEN",
                                         "Jane Sysop",
                                         "Ada",
                                         "02:00",
                                         "Y",
                                         "Y",
                                         "N",
                                         "7",
                                         "0",
                                         "12/01/26",
                                         "20:15",
                                         "19:30",
                                         "99",
                                         "0",
                                         "120",
                                         "450",
                                         "Regular",
                                         "5",
                                         "3"};
  std::string text;
  for (int n = 1; n <= 52; ++n) {
    const auto line = changed.find(n);
    // Line n is at index n - 1: {19, "5"} replaces the "45" at index 18.
    text += (line != changed.end() ? line->second : std::string(kLines[n - 1])) + "\r\n";
  }
  return text;
}

int ConnectToNodeSocket(const std::string& runDir) {
  // A directory that cannot be opened makes the iterator throw; -1 is for one without a socket
  // that answers.
  for (const auto& entry : std::filesystem::directory_iterator(runDir)) {
    const std::string path = entry.path().string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path has to fit with its terminating NUL, so one exactly as long as sun_path is passed
    // over too.
    if (!entry.is_socket() || path.size() >= sizeof address.sun_path) continue;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
      return fd;
    // A socket file may outlast its listener. When connect is refused, the search goes on to the
    // next entry.
    if (fd >= 0) close(fd);
  }
  return -1;
}

// Exec does not return, so only the parent leaves this constructor. If fork fails, pid_ is -1 and
// the checks for pid_ > 0 turn the other calls into no-ops.
DoorProcess::DoorProcess(const std::string& program, const DoorStart& start) {
  pid_ = fork();
  if (pid_ == 0) Exec(program, start);
}

DoorProcess::~DoorProcess() {
  // Once reaped, the number may belong to another process, so it must not be signalled again.
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void DoorProcess::Signal(int signal) {
  if (pid_ > 0 && !reaped_) kill(pid_, signal);
}

double DoorProcess::CpuSeconds() const {
  // The scheduler's count is to the nanosecond; stat's, in clock ticks, is
  // the way left where the kernel keeps no such count.
  std::ifstream schedstat("/proc/" + std::to_string(pid_) + "/schedstat");
  // The first field is the time spent on the CPU. If the file is absent or unreadable the
  // extraction fails and the code goes on to stat.
  if (double nanoseconds = 0; schedstat >> nanoseconds) return nanoseconds / 1e9;
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // After the command's name, which may hold blanks: fields 3 on, of which
  // the 12th and 13th are the user and system time in clock ticks.
  const size_t name = text.rfind(')');
  if (name == std::string::npos) return 0;
  // The closing bracket is followed by a blank, so name + 2 is the start of field 3. Skipping 11
  // fields passes 3 to 13 and leaves 14 and 15, the two times.
  std::istringstream fields(text.substr(name + 2));
  std::string field;
  for (int skipped = 0; skipped < 11; ++skipped) fields >> field;
  double user = 0;
  double system = 0;
  fields >> user >> system;
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The outcome is handed out once: after the door has been reaped, a further call returns the
// defaults, with ended false. The time is checked after wait4, so 0 seconds still looks once.
DoorEnd DoorProcess::Wait(double seconds) {
  DoorEnd end;
  const double deadline = Now() + seconds;
  while (pid_ > 0 && !reaped_) {
    int status = 0;
    rusage usage{};
    // WNOHANG keeps the deadline in force, and wait4 gives the usage of this child rather than a
    // sum over the children reaped so far.
    const pid_t got = wait4(pid_, &status, WNOHANG, &usage);
    if (got == pid_) {
      reaped_ = true;
      end.ended = true;
      end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      end.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
      end.peakRssKb = usage.ru_maxrss;
      break;
    }
    if (MsLeft(deadline) == 0) break;
    // Polling for the end of a child; nothing depends on how long this is.
    const timespec pause{0, 5'000'000};
    nanosleep(&pause, nullptr);
  }
  return end;
}

}  // namespace aph::test
