/*
 * Checks IsCallerLine, which tells whether a descriptor is one of the lines in a list, each
 * written as "fd:N", a device path or "stdio". The first test builds sockets, terminals and copies
 * of them and runs a table of matches and mismatches; the second covers "stdio" alone.
 */
#include "platform/caller_handle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/pty_pair.h"

namespace aph::test {
namespace {

// Spells a descriptor number the way a line setting does: 5 gives "fd:5".
std::string Fd(int fd) { return "fd:" + std::to_string(fd); }

// A host's socket handed on, a pty opened again by its path or by a second
// open: the same line however it was reached.
TEST(CallerHandle, TheSameOpenFileOrTheSameTerminalIsTheCallersLine) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  const PtyPair pty;
  // O_NOCTTY keeps the pty from becoming the test process's controlling terminal.
  const int slave = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  // A second open has its own file description, so only the terminal behind it is shared with the
  // first.
  const int slaveAgain = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  // The copy has another number but the same open file, so comparing numbers alone would not find
  // it.
  const int copy = fcntl(ends[0], F_DUPFD_CLOEXEC, 0);
  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  const struct {
    const char* what;
    int fd;
    std::vector<std::string> lines;
    bool caller;
  } cases[] = {
      {"the descriptor itself", ends[0], {Fd(ends[0])}, true},
      {"a copy of it", copy, {Fd(ends[0])}, true},
      {"the socket's other end", ends[1], {Fd(ends[0])}, false},
      {"the terminal by its path", slave, {pty.SlavePath()}, true},
      {"the terminal opened twice", slaveAgain, {Fd(slave)}, true},
      {"another device", devNull, {pty.SlavePath()}, false},
      {"a descriptor not open", ends[0], {"fd:987"}, false},
      {"a device not there", ends[0], {"/nonexistent/ttyS0"}, false},
      {"one of several", copy, {"/nonexistent/ttyS0", Fd(ends[0])}, true},
      {"none of several", ends[1], {pty.SlavePath(), Fd(ends[0])}, false},
      {"no line at all", ends[0], {}, false},
      {"a handle not open", 987, {"fd:987"}, false},
  };
  // One matching entry is enough, and an entry that cannot be reached does not stop the others
  // from being tried.
  for (const auto& c : cases) EXPECT_EQ(IsCallerLine(c.fd, c.lines), c.caller) << c.what;
  for (const int fd : {ends[0], ends[1], slave, slaveAgain, copy, devNull}) close(fd);
}

TEST(CallerHandle, StdioIsStandardInputAndOutputAndWhatSharesTheirFile) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  // A duplicate of standard input under another number must still count as "stdio".
  const int input = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  EXPECT_TRUE(IsCallerLine(STDIN_FILENO, {"stdio"}));
  EXPECT_TRUE(IsCallerLine(STDOUT_FILENO, {"stdio"}));
  EXPECT_TRUE(IsCallerLine(input, {"stdio"}));
  EXPECT_FALSE(IsCallerLine(ends[0], {"stdio"}));
  for (const int fd : {ends[0], ends[1], input}) close(fd);
}

}  // namespace
}  // namespace aph::test
