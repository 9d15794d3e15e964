#include "terminal/local_keyboard.h"

namespace aph {
namespace {

// No console, or none yet: the sysop has nothing to type on.
class NoKeyboard final : public LocalKeyboard {
 public:
  void Pump() override {}
  int WaitHandle() const override { return -1; }
};

NoKeyboard noKeyboard;
LocalKeyboard* installed = &noKeyboard;

}  // namespace

LocalKeyboard& TheKeyboard() { return *installed; }

void InstallKeyboard(LocalKeyboard* keyboard) { installed = keyboard ? keyboard : &noKeyboard; }

}  // namespace aph
