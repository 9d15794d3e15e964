#include "platform/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <new>

#include "platform/dos_path.h"
#include "platform/failure.h"

namespace aph {
namespace {

constexpr std::align_val_t kPage{4096};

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

// Only a regular file (or a link to one) is a file here. A FIFO would hold
// the program in its open and reads, a device never ends: like a directory,
// each is a "Path/File access error".
[[noreturn]] void ThrowNotAFile(const std::string& hostName) { throw Failure{75, 0, hostName}; }

// DOS tells a missing directory ("Path not found") from a missing file.
// The failure names the file as the host path that was tried: the DOS form,
// upper-cased, may name nothing on the host.
[[noreturn]] void ThrowOpenFailure(int error, const std::string& hostName) {
  struct stat st;
  if (error == ENOENT) {
    const auto slash = hostName.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : hostName.substr(0, slash + 1);
    if (stat(parent.c_str(), &st) != 0) throw Failure{76, 0, hostName};
  } else if (stat(hostName.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // A FIFO without a reader refuses a non-blocking open for writing.
    ThrowNotAFile(hostName);
  }
  ThrowHostFailure(error, hostName);
}

// Past the file size limit a write then fails as on a full disk instead of
// the kernel ending the program.
void IgnoreFileSizeSignal() {
  [[maybe_unused]] static const auto previous = std::signal(SIGXFSZ, SIG_IGN);
}

void WriteAll(int fd, std::string_view bytes, const std::string& hostName) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowHostFailure(errno, hostName);
    }
    if (n == 0) throw Failure{61, 0, hostName};
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void SyncHandle(int fd, const std::string& hostName) {
  if (fsync(fd) != 0) ThrowHostFailure(errno, hostName);
}

// Closes a descriptor of the door's own on every way out.
class OwnHandle {
 public:
  explicit OwnHandle(int fd) : fd_(fd) {}
  OwnHandle(const OwnHandle&) = delete;
  OwnHandle& operator=(const OwnHandle&) = delete;
  ~OwnHandle() { Close(); }
  int Get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A draft's name is the file's own, this mark and six random letters.
constexpr std::string_view kDraftMark = ".new-";
constexpr size_t kDraftLetters = 6;
// Names tried before a directory full of drafts is given up as full.
constexpr int kDraftTries = 64;
// As the kernel gives up on a chain of links.
constexpr int kLinkHops = 40;

// The directory part of a host path with its last "/", empty for a name in
// the current directory.
std::string DirectoryOf(const std::string& hostPath) {
  return hostPath.substr(0, hostPath.rfind('/') + 1);
}

// The name a chain of symbolic links ends at, which need not exist yet; a
// name that is no link is its own end.
std::string LinkEnd(std::string hostPath) {
  for (int hop = 0; hop <= kLinkHops; ++hop) {
    std::string target(PATH_MAX, '\0');
    const ssize_t n = readlink(hostPath.c_str(), target.data(), target.size());
    if (n < 0) return hostPath;
    target.resize(static_cast<size_t>(n));
    hostPath = target.starts_with('/') ? target : DirectoryOf(hostPath) + target;
  }
  ThrowHostFailure(ELOOP, hostPath);
}

std::string DraftName(const std::string& hostPath) {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[kDraftLetters];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    ThrowHostFailure(errno, hostPath);
  }
  std::string name = hostPath + std::string(kDraftMark);
  for (const unsigned char byte : random) name += kLetters[byte % kLetters.size()];
  return name;
}

// A host's file shared with the door by its group stays shared: the draft
// takes the file's owner and group where the door may give them, and its
// mode, not narrowed by the umask.
void TakeOwnersAndMode(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0 &&
      fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Not the door's to give: the draft stays in the door's own group.
  }
  fchmod(fd, old.st_mode & 0777);
}

// A draft of its own beside the file at `target`: O_EXCL makes it new, never a
// link planted under its name nor a draft another run is writing. A new file's
// draft has the umask's mode. -1 with errno set when none can be made.
int MakeDraft(const std::string& target, std::string& draft) {
  struct stat old;
  const bool replacing = stat(target.c_str(), &old) == 0;
  for (int tries = 0; tries < kDraftTries; ++tries) {
    draft = DraftName(target);
    const int fd = ::open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          replacing ? old.st_mode & 0777 : 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd >= 0 && replacing) TakeOwnersAndMode(fd, old);
    return fd;
  }
  errno = EEXIST;
  return -1;
}

void SyncDirectory(const std::string& directory) {
  const std::string named = directory.empty() ? "." : directory;
  OwnHandle dir(::open(named.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0) ThrowHostFailure(errno, named);
  // Some file systems cannot sync a directory at all; their renames are as
  // lasting as they make them.
  if (fsync(dir.Get()) != 0 && errno != EINVAL) ThrowHostFailure(errno, named);
}

// Puts `bytes` in the draft, on disk, and renames it over `target`: 0, or the
// rename's errno. The draft goes on every other way out. A failure names the
// file the draft is for.
int RenameDraft(OwnHandle& draft, const std::string& draftName, const std::string& target,
                std::string_view bytes) {
  int error = 0;
  try {
    WriteAll(draft.Get(), bytes, target);
    SyncHandle(draft.Get(), target);
    draft.Close();
    if (std::rename(draftName.c_str(), target.c_str()) != 0) error = errno;
  } catch (const Failure&) {
    ::unlink(draftName.c_str());
    throw;
  }
  if (error != 0) ::unlink(draftName.c_str());
  return error;
}

// Writes `bytes` into the regular file at `hostPath` from its start, cut to
// their length when `cut`, and puts it on disk.
void WriteRegularInPlace(const std::string& hostPath, std::string_view bytes, bool cut) {
  IgnoreFileSizeSignal();
  OwnHandle file(
      ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666));
  if (file.Get() < 0) ThrowOpenFailure(errno, hostPath);
  struct stat st;
  if (fstat(file.Get(), &st) != 0) ThrowHostFailure(errno, hostPath);
  if (!S_ISREG(st.st_mode)) ThrowNotAFile(hostPath);
  WriteAll(file.Get(), bytes, hostPath);
  if (cut && ftruncate(file.Get(), static_cast<off_t>(bytes.size())) != 0) {
    ThrowHostFailure(errno, hostPath);
  }
  SyncHandle(file.Get(), hostPath);
}

}  // namespace

