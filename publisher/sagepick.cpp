#include "publisher/sagepick.h"

#include <array>
#include <utility>

#include "common/append_whole.h"
#include "common/command_tail.h"
#include "common/print_forms.h"
#include "common/text_file.h"
#include "common/text_trim.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "publisher/checks.h"
#include "publisher/pick_quotes.h"
#include "publisher/run_state.h"
#include "publisher/send_quotes.h"
#include "terminal/text_case.h"

namespace aph {
namespace {

// The failures the report can name for the sysop.
constexpr std::array<std::pair<int, std::string_view>, 3> kPinpointed = {{
    {53, "Bad File Name. Contact Bracken With This Info!"},
    {55, "File Already Open. Contact Bracken With This Info!"},
    {62, "Input Past End Of File. Contact Bracken With This Info!"},
}};

// What failed, when the failure knows it (a file that is not a file, say),
// so the sysop can mend it; SAGEPICK.ERR keeps its two lines.
[[noreturn]] void EndReport(std::string_view detail) {
  if (!detail.empty()) ConsolePrintLine(detail);
  throw ProgramEnd{};
}

// Ends the run. A failure while SAGEPICK.ERR is written leaves here for the
// standard fatal report.
[[noreturn]] void ErrorReport(const Failure& failure) {
  const int number = failure.number;
  ConsoleNewLine();
  AppendWhole("SAGEPICK.ERR", "Error #: " + NumberText(number) + "\r\nSub: " + std::string(9, ' ') +
                                  CurrentSub + "\r\n");
  ConsoleColour(12);
  ConsolePrintLine("Error Occured! Attempting to pinpoint source...");
  ConsoleColour(14);
  ConsoleNewLine();
  ConsolePrintLine("... Occured in `" + CurrentSub + "'");
  ConsoleColour(15);
  for (const auto& [pinpointed, text] : kPinpointed) {
    if (pinpointed == number) {
      ConsolePrintLine(text);
      EndReport(failure.detail);
    }
  }
  ConsolePrintLine("Error #: " + std::string(5, ' ') + NumberText(number));
  ConsolePrintLine("Sorry.. Could Not Pinpoint Error. Please Contact Bracken!");
  EndReport(failure.detail);
}

}  // namespace

std::string GraphicsFlagOf(std::span<char* const> arguments) {
  return UpperCase(TrimLeading(CommandTailOf(arguments)));
}

std::string AnsiModeFor(std::string_view commandTail) {
  std::string mode = "OFF";
  if (commandTail.find('1') != std::string_view::npos) mode = "ON";
  if (commandTail.find('0') != std::string_view::npos) mode = "OFF";
  return mode;
}

void SagepickMain() {
  CurrentSub = "Main";
  ConsoleClear();
  try {
    CheckQuotes();
    CheckCfg();
    TextReader config("SAGEPICK.CNF");
    const std::string comPort = config.ReadLine();
    const std::string destination = config.ReadLine();
    config.Close();
    ConsoleColour(13);
    const std::string ansiMode = AnsiModeFor(CommandTail);
    ConsoleNewLine();
    Pickquotes();
    SendQuotes(destination, ansiMode, comPort);
    // A screen that went away while the run wrote to it is reported too.
    ConsoleFlushOrFail();
  } catch (const Failure& failure) {
    ErrorReport(failure);
  }
}

}  // namespace aph
