#pragma once

#include <sys/ioctl.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/e2e/pithos_e2e.h"

namespace aph::test {

inline const std::string kLeaveScreen = "\x1b[?1049l";

// The text of terminal output without its escape sequences.
inline std::string Plain(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') {
      if (bytes[i] != '\r') text += bytes[i];
      continue;
    }
    if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
      for (i += 2; i < bytes.size() && !(bytes[i] >= '@' && bytes[i] <= '~'); ++i) {
      }
    }
  }
  return text;
}

// The cursor position sequence, ESC [ row ; column H, that last placed the
// cursor before `text` was last drawn in `seen`; "" when none did.
inline std::string PlacedAt(const std::string& seen, const std::string& text) {
  const size_t shown = seen.rfind(text);
  for (size_t at = seen.rfind("\x1b[", shown);
       shown != std::string::npos && at != std::string::npos;
       at = at == 0 ? std::string::npos : seen.rfind("\x1b[", at - 1)) {
    size_t end = at + 2;
    while (end < shown && !(seen[end] >= '@' && seen[end] <= '~')) ++end;
    if (end < shown && seen[end] == 'H') return seen.substr(at, end + 1 - at);
  }
  return "";
}

inline void SetTerminalSize(const FarEnd& terminal, int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ASSERT_EQ(ioctl(terminal.Master(), TIOCSWINSZ, &size), 0);
}

// The door runs on the sysop's terminal: its standard output is the slave of
// a pty, which is therefore its console.
class SysopScreen : public PithosRun {
 public:
  using PithosRun::Dir;
  using PithosRun::WriteFile;

 protected:
  DoorStart OnTheTerminal() {
    DoorStart start;
    start.console = "";
    start.terminal = sysop_.Device();
    return start;
  }

  // The drop files a real BBS program wrote, from the fixtures' `folder`, in
  // place of the run's own DOOR.SYS.
  void CopyFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    fs::remove(fs::path(Dir()) / "DOOR.SYS");
    const fs::path from = fs::path(APHORIUM_FIXTURE_DIR) / "dropfiles" / folder;
    for (const auto& entry : fs::directory_iterator(from)) {
      fs::copy_file(entry.path(), fs::path(Dir()) / entry.path().filename());
    }
  }

  // What stays on the sysop's normal screen once the door is gone.
  std::string LeftOnScreen() {
    sysop_.Drain(0.1);
    const std::string& seen = sysop_.Seen();
    const size_t left = seen.rfind(kLeaveScreen);
    return left == std::string::npos ? "" : Plain(seen.substr(left + kLeaveScreen.size()));
  }

  long Bells() {
    sysop_.Drain(0.1);
    return std::count(sysop_.Seen().begin(), sysop_.Seen().end(), '\a');
  }

  void SetSize(int rows, int columns) { SetTerminalSize(sysop_, rows, columns); }
};

}  // namespace aph::test
