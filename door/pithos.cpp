/*
 * Runs the quote door for one caller. Pithos sets the framework's door values, then goes through
 * start-up, the title screen and a menu loop that is left by ending the session or by an
 * exception. The stages share state through Framework(), which holds the title and the caller's
 * last answer, and Session(), which gives the user name for the log. EnterSection marks the
 * current section as control moves on.
 */
#include "door/pithos.h"

#include <cstdint>
#include <string>

#include "common/text_file.h"
#include "common/time_forms.h"
#include "door/add_quote.h"
#include "door/door_log.h"
#include "door/door_trap.h"
#include "dropfile/session_info.h"
#include "framework/framework_state.h"
#include "framework/line_input.h"
#include "framework/output.h"
#include "framework/session_end.h"
#include "framework/start_up.h"
#include "framework/viewer.h"
#include "platform/clock.h"
#include "platform/commands.h"
#include "terminal/text_case.h"

namespace aph {
namespace {

// A log of exactly this many bytes is still appended to.
constexpr std::int64_t kLogLimit = 15000;
constexpr int kConfigurationLines = 4;

struct MenuLine {
  std::string_view text;
  int row;
};
// The "{" pair shows the letter in yellow and the braces disappear.
constexpr MenuLine kMenu[] = {
    {"[{A{]dd a quote", 4},
    {"[{L{]ist quotes", 5},
    {"[{Q{]uit back to BBS", 6},
};
constexpr int kMenuColumn = 30;
constexpr int kChoiceRow = 8;

void SetDoorValues() {
  FrameworkState& door = Framework();
  door.DoorTitle = "Aphorium";
  door.DoorVersion = " Version 6.02 Release ";
  door.KeyboardTimeout = 500;
}

// The door uses none of the four lines, but it does not run without them.
void CheckConfiguration() {
  TextReader configuration("PITHOS.CNF");
  for (int i = 0; i < kConfigurationLines; ++i) configuration.ReadLine();
}

// The length is asked of the open log, so opening comes first. Past the limit, at 15001 bytes for
// instance, the log is closed, deleted and opened again before the session header goes in.
void OpenLogAnew() {
  OpenDoorLog();
  if (DoorLogLength() > kLogLimit) {
    CloseDoorLog();
    RunDosCommand("DEL PITHOS.LOG > NUL");
    OpenDoorLog();
  }
}

void WriteSessionHeader() {
  const ClockReading now = TheClock().Now();
  WriteDoorLog("Name: " + Session().UserName);
  WriteDoorLog("Time: " + TimeText(now) + "      Date: " + DateText(now));
}

// StartSession comes first because the header written last takes the user name from Session(). The
// section turns to Title before the log is opened, so a failure there falls under Title, not
// StartUp.
void StartUp(std::string_view commandTail) {
  StartSession(commandTail);
  DetectAnsi();
  CheckConfiguration();
  CountQuotesFrom(MostQuotesPerCall());
  EnterSection(DoorSection::Title);
  OpenLogAnew();
  WriteSessionHeader();
}

void TitleScreen() {
  const FrameworkState& door = Framework();
  ClearScreen();
  ShowText(door.DoorTitle + " " + door.DoorVersion,
           {.fore = 15, .row = 2, .centre = true, .textCase = TextCase::kUpper, .lineEnd = true});
  ShowText(std::string(79, '\xdf'), {.fore = 9, .centre = true, .lineEnd = true});
  NewLines(1);
  PressEnter();
}

void MainScreen() {
  EnterSection(DoorSection::MainScreen);
  ClearScreen();
  ShowText("-= " + Framework().DoorTitle + " =-",
           {.fore = 15, .row = 1, .centre = true, .lineEnd = true});
  for (const MenuLine& line : kMenu) {
    ShowText(line.text, {.fore = 10, .row = line.row, .column = kMenuColumn, .lineEnd = true});
  }
}

// The two blanks clear what an earlier answer left behind the prompt.
std::string Choice() {
  EnterSection(DoorSection::Choice);
  ShowText("Enter choice: ", {.fore = 15, .row = kChoiceRow, .column = kMenuColumn});
  ShowText(" ", {.fore = 15, .row = kChoiceRow, .column = 45});
  // The prompt's 14 characters fill columns 30 to 43. Blanking 45 before 44 leaves the cursor at
  // 45, where the answer is typed.
  ShowText(" ", {.fore = 15, .row = kChoiceRow, .column = 44});
  LineInput({.maxLength = 1, .echoFore = 0});
  return UpperCase(Framework().LastInput);
}

void ListQuotes() {
  EnterSection(DoorSection::AfterChoice);
  ClearScreen();
  ViewFile("QUOTES.", {.pauseAtEnd = true});
  ClearScreen();
}

[[noreturn]] void Quit() {
  EnterSection(DoorSection::AfterChoice);
  WriteDoorLog("---");
  // EndSession does not return, so the log has to be closed before it.
  CloseDoorLog();
  NewLines(3);
  EndSession("N");
}

[[noreturn]] void Menu() {
  MainScreen();
  for (;;) {
    const std::string choice = Choice();
    if (choice == "A") {
      AddQuote();
    } else if (choice == "L") {
      ListQuotes();
      // ListQuotes leaves a cleared screen, so the menu is drawn again. An answer that is none of
      // the three letters just brings the prompt back.
      MainScreen();
    } else if (choice == "Q") {
      Quit();
    }
  }
}

}  // namespace

void Pithos(std::string_view commandTail) {
  SetDoorValues();
  EnterSection(DoorSection::StartUp);
  try {
    StartUp(commandTail);
    TitleScreen();
    Menu();
  } catch (const Failure& failure) {
    DoorTrap(failure);
  }
}

}  // namespace aph
