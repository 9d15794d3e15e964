#include "platform/exit_restores.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

namespace aph {
namespace {

// Each restore notes its letter in a pipe the test reads: upper case for the
// signal forms.
int notes = -1;
void Note(char letter) { [[maybe_unused]] const ssize_t n = write(notes, &letter, 1); }
void RestoreA() { Note('a'); }
void RestoreB() { Note('b'); }
void SignalA() { Note('A'); }
void SignalB() { Note('B'); }

struct Ending {
  std::string notes;
  int status = 0;
};

// Runs `program` in a child that has registered A, then B (and A again), and
// what the child noted until it ended.
Ending RunChild(const std::function<void()>& program) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  const pid_t child = fork();
  if (child == 0) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    close(ends[0]);
    notes = ends[1];
    program();
    _exit(99);
  }
  close(ends[1]);
  Ending ending;
  char letter;
  while (read(ends[0], &letter, 1) == 1) ending.notes += letter;
  close(ends[0]);
  waitpid(child, &ending.status, 0);
  return ending;
}

void AddBoth() {
  AddExitRestore(RestoreA, SignalA);
  AddExitRestore(RestoreB, SignalB);
  AddExitRestore(RestoreA, SignalA);
}

TEST(ExitRestores, RunLatestFirstAtExitAndWhenAsked) {
  const Ending ending = RunChild([] {
    AddBoth();
    RunExitRestores();
    std::exit(0);
  });
  EXPECT_EQ(ending.notes, "baba");
  ASSERT_TRUE(WIFEXITED(ending.status));
  EXPECT_EQ(WEXITSTATUS(ending.status), 0);
}

// Not SIGSEGV here: the sanitizer build has a handler of its own for it.
TEST(ExitRestores, AFatalSignalRunsTheSignalFormsThenTakesItsDefaultAction) {
  for (int signal : {SIGQUIT, SIGABRT, SIGTERM, SIGHUP, SIGINT}) {
    const Ending ending = RunChild([signal] {
      AddBoth();
      raise(signal);
    });
    EXPECT_EQ(ending.notes, "BA") << strsignal(signal);
    ASSERT_TRUE(WIFSIGNALED(ending.status)) << strsignal(signal);
    EXPECT_EQ(WTERMSIG(ending.status), signal);
  }
}

void EndQuietly(int) { _exit(7); }

TEST(ExitRestores, AHandlerOfTheProgramsOwnStays) {
  const Ending ending = RunChild([] {
    signal(SIGTERM, EndQuietly);
    AddBoth();
    raise(SIGTERM);
  });
  EXPECT_EQ(ending.notes, "");
  ASSERT_TRUE(WIFEXITED(ending.status));
  EXPECT_EQ(WEXITSTATUS(ending.status), 7);
}

}  // namespace
}  // namespace aph
