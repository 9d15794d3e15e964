/*
 * Gives each test a known start and offers helpers for local keys and DOOR.SYS texts. The session,
 * screen and key buffer are reached through global accessors, so without the resets one test's
 * leftovers would reach the next. Typed keys go straight into the keyboard's buffer, and
 * DoorSysText only returns its text, leaving it to the test to write a file. The fake clock and
 * line are members, so they are already installed when SetUp runs.
 */
#include "tests/support/door_session.h"

#include <sstream>

#include "dropfile/session_info.h"
#include "framework/session_state.h"
#include "platform/local_keyboard.h"
#include "platform/local_screen.h"

namespace aph::test {

void DoorSessionTest::SetUp() {
  TempDirTest::SetUp();
  ResetSession();
  ResetFramework();
  TheLocalScreen() = LocalScreen();
  TheKeyboard().Buffer().clear();
  // The fields are set after ResetSession, which would otherwise undo them. Flags use -1 for yes
  // and 0 for no.
  SessionInfo& session = Session();
  session.LocalMode = 0;
  session.AnsiDetected = -1;
  session.CallerAnsi = -1;
  session.LocalDisplayOn = -1;
  session.NodeNumber = 1;
}

void DoorSessionTest::TearDown() {
  // Keys a test left unread must not reach a later test, which may not use this fixture.
  TheKeyboard().Buffer().clear();
  TempDirTest::TearDown();
}

void DoorSessionTest::TypeLocal(std::string_view text) {
  // The cast keeps characters above 127 positive where char is signed: 0xE9 is stored as 233, not
  // -23.
  for (char c : text) TheKeyboard().Buffer().push_back({static_cast<unsigned char>(c), 0, 0});
}

void DoorSessionTest::PressLocal(unsigned char scan, int shift) {
  // Character 0 marks a key that is known only by its scan code.
  TheKeyboard().Buffer().push_back({0, scan, shift});
}

std::string DoorSessionTest::DoorSysText(const std::map<int, std::string>& lines) {
  static const char* const kDefaults[52] = {"COM1:",
                                            "14400",
                                            "8",
                                            "1",
                                            "38400",
                                            "Y",
                                            "N",
                                            "N",
                                            "N",
                                            "Jo Caller",
                                            "Springfield",
                                            "555-0100",
                                            "555-0199",
                                            "SECRET",
                                            "100",
                                            "12",
                                            "12/01/26",
                                            "2700",
                                            "45",
                                            "GR",
                                            "24",
                                            "N",
                                            "1,2,3",
                                            "1",
                                            "12/31/99",
                                            "7",
                                            "Z",
                                            "3",
                                            "7",
                                            "0",
                                            "9999",
                                            "01/01/70",
                                            "C:\\BBS\\MAIN",
                                            "C:\\BBS\\GEN",
                                            "Jane Sysop",
                                            "Jo",
                                            "02:00",
                                            "Y",
                                            "Y",
                                            "N",
                                            "7",
                                            "0",
                                            "12/01/26",
                                            "21:00",
                                            "19:30",
                                            "99",
                                            "0",
                                            "120",
                                            "450",
                                            "Regular",
                                            "5",
                                            "3"};
  std::string text;
  for (int n = 1; n <= 52; ++n) {
    const auto replaced = lines.find(n);
    // Numbers start at 1 and the array at 0, so {10, "Al"} replaces "Jo Caller" at index 9.
    // Numbers outside 1 to 52 are ignored.
    text += (replaced != lines.end() ? replaced->second : kDefaults[n - 1]) + std::string("\r\n");
  }
  return text;
}

std::string DoorSessionTest::LineOf(const std::string& text, int number) {
  std::istringstream in(text);
  std::string line;
  // Each pass overwrites line, so the last one read remains. For "a\r\nb\r\n", number 2 gives "b",
  // while number 3 gives an empty string because getline clears line before it finds the end.
  for (int n = 0; n < number && std::getline(in, line); ++n) {
  }
  // getline removes the LF only, so the CR is still there to drop.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace aph::test
