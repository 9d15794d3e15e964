#include "framework/start_up.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "common/text_file.h"
#include "common/text_trim.h"
#include "common/time_forms.h"
#include "dropfile/drop_file.h"
#include "dropfile/session_info.h"
#include "dropfile/text_to_number.h"
#include "framework/big_text.h"
#include "framework/caller_line.h"
#include "framework/caller_place.h"
#include "framework/chat.h"
#include "framework/check_point.h"
#include "framework/error_trap.h"
#include "framework/framework_state.h"
#include "framework/output.h"
#include "framework/pauses.h"
#include "framework/session_end.h"
#include "platform/clock.h"
#include "platform/end_signals.h"
#include "platform/environment.h"
#include "platform/failure.h"
#include "platform/serial_kit.h"
#include "platform/sysop_terminal.h"
#include "terminal/local_screen.h"
#include "terminal/text_case.h"

namespace aph {
namespace {

constexpr int kConfigurationLocation = 10;
constexpr int kStartSessionLocation = 9901;
constexpr int kDetectAnsiLocation = 9902;

std::function<void(int)> callerLineOpened;

// "/5" names IRQ 5 (one character only); "/%IRQ%" takes it from IRQ.
std::int16_t IrqOverride(const std::string& tail) {
  const size_t slash = tail.find('/');
  if (slash == std::string::npos) return 0;
  if (tail.find("%IRQ%") != std::string::npos) {
    return FitField<std::int16_t>(TextToNumber(EnvironmentValue("IRQ")));
  }
  return FitField<std::int16_t>(TextToNumber(tail.substr(slash + 1, 1)));
}

// The token in any case; the value goes in as it is set, neither trimmed nor
// upper-cased.
void SubstituteFirst(std::string& path, std::string_view token, const char* variable) {
  const size_t at = UpperCase(path).find(token);
  if (at != std::string::npos) path.replace(at, token.size(), EnvironmentValue(variable));
}

// A refusal is logged before it is shown: the host may end the door during
// the pause.
[[noreturn]] void NoConfiguration() {
  LogRefusal("No Configuration file has been specified!");
  LocalScreen& screen = TheLocalScreen();
  screen.Clear();
  screen.Beep();
  BigText("ERROR!", "", 8, 20, MakeAttribute(12, 0));
  screen.Locate(20, 20);
  screen.Print("No Configuration file has been specified!");
  PauseOrKey(5);
  EndProgram();
}

void ReadDropFileLogged() {
  try {
    ReadDropFileUnshown();
  } catch (const DropFileRefused& refused) {
    LogRefusal(refused.reason);
    ShowDropFileRefusal(refused);
  }
}

// What the drop-file reader had to do without (a BBS file that is not
// there), one line each beside the failures.
void LogDropFileNotes() {
  for (const std::string& note : Session().DropFileNotes) AppendToLintel("NOTE", note);
}

// Traps are armed only now, the carrier event last, so that no handler can
// run before the session is set up.
void ArmSession() {
  const SessionInfo& session = Session();
  // The caller's line is known now: a console held back in case standard
  // output was the caller's line may open.
  OpenSysopTerminal(CallerLines());
  EnableKeyTraps();
  // The BBS may hand over with the local display off.
  ArmChatKey();
  StartStatusTimer();
  if (session.IsRemote()) {
    TheSerialKit().OpenComm(session.ComPortNumber, Framework().ComIrq, 8, kParityNone, kSpeedAsSet,
                            kFlowXonXoff | kFlowRtsCts);
    TheCallerLine().Open();
    ArmCarrierEvent(true);
    if (callerLineOpened) callerLineOpened(session.NodeNumber);
  }
  ClearScreen();
}

}  // namespace

std::string ConfigurationPath(std::string_view commandTail) {
  const std::string tail = UpperCase(Trim(commandTail));
  return Trim(tail.substr(0, tail.find(' ')));
}

std::array<std::string, 4> ReadConfiguration(const std::string& path) {
  SessionInfo& session = Session();
  std::array<std::string, 4> lines;
  TextReader configuration(path);
  for (std::string& line : lines) line = configuration.ReadLine();
  configuration.Close();

  // As written: with node3/ and Node3/ side by side, the one named is the
  // one read. The format is chosen without regard to case.
  std::string dropFilePath = Trim(lines[0]);
  SubstituteFirst(dropFilePath, "%PCBDRIVE%", "PCBDRIVE");
  SubstituteFirst(dropFilePath, "%PCBDIR%", "PCBDIR");
  session.DropFilePath = dropFilePath;
  session.BbsName = Trim(lines[1]);
  session.SysopFirstName = Trim(lines[2]);
  session.SysopLastName = Trim(lines[3]);
  session.SysopName = session.SysopFirstName + " " + session.SysopLastName;
  return lines;
}

void WhenCallerLineOpens(std::function<void(int node)> opened) {
  callerLineOpened = std::move(opened);
}

void StartSession(std::string_view commandTail) {
  FrameworkState& state = Framework();
  InstallEndSignals();
  // The sysop sees start-up fail. Until the drop file names the caller's
  // line, any COM port may be it, so standard output is the console only if
  // it is none of them.
  OpenSysopTerminal(PossibleCallerLines());
  Session().TimeAdjust = 0;
  state.SessionStartMinute = FitField<std::int16_t>(MinuteOfDay(TheClock().Now()));

  const std::string tail = UpperCase(Trim(commandTail));
  state.ComIrq = IrqOverride(tail);
  const std::string path = ConfigurationPath(commandTail);
  if (path.empty()) NoConfiguration();

  WithBannerTrap(kConfigurationLocation, [&] { ReadConfiguration(path); });
  Session().CallerLogTitle = state.DoorTitle;
  WithReportTrap(0, ReadDropFileLogged);
  WithBannerTrap(kStartSessionLocation, [] {
    LogDropFileNotes();
    PlaceCaller();
    ArmSession();
  });
}

void DetectAnsi() {
  WithBannerTrap(kDetectAnsiLocation, [] {
    SessionInfo& session = Session();
    if (!session.IsRemote()) {
      session.AnsiDetected = -1;
      return;
    }
    CallerLine& line = TheCallerLine();
    line.DiscardInput();
    line.Send(std::string(FrameworkState::EscChar) + "[6n");
    DelaySeconds(2);
    // Only the "[" of the answer ESC [ row ; column R is looked for.
    while (const std::optional<unsigned char> byte = line.TakeByte()) {
      if (*byte == '[') {
        session.AnsiDetected = -1;
        line.DiscardInput();
        return;
      }
    }
  });
}

}  // namespace aph
