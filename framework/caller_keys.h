#pragma once

#include <string>

#include "platform/clock.h"
#include "terminal/key_decoder.h"

namespace aph {

// Takes the cursor and function keys out of what the caller's terminal sends:
// they arrive as ESC sequences that the line would otherwise store as text.
// Bytes go in one at a time, as line input reads them, so a sequence is
// held across passes and calls. Only quiet on the line gives up an unfinished
// one: bytes already waiting after a long handler still finish it.
class CallerKeys {
 public:
  // The byte line input takes for `byte` from the caller, or NUL while
  // it belongs to a sequence. DEL, which nearly every terminal sends for its
  // Backspace key, comes out as BS.
  unsigned char Take(unsigned char byte);
  // Nothing is waiting on the line: a sequence left unfinished for a while
  // (a lone ESC, most often) is given up.
  void Quiet();
  // Seconds until Quiet gives up what is held; a long time when nothing is.
  double SecondsToGiveUp() const;

 private:
  std::string held_;
  OverlongRest overlong_;
  ClockReading lastByte_;
};

}  // namespace aph
