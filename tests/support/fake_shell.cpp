/*
 * Installs itself as the sysop's shell; a run counts even when it throws, which skips the
 * callback.
 */
#include "tests/support/fake_shell.h"

namespace aph::test {

FakeShell::FakeShell() { InstallSysopShell(this); }

FakeShell::~FakeShell() { InstallSysopShell(nullptr); }

void FakeShell::Run() {
  ++runs_;
  if (failure_) throw *failure_;
  if (meanwhile_) meanwhile_();
}

}  // namespace aph::test
