#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "tests/e2e/test_clock.h"
#include "tests/support/door_caller.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace aph::test {

// Generous: a loaded CI host is slow, and a passing run never waits this long.
constexpr double kPatience = 20;

// The far end as a test scripts it: an await is an assertion, and one that
// times out tells what was awaited and what had come since the last await.
class ScriptedEnd : public FarEnd {
 public:
  using FarEnd::FarEnd;

  ::testing::AssertionResult Await(std::string_view text, double seconds) {
    if (FarEnd::Await(text, seconds)) return ::testing::AssertionSuccess();
    // A flood may have come: its end is what tells.
    constexpr size_t kShown = 2000;
    const std::string came = Unawaited();
    return ::testing::AssertionFailure()
           << "awaited " << ::testing::PrintToString(std::string(text)) << " for " << seconds
           << " s; came since the last await (" << came.size() << " bytes"
           << (came.size() > kShown ? ", the last of them" : "") << "): "
           << ::testing::PrintToString(came.substr(came.size() - std::min(came.size(), kShown)));
  }
};

// The built pithos in a fresh directory: PITHOS.CNF naming DOOR.SYS, a
// DOOR.SYS of a remote caller on COM1 at 2400 with 45 minutes left, and a
// small QUOTES. The caller plays from the far end of a pty.
class PithosRun : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    WriteFile("PITHOS.CNF", "DOOR.SYS\r\nNight Owl BBS\r\nJo\r\nSmith\r\n");
    WriteFile("DOOR.SYS", DoorSys());
    WriteFile("QUOTES", kQuotes);
  }

  static constexpr const char* kQuotes =
      "The only thing we have to fear\r\nis fear itself.\r\n   -- F. D. Roosevelt\r\n+\r\n"
      "Well done is better than well said.\r\n \r\n   -- B. Franklin\r\n+\r\n";

  static std::string DoorSys(const std::map<int, std::string>& changed = {}) {
    return CallerDoorSys(changed);
  }

  // The latest minute the door's clock can show now; it shows none before
  // startMinute_.
  int LatestDoorMinute() const { return LocalMinute(LatestProgramSeconds(startSeconds_)); }

  // Starts the door with the caller on COM1 (unless `start` says otherwise).
  void Start(DoorStart start = {}, const std::string& program = BuiltProgram("pithos")) {
    start.dir = Dir();
    if (start.com1.empty()) start.com1 = caller_.Device();
    startSeconds_ = HostSeconds();
    startMinute_ = LocalMinute(startSeconds_);
    door_ = std::make_unique<DoorProcess>(program, start);
  }

  // Answers the cursor-position probe as an ANSI terminal does, or stays silent.
  void AnswerProbe(bool ansi) {
    ASSERT_TRUE(caller_.Await("\x1b[6n", kPatience)) << caller_.Seen();
    if (ansi) caller_.Type("\x1b[24;80R");
  }

  // Through the title screen to the menu's choice prompt.
  void ToMenu(bool ansi = true) {
    AnswerProbe(ansi);
    ASSERT_TRUE(caller_.Await("to Continue", kPatience)) << caller_.Seen();
    caller_.Type("\r");
    AwaitPrompt();
  }

  void AwaitPrompt() {
    ASSERT_TRUE(caller_.Await("Enter choice: ", kPatience)) << caller_.Unawaited();
  }

  // After a flood the door's receive buffer has lost what did not fit, so
  // the caller types `key` until the door shows `answer`.
  bool Nudge(const std::string& key, const std::string& answer) {
    for (int tries = 0; tries < kPatience * 4; ++tries) {
      caller_.Type(key);
      if (caller_.Await(answer, 0.25)) return true;
    }
    return false;
  }

  // From the menu to the first line of a new quote.
  void ToQuoteEntry() {
    caller_.Type("A");
    ASSERT_TRUE(caller_.Await("\x1b[13;1f", kPatience));
  }

  // Past the thanks for a quote the caller quits at the menu.
  void QuitAfterTheQuote() {
    ASSERT_TRUE(caller_.Await("Thanks for the quote", kPatience));
    caller_.Type("\rq");
  }

  // At the choice prompt the caller quits, and the door ends with status 0.
  void QuitAtThePrompt() {
    AwaitPrompt();
    caller_.Type("q");
    const DoorEnd end = End();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0);
  }

  DoorEnd End() {
    const DoorEnd end = door_->Wait(kPatience);
    endMinute_ = LatestDoorMinute();
    return end;
  }

  // The door with `sysop_` for its console, where a key ends a pause.
  DoorStart WithSysop() {
    DoorStart start;
    start.console = sysop_.Device();
    return start;
  }

  // Until the door ends, the sysop presses a key now and then, so that
  // pauses a key may cut short do not hold the test up; none once the door
  // has handed the terminal back, where it would only echo.
  DoorEnd EndPressingKeys() {
    for (int tries = 0; tries < kPatience * 20; ++tries) {
      const DoorEnd end = door_->Wait(0.05);
      if (end.ended) return end;
      if (!(sysop_.Modes().c_lflag & ECHO)) sysop_.Type(" ");
    }
    return End();
  }

  // DOOR.SYS as the door writes it back: the date of the last call with
  // dashes and the minutes left on line 19, however many minutes the run
  // took, with `givenBack` minutes more, and line 18 in seconds when they
  // changed; at `name` when it is elsewhere.
  void ExpectDropFileWrittenBack(int givenBack = 0, const std::string& name = "DOOR.SYS") {
    int elapsed = endMinute_ - startMinute_;
    if (elapsed < 0) elapsed += 1440;
    bool matched = false;
    for (int minutes = 0; minutes <= elapsed && !matched; ++minutes) {
      const int left = 45 - minutes + givenBack;
      matched = ReadFile(name) == DoorSys({{17, "12-01-26"},
                                           {18, std::to_string(left == 45 ? 2700 : left * 60)},
                                           {19, std::to_string(left)}});
    }
    EXPECT_TRUE(matched) << ReadFile(name);
  }

  ScriptedEnd caller_;
  ScriptedEnd sysop_;
  std::unique_ptr<DoorProcess> door_;
  double startSeconds_ = 0;
  int startMinute_ = 0;
  int endMinute_ = 0;
};

}  // namespace aph::test
