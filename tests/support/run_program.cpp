/*
 * Runs built programs as child processes and gathers their output, exit status and peak memory.
 * Run forks with three pipes, feeds the input and drains standard error on threads of their own
 * while the calling thread reads standard output, and reaps the child once all three are done.
 * RunBuilt and RunBuiltWithFileLimit go through it, while StartBuilt returns right after the fork
 * and leaves the waiting to its caller.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "tests/support/child_exec.h"

namespace aph::test {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;
using Descriptors = std::vector<std::pair<int, int>>;

// The child's setting for each variable the test gives.
ChildSetup SetupOf(const std::string& dir, const Env& env, long long fileSizeLimit) {
  // A door's node socket stays in the run's own directory.
  ChildSetup setup{dir, {{"APHORIUM_RUN_DIR", dir + "/run"}}, fileSizeLimit};
  for (const auto& [name, value] : env) setup.env.emplace_back(name, value);
  return setup;
}

// Everything that comes through `fd` until it ends; closes it.
std::string ReadToEnd(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return bytes;
}

ProgramResult Run(const std::string& program, const std::vector<std::string>& args,
                  const std::string& dir, const std::string& input, const Env& env,
                  long long fileSizeLimit, const Descriptors& descriptors = {}) {
  // A program may exit without reading all its input; the feeder's write then fails with EPIPE
  // instead of killing the test.
  std::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  // Close-on-exec keeps the spare pipe ends out of the program, which would otherwise hold its own
  // input open and never see it end. The dup2 copies do not inherit the flag.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    return {};
  }
  const std::string path = BuiltProgram(program);
  ChildSetup setup = SetupOf(dir, env, fileSizeLimit);
  setup.descriptors = descriptors;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    ExecInChild(path, args, setup);
  }
  // While the parent held a write end, ReadToEnd would never see the end of that stream.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Pipes hold little, so writing a large input before reading could leave parent and child each
  // blocked on a full pipe.
  std::thread feeder([fd = in[1], input] {
    size_t done = 0;
    while (done < input.size()) {
      ssize_t n = write(fd, input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fd);
  });
  ProgramResult result;
  std::thread errors([&result, fd = err[0]] { result.errors = ReadToEnd(fd); });
  result.output = ReadToEnd(out[0]);
  errors.join();
  feeder.join();
  // A sanitizer's report, for one, must still show in the test's log.
  if (!result.errors.empty()) {
    [[maybe_unused]] const ssize_t shown = write(2, result.errors.data(), result.errors.size());
  }
  int status = 0;
  rusage usage{};
  // Unlike getrusage for all children, wait4 gives the usage of this one child.
  wait4(pid, &status, 0, &usage);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.peakRssKb = usage.ru_maxrss;
  return result;
}

}  // namespace

std::string BuiltProgram(const std::string& program) {
  return std::string(APHORIUM_BIN_DIR) + "/" + program;
}

std::string BuiltProgramFor(int user, const std::string& program, const std::string& dir) {
  const std::string copy = dir + "/" + program;
  std::filesystem::copy_file(BuiltProgram(program), copy,
                             std::filesystem::copy_options::overwrite_existing);
  chmod(copy.c_str(), 0755);
  // Changing user cannot be undone, so a child tries it.
  const pid_t pid = fork();
  if (pid == 0) {
    // The user goes last: without root's rights the groups could no longer be changed.
    const bool became = setgroups(0, nullptr) == 0 && setgid(static_cast<gid_t>(user)) == 0 &&
                        setuid(static_cast<uid_t>(user)) == 0;
    // Leaves without running the exit handlers or flushing the buffers inherited from the test.
    _exit(became && access(copy.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? copy : "";
}

ProgramResult RunBuilt(const std::string& program, const std::vector<std::string>& args,
                       const std::string& dir, const std::string& input, const Env& env,
                       const Descriptors& descriptors) {
  return Run(program, args, dir, input, env, 0, descriptors);
}

ProgramResult RunBuiltWithFileLimit(const std::string& program, const std::string& dir,
                                    long long fileSizeLimit) {
  return Run(program, {}, dir, "", {}, fileSizeLimit);
}

int StartBuilt(const std::string& program, const std::string& dir) {
  const std::string path = BuiltProgram(program);
  pid_t pid = fork();
  if (pid == 0) {
    const int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, 0);
    dup2(nothing, 1);
    ExecInChild(path, {}, SetupOf(dir, {}, 0));
  }
  return pid;
}

}  // namespace aph::test
