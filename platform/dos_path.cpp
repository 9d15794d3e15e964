/*
 * Builds a host path from a DOS one, part by part from left to right. HostPath picks the start (a
 * drive's directory, "/" or nothing for a relative path), then Components splits the rest. Each
 * part is looked up in the directory built so far, so an earlier part must be settled before a
 * later one can be found.
 */
#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "platform/environment.h"
#include "terminal/text_case.h"

namespace aph {
namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperCase(a[i]) != UpperCase(b[i])) return false;
  }
  return true;
}

// lstat does not follow links, so a symbolic link counts as present even when its target is gone.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string DriveRoot(char letter) {
  std::string var = "APHORIUM_DRIVE_";
  var += UpperCase(letter);
  std::string root = EnvironmentValue(var);
  if (root.empty()) root = "/";
  if (root.back() != '/') root += '/';
  return root;
}

// The name on disk in `dir` that matches `name`, or empty when none does.
std::string FindIgnoringCase(const std::string& dir, std::string_view name) {
  // `dir` is empty at the start of a relative path, and opendir("") would fail.
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = readdir(d)) {
    if (SameIgnoringCase(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

// The views point into the text behind `path`, which must outlive them. Repeated separators give
// no empty parts.
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Runs one step past the end, so the last part is closed without a separator after it.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

std::string HostPath(std::string_view dosPath, bool forCreate) {
  std::string result;
  if (dosPath.size() >= 2 && dosPath[1] == ':' &&
      ((dosPath[0] >= 'A' && dosPath[0] <= 'Z') || (dosPath[0] >= 'a' && dosPath[0] <= 'z'))) {
    result = DriveRoot(dosPath[0]);
    // "C:X" and "C:\X" both start at the drive's root, as Components drops leading separators.
    dosPath.remove_prefix(2);
  } else if (!dosPath.empty() && (dosPath[0] == '\\' || dosPath[0] == '/')) {
    result = "/";
  }
  const auto parts = Components(dosPath);
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string part(parts[i]);
    if (part != "." && part != ".." && part.back() == '.') part.pop_back();
    if (part.empty()) continue;
    const bool last = i + 1 == parts.size();
    std::string candidate = result + part;
    if (!Exists(candidate) && part != "." && part != "..") {
      std::string onDisk = FindIgnoringCase(result, part);
      if (!onDisk.empty()) {
        candidate = result + onDisk;
      } else if (last && forCreate) {
        for (char& c : part) c = UpperCase(c);
        candidate = result + part;
      }
    }
    result = last ? candidate : candidate + "/";
  }
  return result.empty() ? "." : result;
}

}  // namespace aph
