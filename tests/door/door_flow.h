#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door/pithos.h"
#include "dropfile/session_info.h"
#include "platform/failure.h"
#include "platform/serial_kit.h"
#include "tests/framework/door_session.h"
#include "tests/support/fake_serial.h"

namespace aph::test {

// Header only, like the session fixture it stands on.
//
// Plays the caller by a script: each step waits until the door has sent its
// text, then types the reply and runs the step's action. The fixture's fake
// line still records every write.
class ScriptedCaller final : public SerialKit {
 public:
  struct Step {
    std::string await;
    std::string reply;
    std::function<void()> then = {};
  };

  explicit ScriptedCaller(FakeSerial& line) : line_(line) { InstallSerialKit(this); }
  ~ScriptedCaller() override { InstallSerialKit(&line_); }
  ScriptedCaller(const ScriptedCaller&) = delete;
  ScriptedCaller& operator=(const ScriptedCaller&) = delete;

  void Play(std::vector<Step> steps) {
    steps_.assign(steps.begin(), steps.end());
    heard_.clear();
  }

  void OpenComm(int port, int irq, int dataBits, int parity, long speed, int flowMode) override {
    line_.OpenComm(port, irq, dataBits, parity, speed, flowMode);
  }
  void CloseComm() override { line_.CloseComm(); }
  bool IsOpen() const override { return line_.IsOpen(); }
  void FlushComm() override { line_.FlushComm(); }
  int CommWaiting() override { return line_.CommWaiting(); }
  void FilterReceived(ReceiveFilter filter) override { line_.FilterReceived(std::move(filter)); }
  char ReadComm() override { return line_.ReadComm(); }
  void WriteComm(std::string_view bytes) override {
    line_.WriteComm(bytes);
    if (!line_.IsOpen()) return;
    heard_ += bytes;
    Answer();
  }
  bool OutputHeldTooLong() const override { return line_.OutputHeldTooLong(); }
  bool CarrierLost() override { return line_.CarrierLost(); }
  void SetDTR(bool on) override { line_.SetDTR(on); }
  int WaitHandle() const override { return line_.WaitHandle(); }

 private:
  void Answer() {
    while (!steps_.empty()) {
      const Step& step = steps_.front();
      const size_t at = heard_.find(step.await);
      if (at == std::string::npos) return;
      heard_.erase(0, at + step.await.size());
      const Step taken = step;
      steps_.pop_front();
      line_.QueueInput(taken.reply);
      if (taken.then) taken.then();
    }
  }

  FakeSerial& line_;
  std::deque<Step> steps_;
  std::string heard_;
};

// A whole door run against the fakes: PITHOS.CNF naming DOOR.SYS, a remote
// caller on COM1 at 2400 with 45 minutes left, and a fresh session as at
// program start.
class DoorFlowTest : public DoorSessionTest {
 protected:
  using Step = ScriptedCaller::Step;

  void SetUp() override {
    DoorSessionTest::SetUp();
    ResetSession();
    WriteFile("PITHOS.CNF", "DOOR.SYS\r\nTest BBS\r\nJo\r\nSmith\r\n");
    WriteDoorSys();
  }

  void WriteDoorSys(std::map<int, std::string> lines = {}) {
    lines.try_emplace(2, "2400");
    WriteFile("DOOR.SYS", DoorSysText(lines));
  }

  // The cursor-position probe answered as an ANSI terminal does, or not at
  // all; the probe discards what came before its answer.
  static Step Probe(bool ansi) { return {"\x1b[6n", ansi ? "\x1b[24;80R" : ""}; }
  // The caller's keys from the title screen on, typed ahead.
  static std::vector<Step> Typing(bool ansi, const std::string& keys) {
    return {Probe(ansi), {"APHORIUM", keys}};
  }

  void Run(std::vector<Step> script, const std::string& commandTail = "PITHOS.CNF") {
    caller_.Play(std::move(script));
    try {
      Pithos(commandTail);
    } catch (const ProgramEnd&) {
    }
  }

  const std::vector<std::string>& Writes() const { return serial_.Writes(); }
  std::string Sent() const { return serial_.Sent(); }
  // `count` writes from the first one that holds `first`.
  std::vector<std::string> WritesFrom(std::string_view first, size_t count) const {
    const auto& writes = Writes();
    for (size_t i = 0; i < writes.size(); ++i) {
      if (writes[i].find(first) != std::string::npos) {
        const size_t end = std::min(writes.size(), i + count);
        return {writes.begin() + static_cast<long>(i), writes.begin() + static_cast<long>(end)};
      }
    }
    return {};
  }

  ScriptedCaller caller_{serial_};
};

}  // namespace aph::test
