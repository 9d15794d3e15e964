#include "dropfile/pcboard_sys.h"

namespace aph {

void ReadPcBoardSys() {}
void WritePcBoardSys() {}
void ReadUsersSys() {}
void WriteUsersSys() {}

}  // namespace aph
