#pragma once

namespace aph {

// F10: the sysop and the caller type into the same text until the sysop's
// Esc. The chat's minutes are given back to the caller, and the input that
// was waiting goes on afterwards with ESC in LastInput.
void Chat();

// F10 is armed while the local display is on and no chat runs; a press
// meanwhile is lost.
void ArmChatKey();

}  // namespace aph
