/*
 * Opens a pseudo-terminal and moves bytes through its master side. The constructor makes the
 * master non-blocking, so Send and Receive wait in poll, not in the transfer itself. Both work
 * until Hangup closes the master, which the destructor also does.
 */
#include "tests/support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace aph::test {
namespace {

long long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

}  // namespace

PtyPair::PtyPair() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("no pty name");
  slavePath_ = name;
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() { Hangup(); }

void PtyPair::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // The terminal's buffer is full: wait up to 100 ms for room, then try the rest again.
      pollfd p{master_, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return;
    }
  }
}

std::string PtyPair::Receive(size_t count, int timeoutMs) {
  std::string got;
  const long long deadline = NowMs() + timeoutMs;
  while (got.size() < count) {
    const long long left = deadline - NowMs();
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, left > 0 ? static_cast<int>(left) : 0) <= 0) {
      // The time left was taken before the poll, so a wait that runs out goes round once more with
      // a zero timeout. A timeoutMs of 0 thus still polls once.
      if (left <= 0) break;
      continue;
    }
    char chunk[4096];
    const size_t want = count - got.size() < sizeof chunk ? count - got.size() : sizeof chunk;
    const ssize_t n = ::read(master_, chunk, want);
    if (n > 0) {
      got.append(chunk, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      break;  // the slave side is closed
    }
  }
  return got;
}

void PtyPair::Hangup() {
  if (master_ >= 0) ::close(master_);
  // Makes a second call, such as the destructor's, a no-op instead of closing a reused descriptor
  // number.
  master_ = -1;
}

}  // namespace aph::test
