/*
 * Puts a blank between arguments only, so an empty span gives an empty tail.
 */
#include "common/command_tail.h"

namespace aph {

std::string CommandTailOf(std::span<char* const> arguments) {
  std::string tail;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  return tail;
}

}  // namespace aph
