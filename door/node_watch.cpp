#include "door/node_watch.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/dos_shell.h"
#include "framework/error_trap.h"
#include "framework/start_up.h"
#include "platform/end_signals.h"
#include "platform/exit_restores.h"
#include "platform/input_wait.h"
#include "platform/local_socket.h"
#include "platform/run_directory.h"
#include "platform/serial_kit.h"
#include "platform/sysop_terminal.h"
#include "terminal/local_keyboard.h"
#include "terminal/local_screen.h"
#include "terminal/screen_renderer.h"
#include "terminal/watch_protocol.h"

namespace aph {
namespace {

// Not a sysop key and not a key the door reads: Ctrl+] as telnet has it.
constexpr unsigned char kDetachKey = 0x1D;
constexpr int kFirstWordMs = 500;
// Doors started on one node number: drop files with no node of their own
// (CHAIN.TXT) or a fixed one all say node 1.
constexpr int kDoorsOnANode = 99;
// The watcher's wait has no end of its own; it only looks again this often.
constexpr double kWatchTurnSeconds = 3600;

struct NodeWatch {
  std::string name;
  LocalListener listener;
  LocalConnection watcher;
  WatchDecoder decoder;
  std::string unsent;  // the rest of a frame the watcher took only in part
  // The screen's generation last sent, and the screen the watcher has once it
  // took all it was sent; none until a frame went to this watcher.
  std::optional<std::uint64_t> sentGeneration;
  std::optional<ScreenFrame> sent;
  int listenerSource = 0;
  int watcherSource = 0;
};

std::unique_ptr<NodeWatch> watch;

void Detach() {
  watch->watcher.Close();
  watch->decoder = WatchDecoder();
  watch->unsent.clear();
}

// A few reads a turn at most: however fast a watcher types, the door's turn
// ends and the caller is served.
constexpr int kReadsPerTurn = 4;

void TakeKeys() {
  char bytes[512];
  for (int reads = 0; reads < kReadsPerTurn && watch->watcher.IsOpen(); ++reads) {
    const long n = watch->watcher.Receive(bytes);
    if (n == 0) return;
    if (n < 0) {
      Detach();
      return;
    }
    std::vector<WatchMessage> messages;
    watch->decoder.Feed(std::string_view(bytes, static_cast<size_t>(n)), messages);
    for (const WatchMessage& message : messages) {
      if (const LocalKey* key = std::get_if<LocalKey>(&message))
        TheKeyboard().Buffer().push_back(*key);
    }
    if (watch->decoder.Broken()) Detach();
  }
}

void AcceptWatchers() {
  for (;;) {
    LocalConnection knock = watch->listener.Accept();
    if (!knock.IsOpen()) return;
    if (!knock.FromSameUser()) {
      knock.Send(EncodeRefusal("Only the door's own user may watch node " + watch->name + "."));
      continue;
    }
    // One gone without a word, as --nodes goes, makes room for this one.
    if (watch->watcher.IsOpen()) TakeKeys();
    if (watch->watcher.IsOpen()) {
      knock.Send(EncodeRefusal("Node " + watch->name + " is already being watched."));
    } else {
      watch->watcher = std::move(knock);
      watch->sentGeneration.reset();
      watch->sent.reset();
    }
  }
}

// Sends what it can of `unsent`; false when the watcher is gone.
bool SendUnsent() {
  while (!watch->unsent.empty()) {
    const long n = watch->watcher.Send(watch->unsent);
    if (n == 0) return true;
    if (n < 0) {
      Detach();
      return false;
    }
    watch->unsent.erase(0, static_cast<size_t>(n));
  }
  return true;
}

void SendScreen() {
  if (!watch->watcher.IsOpen() || !SendUnsent() || !watch->unsent.empty()) return;
  const LocalScreen& screen = TheLocalScreen();
  if (screen.Generation() == watch->sentGeneration) return;
  const ScreenFrame frame = ScreenFrame::Of(screen);
  const std::string message = watch->sent ? EncodeChanges(*watch->sent, frame) : EncodeFrame(frame);
  const long n = watch->watcher.Send(message);
  if (n < 0) {
    Detach();
    return;
  }
  // Not even a part went: this frame is dropped, and the next one carries
  // its changes too.
  if (n == 0) return;
  watch->unsent = message.substr(static_cast<size_t>(n));
  watch->sentGeneration = screen.Generation();
  watch->sent = frame;
}

// The watcher's handle woke the wait: its keys, or room for a frame.
void ServeWatcher() {
  if (!watch) return;
  TakeKeys();
  SendScreen();
}

int WatcherHandle() { return watch ? watch->watcher.Handle() : -1; }

void PrintError(const std::string& text) { std::fprintf(stderr, "pithos: %s\n", text.c_str()); }

// The first message a door sends: its screen, or why it will not be watched.
std::optional<WatchMessage> FirstMessage(LocalConnection& door, WatchDecoder& decoder, int ms) {
  std::vector<WatchMessage> messages;
  while (messages.empty() && !decoder.Broken()) {
    char bytes[4096];
    const long n = door.Receive(bytes, ms);
    if (n <= 0) return std::nullopt;
    decoder.Feed(std::string_view(bytes, static_cast<size_t>(n)), messages);
  }
  if (messages.empty()) return std::nullopt;
  return messages.front();
}

// "N" for a node's first door, "N-K" for the K-th door started on a node
// number another door already has.
struct NodeName {
  int node = 0;
  int copy = 1;
  auto operator<=>(const NodeName&) const = default;
};

std::string NameText(const NodeName& name) {
  return std::to_string(name.node) + (name.copy > 1 ? "-" + std::to_string(name.copy) : "");
}

std::optional<NodeName> NodeNamed(std::string_view text) {
  const size_t dash = text.find('-');
  const auto number = [](std::string_view digits, int least) -> std::optional<int> {
    if (digits.empty() || digits.size() > 5 ||
        !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    const int n = std::stoi(std::string(digits));
    return n >= least && n <= 32767 ? std::optional<int>(n) : std::nullopt;
  };
  const std::optional<int> node = number(text.substr(0, dash), 0);
  const std::optional<int> copy =
      dash == std::string_view::npos ? std::optional<int>(1) : number(text.substr(dash + 1), 2);
  if (!node || !copy) return std::nullopt;
  const NodeName name{*node, *copy};
  // One spelling per socket: "01" or "1-1" would name nobody's.
  if (NameText(name) != text) return std::nullopt;
  return name;
}

std::string SocketPath(const std::string& dir, const NodeName& name) {
  return dir + "/node" + NameText(name) + ".sock";
}

// True, and said on standard error, when no node in `dir` may be trusted:
// someone else could have made the directory and serve its sockets, to be
// watched and typed at.
bool RunDirectoryRefused(const std::string& dir) {
  const std::string refusal = RunDirectoryRefusal(dir);
  if (!refusal.empty()) PrintError(refusal + "; no node is watched there");
  return !refusal.empty();
}

// True, and said, when another user serves the socket (a directory that
// was once ours, or root's hand): nobody to show the sysop's keys to.
bool ServedByAnother(const LocalConnection& door, const std::string& path) {
  if (door.FromSameUser()) return false;
  PrintError(path + " is served by another user; it is not watched");
  return true;
}

int ListNodes() {
  const std::string dir = RunDirectory();
  if (RunDirectoryRefused(dir)) return 1;
  std::vector<NodeName> nodes;
  for (const std::string& file : EntriesOf(dir)) {
    if (!file.starts_with("node") || !file.ends_with(".sock")) continue;
    if (const std::optional<NodeName> name =
            NodeNamed(std::string_view(file).substr(4, file.size() - 9)))
      nodes.push_back(*name);
  }
  std::sort(nodes.begin(), nodes.end());
  bool any = false;
  bool refused = false;
  for (const NodeName& node : nodes) {
    const std::string path = SocketPath(dir, node);
    LocalConnection door = LocalConnection::To(path);
    if (!door.IsOpen()) continue;  // a dead door's
    if (ServedByAnother(door, path)) {
      refused = true;
      continue;
    }
    WatchDecoder decoder;
    const std::optional<WatchMessage> first = FirstMessage(door, decoder, kFirstWordMs);
    const bool watched = first && std::holds_alternative<WatchRefusal>(*first);
    std::printf("Node %s%s\n", NameText(node).c_str(), watched ? " (watched)" : "");
    any = true;
  }
  if (!any && !refused) std::printf("No node is running in %s.\n", dir.c_str());
  return std::fflush(stdout) == 0 && !refused ? 0 : 1;
}

// Shows the last of the frames that came, as the console draws only the
// latest; false once the door has ended the watch.
bool ShowFrames(LocalConnection& door, WatchDecoder& decoder) {
  char bytes[8192];
  const long n = door.Receive(bytes);
  if (n < 0) return false;
  std::vector<WatchMessage> messages;
  decoder.Feed(std::string_view(bytes, static_cast<size_t>(n)), messages);
  for (auto message = messages.rbegin(); message != messages.rend(); ++message) {
    if (const ScreenFrame* frame = std::get_if<ScreenFrame>(&*message)) {
      ShowOnSysopTerminal(*frame);
      break;
    }
  }
  return !decoder.Broken();
}

// The keys the sysop typed since, as the door takes them; none once the
// sysop detaches.
std::optional<std::string> TypedKeys() {
  LocalKeyboard& keyboard = TheKeyboard();
  keyboard.Pump();
  std::string keys;
  for (; !keyboard.Buffer().empty(); keyboard.Buffer().pop_front()) {
    if (keyboard.Buffer().front().code == kDetachKey) return std::nullopt;
    keys += EncodeKey(keyboard.Buffer().front());
  }
  return keys;
}

// The watch itself, on the sysop's terminal: frames in, keys out, until the
// sysop detaches (the detach key, a hang-up, a kill, the terminal closed) or
// the door's end. True when the sysop detached.
bool Watch(LocalConnection& door, WatchDecoder& decoder) {
  bool doorThere = true;
  const int source = AddWaitSource({.handle = [&door] { return door.Handle(); },
                                    .serve = [&] { doorThere = ShowFrames(door, decoder); }});
  bool detached = false;
  for (;;) {
    WaitForKey(kWatchTurnSeconds);
    if (!doorThere) break;
    const std::optional<std::string> keys = EndSignalled() ? std::nullopt : TypedKeys();
    detached = !keys || SysopTerminalHandle() < 0;
    if (detached || !door.SendWhole(*keys)) break;
  }
  RemoveWaitSource(source);
  return detached;
}

int WatchNode(const NodeName& node) {
  const std::string dir = RunDirectory();
  if (RunDirectoryRefused(dir)) return 1;
  const std::string path = SocketPath(dir, node);
  LocalConnection door = LocalConnection::To(path);
  if (!door.IsOpen()) {
    PrintError("no door is running on node " + NameText(node) + " (" + path + ")");
    return 1;
  }
  if (ServedByAnother(door, path)) return 1;
  WatchDecoder decoder;
  const std::optional<WatchMessage> first = FirstMessage(door, decoder, -1);
  if (!first || !std::holds_alternative<ScreenFrame>(*first)) {
    PrintError(first ? std::get<WatchRefusal>(*first).text
                     : "node " + NameText(node) + " ended the watch");
    return 1;
  }
  // A hang-up or kill ends the watch as the detach key does, the terminal
  // given back.
  InstallEndSignals();
  OpenSysopTerminal({});
  if (SysopTerminalHandle() < 0) {
    PrintError("--watch needs a terminal");
    return 1;
  }
  ShowOnSysopTerminal(std::get<ScreenFrame>(*first));
  const bool detached = Watch(door, decoder);
  door.Close();
  CloseSysopTerminal();
  const std::string name = NameText(node);
  std::printf(detached ? "Detached from node %s; the caller goes on.\n"
                       : "The watch of node %s has ended.\n",
              name.c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

std::string NodeSocketPath(const std::string& dir, int node, int copy) {
  return SocketPath(dir, {node, copy});
}

void OfferNodeWatch() {
  WhenCallerLineOpens([](int node) {
    // A watcher is served by the door's poll(), which runs on the caller's
    // line; a line with no handle to wait on never polls.
    if (TheSerialKit().WaitHandle() >= 0) OpenNodeWatch(node);
  });
  SysopScreenElsewhere(NodeWatcherAttached);
}

void OpenNodeWatch(int node) {
  if (watch) return;
  const std::string dir = RunDirectory();
  // The sysop would otherwise find the node missing from --nodes, with no
  // word of why.
  const auto unwatched = [node](const std::string& why) {
    AppendToLintel("NOTE", "node " + std::to_string(node) + " is not watched: " + why);
  };
  if (const std::string refusal = PrepareRunDirectory(dir); !refusal.empty()) {
    unwatched(refusal);
    return;
  }
  auto opened = std::make_unique<NodeWatch>();
  for (NodeName name{node, 1}; name.copy <= kDoorsOnANode; ++name.copy) {
    const std::string path = SocketPath(dir, name);
    const LocalListener::Outcome outcome = opened->listener.Listen(path);
    if (outcome == LocalListener::Outcome::Taken) continue;
    if (outcome == LocalListener::Outcome::Refused) {
      unwatched("no socket can be made at " + path);
      return;
    }
    opened->name = NameText(name);
    watch = std::move(opened);
    AddExitRestore(CloseNodeWatch, nullptr);
    // A knock is taken in only when poll() found one: a wait that finds
    // none costs no call.
    watch->listenerSource =
        AddWaitSource({.handle = NodeWatchListenHandle, .serve = ServeNodeWatch});
    watch->watcherSource = AddWaitSource({.handle = WatcherHandle,
                                          .wantsRoom = NodeWatchWantsRoom,
                                          .serve = ServeWatcher,
                                          .shown = SendScreen});
    return;
  }
}

void ServeNodeWatch() {
  if (!watch) return;
  AcceptWatchers();
  TakeKeys();
  SendScreen();
}

int NodeWatchListenHandle() { return watch ? watch->listener.Handle() : -1; }
bool NodeWatchWantsRoom() {
  return watch && watch->watcher.IsOpen() &&
         (!watch->unsent.empty() || TheLocalScreen().Generation() != watch->sentGeneration);
}
bool NodeWatcherAttached() { return watch && watch->watcher.IsOpen(); }

void CloseNodeWatch() {
  if (!watch) return;
  if (watch->watcher.IsOpen()) {
    SendScreen();
    Detach();
  }
  RemoveWaitSource(watch->listenerSource);
  RemoveWaitSource(watch->watcherSource);
  // Only our own socket: a door started on the node since may have replaced it.
  watch->listener.Close();
  watch.reset();
}

std::optional<int> AnswerNodeWatch(std::span<char* const> arguments) {
  if (arguments.size() == 1 && std::string_view(arguments[0]) == "--nodes") return ListNodes();
  if (arguments.size() != 2 || std::string_view(arguments[0]) != "--watch") return std::nullopt;
  const std::optional<NodeName> node = NodeNamed(arguments[1]);
  if (!node) {
    PrintError("--watch takes a node as --nodes lists it, not " + std::string(arguments[1]));
    return 1;
  }
  return WatchNode(*node);
}

}  // namespace aph
