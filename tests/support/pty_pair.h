#pragma once

#include <string>
#include <string_view>

namespace aph::test {

// A pseudo-terminal whose slave stands in for the caller's serial line; the
// test (or the bench) plays the caller at the master. Free of GoogleTest so
// the benchmarks can use it too.
class PtyPair {
 public:
  PtyPair();  // throws std::runtime_error when the host has no ptys
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  int Master() const { return master_; }

  // What the caller types, all of it.
  void Send(std::string_view bytes);
  // What reached the caller: up to `count` bytes, or less when `timeoutMs`
  // passes first (0: only what is there already).
  std::string Receive(size_t count, int timeoutMs);
  // The caller hangs up.
  void Hangup();

 private:
  int master_ = -1;
  std::string slavePath_;
};

}  // namespace aph::test
