#pragma once

#include <optional>
#include <span>
#include <string>

namespace aph {

// A running door offers its local screen and keyboard to the sysop on a
// socket, node<N>.sock in the run directory, so that a node with no console
// of its own (every node of a telnet BBS) can be watched and joined later
// from any terminal. Only the door's own user may attach, one at a time. A
// second door on a node number takes node<N>-2.sock, a third node<N>-3.sock.

std::string NodeSocketPath(const std::string& dir, int node, int copy = 1);

// The session opens the watch once the caller's line is open, and the sysop's
// shell key only beeps while someone watches.
void OfferNodeWatch();

// Listens on node `node`'s first socket no live door has, replacing one a
// dead door left. Without a usable directory the door runs unwatched. The
// door's waits serve it from then on.
void OpenNodeWatch(int node);
// Takes a watcher in (or refuses one), moves its keys into TheKeyboard() as
// the sysop's own and sends the screen if it changed: whole to a new
// watcher, then the rows that changed. Never blocks: a frame the watcher
// cannot take now is dropped, and a later one carries its changes too.
void ServeNodeWatch();
// The listener a wait watches, -1 for none; whether a frame waits for the
// watcher to take it.
int NodeWatchListenHandle();
bool NodeWatchWantsRoom();
bool NodeWatcherAttached();
// Sends the last screen, closes the socket and removes it; also runs at exit.
void CloseNodeWatch();

// `--nodes` lists the running nodes, `--watch N` (or `N-2`...) watches one
// until the sysop detaches (Ctrl+]) or the door ends. The exit status, or
// nothing for any other command line.
std::optional<int> AnswerNodeWatch(std::span<char* const> arguments);

}  // namespace aph
