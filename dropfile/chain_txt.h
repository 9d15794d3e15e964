#pragma once

#include "dropfile/drop_file_format.h"

namespace aph {

// CHAIN.TXT, WWIV's text drop file of 21 lines and 9 optional ones; the
// writer always writes 30.
extern const DropFileFormat kChainTxt;

}  // namespace aph
