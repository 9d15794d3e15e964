#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/pithos_e2e.h"

namespace aph::test {
namespace {

const std::string kF10 = "\x1b[21~";
const std::string kClearScreen = "\x1b[1;37;40m\x1b[2J";
const std::string kWhite = "\x1b[1;37;40m";
const std::string kLightGreen = "\x1b[1;32;40m";

// One typed character's echo, as the caller's ANSI terminal gets it.
std::string Echo(int row, int column, const std::string& colour, char c) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "f" + colour + c;
}

std::string ChatLine(int row, const std::string& text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    bytes += Echo(row, static_cast<int>(i) + 1, kLightGreen, text[i]);
  }
  return bytes + "\r\n";
}

int MinuteOf(const std::string& hhmm) {
  return std::stoi(hhmm.substr(0, 2)) * 60 + std::stoi(hhmm.substr(3, 2));
}

class PithosChat : public PithosRun {
 protected:
  // The HH:MM that follows `text` in what the caller was sent.
  std::string TimeAfter(const std::string& text) {
    EXPECT_TRUE(caller_.Await(text, kPatience)) << caller_.Unawaited();
    EXPECT_TRUE(caller_.Await("\r\n", kPatience));
    const std::string& seen = caller_.Seen();
    return seen.substr(seen.rfind(text) + text.size(), 5);
  }
};

// F10 at the menu: the caller and the sysop type a line each, the sysop's
// Esc ends the chat, and the menu's input goes on.
TEST_F(PithosChat, BothSidesTypeAndTheSysopsEscEndsIt) {
  Start(WithSysop());
  ToMenu();
  ASSERT_TRUE(sysop_.Await("HOME=Help", kPatience));
  sysop_.Type(kF10);
  const std::string active = TimeAfter("Sysop CHAT active at ");
  caller_.Type("hello\r");
  ASSERT_TRUE(caller_.Await(ChatLine(3, "hello"), kPatience)) << caller_.Unawaited();
  sysop_.Type("hi there\r");
  ASSERT_TRUE(caller_.Await(ChatLine(4, "hi there"), kPatience)) << caller_.Unawaited();
  sysop_.Type("\x1b");
  const std::string ended = TimeAfter("Sysop CHAT ended at ");
  ASSERT_TRUE(sysop_.Await("Sysop CHAT ended at " + ended, kPatience)) << sysop_.Unawaited();

  // The menu's input holds the chat's ESC: the first key makes no choice.
  caller_.Type("q");
  ASSERT_NO_FATAL_FAILURE(QuitAtThePrompt());

  const std::string& seen = caller_.Seen();
  const size_t chat = seen.rfind(kClearScreen, seen.find("Sysop CHAT active at "));
  ASSERT_NE(chat, std::string::npos);
  EXPECT_EQ(seen.substr(chat, seen.find("Enter choice: ", chat) - chat),
            kClearScreen + "\x1b[1;1f" + kWhite + "Sysop CHAT active at " + active + "\r\n" +
                ChatLine(3, "hello") + ChatLine(4, "hi there") + "\r\n\r\n" + "\x1b[7;1f" + kWhite +
                "Sysop CHAT ended at " + ended + "\r\n" + Echo(8, 1, "\x1b[0;30;40m", 'q') +
                "\r\n" + "\x1b[8;30f" + kWhite)
      << seen.substr(chat);
  ExpectDropFileWrittenBack((MinuteOf(ended) - MinuteOf(active) + 1440) % 1440);
}

}  // namespace
}  // namespace aph::test
