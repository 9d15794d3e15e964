#pragma once

#include <optional>
#include <string_view>

#include "terminal/charset.h"
#include "terminal/screen_renderer.h"

namespace aph {

// Sends frames to a terminal's handle; the one place that writes to it.
class ScreenWriter {
 public:
  // Beeps rung after `beepsBefore` sound at the first Draw; the cells are
  // drawn in the terminal's `charset`.
  ScreenWriter(int fd, int beepsBefore, Charset charset)
      : fd_(fd), charset_(charset), beepsRung_(beepsBefore) {}

  // Whether the next frame must be drawn whole: none was drawn yet, the
  // terminal's size changed, or something else wrote to it.
  bool NeedsRepaint();
  // Draws `frame` over the last one: what changed, or all of it when a
  // repaint is needed.
  void Draw(const ScreenFrame& frame);
  // Something else wrote to the terminal: the next Draw repaints it whole.
  void Invalidate() { repaint_ = true; }
  // Sends the bytes whole. A terminal that stalls longer than a moment loses
  // the rest (the next Draw repaints); one that fails is taken as gone.
  void Send(std::string_view bytes);
  // True once a write failed: the terminal is gone.
  bool Gone() const { return gone_; }

 private:
  int fd_;
  Charset charset_;
  bool gone_ = false;
  bool repaint_ = true;
  int beepsRung_;
  std::optional<ScreenFrame> shown_;
  TerminalSize size_;
};

}  // namespace aph
