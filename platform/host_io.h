#pragma once

#include <sys/types.h>

#include <functional>
#include <string_view>

namespace aph {

// What a write left: the bytes not written and the errno that stopped it (0
// when the wait for room gave up).
struct Unwritten {
  std::string_view bytes;
  int error = 0;
};

// One write(2) of as much of the bytes as the handle takes, its result and
// errno as write() gives them.
using WriteSomeOf = std::function<ssize_t(std::string_view bytes)>;

// Writes all of `bytes` through `writeSome`, past interrupted writes.
// Whenever the handle takes no more for now (EAGAIN), `awaitRoom` waits for
// it and says whether to go on.
Unwritten WriteWhole(const WriteSomeOf& writeSome, std::string_view bytes,
                     const std::function<bool()>& awaitRoom);
// The same with write() on the non-blocking or blocking handle `fd`.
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
