/*
 * Finds the directory where one user's programs meet, creates or checks it, and lists its entries;
 * problems come back as text, with an empty string meaning none.
 */
#include "platform/run_directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/environment.h"

namespace aph {
namespace {

// Gives the first reason that applies. Any permission bit for group or others is enough: 0755 &
// 077 leaves 055, so that mode is refused.
std::string Refusal(const std::string& dir, const struct stat& found) {
  if (!S_ISDIR(found.st_mode)) return dir + " is not a directory";
  if (found.st_uid != geteuid()) {
    return dir + " belongs to another user (uid " + std::to_string(found.st_uid) + ")";
  }
  if ((found.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(found.st_mode & 07777));
    return dir + " is open to other users (mode " + mode + "; make it 0700)";
  }
  return "";
}

}  // namespace

std::string RunDirectory() {
  if (std::string named = EnvironmentValue("APHORIUM_RUN_DIR"); !named.empty()) return named;
  if (std::string runtime = EnvironmentValue("XDG_RUNTIME_DIR"); !runtime.empty())
    return runtime + "/aphorium";
  return "/tmp/aphorium-" + std::to_string(geteuid());
}

std::string PrepareRunDirectory(const std::string& dir) {
  // An entry that already exists passes here and is judged by Refusal like a new one.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return dir + ": " + std::strerror(errno);
  struct stat found {};
  if (lstat(dir.c_str(), &found) != 0) return dir + ": " + std::strerror(errno);
  return Refusal(dir, found);
}

std::string RunDirectoryRefusal(const std::string& dir) {
  struct stat found {};
  if (lstat(dir.c_str(), &found) != 0) {
    // A missing directory is no objection, but any other failure to look at it is reported.
    return errno == ENOENT ? "" : dir + ": " + std::strerror(errno);
  }
  return Refusal(dir, found);
}

// The names come as readdir gives them, "." and ".." included, so callers have to pick out their
// own.
std::vector<std::string> EntriesOf(const std::string& dir) {
  std::vector<std::string> names;
  DIR* listing = opendir(dir.c_str());
  if (!listing) return names;
  while (const dirent* entry = readdir(listing)) names.emplace_back(entry->d_name);
  closedir(listing);
  return names;
}

}  // namespace aph
