#include <span>
#include <string>

#include "common/command_tail.h"
#include "common/failure_report.h"
#include "common/program_info.h"
#include "door/pithos.h"
#include "door/session_check.h"
#include "framework/start_up.h"
#include "platform/node_watch.h"

namespace {

std::string commandTail;

void Flow() { aph::Pithos(commandTail); }

}  // namespace

int main(int argc, char** argv) {
  const std::span<char* const> arguments(argv + 1, argv + argc);
  if (const auto status = aph::AnswerProgramInfo("pithos", arguments)) return *status;
  if (const auto status = aph::AnswerCheck(arguments)) return *status;
  if (const auto status = aph::AnswerNodeWatch(arguments)) return *status;
  commandTail = aph::CommandTailOf(arguments);
  return aph::RunProgram("PITHOS", Flow);
}
