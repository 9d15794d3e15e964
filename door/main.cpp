#include <span>
#include <string>

#include "common/command_tail.h"
#include "common/failure_report.h"
#include "door/pithos.h"
#include "framework/start_up.h"

namespace {

std::string commandTail;

void Flow() { aph::Pithos(commandTail); }

}  // namespace

int main(int argc, char** argv) {
  commandTail = aph::CommandTailOf(std::span(argv + 1, argv + argc));
  return aph::RunProgram("PITHOS", Flow);
}
