/*
 * Turns a forked child into the program at a path. The directory, descriptors, environment, file
 * limit and user are applied in that order, then execv replaces the process.
 */
#include "tests/support/child_exec.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace aph::test {

void ExecInChild(const std::string& path, const std::vector<std::string>& args,
                 const ChildSetup& setup) {
  // _exit, unlike exit, leaves alone the stdio buffers and exit handlers copied from the parent.
  if (chdir(setup.dir.c_str()) != 0) _exit(127);
  // Pairs are applied in order, so the target of one must not be the source of a later one.
  for (const auto& [from, as] : setup.descriptors) {
    // dup2 onto itself would leave close-on-exec set.
    if (from == as ? fcntl(as, F_SETFD, 0) < 0 : dup2(from, as) < 0) _exit(127);
  }
  for (const auto& [name, value] : setup.env) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  if (setup.fileSizeLimit > 0) {
    // By default SIGXFSZ would kill the program. An ignored signal stays ignored across exec, so
    // the write fails instead.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(setup.fileSizeLimit),
                       static_cast<rlim_t>(setup.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (setup.user >= 0) {
    const auto id = static_cast<uid_t>(setup.user);
    // Groups go first: after setuid the process may no longer change them.
    if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0) _exit(127);
  }
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(path.c_str(), argv.data());
  _exit(127);
}

}  // namespace aph::test
