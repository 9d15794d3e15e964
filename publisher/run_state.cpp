/*
 * Holds the strings shared by the publisher's procedures; CommandTail starts empty.
 */
#include "publisher/run_state.h"

namespace aph {

std::string CurrentSub = "Main";
std::string CommandTail;

}  // namespace aph
