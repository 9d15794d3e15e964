/*
 * Writes bytes out in full to handles that may take only part at a time, and gives signal handlers
 * a pipe that wakes a poll().
 */
#include "platform/host_io.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace aph {

Unwritten WriteWhole(const WriteSomeOf& writeSome, std::string_view bytes,
                     const std::function<bool()>& awaitRoom) {
  while (!bytes.empty()) {
    const ssize_t n = writeSome(bytes);
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!awaitRoom()) return {bytes, 0};
    } else {
      // A result of 0 counts as EIO, so the loop cannot spin on a handle that takes nothing.
      return {bytes, n < 0 ? errno : EIO};
    }
  }
  return {};
}

Unwritten WriteWhole(int fd, std::string_view bytes, const std::function<bool()>& awaitRoom) {
  const auto writeSome = [fd](std::string_view rest) {
    return ::write(fd, rest.data(), rest.size());
  };
  return WriteWhole(writeSome, bytes, awaitRoom);
}

bool AwaitWritable(int fd, int ms) {
  pollfd writable{fd, POLLOUT, 0};
  // POLLERR or POLLHUP alone also makes poll() return above 0, hence the look at revents.
  return poll(&writable, 1, ms) > 0 && (writable.revents & POLLOUT) != 0;
}

void SignalPipe::Open() {
  if (readEnd >= 0) return;
  int ends[2];
  if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
  readEnd = ends[0];
  writeEnd = ends[1];
}

void SignalPipe::Note() const {
  if (writeEnd < 0) return;
  const int saved = errno;
  const char note = 1;
  // A full pipe refuses the byte without harm: the bytes already in it keep the read end readable.
  [[maybe_unused]] const ssize_t ignored = ::write(writeEnd, &note, 1);
  errno = saved;
}

void SignalPipe::Drain() const {
  char notes[64];
  // Ends because the read end is non-blocking: reading the emptied pipe fails instead of waiting.
  while (readEnd >= 0 && ::read(readEnd, notes, sizeof notes) > 0) {
  }
}

}  // namespace aph