DosFile::DosFile(std::string_view dosName, OpenMode mode)
    : hostName_(HostPath(dosName, mode != OpenMode::Input)) {
  if (dosName.empty()) throw Failure{64};
  IgnoreFileSizeSignal();
  // The open never waits (a FIFO's would, for its other end); what it opened
  // is known to be a regular file before a byte moves.
  fd_ = ::open(hostName_.c_str(), OpenFlags(mode) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd_ < 0) ThrowOpenFailure(errno, hostName_);
  struct stat st;
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    Close();
    ThrowNotAFile(hostName_);
  }
  const int flags = fcntl(fd_, F_GETFL);
  if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    Close();
    ThrowHostFailure(error, hostName_);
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

FileBlock::FileBlock(size_t size)
    : bytes_(static_cast<char*>(::operator new(size, kPage))), size_(size) {}

void FileBlock::Release::operator()(char* bytes) const { ::operator delete(bytes, kPage); }

size_t DosFile::Read(char* buffer, size_t size) {
  for (;;) {
    ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) ThrowHostFailure(errno, hostName_);
  }
}

void DosFile::Write(std::string_view bytes) { WriteAll(fd_, bytes, hostName_); }

std::string DosFile::ReadAt(std::int64_t offset, size_t size) {
  std::string bytes(size, '\0');
  size_t got = 0;
  while (got < size) {
    const ssize_t n =
        ::pread(fd_, bytes.data() + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowHostFailure(errno, hostName_);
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
      ThrowHostFailure(errno, hostName_);
    }
    if (n == 0) throw Failure{61, 0, hostName_};
    bytes.remove_prefix(static_cast<size_t>(n));
    offset += n;
  }
}

std::int64_t DosFile::Length() const {
  struct stat st;
  if (fstat(fd_, &st) != 0) ThrowHostFailure(errno, hostName_);
  return st.st_size;
}

FileVersion DosFile::Version() const {
  struct stat st;
  if (fstat(fd_, &st) != 0) ThrowHostFailure(errno, hostName_);
  const auto ns = [](const timespec& t) {
    return std::int64_t{t.tv_sec} * 1'000'000'000 + std::int64_t{t.tv_nsec};
  };
  return {st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
}

void DosFile::Seek(std::int64_t offset) {
  if (lseek(fd_, offset, SEEK_SET) < 0) ThrowHostFailure(errno, hostName_);
}

void DosFile::Truncate(std::int64_t length) {
  if (ftruncate(fd_, length) != 0) ThrowHostFailure(errno, hostName_);
}

void DosFile::Sync() { SyncHandle(fd_, hostName_); }

void DosFile::LockExclusive() {
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) ThrowHostFailure(errno, hostName_);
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
  const std::string host = HostPath(dosName);
  if (::unlink(host.c_str()) != 0) ThrowHostFailure(errno, host);
}

void RenameFile(std::string_view fromDosName, std::string_view toDosName) {
  const std::string from = HostPath(fromDosName);
  const std::string to = HostPath(toDosName, true);
  if (std::rename(from.c_str(), to.c_str()) != 0) ThrowHostFailure(errno, from + " to " + to);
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

Replaced ReplaceFile(std::string_view dosName, std::string_view bytes, ReplaceWay way) {
  if (dosName.empty()) throw Failure{64};
  IgnoreFileSizeSignal();
  const std::string target = LinkEnd(HostPath(dosName, true));
  std::string draftName;
  OwnHandle draft(MakeDraft(target, draftName));
  const int error = draft.Get() < 0 ? errno : RenameDraft(draft, draftName, target, bytes);
  if (error == 0) {
    SyncDirectory(DirectoryOf(target));
    return Replaced::Renamed;
  }
  // A directory closed to the door, or one whose sticky bit keeps it from
  // replacing another user's file.
  if (way != ReplaceWay::RenameOrInPlace || (error != EACCES && error != EPERM)) {
    ThrowOpenFailure(error, target);
  }
  WriteRegularInPlace(target, bytes, true);
  return Replaced::InPlace;
}

void RemoveLeftDrafts(std::string_view dosName) {
  const std::string target = LinkEnd(HostPath(dosName, true));
  const std::string directory = DirectoryOf(target);
  const std::string prefix = target.substr(directory.size()) + std::string(kDraftMark);
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() == prefix.size() + kDraftLetters && name.starts_with(prefix)) {
      // One that cannot go is left; it stands in nobody's way.
      (void)unlinkat(dirfd(dir), entry->d_name, 0);
    }
  }
  closedir(dir);
}

void WriteOverStart(std::string_view dosName, std::string_view bytes) {
  WriteRegularInPlace(HostPath(dosName, true), bytes, false);
}

void SyncDirectoryOf(std::string_view dosName) { SyncDirectory(DirectoryOf(HostPath(dosName))); }

}  // namespace aph
