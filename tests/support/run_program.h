#pragma once

#include <string>
#include <utility>
#include <vector>

namespace aph::test {

struct ProgramResult {
  int status = -1;  // exit status, or -1 when killed by a signal
  std::string output;
  long peakRssKb = 0;
  std::string errors;  // standard error, also passed on to the test's own
};

// Runs a built program (by its name in the build's bin directory) in `dir`,
// with `input` on its standard input, the extra environment settings and
// the open `descriptors` it inherits (each `first` at number `second`, which
// may be 0 to 2 in place of the pipes), and collects its standard output and
// standard error.
ProgramResult RunBuilt(const std::string& program, const std::vector<std::string>& args,
                       const std::string& dir, const std::string& input = "",
                       const std::vector<std::pair<std::string, std::string>>& env = {},
                       const std::vector<std::pair<int, int>>& descriptors = {});

// As RunBuilt, with every file the program writes limited to `fileSizeLimit`
// bytes and SIGXFSZ ignored, so a write past the limit fails with EFBIG as on a
// full disk.
ProgramResult RunBuiltWithFileLimit(const std::string& program, const std::string& dir,
                                    long long fileSizeLimit);

// Starts a built program in `dir` with empty input and its output discarded;
// returns its process id without waiting for it.
int StartBuilt(const std::string& program, const std::string& dir);

std::string BuiltProgram(const std::string& program);

// A copy of the built `program` in `dir`, for a test that runs it as `user`:
// the build may lie where that user cannot go (a clone in /root). Empty when
// the user cannot run the copy either (a directory above `dir` is closed).
std::string BuiltProgramFor(int user, const std::string& program, const std::string& dir);

}  // namespace aph::test
