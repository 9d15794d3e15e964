/*
 * Keeps one log file for the process, which the functions here share through Log(); OpenDoorLog
 * puts an appending file there.
 */
#include "door/door_log.h"

#include <string>

#include "common/append_whole.h"
#include "framework/session_end.h"
#include "platform/dos_file.h"

namespace aph {
namespace {

constexpr std::string_view kLogName = "PITHOS.LOG";

DosFile& Log() {
  static DosFile log;
  return log;
}

}  // namespace

void OpenDoorLog() {
  Log() = DosFile(kLogName, OpenMode::Append);
  CloseAtSessionEnd(CloseDoorLog);
}

std::int64_t DoorLogLength() { return Log().Length(); }

void WriteDoorLog(std::string_view line) {
  DosFile& log = Log();
  // Joined first, so that text and line end go out in one Write.
  const std::string bytes = std::string(line) + "\r\n";
  AppendWhole(log, [&] { log.Write(bytes); });
}

void CloseDoorLog() { Log().Close(); }

}  // namespace aph
