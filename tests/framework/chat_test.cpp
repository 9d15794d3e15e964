/*
 * Plays whole chats between sysop and caller on a fake clock. A test first schedules what both
 * sides type, then calls a door function that waits, such as LineInput or CheckPoint; its sleeps
 * reach the Moments clock, which plays the typing when it falls due. The call returns or throws
 * once the chat and what follows it are over, so the script has to be complete before it. Results
 * are read from the bytes sent to the caller, the local screen and the session's state.
 */
#include "framework/chat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "dropfile/session_info.h"
#include "framework/check_point.h"
#include "framework/framework_state.h"
#include "framework/line_input.h"
#include "framework/output.h"
#include "framework/sysop_keys.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "terminal/local_keyboard.h"
#include "terminal/local_screen.h"
#include "tests/framework/door_session.h"

namespace aph {
namespace {

constexpr unsigned char kF3 = scan::kF1 + 2;
constexpr unsigned char kF9 = scan::kF1 + 8;
constexpr unsigned char kF10 = scan::kF1 + 9;
const std::string kEsc = "\x1b";

const std::string kBlankRow(80, ' ');

// The fixture's clock, with moments at set seconds from its start: a wait
// that would sleep past the next one wakes then and plays it, as a poll on
// the line and the keyboard wakes when something is typed.
class Moments final : public Clock {
 public:
  explicit Moments(test::FakeClock& clock) : clock_(clock), start_(clock.Now()) {
    InstallClock(this);
  }
  // Puts the fixture's clock back, so that the installed clock is not left pointing at a destroyed
  // object.
  ~Moments() override { InstallClock(&clock_); }

  ClockReading Now() override { return clock_.Now(); }
  // A sleep plays one moment at most and then returns early: asked for 2 seconds with a moment at
  // 1, it advances the clock by 1, and the waiting code polls again and finds the input.
  void Sleep(double seconds) override {
    const double now = Elapsed();
    // A moment due exactly at the end of the sleep is played in it.
    if (moments_.empty() || moments_.begin()->first > now + seconds) {
      clock_.Advance(seconds);
      return;
    }
    const auto next = moments_.begin();
    // A moment already past, or a second one at the same time, plays at once; the clock does not
    // go back.
    clock_.Advance(std::max(0.0, next->first - now));
    // Taken out of the queue before it plays, so that a play which sleeps or schedules more does
    // not meet itself there.
    const std::function<void()> play = std::move(next->second);
    moments_.erase(next);
    play();
  }

  // The clock is set to `at`, and the seconds count from there.
  void StartAt(const ClockReading& at) {
    clock_.Set(at);
    start_ = at;
  }
  // Seconds count from the start, not from the call. Calls may come in whatever order; moments at
  // the same second play in the order they were added.
  void At(double second, std::function<void()> play) { moments_.emplace(second, std::move(play)); }
  double Elapsed() const { return SecondsSince(start_); }

 private:
  test::FakeClock& clock_;
  ClockReading start_;
  std::multimap<double, std::function<void()>> moments_;
};

// The caller waits at a prompt on row 20 when the sysop presses F10.
class ChatTest : public test::DoorSessionTest {
 protected:
  // The keys are armed here for tests that do not start a door session of their own.
  void SetUp() override {
    DoorSessionTest::SetUp();
    ArmForSysopKeys();
    AtThePrompt();
  }

  void AtThePrompt() {
    ClearScreen();
    ShowText("Enter choice: ", {.fore = 15, .row = 20, .column = 30});
    // From here on Sent() holds what came after the prompt, which lets tests compare it whole.
    serial_.ClearWrites();
  }

  void Caller(double second, std::string bytes) {
    // The bytes are captured by value, as the moment plays long after this call has returned.
    moments_.At(second, [this, bytes] { serial_.QueueInput(bytes); });
  }
  void Sysop(double second, std::string keys) {
    moments_.At(second, [this, keys] { TypeLocal(keys); });
  }
  void SysopPresses(double second, unsigned char scan) {
    moments_.At(second, [this, scan] { PressLocal(scan); });
  }

  bool Sent(const std::string& text) const {
    return serial_.Sent().find(text) != std::string::npos;
  }
  // Counts the opening lines sent since the prompt was drawn, so the number adds up over several
  // chats in one test.
  size_t ChatsStarted() const {
    const std::string sent = serial_.Sent();
    size_t count = 0;
    for (size_t at = sent.find("Sysop CHAT active at "); at != std::string::npos;
         at = sent.find("Sysop CHAT active at ", at + 1)) {
      ++count;
    }
    return count;
  }

