#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "platform/failure.h"
#include "platform/sysop_shell.h"

namespace aph::test {

// The sysop's shell without a process: counts its runs and does what the
// test asks while it "runs". Installed for the lifetime of the object.
class FakeShell final : public SysopShell {
 public:
  FakeShell();
  ~FakeShell() override;

  bool Available() override { return available_; }
  void Run() override;

  void SetAvailable(bool available) { available_ = available; }
  // What happens meanwhile: the caller types, hangs up, time passes.
  void While(std::function<void()> meanwhile) { meanwhile_ = std::move(meanwhile); }
  // The shell cannot be started.
  void FailWith(const Failure& failure) { failure_ = failure; }
  int Runs() const { return runs_; }

 private:
  bool available_ = true;
  std::function<void()> meanwhile_;
  std::optional<Failure> failure_;
  int runs_ = 0;
};

}  // namespace aph::test
