#include "platform/screen_writer.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/host_io.h"

namespace aph {
namespace {

// How long a terminal that takes no more output may hold up the door; past
// that the frame is dropped and the next one repaints.
constexpr int kStalledTerminalMs = 200;

TerminalSize SizeOf(int fd) {
  winsize size{};
  TerminalSize result;
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    result.rows = size.ws_row;
    result.columns = size.ws_col;
  }
  return result;
}

}  // namespace

bool ScreenWriter::NeedsRepaint() {
  const TerminalSize size = SizeOf(fd_);
  if (size != size_) {
    size_ = size;
    repaint_ = true;
  }
  return repaint_;
}

void ScreenWriter::Draw(const ScreenFrame& frame) {
  if (gone_) return;
  const bool repaint = NeedsRepaint();
  ScreenFrame before = shown_ ? *shown_ : frame;
  before.beeps = beepsRung_;
  const std::string bytes = RenderFrame(before, frame, size_, charset_, repaint);
  shown_ = frame;
  beepsRung_ = frame.beeps;
  repaint_ = false;
  Send(bytes);
}

void ScreenWriter::Send(std::string_view bytes) {
  if (gone_) return;
  const Unwritten left =
      WriteWhole(fd_, bytes, [this] { return AwaitWritable(fd_, kStalledTerminalMs); });
  if (left.error != 0) gone_ = true;
  // What the terminal shows now is anybody's guess.
  if (!left.bytes.empty()) repaint_ = true;
}

}  // namespace aph
