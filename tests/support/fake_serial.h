#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/serial_kit.h"

namespace aph::test {

// A caller's line in memory: records what the program did to it and plays
// back what the test queued. Installed for the lifetime of the object. It has
// no wait handle, so waits move the fake clock instead.
class FakeSerial final : public SerialKit {
 public:
  struct OpenCall {
    int port, irq, dataBits, parity;
    long speed;
    int flowMode;
    bool operator==(const OpenCall&) const = default;
  };

  // `open` starts with the port already open, as after the door's start-up.
  explicit FakeSerial(bool open = false);
  ~FakeSerial() override;

  void OpenComm(int port, int irq, int dataBits, int parity, long speed, int flowMode) override;
  void CloseComm() override;
  bool IsOpen() const override { return open_; }
  void FlushComm() override;
  int CommWaiting() override;
  void FilterReceived(ReceiveFilter filter) override { filter_ = std::move(filter); }
  char ReadComm() override;
  void WriteComm(std::string_view bytes) override;
  bool OutputHeldTooLong() const override { return heldTooLong_; }
  bool CarrierLost() override { return carrierLost_; }
  void SetDTR(bool on) override { dtr_.push_back(on); }
  int WaitHandle() const override { return -1; }

  // What the caller types next, through the filter as it arrives; readable
  // only while the port is open.
  void QueueInput(std::string_view bytes);
  void SetCarrierLost(bool lost = true) { carrierLost_ = lost; }
  // The caller has held the output (XOFF) past the limit. Writes are still
  // recorded, so a test sees what the door sent after it.
  void HoldOutputTooLong() { heldTooLong_ = true; }

  // Each WriteComm call as its own string, so a test can see one write per text.
  const std::vector<std::string>& Writes() const { return writes_; }
  // Everything sent, joined.
  std::string Sent() const;
  void ClearWrites() { writes_.clear(); }
  const std::vector<OpenCall>& Opens() const { return opens_; }
  int Closes() const { return closes_; }
  int Flushes() const { return flushes_; }
  const std::vector<bool>& DtrCalls() const { return dtr_; }
  size_t Unread() const { return input_.size(); }

 private:
  bool open_;
  bool carrierLost_ = false;
  bool heldTooLong_ = false;
  ReceiveFilter filter_;
  std::deque<char> input_;
  std::vector<std::string> writes_;
  std::vector<OpenCall> opens_;
  int closes_ = 0;
  int flushes_ = 0;
  std::vector<bool> dtr_;
};

}  // namespace aph::test
