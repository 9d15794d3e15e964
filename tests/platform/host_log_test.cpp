/*
 * Checks where a host log line ends up when standard error is an ordinary stream, the caller's own
 * line, or a pipe nobody reads. Each test swaps in its own descriptor through Write and looks at
 * the other end.
 */
#include "platform/host_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace aph::test {
namespace {

// Standard error is `fd` while the test writes; GoogleTest's own is put back.
class HostLogTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0); }
  void TearDown() override {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

  static void Write(int fd, const std::string& line, const std::vector<std::string>& lines) {
    dup2(fd, STDERR_FILENO);
    WriteHostLog(line, lines);
  }

  static std::string Received(int fd) {
    char bytes[256];
    // Without MSG_DONTWAIT the case that expects no line would block here for good.
    const ssize_t n = recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
    return n > 0 ? std::string(bytes, static_cast<size_t>(n)) : "";
  }

 private:
  int saved_ = -1;
};

TEST_F(HostLogTest, TheLineGoesToStandardErrorUnlessThatIsTheCallersLine) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  Write(ends[0], "Lintel: REFUSED", {"/nonexistent/ttyS0"});
  EXPECT_EQ(Received(ends[1]), "Lintel: REFUSED\n");
  // Standard error is now a duplicate of ends[0] under another number, so comparing descriptor
  // numbers would not show that both are the same line.
  Write(ends[0], "for the caller's eyes", {"/nonexistent/ttyS0", "fd:" + std::to_string(ends[0])});
  EXPECT_EQ(Received(ends[1]), "");
  close(ends[0]);
  close(ends[1]);
}

TEST_F(HostLogTest, ALogWhoseReaderHasGoneLosesTheLineAndNothingElse) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  close(ends[0]);
  Write(ends[1], "Lintel: ERROR", {});
  close(ends[1]);
  SUCCEED() << "no SIGPIPE ended the test";
}

}  // namespace
}  // namespace aph::test
