#pragma once

#include <string_view>

namespace aph {

// Where the door's local screen and keyboard live on the host. The console
// is the device $APHORIUM_CONSOLE names ("none": no console); unset, it is
// the terminal of standard output, unless that is the caller's line.
// `callerLine` is the caller's device as ComDevicePath gives it ("stdio" or
// a path), empty for a local session. A console that is not a terminal gets
// nothing drawn and has no keys. Opening puts the terminal in raw mode on its
// alternate screen and installs its keyboard as TheKeyboard().
void OpenLocalConsole(std::string_view callerLine);

// Draws TheLocalScreen() when it, or the terminal's size, has changed.
void RenderLocalScreen();

// Gives the terminal back as it was found: its modes, the normal screen, a
// visible cursor, plain colours. Safe to call more than once; also runs at
// exit.
void CloseLocalConsole();

// The same restore made of async-signal-safe calls only, for the signal path.
void RestoreLocalConsoleFromSignal();

// Around the sysop's shell: the terminal as it was found while the shell
// runs, then raw again and repainted whole.
void SuspendLocalConsole();
void ResumeLocalConsole();

// The console terminal's handle, where the sysop's shell runs; -1 when there
// is none.
int LocalConsoleHandle();

}  // namespace aph
