/*
 * Checks that the requested file exists, then probes its opening lines to choose between two ways
 * of sending it: whole, or page by page with prompts. Both read line by line, run a check point
 * for each line, and write to the local screen when its display is on as well as to the caller.
 * Both also update the shared framework cursor state.
 */
#include "framework/viewer.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "common/text_file.h"
#include "common/text_trim.h"
#include "dropfile/session_info.h"
#include "framework/caller_line.h"
#include "framework/check_point.h"
#include "framework/error_trap.h"
#include "framework/file_exists.h"
#include "framework/framework_state.h"
#include "framework/line_input.h"
#include "framework/output.h"
#include "framework/pauses.h"
#include "terminal/local_screen.h"

namespace aph {
namespace {

constexpr int kViewFileLocation = 9906;
constexpr int kPageLines = 21;
constexpr int kProbeLines = 3;
constexpr std::string_view kSaveCursor = "\x1b[s";
// An ANSI screen goes to the caller as one block; one that is not a screen
// but a whole file goes in blocks of this size, so memory stays bounded.
constexpr size_t kLargestBlock = 64 * 1024;

bool IsAnsiScreen(const std::string& path) {
  TextReader probe(path);
  std::string line;
  for (int i = 0; i < kProbeLines && probe.NextLine(line); ++i) {
    if (line.find(kSaveCursor) != std::string::npos) return true;
  }
  return false;
}

void SendAnsiScreen(const std::string& path) {
  const SessionInfo& session = Session();
  LocalScreen& screen = TheLocalScreen();
  TextReader reader(path);
  std::string line, block;
  long lines = 0;
  while (reader.NextLine(line)) {
    CheckPoint();
    ++lines;
    if (session.LocalDisplayOn == -1) screen.AnsiSysWrite(line);
    if (session.IsRemote()) {
      // Lines are joined with nothing between them, unlike in SendPages, which sends CR LF after
      // each.
      block += line;
      // Tested after the append, so a block can exceed the limit by part of its last line.
      if (block.size() >= kLargestBlock) {
        TheCallerLine().SendFileText(block);
        block.clear();
      }
    }
  }
  reader.Close();
  if (session.LocalDisplayOn == -1) screen.AnsiSysLineEnd();
  TheCallerLine().SendFileText(block, std::string_view("\0", 1));
  // Clamped before narrowing: 40000 lines give 32767, where the bare cast would wrap to -25536.
  Framework().CursorRow =
      static_cast<std::int16_t>(std::min<long>(lines, std::numeric_limits<std::int16_t>::max()));
}

// Some terminals took the NUL before the line end as a pad for slow
// scrolling; it has always been sent, so BBS callers expect it.
void SendPages(const std::string& path) {
  FrameworkState& state = Framework();
  const SessionInfo& session = Session();
  TextReader reader(path);
  std::string_view line;
  int counter = 1;
  while (reader.NextLine(line)) {
    CheckPoint();
    if (session.LocalDisplayOn == -1) {
      LocalScreen& screen = TheLocalScreen();
      screen.AnsiSysWrite(line);
      screen.AnsiSysLineEnd();
    }
    // The explicit length keeps the leading NUL from ending the string at zero characters.
    TheCallerLine().SendFileText(line, std::string_view("\0\r\n", 3));
    ++state.CursorRow;
    state.CursorCol = 1;
    if (++counter == kPageLines + 1) {
      PressEnterOrExit();
      // Leaves only the paging; ViewFileSteps still runs its closing pause if asked.
      if (state.LastInput == "E" || state.LastInput == "e") return;
      counter = 1;
      ClearScreen();
    }
  }
}

void ViewFileSteps(std::string_view asked, const ViewOptions& options) {
  const std::string path = Trim(asked);
  if (FileExists(path) == 0) {
    NewLines(1);
    ShowText("File not found!", {.fore = 12, .centre = true, .bell = true, .lineEnd = true});
    DelaySeconds(2);
    return;
  }
  if (options.clearScreen) {
    ClearScreen();
  } else {
    // Empty text moves the cursor home and leaves the old screen contents in place.
    ShowText("", {.fore = 15, .row = 1, .column = 1});
  }
  const bool ansi = IsAnsiScreen(path);
  CheckPoint();
  if (ansi) {
    SendAnsiScreen(path);
  } else {
    SendPages(path);
  }
  if (options.pauseAtEnd) PressEnter();
}

}  // namespace

void ViewFile(std::string_view path, const ViewOptions& options) {
  WithBannerTrap(kViewFileLocation, [&] { ViewFileSteps(path, options); });
}

}  // namespace aph
