#pragma once

#include <span>

#include "terminal/local_keyboard.h"

namespace aph {

// A sysop key served at check points: an extended key by its scan code, with
// the Alt shift states when `withAlt`, and the handler that runs for it under
// the error trap with its own location number.
struct KeyTrap {
  unsigned char scan;
  bool withAlt;
  void (*handler)();
  int location;
};

// F10, the chat's key.
constexpr unsigned char kChatKey = scan::kF1 + 9;

// The keys start-up traps, in the order their handlers are numbered.
std::span<const KeyTrap> KeyTraps();

// The trap a key press sets off, or nullptr.
const KeyTrap* TrapFor(const LocalKey& key);

}  // namespace aph
