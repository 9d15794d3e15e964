#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/dos_path.h"
#include "platform/failure.h"

namespace aph {
namespace {

int OpenFlags(OpenMode mode) {
  switch (mode) {
    case OpenMode::Input:
      return O_RDONLY;
    case OpenMode::Output:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case OpenMode::Append:
      return O_WRONLY | O_CREAT | O_APPEND;
    case OpenMode::ReadWrite:
      return O_RDWR | O_CREAT;
  }
  return O_RDONLY;
}

// DOS tells a missing directory ("Path not found") from a missing file.
// The failure names the file as the program asked for it.
[[noreturn]] void ThrowOpenFailure(int error, const std::string& hostName,
                                   std::string_view dosName) {
  if (error == ENOENT) {
    const auto slash = hostName.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : hostName.substr(0, slash + 1);
    struct stat st;
    if (stat(parent.c_str(), &st) != 0) throw Failure{76, 0, std::string(dosName)};
  }
  ThrowHostFailure(error, dosName);
}

}  // namespace

DosFile::DosFile(std::string_view dosName, OpenMode mode)
    : hostName_(HostPath(dosName, mode != OpenMode::Input)) {
  if (dosName.empty()) throw Failure{64};
  // Past the file size limit a write then fails as on a full disk instead of
  // the kernel ending the program.
  [[maybe_unused]] static const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  fd_ = ::open(hostName_.c_str(), OpenFlags(mode) | O_CLOEXEC, 0666);
  if (fd_ < 0) ThrowOpenFailure(errno, hostName_, dosName);
  struct stat st;
  if (fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    Close();
    throw Failure{75, 0, std::string(dosName)};
  }
}

DosFile::DosFile(DosFile&& other) noexcept : fd_(other.fd_), hostName_(std::move(other.hostName_)) {
  other.fd_ = -1;
}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    hostName_ = std::move(other.hostName_);
    other.fd_ = -1;
  }
  return *this;
}

DosFile::~DosFile() { Close(); }

size_t DosFile::Read(char* buffer, size_t size) {
  for (;;) {
    ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) ThrowHostFailure(errno);
  }
}

void DosFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowHostFailure(errno);
    }
    if (n == 0) throw Failure{61};
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

std::string DosFile::ReadAt(std::int64_t offset, size_t size) {
  std::string bytes(size, '\0');
  size_t got = 0;
  while (got < size) {
    const ssize_t n =
        ::pread(fd_, bytes.data() + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowHostFailure(errno);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

void DosFile::WriteAt(std::int64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowHostFailure(errno);
    }
    if (n == 0) throw Failure{61};
    bytes.remove_prefix(static_cast<size_t>(n));
    offset += n;
  }
}

std::int64_t DosFile::Length() const {
  struct stat st;
  if (fstat(fd_, &st) != 0) ThrowHostFailure(errno);
  return st.st_size;
}

void DosFile::Seek(std::int64_t offset) {
  if (lseek(fd_, offset, SEEK_SET) < 0) ThrowHostFailure(errno);
}

void DosFile::Truncate(std::int64_t length) {
  if (ftruncate(fd_, length) != 0) ThrowHostFailure(errno);
}

void DosFile::Sync() {
  if (fsync(fd_) != 0) ThrowHostFailure(errno);
}

void DosFile::LockExclusive() {
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) ThrowHostFailure(errno);
  }
}

void DosFile::Unlock() { flock(fd_, LOCK_UN); }

bool DosFile::StillNamed() const {
  struct stat mine, named;
  if (fstat(fd_, &mine) != 0 || stat(hostName_.c_str(), &named) != 0) return false;
  return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

void DosFile::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

DosFile OpenLocked(std::string_view dosName, OpenMode mode) {
  for (;;) {
    DosFile file(dosName, mode);
    file.LockExclusive();
    if (file.StillNamed()) return file;
  }
}

void DeleteFile(std::string_view dosName) {
  if (::unlink(HostPath(dosName).c_str()) != 0) ThrowHostFailure(errno);
}

void RenameFile(std::string_view fromDosName, std::string_view toDosName) {
  const std::string from = HostPath(fromDosName);
  const std::string to = HostPath(toDosName, true);
  if (std::rename(from.c_str(), to.c_str()) != 0) ThrowHostFailure(errno);
}

bool CanOpenForReading(std::string_view dosName) {
  if (dosName.empty()) return false;
  const std::string host = HostPath(dosName);
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  // DOS cannot open a directory as a file.
  struct stat st;
  const bool isFile = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  return isFile;
}

bool NameExists(std::string_view dosName) {
  struct stat st;
  return !dosName.empty() && stat(HostPath(dosName).c_str(), &st) == 0;
}

}  // namespace aph
