/*
 * Polls the kernel's lock table, yielding between looks, until a blocked request for the file's
 * inode appears or the deadline passes.
 */
#include "tests/support/lock_watch.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace aph::test {
namespace {

// A waiter's line reads "2: -> FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> 0 EOF".
bool LockIsWaitedFor(ino_t inode) {
  std::ifstream locks("/proc/locks");
  // The colon and the blank bound the number, so inode 12 matches neither 112 nor 123.
  const std::string file = ":" + std::to_string(inode) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") != std::string::npos && line.find(file) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

bool AwaitLockWaiter(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!LockIsWaitedFor(st.st_ino)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace aph::test
