#include "dropfile/door32_sys.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_file.h"
#include "common/text_trim.h"
#include "common/time_forms.h"
#include "dropfile/line_table.h"
#include "dropfile/session_info.h"
#include "dropfile/text_to_number.h"
#include "platform/clock.h"
#include "terminal/text_case.h"

namespace aph {
namespace {

void ReadDoor32Sys();
void WriteDoor32Sys();

}  // namespace

constexpr DropFileFormat kDoor32Sys{
    .name = "DOOR32.SYS",
    .window = 10,
    .kind = DropFileKind::Door32Sys,
    .read = ReadDoor32Sys,
    .write = WriteDoor32Sys,
    .location = 140,
    .requiredLines = 11,
    .lineCount = 11,
};

namespace {

constexpr int kCommTypeLine = 1;
constexpr int kHandleLine = 2;
constexpr int kSpeedLine = 3;
constexpr int kEmulationLine = 10;

// Line 1. Hosts write 0 to 2; any other type is taken for telnet, as a
// caller on a line the door cannot name is better served remote than left
// waiting while the door talks to the sysop's keyboard.
constexpr std::int64_t kLocal = 0;
constexpr std::int64_t kSerial = 1;
// Line 10: 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 MAX. Every terminal that
// speaks one of the last four speaks ANSI. Some hosts (Maximus NG) write the
// emulation's name instead of its number.
constexpr std::string_view kEmulations[] = {"ASCII", "ANSI", "AVATAR", "RIP", "MAX"};
constexpr std::int64_t kAnsi = 1;
constexpr std::int64_t kMax = 4;

// Nothing is written from this table: the file is never written back. {}
// marks a line read by the rules below it.
using S = SessionInfo;
const std::array<DropLine, kDoor32Sys.lineCount> kLines = {{
    {},  // comm type
    Both(&S::ComPortText),
    {},  // speed
    Both(&S::DropFileBbsName),
    Both(&S::UserRecordNumber),
    Both(&S::UserName),  // the first name split off it
    Both(&S::UserAlias),
    Both(&S::SecurityLevel),
    Both(&S::TimeLeftAtEntry),
    Both(&S::GraphicsText),
    Both(&S::NodeNumber),
}};

std::int64_t Emulation(const std::string& line) {
  const std::string named = UpperCase(line);
  for (size_t number = 0; number < std::size(kEmulations); ++number) {
    if (named == kEmulations[number]) return static_cast<std::int64_t>(number);
  }
  return TextToNumber(line);
}

void SetCaller(SessionInfo& session, const std::vector<std::string>& lines) {
  const std::int64_t type = TextToNumber(lines[kCommTypeLine - 1]);
  if (type == kLocal) {
    session.ConnectSpeed = "LOCAL";
    session.ComPortNumber = 0;
    return;
  }
  const bool telnet = type != kSerial;
  // The descriptor the host left open for the door. One that is none fails
  // when the line opens, unless the sysop's setting names the line instead.
  session.CallerDevice = "fd:" + lines[kHandleLine - 1];
  session.CallerTelnet = telnet ? 1 : 0;
  // Start-up opens port 1, which stands for the caller's device.
  session.ComPortNumber = 1;
  // The type alone says the caller is remote: a speed of LOCAL would leave
  // the caller on the line unserved.
  const std::string& speed = lines[kSpeedLine - 1];
  const bool named = !speed.empty() && speed != "LOCAL";
  session.ConnectSpeed = named ? speed : telnet ? "TELNET" : "SERIAL";
}

void ReadLines(SessionInfo& session) {
  session.DropFileKind = kDoor32Sys.kind;
  TextReader reader = OpenTextDropFile(session, kDoor32Sys);
  std::vector<std::string> lines =
      ReadDropLines(reader, kDoor32Sys.requiredLines, kDoor32Sys.lineCount);
  reader.Close();
  for (std::string& line : lines) line = Trim(line);
  StoreDropLines(session, kLines, lines);
  const size_t blank = session.UserName.find(' ');
  if (blank != std::string::npos) session.UserFirstName = session.UserName.substr(0, blank);
  const std::int64_t emulation = Emulation(lines[kEmulationLine - 1]);
  session.CallerAnsi = emulation >= kAnsi && emulation <= kMax ? -1 : 0;
  SetCaller(session, lines);
  // What a BBS session has and this file does not say: the minutes used
  // count from the door's start.
  const ClockReading now = TheClock().Now();
  session.LocalDisplayOn = -1;
  SetLogonTime(session, ShortTimeText(now));
  session.TimesOn = 1;
  session.LastCallDate = ShortDateText(now);
}

void ReadDoor32Sys() { ReadAtLocation(kDoor32Sys.location, ReadLines); }

// Hosts do not read DOOR32.SYS back; it stays as the host wrote it.
void WriteDoor32Sys() {}

}  // namespace
}  // namespace aph
