#include "tests/support/run_program.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "tests/support/child_exec.h"

namespace aph::test {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// The child's setting for each variable the test gives.
ChildSetup SetupOf(const std::string& dir, const Env& env, long long fileSizeLimit) {
  // A door's node socket stays in the run's own directory.
  ChildSetup setup{dir, {{"APHORIUM_RUN_DIR", dir + "/run"}}, fileSizeLimit};
  for (const auto& [name, value] : env) setup.env.emplace_back(name, value);
  return setup;
}

ProgramResult Run(const std::string& program, const std::vector<std::string>& args,
                  const std::string& dir, const std::string& input, const Env& env,
                  long long fileSizeLimit) {
  std::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return {};
  const std::string path = BuiltProgram(program);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    ExecInChild(path, args, SetupOf(dir, env, fileSizeLimit));
  }
  close(in[0]);
  close(out[1]);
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
  char buffer[65536];
  for (;;) {
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.output.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  feeder.join();
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.peakRssKb = usage.ru_maxrss;
  return result;
}

}  // namespace

std::string BuiltProgram(const std::string& program) {
  return std::string(APHORIUM_BIN_DIR) + "/" + program;
}

ProgramResult RunBuilt(const std::string& program, const std::vector<std::string>& args,
                       const std::string& dir, const std::string& input, const Env& env) {
  return Run(program, args, dir, input, env, 0);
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
