#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.h"

namespace aph::test {

// A run of a built program whose standard output loses its reader: the
// program gets `typedFirst` on its input; the reader goes away at once or, if
// `shownFirst` is set, once that text has come out; then `typedAfter` follows.
struct UnreadOutput {
  std::string typedFirst;
  std::string shownFirst;
  std::string typedAfter;
};

inline void WriteAllTo(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// The exit status as a shell reports it: 128 + the signal that killed it.
inline int RunWithUnreadOutput(const std::string& program, const std::string& dir,
                               const UnreadOutput& run,
                               const std::vector<std::pair<std::string, std::string>>& env = {}) {
  std::signal(SIGPIPE, SIG_IGN);  // for this process's writes to a program that ended
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return -1;
  if (run.shownFirst.empty()) ::close(out[0]);
  const std::string path = BuiltProgram(program);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    // As a shell starts it, whatever this test process ignores.
    std::signal(SIGPIPE, SIG_DFL);
    if (chdir(dir.c_str()) != 0) _exit(127);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  WriteAllTo(in[1], run.typedFirst);
  if (!run.shownFirst.empty()) {
    std::string shown;
    char buffer[4096];
    while (shown.find(run.shownFirst) == std::string::npos) {
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
  }
  WriteAllTo(in[1], run.typedAfter);
  ::close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace aph::test
