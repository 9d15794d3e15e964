/*
 * Checks how a session is ended from outside the door's own logic: by an idle keyboard, an expired
 * time limit, a lost carrier or an end signal. The tests drive this through LineInput, whose
 * waiting runs the check points, and expect ProgramEnd to be thrown out of it. A fake clock
 * supplies the time and a fake serial line records what the caller was sent, so both the order of
 * the messages and the seconds spent can be asserted. Other tests show when a session must go on.
 */
#include "framework/supervision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "dropfile/session_info.h"
#include "framework/framework_state.h"
#include "framework/line_input.h"
#include "framework/output.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "terminal/local_keyboard.h"
#include "terminal/local_screen.h"
#include "tests/framework/door_session.h"

namespace aph {
namespace {

class SupervisionTest : public test::DoorSessionTest {
 protected:
  // The value starts again from 0 at midnight, so a difference of two readings holds only within
  // one day.
  double Seconds() { return clock_.Now().secondsSinceMidnight; }
  bool Sent(const std::string& text) const {
    return serial_.Sent().find(text) != std::string::npos;
  }
};

struct TimeoutCase {
  const char* name;
  std::int16_t timeout;
  std::int16_t corrected;
  const char* message;
};

class KeyboardTimeouts : public SupervisionTest,
                         public ::testing::WithParamInterface<TimeoutCase> {};

// A limit that is too short is raised to 300 seconds and stored back, which the 30 and 0 cases
// show; 65 is left as it is. The message gives the limit in minutes: 500 / 60 is 8.33.
TEST_P(KeyboardTimeouts, IdleCallerIsWarnedAndSentBack) {
  StartDoorSession();
  Framework().KeyboardTimeout = GetParam().timeout;
  const double start = Seconds();
  EXPECT_THROW(LineInput({.echoFore = 10}), ProgramEnd);
  EXPECT_EQ(Framework().KeyboardTimeout, GetParam().corrected);
  const std::vector<std::string>& sent = serial_.Writes();
  // Stops the test here if too little was sent, since begin() + 5 would otherwise run past the
  // end.
  ASSERT_GE(sent.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 5),
            (std::vector<std::string>{"\r\n", "\r\n", std::string(GetParam().message) + "\a",
                                      "\r\n", "\r\n"}));
  EXPECT_TRUE(Sent("Thank you for using"));
  // The three seconds of the pause are counted as 54 ticks.
  const double idle = Seconds() - start;
  // 54 ticks at about 18.2065 a second take 2.97 seconds, which lies inside the window of 2.9 to
  // 3.1 after the limit.
  EXPECT_GT(idle, GetParam().corrected + 2.9);
  EXPECT_LT(idle, GetParam().corrected + 3.1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyboardTimeouts,
    ::testing::Values(
        TimeoutCase{"FiveHundred", 500, 500, "Keyboard timeout after 8.33 minutes . . ."},
        TimeoutCase{"ThreeHundred", 300, 300, "Keyboard timeout after 5.0 minutes . . ."},
        TimeoutCase{"SixtyFive", 65, 65, "Keyboard timeout after 1.8 minutes . . ."},
        TimeoutCase{"ThirtyIsRaised", 30, 300, "Keyboard timeout after 5.0 minutes . . ."},
        TimeoutCase{"ZeroIsRaised", 0, 300, "Keyboard timeout after 5.0 minutes . . ."}),
    test::CaseName());

// The text has 41 visible characters, so 39 of 80 columns are free and half of that, rounded down,
// gives column 19. The bell takes no column.
TEST_F(SupervisionTest, KeyboardTimeoutIsCentredForTheCaller) {
  Session().AnsiDetected = -1;
  EXPECT_THROW(LineInput({.echoFore = 10}), ProgramEnd);
  EXPECT_TRUE(Sent("\x1b[2;19f\x1b[1;31;40mKeyboard timeout after 8.33 minutes . . .\a"))
      << serial_.Sent();
}

// The limit runs out at 86300 + 500 = 86800, which is 400 seconds into the next day; the closing
// pause adds 3.
TEST_F(SupervisionTest, KeyboardTimeoutAcrossMidnight) {
  clock_.Set({1996, 3, 5, 86300});
  EXPECT_THROW(LineInput({.echoFore = 10}), ProgramEnd);
  EXPECT_NEAR(Seconds(), 400 + 3, 0.2);
}

// A caller who holds the output (XOFF) past the keyboard limit is as idle as
// one who types nothing. The write gives up and the output goes on; the next
// check point, which the prompt runs at once, times the caller out.
TEST_F(SupervisionTest, OutputHeldPastTheKeyboardLimitTimesOutAtTheNextCheckPoint) {
  StartDoorSession();
  serial_.HoldOutputTooLong();
  ShowText("held", {.fore = 15});
  // The write returns normally: giving up on held output does not itself end the session.
  EXPECT_EQ(serial_.Writes(), std::vector<std::string>{"held"});
  const double start = Seconds();
  EXPECT_THROW(LineInput({.echoFore = 10}), ProgramEnd);
  const std::vector<std::string>& sent = serial_.Writes();
  ASSERT_GE(sent.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(sent.begin() + 1, sent.begin() + 6),
            (std::vector<std::string>{"\r\n", "\r\n", "Keyboard timeout after 8.33 minutes . . .\a",
                                      "\r\n", "\r\n"}));
  EXPECT_EQ(std::ranges::count(sent, "Keyboard timeout after 8.33 minutes . . .\a"), 1);
  EXPECT_TRUE(Sent("Thank you for using"));
  // Only the closing pause passes after the prompt begins. A prompt that started the idle time
  // afresh would take 500 seconds more.
  EXPECT_NEAR(Seconds() - start, 3, 0.1);
}

// Sets the clock back once, as a time server's correction does, the first
// time the door looks at the keyboard: just after the prompt began.
class ClockSteppingKeyboard final : public LocalKeyboard {
 public:
  // Installs itself as the door's keyboard for as long as it lives. The clock is held by reference
  // and must outlive it.
  ClockSteppingKeyboard(test::FakeClock& clock, double back) : clock_(clock), back_(back) {
    InstallKeyboard(this);
  }
  ~ClockSteppingKeyboard() override { InstallKeyboard(nullptr); }
  void Pump() override {
    if (back_ > 0) clock_.StepBack(back_);
    // Cleared after the first call, so later looks at the keyboard leave the clock alone.
    back_ = 0;
  }
  int WaitHandle() const override { return -1; }

