#include "platform/host_log.h"

#include <unistd.h>

#include "platform/caller_handle.h"
#include "platform/end_signals.h"
#include "platform/host_io.h"

namespace aph {
namespace {

constexpr int kPatienceMs = 1000;

}  // namespace

void WriteHostLog(std::string_view line, const std::vector<std::string>& callerLines) {
  if (IsCallerLine(STDERR_FILENO, callerLines)) return;
  // A log whose reader has gone must not end the door.
  IgnoreBrokenPipes();
  const std::string text = std::string(line) + "\n";
  WriteWhole(STDERR_FILENO, text, [] { return AwaitWritable(STDERR_FILENO, kPatienceMs); });
}

}  // namespace aph
