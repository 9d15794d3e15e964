/*
 * Connects two programs on one host through a unix stream socket and carries bytes between them. A
 * listener claims a path with Listen and hands out each waiting caller through Accept, while the
 * calling side gets the same kind of object from To. Either end then uses Send and Receive, where
 * 0 means nothing could move now and -1 means the connection is over. A handle has one owner at a
 * time, and -1 marks an object that owns none.
 */
#include "platform/local_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/end_signals.h"
#include "platform/host_io.h"

namespace aph {
namespace {

// False when the path is too long for a socket's address.
bool AddressOf(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  // The terminating zero needs a byte too: with Linux's 108-byte sun_path, a path of 107
  // characters fits and one of 108 does not.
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
  // bind creates the socket file with the mode the umask leaves, so others are shut out from the
  // moment it exists. The umask belongs to the whole process and is put back at once.
  const mode_t mask = umask(077);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  umask(mask);
  if (!bound || chmod(path.c_str(), 0600) != 0 || listen(fd, 4) != 0) {
    // Only a file this bind made is removed; when bind itself failed, whatever is at the path is
    // someone else's.
    if (bound) unlink(path.c_str());
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

LocalConnection::LocalConnection(LocalConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

LocalConnection& LocalConnection::operator=(LocalConnection&& other) noexcept {
  // Moving an object onto itself would otherwise close the very handle it is to keep.
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

LocalConnection LocalConnection::To(const std::string& path) {
  // A write to a program that went away fails with EPIPE; it kills nothing.
  IgnoreBrokenPipes();
  return LocalConnection(Connected(path));
}

bool LocalConnection::FromSameUser() const {
  ucred peer{};
  socklen_t size = sizeof peer;
  // The kernel supplies these credentials, not the peer's own word. When they cannot be read the
  // answer is false.
  return getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

long LocalConnection::Send(std::string_view bytes) {
  // Sending nothing would return 0, which the loop below would take for a lost connection.
  if (bytes.empty()) return 0;
  for (;;) {
    const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) return n;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return -1;
  }
}

bool LocalConnection::SendWhole(std::string_view bytes) {
  return WriteWhole(fd_, bytes, [this] { return AwaitWritable(fd_, -1); }).error == 0;
}

long LocalConnection::Receive(std::span<char> into, int waitMs) {
  if (waitMs != 0) {
    pollfd readable{fd_, POLLIN, 0};
    // A wait cut short by a signal also counts as nothing in time.
    if (poll(&readable, 1, waitMs) <= 0) return 0;
  }
  for (;;) {
    const ssize_t n = recv(fd_, into.data(), into.size(), MSG_DONTWAIT);
    if (n > 0) return n;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    // A read of 0 bytes is the other end closing, so `into` must have room for at least one byte.
    return -1;
  }
}

void LocalConnection::Close() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
}

LocalListener::Outcome LocalListener::Listen(const std::string& path) {
  Close();
  struct stat found {};
  // lstat looks at the entry itself, so a symbolic link is refused and not followed. A socket is
  // tested by connecting to it: an answer means Taken, otherwise the file is removed, because bind
  // fails on a path that exists.
  if (lstat(path.c_str(), &found) == 0) {
    if (!S_ISSOCK(found.st_mode)) return Outcome::Refused;
    if (LocalConnection::To(path).IsOpen()) return Outcome::Taken;
    unlink(path.c_str());
  }
  const int fd = Listening(path);
  if (fd < 0 || stat(path.c_str(), &found) != 0) {
    if (fd >= 0) close(fd);
    return Outcome::Refused;
  }
  fd_ = fd;
  path_ = path;
  // Close compares this inode with the one at the path, to tell its own socket from a successor's.
  inode_ = found.st_ino;
  return Outcome::Listening;
}

LocalConnection LocalListener::Accept() {
  for (;;) {
    const int fd = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return LocalConnection(fd);
  }
}

void LocalListener::Close() {
  if (fd_ < 0) return;
  struct stat found {};
  if (lstat(path_.c_str(), &found) == 0 && found.st_ino == inode_) unlink(path_.c_str());
  close(fd_);
  fd_ = -1;
}

}  // namespace aph
