#include "framework/session_end.h"

#include <cmath>
#include <string>
#include <vector>

#include "common/print_forms.h"
#include "common/text_trim.h"
#include "dropfile/drop_file.h"
#include "dropfile/session_info.h"
#include "framework/caller_line.h"
#include "framework/check_point.h"
#include "framework/error_trap.h"
#include "framework/framework_state.h"
#include "framework/output.h"
#include "framework/pauses.h"
#include "platform/serial_kit.h"
#include "platform/sysop_terminal.h"
#include "terminal/text_case.h"

namespace aph {
namespace {

constexpr int kEndSessionLocation = 9909;
constexpr size_t kLongestMeasure = 78;

void CloseDoorFiles() {
  if (Framework().CloseDoorFiles != nullptr) Framework().CloseDoorFiles();
}

// Blanks that centre `measured` (cut to 78) on 80 columns, halves to even.
std::string Margin(const std::string& measured) {
  const size_t length = std::min(measured.size(), kLongestMeasure);
  return std::string(static_cast<size_t>(std::nearbyint((80.0 - static_cast<double>(length)) / 2)),
                     ' ');
}

void Goodbye() {
  const std::string& title = Framework().DoorTitle;
  const std::string bbs = Trim(Session().BbsName);
  NewLines(2);
  ShowText(Margin("Thank YOU FOR USING " + title) + "Thank you for using ^" + title + "^",
           {.fore = 14, .lineEnd = true});
  NewLines(1);
  ShowText(
      Margin("PLEASE WAIT WHILE " + bbs + " RELOADS.") + "Please wait while |" + bbs + "| reloads.",
      {.fore = 11});
  ShowText(" ", {.fore = 15, .lineEnd = true});
  NewLines(2);
}

// DTR down makes the modem drop the line; ATH1 then keeps it off-hook so
// that no new call rings in before the BBS takes the port back.
void HangUp() {
  SerialKit& line = TheSerialKit();
  ArmCarrierEvent(false);
  DelaySeconds(2);
  line.SetDTR(false);
  DelaySeconds(2);
  line.SetDTR(true);
  DelaySeconds(2);
  TheCallerLine().Send("ATH1\r\n");
  DelaySeconds(2);
}

void LogOff() {
  const SessionInfo& session = Session();
  NewLines(1);
  ShowText("Minutes Used:" + NumberText(session.MinutesUsed), {.fore = 11, .lineEnd = true});
  NewLines(1);
  ShowText("Thanks for calling, " + session.UserFirstName + "!", {.fore = 10, .lineEnd = true});
  if (session.IsRemote()) HangUp();
}

// What the write-back did instead of the usual (a file written in place)
// goes in LINTEL.ERR as the readers' notes did at start-up.
void WriteDropFileNoted() {
  const std::vector<std::string>& notes = Session().DropFileNotes;
  const size_t noted = notes.size();
  WriteDropFile();
  for (size_t n = noted; n < notes.size(); ++n) AppendToLintel("NOTE", notes[n]);
}

}  // namespace

void EndSession(std::string_view endMode) {
  try {
    SessionInfo& session = Session();
    CloseDoorFiles();
    const std::string mode = UpperCase(endMode);
    if (mode == "Y") Goodbye();
    if (mode == "G") session.HangUpAtExit = 1;
    WithReportTrap(kEndSessionLocation, WriteDropFileNoted);
    if (session.HangUpAtExit == 1) LogOff();
    if (HandlingFailure()) LogToLintel(*Framework().PendingFailure, " AT LINE ");
    CloseDoorFiles();
  } catch (const Failure& failure) {
    BannerTrap(failure, kEndSessionLocation);
  }
  EndProgram();
}

void EndProgram() {
  SerialKit& line = TheSerialKit();
  if (line.IsOpen()) line.CloseComm();
  CloseSysopTerminal();
  throw ProgramEnd{};
}

void CloseAtSessionEnd(void (*closeFiles)()) { Framework().CloseDoorFiles = closeFiles; }

}  // namespace aph
