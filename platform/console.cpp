#include "platform/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/end_signals.h"
#include "platform/environment.h"
#include "platform/exit_restores.h"
#include "platform/failure.h"
#include "platform/host_io.h"
#include "terminal/charset.h"
#include "terminal/cp437.h"
#include "terminal/key_decoder.h"
#include "terminal/line_editor.h"
#include "terminal/screen_renderer.h"

namespace aph {
namespace {

constexpr int kScreenColumns = 80;

std::string pending;
// The terminal's column where the next character lands, for the room an
// answer has on its row.
int column = 1;
// Why standard output took nothing more; 0 while it takes everything.
int lostErrno = 0;

// What the signal path may touch: plain data, set before raw mode starts.
termios found;
volatile std::sig_atomic_t raw = 0;
// The terminal was sent attributes of the program's own since the last reset.
volatile std::sig_atomic_t coloured = 0;

constexpr char kPlainAttributes[] = "\x1b[0m";

// Read once: the echo asks for every key typed.
Charset TerminalCharset() {
  static const Charset charset = LocaleCharset();
  return charset;
}

// Code page 437 text as the terminal shows it; the console's controls stay.
std::string ForTerminal(std::string_view text) {
  if (TerminalCharset() == Charset::Utf8) return Cp437ToUtf8(text);
  return ToCallerCharset(text, TerminalCharset());
}

void Emit(std::string_view bytes) {
  pending.append(bytes);
  if (pending.size() >= 1 << 16) ConsoleFlush();
}

// Program text as the terminal should get it; a file or a pipe gets it as
// it is.
void EmitText(std::string_view text) {
  if (ConsoleIsTerminal()) {
    Emit(ForTerminal(text));
  } else {
    Emit(text);
  }
}

void Advance(std::string_view text) {
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      column = 1;
    } else if (c == '\b') {
      column = std::max(1, column - 1);
    } else {
      ++column;
    }
  }
}

// All of `bytes` to `fd`; the errno of a handle that takes no more, else 0.
int WriteAll(int fd, std::string_view bytes) {
  return WriteWhole(fd, bytes, [fd] { return AwaitWritable(fd, -1); }).error;
}

void RestoreTerminal() {
  if (!raw) return;
  raw = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &found);
}

// The terminal is handed back in its own colours, not the last ones shown.
void ResetAttributes() {
  if (!coloured) return;
  coloured = 0;
  Emit(kPlainAttributes);
  ConsoleFlush();
}

void ResetAttributesFromSignal() {
  if (!coloured) return;
  coloured = 0;
  [[maybe_unused]] const ssize_t ignored =
      ::write(STDOUT_FILENO, kPlainAttributes, sizeof kPlainAttributes - 1);
}

void NoteColoured() {
  if (coloured) return;
  AddExitRestore(ResetAttributes, ResetAttributesFromSignal);
  coloured = 1;
}

// Keys come one at a time, unechoed, and ^C is a key: the console edits and
// echoes a line itself, so an answer typed ahead shows only once its prompt
// reads it. The terminal stays so until the program ends.
bool EnterRaw() {
  if (raw) return true;
  if (tcgetattr(STDIN_FILENO, &found) != 0) return false;
  // tcsetattr is async-signal-safe: one form serves exit and a signal.
  AddExitRestore(RestoreTerminal, RestoreTerminal);
  termios keys = found;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  raw = 1;  // from here on a signal puts back what was found
  // Not TCSAFLUSH: what was typed ahead waits for its prompt.
  tcsetattr(STDIN_FILENO, TCSANOW, &keys);
  return true;
}

// The echo goes to the terminal that types, wherever standard output goes.
void Echo(std::string_view text) {
  if (text.empty()) return;
  WriteAll(STDIN_FILENO, ForTerminal(text));
}

