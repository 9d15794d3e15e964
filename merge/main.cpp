/*
 * Returns the status AnswerProgramInfo gives, if any; otherwise runs PithmergMain through
 * RunProgram and returns its result.
 */
#include <span>

#include "common/failure_report.h"
#include "common/program_info.h"
#include "merge/pithmerg.h"

int main(int argc, char** argv) {
  if (const auto status = aph::AnswerProgramInfo("pithmerg", std::span(argv + 1, argv + argc)))
    return *status;
  return aph::RunProgram("PITHMERG", aph::PithmergMain);
}
