#pragma once

#include <sys/types.h>
#include <termios.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/pty_pair.h"

namespace aph::test {

// The far end of a pty: the caller's terminal on the door's COM1, or the
// sysop's terminal when the pty is the door's console. What the door sends is
// kept as it arrives. Free of GoogleTest so the benchmarks use it too.
class FarEnd {
 public:
  FarEnd();  // throws std::runtime_error when the host has no ptys
  // A TCP connection on 127.0.0.1 in place of the pty, as a BBS host hands a
  // telnet caller to a door: this end is the caller's client, DoorSocket()
  // the host's side for the door.
  struct OverTcp {};
  explicit FarEnd(OverTcp);
  // A telnet client of a listener on 127.0.0.1, as a caller of a door behind
  // a TCP listener.
  struct ToPort {
    int port;
  };
  explicit FarEnd(ToPort to);
  // A listener on 127.0.0.1 that the door connects to, as a host that waits
  // for its door: this end is the host's side once Accept took the door in.
  struct Awaiting {};
  explicit FarEnd(Awaiting);
  ~FarEnd();
  FarEnd(const FarEnd&) = delete;
  FarEnd& operator=(const FarEnd&) = delete;

  const std::string& Device() const { return pty_.SlavePath(); }
  // The pty's master, where the terminal's size is set.
  int Master() const { return pty_.Master(); }
  int DoorSocket() const { return doorSocket_; }
  // The port an Awaiting end listens on.
  int Port() const { return port_; }
  // Takes the door's connection in, waiting up to `seconds`; false when none
  // came.
  bool Accept(double seconds);

  // Writes all of `bytes`, taking in what the door sends meanwhile, so a
  // flood cannot stall both ends.
  void Type(std::string_view bytes);
  // Waits up to `seconds` until `text` arrives after what earlier awaits
  // passed; then passes it too. False when the time runs out first.
  bool Await(std::string_view text, double seconds);
  // Takes in what is there and what arrives within `seconds`.
  void Drain(double seconds);
  // Everything received so far, and what came after the last await.
  const std::string& Seen() const { return seen_; }
  std::string Unawaited() const { return seen_.substr(from_); }
  // Lets go of everything received so far, awaited or not.
  void Forget() {
    seen_.clear();
    from_ = 0;
  }
  // The modes of the door's side of the line, as a program there sees them.
  termios Modes() const;
  // Closes the terminal's side: the door finds its line hung up.
  void HangUp();

 private:
  // Reads what is there, waiting up to `timeoutMs` for the first byte.
  void Take(int timeoutMs);
  // This end becomes a client of 127.0.0.1 at `port`.
  void Connect(int port);

  PtyPair pty_;
  // The caller's side: the pty's master, or the client socket.
  int fd_ = -1;
  int doorSocket_ = -1;
  int listener_ = -1;
  int port_ = 0;
  // Held open so that the master does not read a hang-up before the door
  // has opened its side.
  int slave_ = -1;
  std::string seen_;
  size_t from_ = 0;
};

// A DOOR.SYS of 52 lines: ADA QUILL, remote on COM1 at 2400 with ANSI and 45
// minutes left, the local display on; `changed` (numbered from 1) replace
// the defaults.
std::string CallerDoorSys(const std::map<int, std::string>& changed = {});

// A client of the node socket in `runDir`, as `pithos --watch` connects:
// the handle, or -1 when no socket there takes the connection.
int ConnectToNodeSocket(const std::string& runDir);

// How a built pithos is started: in `dir`, with `args`, COM1 on `com1` (unset
// when empty) and the local console on `console`.
struct DoorStart {
  std::string dir;
  std::vector<std::string> args = {"PITHOS.CNF"};
  std::string com1;
  // The console device; empty: unset, so that standard output's terminal is it.
  std::string console = "none";
  // The terminal the door's standard output goes to (/dev/null when empty).
  std::string terminal;
  // The door starts a session of its own with the console for its
  // controlling terminal, as when the sysop runs it at a terminal.
  bool consoleControls = false;
  // $SHELL for the door; empty: unset.
  std::string shell;
  // A socket the door inherits at its own number, or as its standard input
  // and output when `socketOnStdio`.
  int socket = -1;
  bool socketOnStdio = false;
  // Further environment settings.
  std::vector<std::pair<std::string, std::string>> env;
  // Every file the door writes is limited to this many bytes (0: no limit),
  // and a write past it fails as on a full disk.
  long long fileSizeLimit = 0;
  // The door's user (root alone may ask); -1: the test's.
  int user = -1;
};

struct DoorEnd {
  bool ended = false;  // within the time given
  int status = -1;     // exit status, or -1 when a signal killed it
  double cpuSeconds = 0;
  long peakRssKb = 0;
};

// One run of the built door; a door still running at destruction is killed.
class DoorProcess {
 public:
  DoorProcess(const std::string& program, const DoorStart& start);
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  void Signal(int signal);
  // Waits up to `seconds` for the door to end.
  DoorEnd Wait(double seconds);
  // The CPU time the running door has used so far, as /proc tells it.
  double CpuSeconds() const;

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

}  // namespace aph::test
