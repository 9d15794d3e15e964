/*
 * Matches handles by the file status the system reports, not by name. The handle's own status is
 * read once, then compared with that of one caller line after another until one fits; a status
 * that cannot be read means no match.
 */
#include "platform/caller_handle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/serial_kit.h"

namespace aph {
namespace {

// Opened twice, a terminal is one device; a socket or pipe, one inode.
bool SameHandle(const struct stat& a, const struct stat& b) {
  // One device can be reached through nodes with different inodes, so st_rdev decides here.
  if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) return a.st_rdev == b.st_rdev;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameAsDescriptor(const struct stat& mine, int fd) {
  struct stat theirs {};
  return fd >= 0 && fstat(fd, &theirs) == 0 && SameHandle(mine, theirs);
}

bool IsLine(int fd, const struct stat& mine, const std::string& line) {
  if (line == "stdio") {
    return fd == STDIN_FILENO || fd == STDOUT_FILENO || SameAsDescriptor(mine, STDIN_FILENO) ||
           SameAsDescriptor(mine, STDOUT_FILENO);
  }
  if (line.starts_with("fd:")) return SameAsDescriptor(mine, GivenDescriptor(line));
  struct stat device {};
  // stat follows symbolic links, so a link to the device matches too, and nothing is opened.
  return !line.empty() && stat(line.c_str(), &device) == 0 && SameHandle(mine, device);
}

}  // namespace

bool IsCallerLine(int fd, const std::vector<std::string>& callerLines) {
  struct stat mine {};
  if (fstat(fd, &mine) != 0) return false;
  return std::any_of(callerLines.begin(), callerLines.end(),
                     [&](const std::string& line) { return IsLine(fd, mine, line); });
}

}  // namespace aph
