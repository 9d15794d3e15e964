#pragma once

#include <optional>
#include <string_view>

#include "terminal/charset.h"

namespace aph {

// How the caller's line speaks, as the sysop's settings and the drop file
// give it at start-up.
struct CallerLineForm {
  Charset charset = Charset::Cp437;
  bool telnet = false;
};

// The form of the line from the next session on; telnet sends its opening
// requests once the line is open.
void SetCallerLineForm(const CallerLineForm& form);
void OpenCallerLine();

// The one way to the caller: the door's code page 437 bytes go out in the
// caller's character set and the line's protocol, and only in a remote
// session. One call is one write.
void SendToCaller(std::string_view bytes);

// The next byte the caller sent, with the line's protocol taken out and the
// caller's character set turned back into code page 437; none while nothing
// (or only protocol) waits.
std::optional<unsigned char> TakeCallerByte();

// Drops what the caller sent and nobody has read; over telnet the protocol's
// commands among it are still served, so none is cut in half.
void DiscardCallerInput();

// The next key the caller typed as the line editor takes it: TakeCallerByte
// with terminal key sequences dropped (0 while one arrives). None while
// nothing waits; that quiet also gives up a sequence left unfinished.
std::optional<unsigned char> TakeCallerKey();
// Seconds until a held unfinished sequence is given up.
double SecondsToGiveUpCallerKey();

// The caller's character set can type characters beyond ASCII.
bool CallerTypesGlyphs();

}  // namespace aph
