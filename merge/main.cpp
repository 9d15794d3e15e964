#include "common/failure_report.h"
#include "merge/pithmerg.h"

int main() { return aph::RunProgram("PITHMERG", aph::PithmergMain); }