  Moments moments_{clock_};
};

// The caller's ESC is not the sysop's: the chat goes on.
TEST_F(ChatTest, BothSidesTypeIntoOneTextUntilTheSysopsEsc) {
  PressLocal(kF10);
  Caller(1, "hi\r");
  Caller(2, kEsc);
  Sysop(3, "yo\r");
  Sysop(4, kEsc);
  Caller(5, "q");
  // F10 is already waiting, so the chat opens first; the "q" at second 5 then answers the prompt,
  // complete without Enter at a length of 1.
  LineInput({.maxLength = 1, .echoFore = 14});

  // Both sides' typing goes out in the same green, placed letter by letter, and the caller's ESC
  // sends nothing. The answer lands on row 8, below the chat, since the prompt on row 20 went with
  // the cleared screen.
  EXPECT_EQ(serial_.Sent(),
            "\x1b[1;37;40m\x1b[2J"
            "\x1b[1;1f\x1b[1;37;40mSysop CHAT active at 21:07\r\n"
            "\x1b[3;1f\x1b[1;32;40mh\x1b[3;2f\x1b[1;32;40mi\r\n"
            "\x1b[4;1f\x1b[1;32;40my\x1b[4;2f\x1b[1;32;40mo\r\n"
            "\r\n\r\n"
            "\x1b[7;1f\x1b[1;37;40mSysop CHAT ended at 21:07\r\n"
            "\x1b[8;1f\x1b[1;33;40mq\r\n");
  const LocalScreen& screen = TheLocalScreen();
  const std::vector<std::string> rows = {"Sysop CHAT active at 21:07", "", "hi", "yo", "", "",
                                         "Sysop CHAT ended at 21:07",  "q"};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(screen.RowText(static_cast<int>(i) + 1),
              rows[i] + std::string(80 - rows[i].size(), ' '))
        << "row " << i + 1;
  }
  EXPECT_EQ(screen.RowText(20), kBlankRow);
  EXPECT_EQ(screen.Cell(1, 1).attribute, 15);
  EXPECT_EQ(screen.Cell(3, 1).attribute, 10);
  EXPECT_EQ(screen.Cell(4, 2).attribute, 10);
  EXPECT_EQ(screen.Cell(7, 1).attribute, 15);
  EXPECT_EQ(Framework().ChatActive, 0);
}

// What the caller had typed before the chat is gone; the chat's ESC stands
// in its place.
TEST_F(ChatTest, InterruptedInputGoesOnWithTheChatsEsc) {
  serial_.QueueInput("ab");
  Sysop(1, kEsc);
  Caller(2, "c\r");
  moments_.At(0.5, [this] { PressLocal(kF10); });
  LineInput({.echoFore = 14});
  EXPECT_EQ(Framework().LastInput, kEsc + "c");
}

TEST_F(ChatTest, LongLineWrapsAndTheChatGoesOn) {
  PressLocal(kF10);
  // 75 letters, a blank and "words" make 81 characters, one too many for the row, so the last word
  // moves down whole and leaves nothing behind on row 3.
  Caller(1, std::string(75, 'x') + " words\r");
  Sysop(2, kEsc);
  CheckPoint();
  const LocalScreen& screen = TheLocalScreen();
  EXPECT_EQ(screen.RowText(3), std::string(75, 'x') + std::string(5, ' '));
  EXPECT_EQ(screen.RowText(4), "words" + std::string(75, ' '));
  EXPECT_EQ(screen.RowText(7).substr(0, 20), "Sysop CHAT ended at ");
}

struct CreditCase {
  const char* name;
  double startsAt;  // seconds since midnight
  double lasts;
  int minutes;
  const char* ended;
};

void PrintTo(const CreditCase& c, std::ostream* out) { *out << c.name; }

class ChatMinutes : public ChatTest, public ::testing::WithParamInterface<CreditCase> {};

TEST_P(ChatMinutes, AreGivenBack) {
  const CreditCase& c = GetParam();
  // The clock is set before the prompt is drawn and the status timer started, so that both belong
  // to the new time of day.
  moments_.StartAt({1996, 3, 5, c.startsAt});
  Framework().SessionStartMinute = static_cast<std::int16_t>(c.startsAt / 60);
  AtThePrompt();
  StartStatusTimer();
  Session().TimeAdjust = 5;
  PressLocal(kF10);
  Caller(c.lasts / 2, "still here\r");
  Sysop(c.lasts, kEsc);
  CheckPoint();
  EXPECT_TRUE(Sent(std::string("Sysop CHAT ended at ") + c.ended + "\r\n")) << serial_.Sent();
  // The minutes are taken off the adjustment, which may fall below zero: ten minutes turn 5 into
  // -5.
  EXPECT_EQ(Session().TimeAdjust, 5 - c.minutes);
  // Reckoned at the chat's end: the caller has what they had before it.
  EXPECT_EQ(Session().MinutesLeft, 40);
}

// 76029 is 21:07:09, and 600 seconds later it is 21:17:09. 86280.5 is just past 23:58, so 300
// seconds end at 00:03 on the next day and still count as 5 minutes. 40 seconds give back nothing.
INSTANTIATE_TEST_SUITE_P(Cases, ChatMinutes,
                         ::testing::Values(CreditCase{"TenMinutes", 76029, 600, 10, "21:17"},
                                           CreditCase{"AcrossMidnight", 86280.5, 300, 5, "00:03"},
                                           CreditCase{"UnderAMinute", 76029, 40, 0, "21:07"}),
                         test::CaseName());

// The chat's time is not the caller's idleness: the prompt that waited gets
// its whole keyboard time again from the chat's end.
TEST_F(ChatTest, TenMinuteChatDoesNotTimeTheWaitingPromptOut) {
  StartDoorSession();
  PressLocal(kF10);
  Caller(300, "a\r");
  Sysop(600, kEsc);
  EXPECT_THROW(LineInput({.maxLength = 1, .echoFore = 14}), ProgramEnd);
  const std::string sent = serial_.Sent();
  const size_t ended = sent.find("Sysop CHAT ended at 21:17");
  ASSERT_NE(ended, std::string::npos) << sent;
  // Searched from the chat's end, so that a timeout reported earlier would not pass.
  EXPECT_NE(sent.find("Keyboard timeout after 8.33 minutes", ended), std::string::npos);
  // The 500 seconds are the message's 8.33 minutes. Counted from the prompt's start they would
  // have run out during the 600-second chat.
  EXPECT_NEAR(moments_.Elapsed(), 600 + 500 + 3, 0.1);
}

TEST_F(ChatTest, CarrierLossInTheChatEndsTheSessionWithoutGivingItsMinutesBack) {
  StartDoorSession();
  PressLocal(kF10);
  moments_.At(120, [this] { serial_.SetCarrierLost(); });
  EXPECT_THROW(CheckPoint(), ProgramEnd);
  EXPECT_FALSE(Sent("Sysop CHAT ended"));
  EXPECT_EQ(TheLocalScreen().RowText(10).substr(19, 16), "Carrier lost ...");
  EXPECT_EQ(Session().TimeAdjust, 0);
  EXPECT_EQ(LineOf(ReadFile("DOOR.SYS"), 19), "43");
  // The session ends as the carrier drops, without waiting for a key from either side.
  EXPECT_NEAR(moments_.Elapsed(), 120, 0.1);
}

// Other keys and the status refresh are served inside the chat.
TEST_F(ChatTest, ToggleAndStatusRefreshGoOnInsideTheChat) {
  StartStatusTimer();
  PressLocal(kF10);
  std::string legend, status;
  SysopPresses(1, kF3);
  // The locals are captured by reference, which holds because the sysop's ESC at 41 comes after
  // both readings and CheckPoint returns after that.
  moments_.At(2, [&] { legend = TheLocalScreen().RowText(25); });
  moments_.At(40, [&] { status = TheLocalScreen().RowText(25); });
  Sysop(41, kEsc);
  CheckPoint();
  EXPECT_EQ(Session().PrinterOn, -1);
  EXPECT_EQ(legend.substr(0, 14), "  F3=Print[Y] ");
  // By second 40 the refresh has put the status line back over the key legend on row 25.
  EXPECT_EQ(status.substr(59, 9), "HOME=Help");
  EXPECT_EQ(ChatsStarted(), 1u);
}

// The sysop's press-Enter prompt keeps its one-shot across a chat, and the
// chat's lines still end.
TEST_F(ChatTest, ChatAtAPressEnterPromptKeepsBothLineEndings) {
  // Without ANSI no colour or cursor sequences are sent, and the chat can be compared as plain
  // text.
  Session().AnsiDetected = 0;
  Sysop(1, kEsc);
  moments_.At(0.5, [this] { PressLocal(kF10); });
  Caller(0.7, "hi\r");
  Caller(0.8, "yo\r");
  Caller(2, "\r");
  PressEnter();
  const std::string sent = serial_.Sent();
  const size_t chat = sent.find("Sysop CHAT active at 21:07\r\n");
  ASSERT_NE(chat, std::string::npos) << sent;
  // The comparison runs to the end of what was sent: the Enter at second 2 answers the prompt and
  // sends no line ending of its own, while those typed in the chat do.
  EXPECT_EQ(sent.substr(chat),
            "Sysop CHAT active at 21:07\r\nhi\r\nyo\r\n\r\n\r\n"
            "Sysop CHAT ended at 21:07\r\n");
  EXPECT_EQ(Framework().SuppressNewline, 0);
}

struct ArmingCase {
  const char* name;
  const char* displayLine;  // line 6 of DOOR.SYS
  std::vector<unsigned char> presses;
  bool chats;
};

void PrintTo(const ArmingCase& c, std::ostream* out) { *out << c.name; }

class ChatKeyArming : public ChatTest, public ::testing::WithParamInterface<ArmingCase> {};

TEST_P(ChatKeyArming, F10ChatsOnlyWhileTheDisplayIsOn) {
  const ArmingCase& c = GetParam();
  StartDoorSession({{6, c.displayLine}});
  for (unsigned char scan : c.presses) PressLocal(scan);
  // Ends the chat if one opens; without it CheckPoint would stay in the chat.
  TypeLocal(kEsc);
  CheckPoint();
  EXPECT_EQ(ChatsStarted(), c.chats ? 1u : 0u) << serial_.Sent();
  EXPECT_TRUE(Framework().TrappedKeys.empty()) << "a press while disarmed is lost, not kept";
}

// In the case F9, F10, F9 the display is on again at the end, yet the F10 pressed while it was off
// opens nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChatKeyArming,
    ::testing::Values(ArmingCase{"F10", "Y", {kF10}, true},
                      ArmingCase{"DisplayTurnedOff", "Y", {kF9, kF10}, false},
                      ArmingCase{"DisplayOffAndOnAgain", "Y", {kF9, kF9, kF10}, true},
                      ArmingCase{"PressWhileOffIsNotKept", "Y", {kF9, kF10, kF9}, false},
                      ArmingCase{"DisplayOffFromTheDropFile", "N", {kF10}, false},
                      ArmingCase{"F9ThenF10", "N", {kF9, kF10}, true}),
    test::CaseName());

