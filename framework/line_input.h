#pragma once

#include <cstdint>

namespace aph {

// Reads one line from the caller and the sysop at once into LastInput,
// echoing both ways and serving check points on every pass. Ends on Enter,
// at maxLength characters (0: no limit), at a word wrap in column 80 (the
// text so far), on the sysop's Esc during chat (ESC), or after
// timeoutSeconds (0: none) with "-1". Carrier loss and the time limits end
// the session inside.
void LineInput(int maxLength, std::int32_t timeoutSeconds, int echoFore, int echoBack);

// "Press <ENTER> to Continue"; the key pressed is in LastInput.
void PressEnter();
// "Press <ENTER> to Continue or <E> to Exit"; "E" or "e" in LastInput means exit.
void PressEnterOrExit();

}  // namespace aph
