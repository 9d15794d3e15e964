#pragma once

#include <cstdint>

namespace aph {

// `echoFore` has no default, so that every call names the echo colour.
struct LineOptions {
  int maxLength = 0;                // 0: no limit
  std::int32_t timeoutSeconds = 0;  // 0: none; the sign is ignored
  int echoFore;
  int echoBack = 0;
};

// Reads one line from the caller and the sysop at once into LastInput,
// echoing both ways and serving check points on every pass. Ends on Enter,
// at maxLength characters, at a word wrap in column 80 (the text so far), on
// the sysop's Esc during chat (ESC), or after timeoutSeconds with "-1".
// Carrier loss and the time limits end the session inside.
void LineInput(const LineOptions& options);

// "Press <ENTER> to Continue"; the key pressed is in LastInput.
void PressEnter();
// "Press <ENTER> to Continue or <E> to Exit"; "E" or "e" in LastInput means exit.
void PressEnterOrExit();

}  // namespace aph
