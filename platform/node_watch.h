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

// $APHORIUM_RUN_DIR, else $XDG_RUNTIME_DIR/aphorium, else /tmp/aphorium-<uid>.
std::string NodeWatchDirectory();
// Makes `dir` (mode 0700) when it is missing. Empty when the sockets may live
// there; otherwise why not: a directory someone else owns or others may
// enter would let them in.
std::string PrepareRunDirectory(const std::string& dir);
std::string NodeSocketPath(const std::string& dir, int node, int copy = 1);

// Listens on node `node`'s first socket no live door has, replacing one a
// dead door left. Without a usable directory the door runs unwatched.
void OpenNodeWatch(int node);
// Takes a watcher in (or refuses one), moves its keys into TheKeyboard() as
// the sysop's own and sends the screen if it changed; never blocks. A frame
// the watcher cannot take now is dropped and a later one sent whole.
void ServeNodeWatch();
// What the wait's poll() watches for the node's socket: the listener, and the
// watcher (readable, and writable while a frame waits for room); -1 for none.
int NodeWatchListenHandle();
int NodeWatchWatcherHandle();
bool NodeWatchWantsRoom();
bool NodeWatcherAttached();
// Sends the last screen, closes the socket and removes it; also runs at exit.
void CloseNodeWatch();

// `--nodes` lists the running nodes, `--watch N` (or `N-2`...) watches one
// until the sysop detaches (Ctrl+]) or the door ends. The exit status, or
// nothing for any other command line.
std::optional<int> AnswerNodeWatch(std::span<char* const> arguments);

}  // namespace aph
