#include "platform/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/failure.h"
#include "platform/input_wait.h"
#include "platform/screen_renderer.h"

namespace aph {
namespace {

std::string pending;
// Why standard output took nothing more; 0 while it takes everything.
int lostErrno = 0;

bool IsUtf8Locale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value)
      return std::strstr(value, "UTF-8") || std::strstr(value, "utf8") ||
             std::strstr(value, "UTF8") || std::strstr(value, "utf-8");
  }
  return false;
}

void Emit(std::string_view bytes) {
  pending.append(bytes);
  if (pending.size() >= 1 << 16) ConsoleFlush();
}

// Program text as the terminal should get it.
void EmitText(std::string_view text) {
  static const bool utf8 = ConsoleIsTerminal() && IsUtf8Locale();
  if (utf8) {
    Emit(Cp437ToUtf8(text));
  } else {
    Emit(text);
  }
}

// All of `bytes` to `fd`; the errno of a handle that takes no more, else 0.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      poll(&ready, 1, -1);
    } else {
      return n < 0 ? errno : EIO;
    }
  }
  return 0;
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
  const int blink = fore & 16 ? 128 : 0;
  Emit(TerminalColour(static_cast<unsigned char>(blink | (back & 7) << 4 | (fore & 15))));
}

void ConsolePrint(std::string_view text) { EmitText(text); }

void ConsoleNewLine() { Emit("\n"); }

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
}

void ConsoleLocate(int row, int column) {
  if (ConsoleIsTerminal()) {
    Emit("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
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

void ConsoleShowDeviceText(std::string_view text) {
  if (ConsoleIsTerminal()) {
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
  ConsoleFlushOrFail();
  line.clear();
  char c;
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return !line.empty();
    if (c == '\n') break;
    line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // What a UTF-8 terminal sends is stored as the code page 437 it shows.
  if (isatty(STDIN_FILENO) == 1 && IsUtf8Locale()) line = Utf8ToCp437(line);
  return true;
}

void ConsoleWaitKey() {
  ConsoleFlush();
  // Nobody can answer a question that a lost console never showed.
  if (lostErrno != 0 || !ConsoleIsInteractive()) return;
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  // ^C is a key like any other here, as it was at the DOS prompt's wait.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  char c;
  while (::read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace aph
