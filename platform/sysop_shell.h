#pragma once

namespace aph {

// The sysop's own shell on the console terminal. Abstract so the framework's
// flow around it can be tested without starting a process.
class SysopShell {
 public:
  virtual ~SysopShell() = default;
  // False when there is no sysop's terminal to run it on.
  virtual bool Available() = 0;
  // Hands the console terminal over whole to $SHELL (else /bin/sh), started
  // interactively with the terminal as its standard input, output and error,
  // waits until the sysop leaves it, and takes the terminal back raw, to be
  // repainted whole. Nothing is read from the caller's line meanwhile. An
  // end signal does not wait for the sysop: the shell is hung up on as by
  // its terminal (killed if it outlives half a second) and Run returns. A
  // shell that cannot be started is failure 7 when the host is short of
  // memory or processes, 5 otherwise; the terminal is taken back first.
  virtual void Run() = 0;
};

// The shell the program uses: the host one unless a test installed another.
SysopShell& TheSysopShell();
// nullptr puts the host one back.
void InstallSysopShell(SysopShell* shell);

}  // namespace aph