 private:
  test::FakeClock& clock_;
  double back_;
};

struct StepCase {
  const char* name;
  ClockReading promptAt;
};

class ClockSteppedBack : public SupervisionTest, public ::testing::WithParamInterface<StepCase> {};

// A step back must count neither as idle time nor as a new day. Taken as a passage over midnight,
// -0.5 seconds would become 86399.5 and time the caller out at once.
TEST_P(ClockSteppedBack, IsNoTimeAtAPrompt) {
  clock_.Set(GetParam().promptAt);
  const ClockSteppingKeyboard keyboard(clock_, 0.5);
  EXPECT_THROW(LineInput({.echoFore = 10}), ProgramEnd);
  EXPECT_TRUE(Sent("Keyboard timeout after 8.33 minutes"));
  // The 500 seconds count from the prompt's start, then the 3-second pause.
  EXPECT_EQ(clock_.Now().day, GetParam().promptAt.day);
  // IntoTheDayBefore goes from 0.2 back to 86399.7 of the day before, and still ends at 503.2 on
  // the prompt's own day.
  EXPECT_NEAR(Seconds(), GetParam().promptAt.secondsSinceMidnight + 503, 0.2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClockSteppedBack,
                         ::testing::Values(StepCase{"HalfASecond", {1996, 3, 5, 76029}},
                                           StepCase{"IntoTheDayBefore", {1996, 3, 6, 0.2}}),
                         test::CaseName());

TEST_F(SupervisionTest, EveryKeyGrantsTheFullKeyboardTimeAgain) {
  serial_.QueueInput("a");
  // With a maximum length of 1 the prompt returns on the key itself, without ENTER.
  LineInput({.maxLength = 1, .echoFore = 10});
  // One second short of the 500-second limit, so the second key is still accepted.
  clock_.Advance(499);
  serial_.QueueInput("b");
  LineInput({.maxLength = 1, .echoFore = 10});
  EXPECT_EQ(Framework().LastInput, "b");
}

// The pairs given to StartDoorSession replace lines of the drop file by number. Minutes left must
// be reckoned even with the display off, or the time limit would see no time left and end the
// session.
TEST_F(SupervisionTest, CallerWithTimeLeftIsNotTimedOutWhenTheDisplayStartsOff) {
  StartDoorSession({{6, "N"}});
  ASSERT_EQ(Session().LocalDisplayOn, 0);
  serial_.QueueInput("x");
  LineInput({.maxLength = 1, .echoFore = 10});
  EXPECT_EQ(Framework().LastInput, "x");
  EXPECT_EQ(Session().MinutesLeft, 45);
}

TEST_F(SupervisionTest, TimeLimitEndsTheSessionWhenOneMinuteIsLeft) {
  StartDoorSession({{19, "10"}});
  // Raised because the limit of 500 seconds would otherwise fire before the 540 that this test
  // needs.
  Framework().KeyboardTimeout = 3000;
  const double start = Seconds();
  EXPECT_THROW(LineInput({.echoFore = 10}), ProgramEnd);
  EXPECT_EQ(Session().MinutesLeft, 1);
  EXPECT_TRUE(Sent("Sorry, but your time has expired!\a"));
  // Only whole clock minutes count: nine have passed at 21:16:00, 531 seconds after the start, but
  // the limit is noticed at the refresh due at 540.
  EXPECT_TRUE(Sent("Thank you for using"));
  // 21:07:09 plus nine minutes, at the next 30-second refresh.
  EXPECT_NEAR(Seconds() - start, 9 * 60, 0.5);
}

TEST_F(SupervisionTest, CarrierLossEndsSilentlyAndWritesTheDropFileBack) {
  StartDoorSession();
  Session().SecurityLevel = 250;
  serial_.SetCarrierLost();
  EXPECT_THROW(LineInput({.echoFore = 10}), ProgramEnd);
  EXPECT_EQ(LineOf(ReadFile("DOOR.SYS"), 15), "250");
  // The single form feed comes from the start of the session. Nothing may follow it, since no
  // caller is left to read a farewell; the notice goes to the local screen alone.
  EXPECT_EQ(serial_.Writes(), std::vector<std::string>{"\f"});
  EXPECT_EQ(TheLocalScreen().RowText(10).substr(19, 34), "Carrier lost ... Loading Test BBS ");
  EXPECT_EQ(TheLocalScreen().Cell(10, 20).attribute, 12);
  EXPECT_EQ(TheLocalScreen().Cell(10, 37).attribute, 11);
  EXPECT_EQ(serial_.Closes(), 1);
}

// COM0: in the drop file makes the session local, so the carrier is not consulted and the key
// comes from the local keyboard.
TEST_F(SupervisionTest, LocalSessionIgnoresTheLine) {
  StartDoorSession({{1, "COM0:"}});
  ASSERT_EQ(Session().LocalMode, 1);
  serial_.SetCarrierLost();
  TypeLocal("q");
  LineInput({.maxLength = 1, .echoFore = 10});
  EXPECT_EQ(Framework().LastInput, "q");
}

TEST_F(SupervisionTest, EndSignalEndsTheSessionAsCarrierLossDoes) {
  // The block runs in a child process, so the raised signal and the exit do not touch the test
  // program. Exit code 0 means the prompt threw and the changed level reached the file, 1 that the
  // file lacks it, and 2 that the prompt returned.
  EXPECT_EXIT(
      {
        StartDoorSession();
        Session().SecurityLevel = 251;
        std::raise(SIGTERM);
        try {
          LineInput({.echoFore = 10});
        } catch (const ProgramEnd&) {
          std::exit(LineOf(ReadFile("DOOR.SYS"), 15) == "251" ? 0 : 1);
        }
        std::exit(2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace aph
