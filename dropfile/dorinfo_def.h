#pragma once

namespace aph {

// DORINFOx.DEF, the 12-line text drop file whose name gives the node (x).
void ReadDorInfoDef();
void WriteDorInfoDef();

}  // namespace aph
