#pragma once

namespace aph {

// SFDOORS.DAT, Spitfire's 32-line text drop file.
void ReadSfDoorsDat();
void WriteSfDoorsDat();

}  // namespace aph
