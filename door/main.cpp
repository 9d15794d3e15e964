#include <string>

#include "common/failure_report.h"
#include "door/pithos.h"
#include "framework/start_up.h"

namespace {

std::string commandTail;

void Flow() { aph::Pithos(commandTail); }

}  // namespace

int main(int argc, char** argv) {
  commandTail = aph::CommandTail(argc, argv);
  return aph::RunProgram("PITHOS", Flow);
}
