/*
 * Starts pithconf: a status from AnswerProgramInfo ends the run at once, otherwise RunProgram runs
 * the dialogue.
 */
#include <span>

#include "common/failure_report.h"
#include "common/program_info.h"
#include "setup/pithconf.h"

int main(int argc, char** argv) {
  if (const auto status = aph::AnswerProgramInfo("pithconf", std::span(argv + 1, argv + argc)))
    return *status;
  return aph::RunProgram("PITHCONF", aph::PithconfMain);
}
