#pragma once

namespace aph {

// CHAIN.TXT, WWIV's text drop file of 21 lines and 9 optional ones; the
// writer always writes 30.
void ReadChainTxt();
void WriteChainTxt();

}  // namespace aph