struct InChatCase {
  const char* name;
  std::vector<unsigned char> presses;
};

void PrintTo(const InChatCase& c, std::ostream* out) { *out << c.name; }

// The chat's own key, and the display key that would arm it, start no
// second chat, during it or after it.
class KeysInsideAChat : public ChatTest, public ::testing::WithParamInterface<InChatCase> {};

TEST_P(KeysInsideAChat, StartNoSecondChat) {
  PressLocal(kF10);
  double second = 1;
  // The presses come a second apart from second 1 and the ESC a second after the last: three keys
  // at 1, 2 and 3, ESC at 4.
  for (unsigned char scan : GetParam().presses) SysopPresses(second++, scan);
  Sysop(second, kEsc);
  CheckPoint();
  EXPECT_EQ(ChatsStarted(), 1u);
  // A second pass would open a chat from an F10 that had been kept.
  CheckPoint();
  EXPECT_EQ(ChatsStarted(), 1u);
  // Both keys wait before the call, so this chat opens and closes within one CheckPoint.
  PressLocal(kF10);
  TypeLocal(kEsc);
  CheckPoint();
  EXPECT_EQ(ChatsStarted(), 2u) << "F10 is armed again after the chat";
}

INSTANTIATE_TEST_SUITE_P(Cases, KeysInsideAChat,
                         ::testing::Values(InChatCase{"F10", {kF10}},
                                           InChatCase{"DisplayOffAndOnThenF10", {kF9, kF9, kF10}}),
                         test::CaseName());

}  // namespace
}  // namespace aph