bool ReadTerminalLine(std::string& line) {
  LineEditor editor(TerminalCharset() == Charset::Utf8,
                    static_cast<size_t>(std::max(0, kScreenColumns - column)));
  while (editor.GetState() == LineEditor::State::Editing) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, editor.Holding() ? kLoneEscMs : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (ready == 0) {
      editor.Flush();
    } else {
      char c;
      const ssize_t n = ::read(STDIN_FILENO, &c, 1);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return false;  // the terminal is gone
      editor.Feed(std::string_view(&c, 1));
    }
    Echo(editor.TakeEcho());
  }
  column = 1;
  if (editor.GetState() == LineEditor::State::Broken) {
    RestoreTerminal();
    throw ProgramEnd{};
  }
  line = editor.Line();
  return true;
}

// Drops CSI sequences (ESC [ parameters final) and lone ESC pairs.
std::string WithoutEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != 27) {
      out += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '[') {
      i += 2;
      while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7e)) ++i;
    } else {
      ++i;
    }
  }
  return out;
}

}  // namespace

bool ConsoleIsTerminal() {
  static const bool terminal = isatty(STDOUT_FILENO) == 1;
  return terminal;
}

bool ConsoleIsInteractive() { return isatty(STDIN_FILENO) == 1; }

void ConsoleColour(int fore, int back) {
  if (!ConsoleIsTerminal()) return;
  NoteColoured();
  Emit(TerminalColour(TextAttribute(fore, back & 7)));
}

void ConsolePrint(std::string_view text) {
  EmitText(text);
  Advance(text);
}

void ConsoleNewLine() {
  Emit("\n");
  column = 1;
}

void ConsolePrintLine(std::string_view text) {
  ConsolePrint(text);
  ConsoleNewLine();
}

void ConsolePrintLine(int colour, std::string_view text) {
  ConsoleColour(colour);
  ConsolePrintLine(text);
}

void ConsoleClear() {
  if (ConsoleIsTerminal()) Emit("\x1b[2J\x1b[H");
  column = 1;
}

void ConsoleLocate(int row, int toColumn) {
  if (ConsoleIsTerminal()) {
    Emit("\x1b[" + std::to_string(row) + ";" + std::to_string(toColumn) + "H");
    column = toColumn;
  }
}

void ConsoleClearRows(int first, int last) {
  if (!ConsoleIsTerminal()) return;
  const std::string blanks(80, ' ');
  for (int row = first; row <= last; ++row) {
    ConsoleLocate(row, 1);
    Emit(blanks);
  }
  ConsoleLocate(first, 1);
}

void ConsoleShowAnsiText(std::string_view text) {
  if (ConsoleIsTerminal()) {
    // Its ANSI sequences may have changed the colours.
    if (text.find('\x1b') != text.npos) NoteColoured();
    EmitText(text);
  } else {
    Emit(WithoutEscapes(text));
  }
}

void ConsoleFlush() {
  // A reader that went away is a failure to report, not a signal that kills.
  [[maybe_unused]] static const bool ignoring = (IgnoreBrokenPipes(), true);
  if (lostErrno == 0 && !pending.empty()) lostErrno = WriteAll(STDOUT_FILENO, pending);
  pending.clear();
}

void ConsoleFlushOrFail() {
  ConsoleFlush();
  if (lostErrno != 0) ThrowHostFailure(lostErrno);
}

bool ConsoleReadLine(std::string& line) {
  line.clear();
  // Raw before the prompt shows, so the terminal echoes nothing typed at it.
  const bool terminal = ConsoleIsInteractive() && EnterRaw();
  ConsoleFlushOrFail();
  if (terminal) return ReadTerminalLine(line);
  char c;
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return !line.empty();
    if (c == '\n') break;
    line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void ConsoleWaitKey() {
  ConsoleFlush();
  // Nobody can answer a question that a lost console never showed.
  if (lostErrno != 0 || !ConsoleIsInteractive() || !EnterRaw()) return;
  // ^C is a key like any other here, as it was at the DOS prompt's wait.
  char c;
  while (::read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace aph
