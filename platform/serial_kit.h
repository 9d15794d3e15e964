#pragma once

#include <string_view>

namespace aph {

// Flow-control mode bits of OpenComm; mode 3 asks for both.
constexpr int kFlowXonXoff = 1;
constexpr int kFlowRtsCts = 2;

// The caller's line, with the operations and effects of the DOS serial kit.
// Abstract so a test can play the caller.
class SerialKit {
 public:
  virtual ~SerialKit() = default;
  // Opens port `port` (device $APHORIUM_COMn, see ComDevicePath). A speed of
  // 0 leaves the line's speed and settings as the BBS left them; flow mode 3
  // asks for XON/XOFF and RTS/CTS. Failures are thrown.
  virtual void OpenComm(int port, int irq, int dataBits, int parity, long speed, int flowMode) = 0;
  virtual void CloseComm() = 0;
  virtual bool IsOpen() const = 0;
  // Discards what the caller has sent and nobody has read.
  virtual void FlushComm() = 0;
  // How many received characters wait in the buffer.
  virtual int CommWaiting() = 0;
  // The next received character; NUL when none has arrived.
  virtual char ReadComm() = 0;
  // Sends the bytes whole; does nothing while no port is open.
  virtual void WriteComm(std::string_view bytes) = 0;
  // True once the carrier has dropped (hang-up, end of input, line error).
  virtual bool CarrierLost() = 0;
  virtual void SetDTR(bool on) = 0;
  // The handle a wait watches for received characters, or -1.
  virtual int WaitHandle() const = 0;
};

// The serial kit the program uses: the host one unless a test installed another.
SerialKit& TheSerialKit();
void InstallSerialKit(SerialKit* kit);

// Puts the host line's terminal settings and descriptor flags back as OpenComm
// found them. Async-signal-safe and idempotent: CloseComm, exit and a signal
// handler may all call it.
void RestoreSerialLine();

}  // namespace aph
