/*
 * Stands in for the serial line: it records opens, closes, flushes and writes for a test to
 * inspect, and serves input from a queue the test fills. It is the installed kit from construction
 * to destruction.
 */
#include "tests/support/fake_serial.h"

namespace aph::test {

FakeSerial::FakeSerial(bool open) : open_(open) { InstallSerialKit(this); }

FakeSerial::~FakeSerial() { InstallSerialKit(nullptr); }

void FakeSerial::OpenComm(int port, int irq, int dataBits, int parity, long speed, int flowMode) {
  opens_.push_back({port, irq, dataBits, parity, speed, flowMode});
  open_ = true;
}

void FakeSerial::CloseComm() {
  ++closes_;
  open_ = false;
  // The filter does not outlive the connection; after a reopen, input arrives unfiltered until one
  // is set again.
  filter_ = nullptr;
}

void FakeSerial::FlushComm() {
  ++flushes_;
  // Drops unread input only; what was written stays on record.
  input_.clear();
}

void FakeSerial::QueueInput(std::string_view bytes) {
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    // The filter runs as a byte arrives, not as it is read, and a byte it refuses never enters the
    // queue.
    if (!filter_ || filter_(byte, byte)) input_.push_back(static_cast<char>(byte));
  }
}

// A closed line reports nothing waiting, but queued bytes stay and can be read once it is open.
int FakeSerial::CommWaiting() { return open_ ? static_cast<int>(input_.size()) : 0; }

char FakeSerial::ReadComm() {
  if (!open_ || input_.empty()) return '\0';
  const char c = input_.front();
  input_.pop_front();
  return c;
}

void FakeSerial::WriteComm(std::string_view bytes) {
  // Each call is kept apart, so a test can see how output was split; writes to a closed line are
  // dropped.
  if (open_) writes_.emplace_back(bytes);
}

std::string FakeSerial::Sent() const {
  std::string all;
  for (const std::string& w : writes_) all += w;
  return all;
}

}  // namespace aph::test
