/*
 * Asks the sysop for the settings in two rounds and writes one configuration file after each.
 * Every question goes through Ask, which repeats until the line is acceptable, and is then
 * confirmed by itself; a summary confirms the round, and a "no" there asks all its questions
 * again. PITHOS.CNF is written before the second round begins, so a run that ends during that
 * round leaves it new and SAGEPICK.CNF untouched. The screen rows are fixed: heading on 5 to 7,
 * questions from 8 down.
 */
#include "setup/pithconf.h"

#include <string>
#include <string_view>

#include "common/text_file.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "setup/answer.h"
#include "terminal/text_case.h"

namespace aph {
namespace {

constexpr std::string_view kTitle = "Aphorium v6.00m Configuration Utility";
constexpr std::string_view kDefaultDoorInfo = "C:\\BBS\\DOOR.SYS";
constexpr std::string_view kCorrect = "Correct [Y/N]? ";
constexpr std::string_view kAllCorrect = "Is all this correct [Y/N]? ";

struct DoorAnswers {
  std::string doorInfo;
  std::string bbsName;
  std::string firstName;
  std::string lastName;
};

struct PublisherAnswers {
  std::string comPort;
  std::string output;  // "1" sends the quote, "2" leaves it in THEQUOTE.MXM
};

// The console echoes the Enter that ends an answer typed at a terminal that
// also shows the dialogue; anywhere else the line end is written here, so
// that what follows starts on a line of its own.
void EndAnswerLine() {
  if (!(ConsoleIsInteractive() && ConsoleIsTerminal())) ConsoleNewLine();
}

// Loops until TakeAnswer accepts the line. WholeLine accepts whatever is typed, so only SingleItem
// can bring "Redo from start", for example on a,b with its bare comma. An empty line is an
// accepted answer, so callers that need text must test for it.
std::string Ask(std::string_view prompt, AnswerForm form) {
  for (;;) {
    ConsolePrint(prompt);
    std::string typed;
    // Without this a script that runs out of answers would be asked forever.
    if (!ConsoleReadLine(typed)) throw Failure{62};
    EndAnswerLine();
    if (auto answer = TakeAnswer(form, typed)) return *answer;
    ConsolePrint("Redo from start");
    ConsoleNewLine();
  }
}

// Only a single Y, in either case and with blanks around it dropped, means yes; a bare Enter or
// "yes" counts as no and repeats the question.
bool Confirmed(std::string_view prompt) {
  ConsoleColour(11);
  return UpperCase(Ask(prompt, AnswerForm::SingleItem)) == "Y";
}

bool IsOneOrTwo(std::string_view answer) { return answer == "1" || answer == "2"; }

void ShowHeading(std::string_view fileName) {
  ConsolePrintLine(14, fileName);
  ConsolePrintLine(14, std::string(fileName.size(), '~'));
  ConsoleNewLine();
}

void SetUpScreen() {
  ConsoleClear();
  ConsolePrintLine(10, kTitle);
  ConsolePrintLine(2, std::string(kTitle.size(), '\xdf'));
  ConsoleNewLine();
  ConsoleNewLine();
  ShowHeading("PITHOS.CNF");
}

void AskDoorInfo(DoorAnswers& answers) {
  do {
    ConsoleClearRows(8, 17);
    ConsolePrintLine(15, "Path to and name of door info file");
    answers.doorInfo = UpperCase(Ask("[C:\\BBS\\DOOR.SYS]: ", AnswerForm::WholeLine));
    // The default is filled in before the echo, so the sysop confirms the path that will be
    // stored.
    if (answers.doorInfo.empty()) answers.doorInfo = kDefaultDoorInfo;
    ConsolePrintLine(7, answers.doorInfo);
    ConsoleNewLine();
  } while (!Confirmed(kCorrect));
}

void AskBbsName(DoorAnswers& answers) {
  for (;;) {
    ConsoleClearRows(8, 13);
    ConsoleColour(15);
    answers.bbsName = Ask("Enter your BBS's Name: ", AnswerForm::WholeLine);
    // In this for loop `continue` asks again at once. In a do-while like AskDoorInfo's it would
    // jump to the condition and ask to confirm an empty name.
    if (answers.bbsName.empty()) continue;
    ConsolePrintLine(7, answers.bbsName);
    ConsoleNewLine();
    if (Confirmed(kCorrect)) return;
  }
}

void AskSysopName(DoorAnswers& answers) {
  do {
    ConsoleClearRows(8, 12);
    ConsoleColour(15);
    answers.firstName = Ask("Enter SysOp's REAL First Name: ", AnswerForm::SingleItem);
    answers.lastName = Ask("Enter SysOp's REAL Last Name: ", AnswerForm::SingleItem);
    ConsolePrintLine(7, answers.firstName + " " + answers.lastName);
    ConsoleNewLine();
  } while (!Confirmed(kCorrect));
}

bool DoorSummaryConfirmed(const DoorAnswers& answers) {
  ConsoleClearRows(8, 12);
  ConsolePrintLine(15, "You have entered for: ");
  ConsoleNewLine();
  ConsolePrintLine(9, "Path to door info file: " + answers.doorInfo);
  ConsolePrintLine(9, "BBS Name: " + answers.bbsName);
  ConsolePrintLine(9, "Sysop's Name: " + answers.firstName + " " + answers.lastName);
  ConsoleNewLine();
  return Confirmed(kAllCorrect);
}

// A write that fails leaves the configuration as it was, never a torn one.
void WritePithosCnf(const DoorAnswers& answers) {
  const std::string lines[] = {answers.doorInfo, answers.bbsName, answers.firstName,
                               answers.lastName};
  ReplaceLines("PITHOS.CNF", lines);
}

void ShowPublisherHeading() {
  ConsoleClearRows(6, 17);
  // Row 5 is not cleared but written over: the 12 characters of SAGEPICK.CNF cover the 10 of
  // PITHOS.CNF. A shorter heading would leave the end of the old one showing.
  ConsoleLocate(5, 1);
  ShowHeading("SAGEPICK.CNF");
}

void AskComPort(PublisherAnswers& answers) {
  for (;;) {
    ConsoleClearRows(8, 19);
    ConsoleColour(15);
    answers.comPort = Ask("What Com Port do you use [1 or 2]: ", AnswerForm::SingleItem);
    // Everything after this relies on the answer being "1" or "2": it is stored as the port and
    // becomes part of the device name, so "2" leads to com2: in SendQuotes.
    if (!IsOneOrTwo(answers.comPort)) continue;
    ConsolePrintLine(7, "Com" + answers.comPort);
    ConsoleNewLine();
    if (Confirmed(kCorrect)) return;
  }
}

// "[n] text" with the number in light red, no line end.
void ShowChoice(std::string_view number, std::string_view text) {
  ConsoleColour(15);
  ConsolePrint("[");
  ConsoleColour(12);
  ConsolePrint(number);
  ConsoleColour(15);
  ConsolePrint("] ");
  ConsolePrint(text);
}

void AskQuoteOutput(PublisherAnswers& answers) {
  for (;;) {
    ConsoleClearRows(8, 19);
    ConsolePrintLine(15, "Do you want the quote to be: ");
    ShowChoice("1", "Sent to the user directly online... or");
    ConsoleNewLine();
    ShowChoice("2", "Put in the file THEQUOTE.MXM");
    answers.output = Ask("? ", AnswerForm::SingleItem);
    if (!IsOneOrTwo(answers.output)) continue;
    ConsolePrintLine(7, answers.output);
    ConsoleNewLine();
    if (Confirmed(kCorrect)) return;
  }
}

bool PublisherSummaryConfirmed(const PublisherAnswers& answers) {
  ConsoleClearRows(8, 12);
  ConsolePrintLine(15, "You have entered for: ");
  ConsoleNewLine();
  ConsolePrintLine(9, "Com Port: " + answers.comPort);
  ConsolePrintLine(
      9, std::string("OutPut for quote: ") +
             (answers.output == "1" ? "Send to User Directly Online" : "Put in THEQUOTE.MXM"));
  ConsoleNewLine();
  return Confirmed(kAllCorrect);
}

void WriteSagepickCnf(const PublisherAnswers& answers) {
  // SagepickMain reads this file by position, port first and destination second, so the order must
  // stay. SEND and FILE are the words SendQuotes compares with; AskQuoteOutput lets through only
  // "1" or "2", so anything but "1" here is "2".
  const std::string lines[] = {answers.comPort, answers.output == "1" ? "SEND" : "FILE"};
  ReplaceLines("SAGEPICK.CNF", lines);
}

void ShowClosing() {
  ConsoleClearRows(6, 17);
  // The 14 characters of the closing title cover the 12 of SAGEPICK.CNF, still standing on row 5.
  ConsoleLocate(5, 1);
  ConsolePrintLine(15, "A L L  D O N E");
  ConsoleNewLine();
  ConsolePrintLine(15, "Configuration is complete. Please read PITHOS.DOC to learn where to");
  ConsolePrintLine(15, "place the BAT files, etc. Thanks!");
}

}  // namespace

void PithconfMain() {
  SetUpScreen();

  // Declared outside the loop because the do-while condition, which shows the summary, cannot see
  // names declared in the body.
  DoorAnswers door;
  do {
    AskDoorInfo(door);
    AskBbsName(door);
    AskSysopName(door);
  } while (!DoorSummaryConfirmed(door));
  WritePithosCnf(door);

  ShowPublisherHeading();
  PublisherAnswers publisher;
  do {
    AskComPort(publisher);
    AskQuoteOutput(publisher);
  } while (!PublisherSummaryConfirmed(publisher));
  WriteSagepickCnf(publisher);

  ShowClosing();
}

}  // namespace aph
