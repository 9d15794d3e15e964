/*
 * Frames the quote read from THETAG.TMP into THEQUOTE.MXM and then delivers it. The ANSI mode
 * picks one of two layouts, and the upper-cased destination picks what follows the write: SEND
 * copies the file to the COM port and the console, FILE types it and adds to PITHOS.LOG.
 * SagepickMain calls this after Pickquotes, and CommandTail is read here just for the graphics
 * report.
 */
#include "publisher/send_quotes.h"

#include <vector>

#include "common/append_whole.h"
#include "common/text_file.h"
#include "common/time_forms.h"
#include "platform/commands.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "publisher/run_state.h"
#include "terminal/text_case.h"

namespace aph {
namespace {

constexpr std::string_view kTitle = "Aphorium v6.02";

// Each sequence sets bold with 1 or clears every attribute with 0, so kDim's leading 0 undoes the
// bold left on by the colour before it.
constexpr std::string_view kFrame = "\x1b[1;34;40m";
constexpr std::string_view kTitleColour = "\x1b[1;36;40m";
constexpr std::string_view kQuoteColour = "\x1b[1;37;40m";
constexpr std::string_view kDim = "\x1b[0;34;40m";
constexpr std::string_view kReset = "\x1b[0m";

std::string Blanks(size_t n) { return std::string(n, ' '); }

void AddLine(std::string& text, std::string_view line) {
  text += line;
  text += "\r\n";
}

// The edges are 76 double bars plus a piece at each end, 78 columns in all, as wide as the rule in
// PlainText. The closing reset keeps the colours from running on into what the terminal shows
// next.
std::string AnsiText(std::span<const std::string> quoteLines) {
  const std::string rule(76, '\xcd');
  std::string text;
  AddLine(text, std::string(kFrame) + '\xc9' + rule + '\xbb');
  AddLine(text, std::string(kTitleColour) + Blanks(27) + std::string(kTitle) + Blanks(26));
  AddLine(text, std::string(kDim) + Blanks(27) + std::string(kTitle.size(), '~') + Blanks(25));
  for (const std::string& line : quoteLines) {
    if (!line.empty()) AddLine(text, " " + std::string(kQuoteColour) + line);
  }
  // The bottom edge ends in T pieces, not corners: the file keeps the look callers know.
  AddLine(text, std::string(kFrame) + '\xca' + rule + '\xca');
  AddLine(text, Blanks(60) + std::string(kDim));
  AddLine(text, kReset);
  return text;
}

std::string PlainText(std::span<const std::string> quoteLines) {
  const std::string rule(78, '=');
  std::string text;
  AddLine(text, rule);
  AddLine(text, Blanks(28) + std::string(kTitle) + Blanks(18));
  AddLine(text, Blanks(28) + std::string(kTitle.size(), '~'));
  for (const std::string& line : quoteLines) {
    if (!line.empty()) AddLine(text, " " + line);
  }
  AddLine(text, rule);
  AddLine(text, Blanks(60));
  return text;
}

void DirectedTo(std::string_view where) {
  ConsoleColour(15);
  ConsolePrint("Quote directed to: ");
  ConsoleColour(14);
  ConsolePrintLine(where);
}

void GraphicsReport(std::string_view offWord) {
  const auto word = GraphicsWord(CommandTail, offWord);
  if (!word) return;
  ConsoleColour(10);
  ConsolePrint("IBM Graphics and ANSI Color ");
  ConsoleColour(15);
  ConsolePrintLine(*word);
  ConsoleNewLine();
}

}  // namespace

std::string QuoteFileText(std::string_view ansiMode, std::span<const std::string> quoteLines) {
  return ansiMode == "ON" ? AnsiText(quoteLines) : PlainText(quoteLines);
}

// Date and time come from one clock reading, so both describe the same instant.
std::string LogLines(const ClockReading& at, std::string_view destination) {
  return "SagePick run on " + DateText(at) + " at " + RoundedTimeText(at) +
         " *** Destination: " + Blanks(14) + std::string(destination) + "\r\n---\r\n";
}

// Compares the whole tail, where AnsiModeFor searches it for digits: "10" gives no report here but
// "OFF" there. The result may view the characters of `offWord`, which must outlive it.
std::optional<std::string_view> GraphicsWord(std::string_view commandTail,
                                             std::string_view offWord) {
  if (commandTail == "1") return "On";
  if (commandTail == "0" || commandTail.empty()) return offWord;
  return std::nullopt;
}

void SendQuotes(std::string_view destination, std::string_view ansiMode, std::string_view comPort) {
  CurrentSub = "SendQuotes";
  TextReader tag("THETAG.TMP");
  std::vector<std::string> quoteLines;
  std::string line;
  while (tag.NextLine(line)) quoteLines.push_back(line);
  tag.Close();
  // The BBS shows the last whole quote file when this one fails.
  ReplaceFile("THEQUOTE.MXM", QuoteFileText(ansiMode, quoteLines));
  const std::string where = UpperCase(destination);
  if (where == "SEND") {
    RunDosCommand("copy THEQUOTE.MXM com" + std::string(comPort) + ": > nul");
    RunDosCommand("COPY THEQUOTE.MXM CON > NUL");
    DirectedTo("User");
    GraphicsReport("Off");
    ConsoleNewLine();
  } else {
    DirectedTo(" THEQUOTE.MXM");
    GraphicsReport("OFF");
  }
  ConsoleColour(15);
  // A destination that is neither SEND nor FILE still gets THEQUOTE.MXM written, but nothing is
  // typed or logged.
  if (where == "FILE") {
    RunDosCommand("TYPE THEQUOTE.MXM");
    AppendWhole("PITHOS.LOG", LogLines(TheClock().Now(), destination));
  }
}

}  // namespace aph
