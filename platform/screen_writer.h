#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "terminal/local_screen.h"
#include "terminal/screen_renderer.h"

namespace aph {

// Sends frames to a terminal's handle; the one place that writes to it.
class ScreenWriter {
 public:
  // Beeps rung after `beepsBefore` sound at the first Draw.
  ScreenWriter(int fd, int beepsBefore) : fd_(fd), beepsRung_(beepsBefore) {}

  // Draws the screen if it or the terminal's size changed since the last time.
  void Draw(const LocalScreen& screen);
  // Something else wrote to the terminal: the next Draw repaints it whole.
  void Invalidate() { repaint_ = true; }
  // Sends the bytes whole. A terminal that stalls longer than a moment loses
  // the rest (the next Draw repaints); one that fails is taken as gone.
  void Send(std::string_view bytes);

 private:
  int fd_;
  bool gone_ = false;
  bool repaint_ = true;
  int beepsRung_;
  std::optional<ScreenFrame> shown_;
  std::uint64_t generation_ = 0;
  TerminalSize size_;
};

}  // namespace aph
