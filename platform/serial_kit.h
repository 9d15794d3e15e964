#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace aph {

// Flow-control mode bits of OpenComm; mode 3 asks for both.
constexpr int kFlowXonXoff = 1;
constexpr int kFlowRtsCts = 2;
// OpenComm's parity, and the speed that leaves the line as the BBS set it.
constexpr int kParityNone = 0;
constexpr int kParityOdd = 1;
constexpr int kParityEven = 2;
constexpr long kSpeedAsSet = 0;

// What the line's protocol makes of a byte as it arrives: true, with `data`
// set, for a byte the caller typed; false for one of the protocol's own.
using ReceiveFilter = std::function<bool(unsigned char byte, unsigned char& data)>;

// The caller's line, with the operations and effects of the DOS serial kit.
// Abstract so a test can play the caller.
class SerialKit {
 public:
  virtual ~SerialKit() = default;
  // Opens port `port` (device $APHORIUM_COMn, see ComDevicePath) in raw mode.
  // A speed of 0 leaves the line's speed, character size and parity as the
  // BBS left them; another speed sets them too (parity 0 none, 1 odd, 2 even).
  // The IRQ means nothing to a host. Flow mode 3 asks for XON/XOFF and
  // RTS/CTS. Failures are thrown (68 when the device does not exist). The
  // host kit gives the line back as it found it however the program ends.
  virtual void OpenComm(int port, int irq, int dataBits, int parity, long speed, int flowMode) = 0;
  virtual void CloseComm() = 0;
  virtual bool IsOpen() const = 0;
  // Discards what the caller has sent and nobody has read.
  virtual void FlushComm() = 0;
  // How many received characters wait in the buffer. The host kit keeps 64 KiB
  // unread; what arrives beyond that is lost, as in a UART overrun.
  virtual int CommWaiting() = 0;
  // Until the line closes, every byte received goes through `filter` before
  // the buffer keeps it: what a full buffer loses is then whole bytes the
  // caller typed, never part of the protocol's command. Empty: bytes are kept
  // as they come.
  virtual void FilterReceived(ReceiveFilter filter) = 0;
  // How many received characters the buffer holds, without looking at the
  // line for more. A kit that keeps nothing between looks counts them so.
  virtual int CommBuffered() { return CommWaiting(); }
  // The next received character; NUL when none has arrived.
  virtual char ReadComm() = 0;
  // Sends the bytes whole, waiting while flow control holds them back; does
  // nothing while no port is open. Gives up, with the rest unsent, when the
  // line is gone or an end signal arrived. The host kit gathers them and
  // sends them, in order and in one write where it can, at FlushOutput or
  // once kOutputBound bytes are gathered.
  virtual void WriteComm(std::string_view bytes) = 0;
  // A write built in place, for a writer that converts as it goes: what it
  // appends to OutputBuffer() goes as one WriteComm of those bytes at
  // OutputAppended(), and nothing writes between the two. The host kit hands
  // out what it gathers, so the bytes are copied no more.
  virtual std::string& OutputBuffer();
  virtual void OutputAppended();
  // Sends what WriteComm gathered, as WriteComm says. Every wait, pause and
  // hand-over of the line asks for it first, so the caller sees a screen in
  // one piece. A kit that writes at once has nothing to send.
  virtual void FlushOutput() {}
  // True once a write that flow control held back past its limit gave up
  // (see LimitHeldOutput).
  virtual bool OutputHeldTooLong() const = 0;
  // True once the carrier has dropped (DCD on a modem line; hang-up, end of
  // input or a line error on a pty, pipe or socket); false with no port open.
  // Looks at the line now.
  virtual bool CarrierLost() = 0;
  // The same as far as the waits, reads and writes so far have found it,
  // without looking at the line: a wait's poll() looks once for everything
  // that asks between two waits. A kit whose looks cost nothing looks.
  virtual bool CarrierFoundLost() { return CarrierLost(); }
  // Raises or drops DTR on a modem line; nothing elsewhere. Once DTR has been
  // dropped (the modem hangs up) DCD no longer hangs up the tty, so the modem
  // still takes the commands that follow.
  virtual void SetDTR(bool on) = 0;
  // The handle a wait watches for received characters, or -1; -1 too once
  // CarrierLost or CarrierFoundLost has reported the line gone.
  virtual int WaitHandle() const = 0;

 private:
  std::string appended_;
};

// What the host kit gathers at most before it writes.
constexpr size_t kOutputBound = 4096;

// The serial kit the program uses: the host one unless a test installed another.
SerialKit& TheSerialKit();
void InstallSerialKit(SerialKit* kit);

// The host device of serial port `port`: $APHORIUM_COMn, else /dev/ttyS(n-1).
// The value "stdio" stands for the program's own standard input and output.
std::string ComDevicePath(int port);

// The device the host kit's OpenComm opens, whatever the port: "stdio" (the
// program's standard input and output), "fd:N" (a descriptor the program was
// given, such as a BBS host's telnet socket), "tcp:HOST:PORT" (a host that
// waits for the door to connect, see ConnectTcp) or a device path; empty
// gives the port's own (ComDevicePath). A given descriptor is the host's:
// the kit never closes it, and no child program inherits it. A connection
// the door made is its own, closed with the line.
void UseCallerDevice(std::string_view device);
// The device OpenComm would open for `port`.
std::string CallerDevicePath(int port);
// Throws what OpenComm would throw for `port`'s device (a descriptor not
// open, a device not there or not to be opened) and opens or changes nothing;
// a "tcp:" place is not tried.
void CheckCallerDevice(int port);
// Whether that line is a socket, as a telnet connection is: standard input
// for "stdio", the descriptor of "fd:N", always for "tcp:". A host that runs
// the door on a pty or a pipe speaks telnet to the caller itself.
bool CallerLineIsSocket(int port);
// The descriptor that an "fd:N" device names; -1 for any other device.
int GivenDescriptor(std::string_view device);

// A write that flow control has held back for `seconds` gives up, the rest
// unsent, and from then on a write waits no more; 0 (the start) waits while
// the line lives.
void LimitHeldOutput(double seconds);

}  // namespace aph
