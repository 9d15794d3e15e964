/*
 * Answers a command line that is just --help or --version and leaves any other to the program.
 * AnswerProgramInfo gets the whole answer from ProgramInfoFor as one string, or an empty optional,
 * which it passes on to mean that the program should carry on. Otherwise it writes the string to
 * standard output and returns an exit status. The help texts sit in a constant table searched by
 * program name, so the name passed in must match an entry exactly.
 */
#include "common/program_info.h"

#include <cstdio>
#include <string>

namespace aph {

namespace {

// Both views point at string literals, so the table can be built at compile time and its texts
// last as long as the program.
struct ProgramHelp {
  std::string_view name;
  std::string_view text;  // from the usage line to the arguments and settings
};

// Each text ends in a newline, which ProgramInfoFor relies on: the newline that opens its closing
// lines then makes a blank line between the two.
constexpr ProgramHelp kHelp[] = {
    {"pithos",
     "Usage: pithos CONFIG-FILE [/N]\n"
     "       pithos --check CONFIG-FILE\n"
     "       pithos --nodes\n"
     "       pithos --watch N\n"
     "The Aphorium quotation door: a BBS caller lists the quotes in QUOTES and\n"
     "adds new ones to QUOTES.ADD.\n"
     "\n"
     "  --check      reads CONFIG-FILE and its drop file as a session would and\n"
     "               prints what each line gave and why; opens no line, writes\n"
     "               nothing, ends 1 when a session would fail\n"
     "  --nodes      lists the nodes running the door\n"
     "  --watch N    shows node N's screen here and sends it your keys, as at its\n"
     "               console; Ctrl+] detaches\n"
     "  CONFIG-FILE  usually PITHOS.CNF: drop-file path, BBS name, sysop's first\n"
     "               and last name\n"
     "  /N           the serial port's IRQ, one digit (/%IRQ%: from IRQ), kept\n"
     "               for old batch files\n"
     "\n"
     "Environment:\n"
     "  APHORIUM_CALLER    stdio, fd:N, tcp:HOST:PORT (the door connects there),\n"
     "                     COM1 ... COM4 or local (unset: as the drop file says)\n"
     "  APHORIUM_PROTOCOL  telnet or raw (unset: telnet when DOOR32.SYS says so and\n"
     "                     the line is a socket)\n"
     "  APHORIUM_CHARSET   cp437 (default), utf-8 or ascii\n"
     "  APHORIUM_NODE      the node number (unset: as the drop file says)\n"
     "  APHORIUM_COM1 ... APHORIUM_COM4\n"
     "                     the device of each COM port (default /dev/ttyS0 ...),\n"
     "                     or stdio\n"
     "  APHORIUM_CONSOLE   the sysop's screen: a terminal device, or none\n"
     "  APHORIUM_DRIVE_C   the host directory that stands for drive C: (default /)\n"
     "  APHORIUM_MOST_QUOTES\n"
     "                     the most quotes one call may add (default 20)\n"
     "  APHORIUM_RUN_DIR   where the nodes' sockets are (default\n"
     "                     $XDG_RUNTIME_DIR/aphorium, else /tmp/aphorium-UID)\n"
     "  PCBDRIVE, PCBDIR   replace %PCBDRIVE% and %PCBDIR% in the drop-file path\n"
     "  PCBDAT             PCBoard's data file (default PCBOARD.DAT beside the\n"
     "                     drop file)\n"
     "  IRQ                the value of /%IRQ% on the command line\n"},
    {"sagepick",
     "Usage: sagepick [GRAPHICS]\n"
     "Picks the daily quote from QUOTES into THETAG.TMP and THEQUOTE.MXM and, as\n"
     "SAGEPICK.CNF says, sends it to the caller's COM port.\n"
     "\n"
     "  GRAPHICS  1: framed in ANSI colour; 0 or none: plain text\n"
     "\n"
     "Environment:\n"
     "  APHORIUM_COM1 ... APHORIUM_COM4  the device of each COM port\n"
     "  APHORIUM_DRIVE_C                 the host directory that stands for C:\n"},
    {"pithmerg",
     "Usage: pithmerg\n"
     "Appends the contributions in QUOTES.ADD to QUOTES and removes QUOTES.ADD;\n"
     "an interrupted merge is finished by the next run.\n"},
    {"pithconf",
     "Usage: pithconf\n"
     "Asks its questions and writes PITHOS.CNF and SAGEPICK.CNF in the current\n"
     "directory; answers can come from a pipe.\n"},
};

// The answer to `--help` or `--version` when that is the whole command line.
std::optional<std::string> ProgramInfoFor(std::string_view program,
                                          std::span<char* const> arguments) {
  // The span must start after the program's own name, or a lone option would count as two
  // arguments. `--help` with anything beside it is not answered.
  if (arguments.size() != 1) return std::nullopt;
  const std::string_view asked = arguments[0];
  // Needs no entry in kHelp, so it works for whatever name is passed. APHORIUM_VERSION must be a
  // string literal, as it is joined to its neighbours at compile time.
  if (asked == "--version") return std::string(program) + " (Aphorium) " APHORIUM_VERSION "\n";
  if (asked != "--help") return std::nullopt;
  for (const ProgramHelp& help : kHelp) {
    if (help.name == program) {
      return std::string(help.text) +
             "\nOptions: --help shows this text, --version the version.\n"
             "More: man " +
             std::string(program) + ", and the sysop guide in README.md.\n";
    }
  }
  // Reached by --help for a name that kHelp lacks; the caller sees the same result as for an
  // ordinary argument.
  return std::nullopt;
}

}  // namespace

std::optional<int> AnswerProgramInfo(std::string_view program, std::span<char* const> arguments) {
  const std::optional<std::string> answer = ProgramInfoFor(program, arguments);
  // Empty means that nothing was asked, not that something failed; both 0 and 1 tell the caller to
  // end.
  if (!answer) return std::nullopt;
  // A help text that never arrived (a full disk, a closed pipe) is no success.
  const bool written = std::fwrite(answer->data(), 1, answer->size(), stdout) == answer->size();
  // fwrite may only fill stdio's buffer, so a failure can first show at the flush. A short write
  // gives 1 without flushing.
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace aph
