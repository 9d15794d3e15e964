#include "platform/commands.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/failure.h"
#include "platform/host_io.h"
#include "platform/serial_kit.h"
#include "terminal/text_case.h"

namespace aph {
namespace {

// DOS passes at most this much after "/C " to the interpreter.
constexpr size_t kMaxCommandText = 124;
// How long a COM write may stall on flow control before DOS would give up.
constexpr int kDeviceWriteTimeoutMs = 30000;

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else if (c == '>') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      words.emplace_back(">");
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

bool IsDevice(const std::string& word, std::string_view device) {
  const std::string upper = UpperCase(word);
  return upper == device || upper == std::string(device) + ":";
}

// COM1 to COM4, with or without the colon; 0 when the word names no port.
int ComPortOf(const std::string& word) {
  const std::string upper = UpperCase(word);
  if (upper.size() < 4 || upper.size() > 5 || upper.compare(0, 3, "COM") != 0) return 0;
  if (upper.size() == 5 && upper[4] != ':') return 0;
  const char digit = upper[3];
  return digit >= '1' && digit <= '4' ? digit - '0' : 0;
}

std::optional<std::string> ReadWhole(const std::string& dosName) {
  try {
    DosFile file(dosName, OpenMode::Input);
    std::string content;
    char buffer[1 << 16];
    while (size_t n = file.Read(buffer, sizeof buffer)) content.append(buffer, n);
    return content;
  } catch (const Failure&) {
    return std::nullopt;
  }
}

void WriteWithTimeout(int fd, std::string_view bytes) {
  WriteWhole(fd, bytes, [fd] { return AwaitWritable(fd, kDeviceWriteTimeoutMs); });
}

// DOS's COM device passed the bytes as they are; a tty in its usual settings
// would send every LF as CR LF. For the copy the line discipline leaves the
// bytes alone and echoes nothing the caller types meanwhile. Speed, character
// format and flow control stay the line's, so the UART is not set up anew,
// and the bytes already written keep their form when the settings come back.
void SendRaw(int fd, std::string_view bytes) {
  termios saved;
  if (!isatty(fd) || tcgetattr(fd, &saved) != 0) {
    WriteWithTimeout(fd, bytes);
    return;
  }
  termios raw = saved;
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR | ICRNL | ISTRIP);
  tcsetattr(fd, TCSANOW, &raw);
  WriteWithTimeout(fd, bytes);
  tcsetattr(fd, TCSANOW, &saved);
}

void SendToPort(int port, std::string_view bytes) {
  const std::string device = ComDevicePath(port);
  if (device == "stdio") {
    ConsoleFlush();
    SendRaw(STDOUT_FILENO, bytes);
    return;
  }
  int fd = ::open(device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  SendRaw(fd, bytes);
  ::close(fd);
}

// "> NUL" swallows only COPY's own message; the target device still gets the file.
void Copy(const std::string& source, const std::string& target) {
  const auto content = ReadWhole(source);
  if (!content) return;
  if (IsDevice(target, "CON")) {
    ConsoleShowAnsiText(*content);
  } else if (int port = ComPortOf(target)) {
    SendToPort(port, *content);
  }
}

}  // namespace

void RunDosCommand(std::string_view commandText) {
  std::vector<std::string> words = Words(commandText.substr(0, kMaxCommandText));
  bool toNul = false;
  if (words.size() >= 2 && words[words.size() - 2] == ">") {
    if (!IsDevice(words.back(), "NUL")) return;
    toNul = true;
    words.resize(words.size() - 2);
  }
  if (words.empty()) return;
  const std::string verb = UpperCase(words[0]);
  if (verb == "DEL" && words.size() == 2) {
    try {
      DeleteFile(words[1]);
    } catch (const Failure&) {
    }
  } else if (verb == "TYPE" && words.size() == 2) {
    const auto content = ReadWhole(words[1]);
    if (content && !toNul) ConsoleShowAnsiText(*content);
  } else if (verb == "COPY" && words.size() == 3) {
    Copy(words[1], words[2]);
  }
}

}  // namespace aph
