// A door reduced to its echo: waits on port 1, sends back what the caller
// typed, ends when the caller hangs up or the host asks it to. It stands in
// for pithos when echo_latency measures the serial kit and the wait.
#include <cstdio>
#include <string>

#include "platform/end_signals.h"
#include "platform/failure.h"
#include "platform/input_wait.h"
#include "platform/serial_kit.h"

int main() {
  using namespace aph;
  InstallEndSignals();
  SerialKit& line = TheSerialKit();
  try {
    line.OpenComm(1, 0, 8, 0, 0, kFlowXonXoff | kFlowRtsCts);
  } catch (const Failure& failure) {
    std::fprintf(stderr, "echo_loop: cannot open COM1 (failure %d)\n", failure.number);
    return 1;
  }
  while (!EndSignalled() && !line.CarrierFoundLost()) {
    WaitForInput(30);
    std::string echo;
    while (line.CommBuffered() > 0) echo += line.ReadComm();
    if (!echo.empty()) line.WriteComm(echo);
  }
  line.CloseComm();
  return 0;
}
