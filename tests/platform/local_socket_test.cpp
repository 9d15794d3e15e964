/*
 * Checks local sockets from both sides: a listener taking a path, giving it up again, and a
 * connection carrying bytes. The parameterised test puts something at the path first and then
 * compares the outcome of Listen and what is left after Close. The remaining tests cover overlong
 * paths, a path that changed hands, and a whole exchange between two ends.
 */
#include "platform/local_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <string>

#include "tests/support/temp_dir.h"

namespace aph {
namespace {

using test::TempDirTest;

// A socket bound at `path`: listening like a live program's, or left behind
// like a dead one's.
int BoundAt(const std::string& path, bool listening) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts out zeroed and the last byte is never written, so the path stays terminated
  // even if it is cut short.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  if (listening) {
    EXPECT_EQ(listen(fd, 1), 0);
  }
  return fd;
}

enum class There { Nothing, DeadSocket, LiveSocket, File };

struct ListenCase {
  const char* name;
  There there;
  LocalListener::Outcome outcome;
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const ListenCase& c, std::ostream* out) { *out << c.name; }

class Listening : public TempDirTest, public ::testing::WithParamInterface<ListenCase> {};

TEST_P(Listening, TakesThePathUnlessSomethingLiveOrNoSocketIsThere) {
  const ListenCase& c = GetParam();
  const std::string path = Dir() + "/node.sock";
  int live = -1;
  // Closing a bound socket does not remove its file, which leaves a path that nobody answers on.
  if (c.there == There::DeadSocket) close(BoundAt(path, false));
  if (c.there == There::LiveSocket) live = BoundAt(path, true);
  if (c.there == There::File) WriteFile("node.sock", "");
  LocalListener listener;
  EXPECT_EQ(listener.Listen(path), c.outcome);
  const bool listening = c.outcome == LocalListener::Outcome::Listening;
  EXPECT_EQ(listener.Handle() >= 0, listening);
  if (listening) {
    EXPECT_TRUE(S_ISSOCK(ModeOf(path)));
    EXPECT_EQ(ModeOf(path) & 0777, 0600u);
    // The kernel completes a connection as soon as it is in the listen queue, so no Accept is
    // needed.
    EXPECT_TRUE(LocalConnection::To(path).IsOpen());
  }
  listener.Close();
  // ModeOf gives 0 for a path that is not there. After a successful Listen the path must be gone,
  // and otherwise what was there before must remain.
  EXPECT_EQ(ModeOf(path) != 0, !listening) << "only its own socket is removed";
  if (live >= 0) close(live);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Listening,
    ::testing::Values(
        ListenCase{"Free", There::Nothing, LocalListener::Outcome::Listening},
        ListenCase{"ADeadOnesSocket", There::DeadSocket, LocalListener::Outcome::Listening},
        ListenCase{"ALiveOnesSocket", There::LiveSocket, LocalListener::Outcome::Taken},
        ListenCase{"AFile", There::File, LocalListener::Outcome::Refused}),
    [](const auto& tested) { return std::string(tested.param.name); });

class LocalSocketTest : public TempDirTest {};

// The name alone has 120 characters, more than the 108 bytes Linux has for a socket path, so the
// length of Dir() does not matter.
TEST_F(LocalSocketTest, ASocketPathTooLongIsRefused) {
  LocalListener listener;
  EXPECT_EQ(listener.Listen(Dir() + "/" + std::string(120, 'n')), LocalListener::Outcome::Refused);
  EXPECT_FALSE(LocalConnection::To(Dir() + "/" + std::string(120, 'n')).IsOpen());
}

TEST_F(LocalSocketTest, ASocketAnotherPutInPlaceSinceStays) {
  const std::string path = Dir() + "/node.sock";
  LocalListener listener;
  ASSERT_EQ(listener.Listen(path), LocalListener::Outcome::Listening);
  ASSERT_EQ(unlink(path.c_str()), 0);
  // The path is the same but the socket file is a new one, so Close cannot go by the name alone
  // when it decides what to remove.
  const int other = BoundAt(path, true);
  listener.Close();
  EXPECT_TRUE(S_ISSOCK(ModeOf(path)));
  close(other);
}

TEST_F(LocalSocketTest, AConnectionCarriesBytesBothWaysAndTellsItsEnd) {
  const std::string path = Dir() + "/node.sock";
  EXPECT_FALSE(LocalConnection::To(path).IsOpen()) << "nobody listens yet";
  LocalListener listener;
  ASSERT_EQ(listener.Listen(path), LocalListener::Outcome::Listening);
  EXPECT_FALSE(listener.Accept().IsOpen()) << "nobody waits to be taken in";
  LocalConnection watcher = LocalConnection::To(path);
  ASSERT_TRUE(watcher.IsOpen());
  LocalConnection door = listener.Accept();
  ASSERT_TRUE(door.IsOpen());
  EXPECT_TRUE(door.FromSameUser());

  char bytes[16];
  // Receive tells three states apart: 0 while nothing has come, a count when bytes came, and -1
  // once the other end has closed.
  EXPECT_EQ(door.Receive(bytes), 0) << "nothing came yet";
  EXPECT_EQ(door.Receive(bytes, 20), 0) << "nothing came in time";
  EXPECT_TRUE(watcher.SendWhole("keys"));
  ASSERT_EQ(door.Receive(bytes, 1000), 4);
  EXPECT_EQ(std::string(bytes, 4), "keys");
  EXPECT_EQ(door.Send("frame"), 5);
  ASSERT_EQ(watcher.Receive(bytes, 1000), 5);
  EXPECT_EQ(std::string(bytes, 5), "frame");

  watcher.Close();
  EXPECT_EQ(door.Receive(bytes, 1000), -1);
  EXPECT_EQ(door.Send("frame"), -1);
}

}  // namespace
}  // namespace aph
