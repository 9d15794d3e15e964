#include "common/failure_report.h"
#include "setup/pithconf.h"

int main() { return aph::RunProgram("PITHCONF", aph::PithconfMain); }
