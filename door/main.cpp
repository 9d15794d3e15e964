/*
 * Lets each Answer call claim the command line and set the exit status; the door itself runs only
 * when none does.
 */
#include <span>

#include "common/command_tail.h"
#include "common/failure_report.h"
#include "common/program_info.h"
#include "door/node_watch.h"
#include "door/pithos.h"
#include "door/session_check.h"

int main(int argc, char** argv) {
  const std::span<char* const> arguments(argv + 1, argv + argc);
  if (const auto status = aph::AnswerProgramInfo("pithos", arguments)) return *status;
  if (const auto status = aph::AnswerCheck(arguments)) return *status;
  if (const auto status = aph::AnswerNodeWatch(arguments)) return *status;
  // Registers what happens once the caller's line opens, so it precedes the session.
  aph::OfferNodeWatch();
  return aph::RunProgram("PITHOS", [&] { aph::Pithos(aph::CommandTailOf(arguments)); });
}
