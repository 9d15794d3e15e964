#pragma once

#include <functional>
#include <string_view>

namespace aph {

// What a write left: the bytes not written and the errno that stopped it (0
// when the wait for room gave up).
struct Unwritten {
  std::string_view bytes;
  int error = 0;
};

// Writes all of `bytes` to the non-blocking or blocking handle `fd`, past
// interrupted writes. Whenever the handle takes no more for now,
// `awaitRoom` waits for it and says whether to go on.
Unwritten WriteWhole(int fd, std::string_view bytes, const std::function<bool()>& awaitRoom);

// Waits up to `ms` (-1: for ever) until `fd` takes output; false when it did
// not.
bool AwaitWritable(int fd, int ms);

// A self-pipe: a signal handler notes its signal in it, so that a poll() on
// the read end wakes up.
struct SignalPipe {
  int readEnd = -1;
  int writeEnd = -1;

  // Non-blocking and closed on exec; safe to call again.
  void Open();
  // Async-signal-safe; keeps errno.
  void Note() const;
  void Drain() const;
};

}  // namespace aph
