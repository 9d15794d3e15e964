#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace aph::test {

// How a forked child is set up before it becomes a built program. Free of
// GoogleTest so the benchmarks use it too.
struct ChildSetup {
  std::string dir;
  // Environment settings; no value unsets the variable.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  // Every file the program writes is limited to this many bytes (0: no
  // limit), and a write past it fails as on a full disk.
  long long fileSizeLimit = 0;
  // The program runs as this user, in the group of the same number (root
  // alone may ask); -1: as the test.
  int user = -1;
  // Open descriptors the program inherits: each `first` at number `second`.
  std::vector<std::pair<int, int>> descriptors{};
};

// In the forked child, its standard input and output in place: only calls
// that are safe there, then exec; exit status 127 when that fails.
[[noreturn]] void ExecInChild(const std::string& path, const std::vector<std::string>& args,
                              const ChildSetup& setup);

}  // namespace aph::test
