/*
 * Answers a program information request with its status; otherwise stores the graphics flag in
 * CommandTail before RunProgram starts SagepickMain.
 */
#include <span>

#include "common/failure_report.h"
#include "common/program_info.h"
#include "publisher/run_state.h"
#include "publisher/sagepick.h"

int main(int argc, char** argv) {
  const std::span<char* const> arguments(argv + 1, argv + argc);
  if (const auto status = aph::AnswerProgramInfo("sagepick", arguments)) return *status;
  aph::CommandTail = aph::GraphicsFlagOf(arguments);
  return aph::RunProgram("SAGEPICK", aph::SagepickMain);
}
