/*
 * Stops a run whose QUOTES or SAGEPICK.CNF is empty. Each check measures its file, which the
 * measuring itself creates when missing, and returns if it holds at least one byte. Otherwise the
 * instructions are printed and an exception ends the run.
 */
#include "publisher/checks.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/failure.h"
#include "publisher/run_state.h"

namespace aph {
namespace {

// The length of the file, created empty when missing. A file the sysop made
// read-only is still measured: BASIC falls back to reading when it may not write.
std::int64_t LengthCreatingWhenMissing(std::string_view dosName) {
  try {
    return DosFile(dosName, OpenMode::ReadWrite).Length();
  } catch (const Failure& failure) {
    // Only failure 70 earns the second, read-only open; any other goes on to the caller.
    if (failure.number != 70) throw;
    return DosFile(dosName, OpenMode::Input).Length();
  }
}

[[noreturn]] void Instructions(std::initializer_list<std::string_view> lines) {
  ConsoleColour(13);
  for (std::string_view line : lines) {
    ConsolePrint(line);
    ConsoleNewLine();
  }
  ConsoleFlushOrFail();
  // Thrown, not returned, so neither check comes back to its caller with an empty file.
  throw ProgramEnd{};
}

}  // namespace

void CheckQuotes() {
  CurrentSub = "CheckQuotes";
  if (LengthCreatingWhenMissing("Quotes") > 0) return;
  Instructions({
      "",
      "No quotes or quote file found!",
      "You must make an ASCII file called QUOTES.",
      "  Put it in the same directory as the Aphorium files.",
      "  Quotes can only be 3 lines long.",
  });
}

void CheckCfg() {
  CurrentSub = "CheckCfg";
  // Only the length counts: a file of one blank line passes, as its contents are not read here.
  if (LengthCreatingWhenMissing("SAGEPICK.CNF") > 0) return;
  Instructions({
      "Config File Error",
      "",
      "You must make an ASCII file called SAGEPICK.CNF",
      "",
      "It should contain the following:",
      "",
      "<Com Port #>",
      "SEND or FILE",
      "",
      "  <Com Port #> is an integer from 1 to 4",
      "  SEND means send the quote over the modem",
      "  FILE means send the quote to a file: THEQUOTE.MXM",
      "",
      " Example CFG file:",
      "",
      "2",
      "SEND",
      "",
  });
}

}  // namespace aph
