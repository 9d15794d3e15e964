/*
 * Holds both sides of watching a node: the door that offers its screen and keyboard on a socket,
 * and the commands that list doors or attach to one. The door calls OpenNodeWatch once, then
 * ServeNodeWatch on its turns, which accepts, reads keys and sends the screen without blocking.
 * Its state sits behind `watch`, which is null while no socket is open. On the other side,
 * AnswerNodeWatch leads to ListNodes or WatchNode, which find doors by socket name and decode
 * their messages. Frames travel from door to watcher and keys travel back, so both sides must
 * resolve the same run directory.
 */
#include "platform/node_watch.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/end_signals.h"
#include "platform/environment.h"
#include "platform/host_io.h"
#include "platform/local_console.h"
#include "terminal/local_keyboard.h"
#include "terminal/local_screen.h"
#include "terminal/screen_renderer.h"
#include "terminal/watch_protocol.h"

namespace aph {
namespace {

// Not a sysop key and not a key the door reads: Ctrl+] as telnet has it.
constexpr unsigned char kDetachKey = 0x1D;
// The limit for one wait while listing nodes. A door that stays silent this long is still listed,
// without the "(watched)" mark.
constexpr int kFirstWordMs = 500;
// Doors started on one node number: drop files with no node of their own
// (CHAIN.TXT) or a fixed one all say node 1.
constexpr int kDoorsOnANode = 99;

// The door's one listener and its one possible watcher. The listener lasts as long as this object,
// while `decoder`, `unsent` and `sentGeneration` concern the current watcher and must not carry
// over to the next. `inode` identifies the socket file this door made.
struct NodeWatch {
  std::string name;
  std::string path;
  ino_t inode = 0;
  int listener = -1;
  int watcher = -1;
  WatchDecoder decoder;
  std::string unsent;  // the rest of a frame the watcher took only in part
  // The screen's generation last sent; none until a frame went to this watcher.
  std::optional<std::uint64_t> sentGeneration;
};

// Set once listening has succeeded, and null again after CloseNodeWatch. The helpers below use it
// unchecked, so the public functions test it first.
NodeWatch* watch = nullptr;

// False when the path is too long for a socket's address.
bool AddressOf(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  // Room is kept for the terminating zero, so a path exactly as long as sun_path is refused as
  // well.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

int Connected(const std::string& path) {
  sockaddr_un address;
  if (!AddressOf(path, address)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int Listening(const std::string& path) {
  sockaddr_un address;
  if (!AddressOf(path, address)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // The narrowed umask makes the file private as bind creates it, before chmod settles the exact
  // mode. It is process-wide, hence the immediate restore.
  const mode_t mask = umask(077);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  umask(mask);
  if (!bound || chmod(path.c_str(), 0600) != 0 || listen(fd, 4) != 0) {
    if (bound) unlink(path.c_str());
    close(fd);
    return -1;
  }
  return fd;
}

// Whatever the other end does, the door is not held up and not signalled.
void SendNow(int fd, std::string_view bytes) {
  [[maybe_unused]] const ssize_t ignored =
      send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

bool SameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

// Needs an attached watcher. Half a message from it, or half a frame meant for it, would garble
// the stream of the next one, so both are dropped here.
void Detach() {
  close(watch->watcher);
  watch->watcher = -1;
  watch->decoder = WatchDecoder();
  watch->unsent.clear();
}

// A few reads a turn at most: however fast a watcher types, the door's turn
// ends and the caller is served.
constexpr int kReadsPerTurn = 4;

void TakeKeys() {
  char bytes[512];
  // With a 512-byte buffer this takes at most 2048 bytes a turn; the rest waits in the socket. The
  // watcher is tested again each time because a broken stream detaches it inside the loop.
  for (int reads = 0; reads < kReadsPerTurn && watch->watcher >= 0; ++reads) {
    const ssize_t n = recv(watch->watcher, bytes, sizeof bytes, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      Detach();
      return;
    }
    std::vector<WatchMessage> messages;
    watch->decoder.Feed(std::string_view(bytes, static_cast<size_t>(n)), messages);
    for (const WatchMessage& message : messages) {
      if (const LocalKey* key = std::get_if<LocalKey>(&message))
        TheKeyboard().Buffer().push_back(*key);
    }
    // Tested after the keys are stored, so those decoded ahead of the bad bytes still count.
    if (watch->decoder.Broken()) Detach();
  }
}

// Empties the queue of waiting connections. The listener does not block, so accept4 fails with
// EAGAIN once none is left and the loop ends.
void AcceptWatchers() {
  for (;;) {
    const int fd = accept4(watch->listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (!SameUser(fd)) {
      SendNow(fd, EncodeRefusal("Only the door's own user may watch node " + watch->name + "."));
      close(fd);
      continue;
    }
    // One gone without a word, as --nodes goes, makes room for this one.
    if (watch->watcher >= 0) TakeKeys();
    // TakeKeys may just have found the old watcher gone and detached it, so the place is tested
    // anew.
    if (watch->watcher >= 0) {
      SendNow(fd, EncodeRefusal("Node " + watch->name + " is already being watched."));
      close(fd);
    } else {
      watch->watcher = fd;
      // An empty value equals no generation, so the newcomer gets a frame even if the screen has
      // not changed since the last watcher saw it.
      watch->sentGeneration.reset();
    }
  }
}

// Sends what it can of `unsent`; false when the watcher is gone.
bool SendUnsent() {
  while (!watch->unsent.empty()) {
    const ssize_t n = send(watch->watcher, watch->unsent.data(), watch->unsent.size(),
                           MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // True here means the watcher is still there, not that all went; the caller has to look at
    // `unsent` itself.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) {
      Detach();
      return false;
    }
    watch->unsent.erase(0, static_cast<size_t>(n));
  }
  return true;
}

void SendScreen() {
  // A new frame may not start before the last byte of the previous one has gone, or the two would
  // mix in the stream. Screens that come and go meanwhile are skipped, and the next frame shows
  // the latest.
  if (watch->watcher < 0 || !SendUnsent() || !watch->unsent.empty()) return;
  const LocalScreen& screen = TheLocalScreen();
  if (screen.Generation() == watch->sentGeneration) return;
  const std::string frame = EncodeFrame(ScreenFrame::Of(screen));
  const ssize_t n = send(watch->watcher, frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    Detach();
    return;
  }
  // Not even a part went: this frame is dropped and a later one goes whole.
  if (n <= 0) return;
  // If 6000 of 9000 bytes went, the last 3000 stay here for later turns. The generation counts as
  // sent already, since the watcher will get the frame whole.
  watch->unsent = frame.substr(static_cast<size_t>(n));
  watch->sentGeneration = screen.Generation();
}

void CloseAtExit() { CloseNodeWatch(); }

void PrintError(const std::string& text) { std::fprintf(stderr, "pithos: %s\n", text.c_str()); }

// The first message a door sends: its screen, or why it will not be watched.
std::optional<WatchMessage> FirstMessage(int fd, WatchDecoder& decoder, int ms) {
  // Reads until one message is complete. The limit `ms` applies to each wait, so it starts again
  // after every piece that arrives; -1 waits without limit. A timeout, a closed connection or a
  // stream the decoder rejects gives nothing.
  std::vector<WatchMessage> messages;
  while (messages.empty() && !decoder.Broken()) {
    pollfd readable{fd, POLLIN, 0};
    if (poll(&readable, 1, ms) <= 0) return std::nullopt;
    char bytes[4096];
    const ssize_t n = read(fd, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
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
  // Compares the node first and then the copy, as numbers, so a sorted list runs 1, 1-2, 2, 10.
  auto operator<=>(const NodeName&) const = default;
};

std::string NameText(const NodeName& name) {
  return std::to_string(name.node) + (name.copy > 1 ? "-" + std::to_string(name.copy) : "");
}

// Reads back what NameText writes: "3-2" gives node 3, copy 2, and "3" gives node 3, copy 1.
// Anything else gives nothing.
std::optional<NodeName> NodeNamed(std::string_view text) {
  const size_t dash = text.find('-');
  const auto number = [](std::string_view digits, int least) -> std::optional<int> {
    // Five digits at most keep stoi within an int; the range test then turns away the likes of
    // 40000.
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

int ListNodes() {
  const std::string dir = NodeWatchDirectory();
  DIR* listing = opendir(dir.c_str());
  std::vector<NodeName> nodes;
  if (listing) {
    while (const dirent* entry = readdir(listing)) {
      const std::string_view file = entry->d_name;
      if (!file.starts_with("node") || !file.ends_with(".sock")) continue;
      // Nine characters are "node" and ".sock" together: from the 12 of "node3-2.sock" the three
      // at offset 4 remain, "3-2". The two parts cannot overlap, so the length never goes below
      // zero.
      if (const std::optional<NodeName> name = NodeNamed(file.substr(4, file.size() - 9)))
        nodes.push_back(*name);
    }
    closedir(listing);
  }
  std::sort(nodes.begin(), nodes.end());
  bool any = false;
  for (const NodeName& node : nodes) {
    const int fd = Connected(SocketPath(dir, node));
    if (fd < 0) continue;  // a dead door's
    WatchDecoder decoder;
    // The listing attaches like any watcher. A free door answers with its screen and a watched one
    // with a refusal, which is what the mark is read from. Closing the connection gives the place
    // back.
    const std::optional<WatchMessage> first = FirstMessage(fd, decoder, kFirstWordMs);
    close(fd);
    const bool watched = first && std::holds_alternative<WatchRefusal>(*first);
    std::printf("Node %s%s\n", NameText(node).c_str(), watched ? " (watched)" : "");
    any = true;
  }
  if (!any) std::printf("No node is running in %s.\n", dir.c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

void ShowOnLocalScreen(const ScreenFrame& frame, bool ringBeeps) {
  LocalScreen& screen = TheLocalScreen();
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      const ScreenCell& cell = frame.cells[row - 1][column - 1];
      screen.WriteCell(row, column, cell.code, cell.attribute);
    }
  }
  screen.Locate(frame.row, frame.column);
  screen.ShowCursor(frame.cursorVisible);
  // A frame carries a running count of beeps, so only the difference is rung. The first frame just
  // sets the starting point: after a first count of 7, a frame with 9 rings twice.
  static int beeps = 0;
  if (ringBeeps) {
    for (int more = frame.beeps - beeps; more > 0; --more) screen.Beep();
  }
  beeps = frame.beeps;
}

// The watch itself, on the console terminal: frames in, keys out, until the
// detach key or the door's end.
void Watch(int fd, WatchDecoder& decoder) {
  LocalKeyboard& keyboard = TheKeyboard();
  for (;;) {
    RenderLocalScreen();
    const double held = keyboard.SecondsToHeldKey();
    pollfd watched[4] = {{fd, POLLIN, 0},
                         {keyboard.WaitHandle(), POLLIN, 0},
                         {LocalConsoleResizeHandle(), POLLIN, 0},
                         {EndSignalHandle(), POLLIN, 0}};
    // The cast drops the fraction and the added 1 makes up for it, so the wait does not end before
    // the held key is due: 0.0504 seconds become 51 ms. A negative time means no key is held, and
    // the wait has no limit.
    poll(watched, 4, held < 0 ? -1 : static_cast<int>(held * 1000) + 1);
    if (EndSignalled()) return;
    keyboard.Pump();
    std::string keys;
    for (; !keyboard.Buffer().empty(); keyboard.Buffer().pop_front()) {
      // Returns before anything is written, so keys typed just ahead of the detach key in the same
      // batch are not sent.
      if (keyboard.Buffer().front().code == kDetachKey) return;
      keys += EncodeKey(keyboard.Buffer().front());
    }
    if (WriteWhole(fd, keys, [fd] { return AwaitWritable(fd, -1); }).error != 0) return;
    // This socket blocks, so it is read only when poll reported something; otherwise the keyboard
    // would wait for the door. Hang-up and error count too, because the read is what finds out
    // that the door has ended.
    if (!(watched[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char bytes[8192];
    const ssize_t n = read(fd, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    std::vector<WatchMessage> messages;
    decoder.Feed(std::string_view(bytes, static_cast<size_t>(n)), messages);
    // Frames that arrive together are all applied, but the terminal is drawn once, at the top of
    // the loop.
    for (const WatchMessage& message : messages) {
      if (const ScreenFrame* frame = std::get_if<ScreenFrame>(&message))
        ShowOnLocalScreen(*frame, true);
    }
    if (decoder.Broken()) return;
  }
}

int WatchNode(const NodeName& node) {
  const std::string path = SocketPath(NodeWatchDirectory(), node);
  const int fd = Connected(path);
  if (fd < 0) {
    PrintError("no door is running on node " + NameText(node) + " (" + path + ")");
    return 1;
  }
  // The same decoder goes on to Watch, since it has been fed whatever followed the first message
  // in the same read.
  WatchDecoder decoder;
  const std::optional<WatchMessage> first = FirstMessage(fd, decoder, -1);
  // The first message is awaited before the terminal is taken over, so a refusal appears as an
  // ordinary error line.
  if (!first || !std::holds_alternative<ScreenFrame>(*first)) {
    PrintError(first ? std::get<WatchRefusal>(*first).text
                     : "node " + NameText(node) + " ended the watch");
    close(fd);
    return 1;
  }
  ShowOnLocalScreen(std::get<ScreenFrame>(*first), false);
  // A hang-up or kill ends the watch as the detach key does, the terminal
  // given back.
  InstallEndSignals();
  OpenLocalConsole({});
  if (LocalConsoleHandle() < 0) {
    PrintError("--watch needs a terminal");
    close(fd);
    return 1;
  }
  Watch(fd, decoder);
  close(fd);
  // The normal screen has to be back before the closing line is printed, or that line would vanish
  // with the alternate one.
  CloseLocalConsole();
  std::printf("The watch of node %s has ended.\n", NameText(node).c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

std::string NodeWatchDirectory() {
  // A variable that is set but empty counts as unset. The named directory is used as it stands,
  // while the runtime directory gets a subdirectory of its own.
  if (std::string named = EnvironmentValue("APHORIUM_RUN_DIR"); !named.empty()) return named;
  if (std::string runtime = EnvironmentValue("XDG_RUNTIME_DIR"); !runtime.empty())
    return runtime + "/aphorium";
  return "/tmp/aphorium-" + std::to_string(geteuid());
}

std::string PrepareRunDirectory(const std::string& dir) {
  // An existing entry is no error yet; the tests below judge it. lstat does not follow links, so a
  // symbolic link fails as not being a directory.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return dir + ": " + std::strerror(errno);
  struct stat found {};
  if (lstat(dir.c_str(), &found) != 0) return dir + ": " + std::strerror(errno);
  if (!S_ISDIR(found.st_mode)) return dir + " is not a directory";
  if (found.st_uid != geteuid()) return dir + " belongs to another user";
  if ((found.st_mode & 077) != 0) return dir + " is open to other users";
  return "";
}

std::string NodeSocketPath(const std::string& dir, int node, int copy) {
  return SocketPath(dir, {node, copy});
}

void OpenNodeWatch(int node) {
  if (watch) return;
  const std::string dir = NodeWatchDirectory();
  if (!PrepareRunDirectory(dir).empty()) return;
  // With live doors on node1.sock and node1-2.sock, a third door on node 1 takes node1-3.sock. If
  // all the names are taken, `watch` stays null and the door runs unwatched.
  for (NodeName name{node, 1}; name.copy <= kDoorsOnANode; ++name.copy) {
    const std::string path = SocketPath(dir, name);
    struct stat found {};
    if (lstat(path.c_str(), &found) == 0) {
      if (!S_ISSOCK(found.st_mode)) return;
      if (const int live = Connected(path); live >= 0) {
        close(live);
        continue;
      }
      // Nobody answered on this socket. It must go first, because bind fails on a path that
      // exists.
      unlink(path.c_str());
    }
    const int listener = Listening(path);
    if (listener < 0 || stat(path.c_str(), &found) != 0) {
      if (listener >= 0) close(listener);
      return;
    }
    watch = new NodeWatch;
    watch->name = NameText(name);
    watch->path = path;
    watch->inode = found.st_ino;
    watch->listener = listener;
    static bool hooked = false;
    // Registered once per process, however often the watch is opened and closed; at exit
    // CloseNodeWatch does nothing if `watch` is null.
    if (!hooked) hooked = std::atexit(CloseAtExit) == 0;
    return;
  }
}

void ServeNodeWatch() {
  if (!watch) return;
  // Accepting comes first so that a new watcher gets its screen in the same turn.
  AcceptWatchers();
  TakeKeys();
  SendScreen();
}

int NodeWatchListenHandle() { return watch ? watch->listener : -1; }
int NodeWatchWatcherHandle() { return watch ? watch->watcher : -1; }
// True only while something waits to go. A socket with free room reports writable at once, so
// asking for that with nothing to send would keep the wait from ever resting.
bool NodeWatchWantsRoom() {
  return watch && watch->watcher >= 0 &&
         (!watch->unsent.empty() || TheLocalScreen().Generation() != watch->sentGeneration);
}
bool NodeWatcherAttached() { return watch && watch->watcher >= 0; }

void CloseNodeWatch() {
  if (!watch) return;
  if (watch->watcher >= 0) {
    SendScreen();
    Detach();
  }
  // Only our own socket: a door started on the node since may have replaced it.
  struct stat found {};
  if (lstat(watch->path.c_str(), &found) == 0 && found.st_ino == watch->inode)
    unlink(watch->path.c_str());
  close(watch->listener);
  delete watch;
  // Makes a second call, such as the one at exit, return at once.
  watch = nullptr;
}

// Expects the arguments without the program's name. Nothing is returned for other command lines,
// so the caller can carry on with them.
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
