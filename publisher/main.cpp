#include <span>

#include "common/failure_report.h"
#include "publisher/sagepick.h"

int main(int argc, char** argv) {
  aph::CommandTail = aph::GraphicsFlagOf(std::span(argv + 1, argv + argc));
  return aph::RunProgram("SAGEPICK", aph::SagepickMain);
}
