#include "dropfile/chain_txt.h"

namespace aph {

void ReadChainTxt() {}
void WriteChainTxt() {}

}  // namespace aph
