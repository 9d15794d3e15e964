#pragma once

#include <optional>
#include <string>
#include <vector>

namespace aph {

struct ScreenFrame;

// The sysop's terminal: where the door's local screen and keyboard live on
// the host. It is the device $APHORIUM_CONSOLE names ("none": no terminal);
// unset, the terminal of standard output, unless that may be the caller's
// line.
// `callerLines` are the devices the caller may be on, as ComDevicePath gives
// them ("stdio" or a path); none for a local session. A device that is not a
// terminal gets nothing drawn and has no keys. Opening puts the terminal in
// raw mode and installs its keyboard as TheKeyboard(); the first frame drawn
// takes the alternate screen.
void OpenSysopTerminal(const std::vector<std::string>& callerLines);

// Draws TheLocalScreen() when it, or the terminal's size, has changed; a
// resize repaints it whole. Every wait draws it first.
void RenderLocalScreen();

// Shows `frame`, the screen of a node watched from here, in place of
// TheLocalScreen() until the console closes, which leaves the last one on the
// normal screen. The bells rung before the first one are not rung.
void ShowOnSysopTerminal(const ScreenFrame& frame);

// Readable after the console terminal was resized, so that a wait wakes to
// repaint; -1 without a console.
int SysopTerminalResizeHandle();

// Gives the terminal back as it was found: its modes, the normal screen, a
// visible cursor, plain colours. The last frame is drawn first, its bells
// rung, and its text left on the normal screen. Safe to call more than once;
// also runs at exit.
void CloseSysopTerminal();

// The same restore made of async-signal-safe calls only, for the signal path.
void RestoreSysopTerminalFromSignal();

// Around the sysop's shell: the terminal as it was found while the shell
// runs, then raw again and repainted whole.
void SuspendSysopTerminal();
void ResumeSysopTerminal();

// The console terminal's handle, where the sysop's shell runs; -1 when there
// is none.
int SysopTerminalHandle();

// The terminal's device, once, after it went away (closed, hung up); none
// otherwise. The session goes on without a local screen and keyboard,
// and what it means for the session is the caller's to tell.
std::optional<std::string> TakeGoneSysopTerminal();

}  // namespace aph
