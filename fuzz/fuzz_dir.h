#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace aph::fuzz {

// A directory of its own for the whole fuzzing run, made the current one, so
// that targets that read files never touch the repository.
const std::string& FuzzDir();

void WriteWhole(const std::string& path, std::string_view bytes);
std::string ReadWhole(const std::string& path);

// The ways a terminal or a serial line may deliver `bytes`, one read each:
// whole, one by one, and in pieces of 1 to 7 bytes drawn from `seed`.
using Reads = std::vector<std::string_view>;
std::vector<Reads> Deliveries(std::string_view bytes, unsigned seed);

// Stops the run with a finding: libFuzzer keeps the input that caused it.
[[noreturn]] void Finding(std::string_view what);

// What `read` makes of `bytes` delivered whole; a finding `what` unless it
// makes the same of every delivery.
template <typename Read>
auto SameHoweverDelivered(std::string_view bytes, unsigned seed, const Read& read,
                          std::string_view what) {
  const std::vector<Reads> deliveries = Deliveries(bytes, seed);
  auto first = read(deliveries.front());
  for (const Reads& reads : deliveries) {
    if (!(read(reads) == first)) Finding(what);
  }
  return first;
}

}  // namespace aph::fuzz
