#include "dropfile/dorinfo_def.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text_file.h"
#include "common/text_trim.h"
#include "common/time_forms.h"
#include "dropfile/drop_file_format.h"
#include "dropfile/line_table.h"
#include "dropfile/session_info.h"
#include "dropfile/text_to_number.h"
#include "platform/clock.h"

namespace aph {
namespace {

void ReadDorInfoDef();
void WriteDorInfoDef();

}  // namespace

// The node digit follows the name, inside the window. Hosts name node 10
// and up with two characters (Synchronet in hexadecimal: DORINFO10.DEF is
// node 16), which reach past the window.
constexpr DropFileFormat kDorInfoDef{
    .name = "DORINFO",
    .window = 12,
    .endsLike = "DORINFO??.DEF",
    .kind = DropFileKind::DorInfoDef,
    .read = ReadDorInfoDef,
    .write = WriteDorInfoDef,
    .location = 40,
    // An optional 13th line is carried back when it holds anything.
    .requiredLines = 12,
    .lineCount = 13,
    // Under 12 bytes the file cannot be a genuine DORINFOx.DEF.
    .shortest = 12,
    .wait = 3,
    .colour = 12,  // light red
};

namespace {

constexpr int kPortLine = 4;
constexpr int kBaudLine = 5;
// The file has no call history; the door shows these instead.
constexpr std::int16_t kTimesOn = 1;
constexpr const char* kLastCallDate = "01-01-80";

using S = SessionInfo;
const std::array<DropLine, kDorInfoDef.lineCount> kLines = {{
    Both(&S::DropFileBbsName),  // written trimmed
    Both(&S::DorInfoSysopFirstName),
    Both(&S::DorInfoSysopLastName),
    Both(&S::ComPortText),  // written "COM0" for a local session
    Both(&S::BaudLine),
    Both(&S::NetworkText),
    Both(&S::UserFirstName),
    Both(&S::UserLastName),
    Both(&S::UserCity),
    Both(&S::GraphicsText),
    Both(&S::SecurityLevel, LineForm::Signed),
    {&S::TimeLeftAtEntry, &S::MinutesLeft, LineForm::Signed},
    Kept(),
}};

// "COM0" is the sysop at the keyboard; another text than COM0 to COM4 still
// gets port 1 and leaves the connection as line 5 gave it.
void ApplyComPortRule(SessionInfo& session) {
  constexpr std::string_view kPorts[] = {"COM0", "COM1", "COM2", "COM3", "COM4"};
  const auto* found = std::find(std::begin(kPorts), std::end(kPorts), session.ComPortText);
  if (found == std::begin(kPorts)) {
    session.LocalMode = 1;
    session.ComPortNumber = 1;
    session.IsSysop = 1;
    session.ConnectSpeed = "LOCAL";
  } else if (found != std::end(kPorts)) {
    session.LocalMode = 0;
    session.ComPortNumber = static_cast<std::int16_t>(found - std::begin(kPorts));
  } else {
    session.ComPortNumber = 1;
  }
}

// The x of DORINFOx.DEF: the 8th of the path's last 12 characters (of the
// whole path when it is shorter); node 1 when it is no digit. Two characters
// name the node by each host's own count (hexadecimal, or 0 for node 10),
// which APHORIUM_NODE tells the door instead: node 1 until it does.
std::int16_t NodeOfPath(const std::string& path) {
  if (PathEndsLike(path, kDorInfoDef.endsLike)) return 1;
  const std::string tail = path.substr(path.size() - std::min<size_t>(path.size(), 12));
  const std::int16_t node =
      static_cast<std::int16_t>(tail.size() < 8 ? 0 : TextToNumber(tail.substr(7, 1)));
  return node == 0 ? 1 : node;
}

void ReadLines(SessionInfo& session) {
  session.DropFileKind = kDorInfoDef.kind;
  TextReader reader = OpenTextDropFile(session, kDorInfoDef);
  ReadStoredDropLines(session, reader, kLines, 1, kBaudLine);
  const size_t blank = session.BaudLine.find(' ');
  if (blank != std::string::npos) session.ConnectSpeed = session.BaudLine.substr(0, blank);
  ApplyComPortRule(session);
  ReadStoredDropLines(session, reader, kLines, kBaudLine + 1, kDorInfoDef.requiredLines);
  session.CallerAnsi = TrimLeading(session.GraphicsText) == "0" ? 0 : -1;
  ReadStoredDropLines(session, reader, kLines, kDorInfoDef.lineCount, kDorInfoDef.lineCount,
                      LinePresence::Optional);
  KeepLinesPast(session, reader);
  reader.Close();

  session.NodeNumber = NodeOfPath(session.DropFilePath);
  session.LocalDisplayOn = -1;
  session.PortSpeed = session.ConnectSpeed;
  SetLogonTime(session, ShortTimeText(TheClock().Now()));
  session.TimesOn = kTimesOn;
  session.LastCallDate = kLastCallDate;
  session.UserName = session.UserFirstName + " " + session.UserLastName;
}

void ReadDorInfoDef() { ReadAtLocation(kDorInfoDef.location, ReadLines); }

// Written whole to a new file renamed into place, as DOOR.SYS is: the BBS
// finds its own file or the door's, never a torn one.
void WriteDorInfoDef() {
  const SessionInfo session = AtTheHostsPlace(Session());
  std::vector<std::string> lines;
  for (int n = 1; n <= kDorInfoDef.requiredLines; ++n) {
    lines.push_back(WrittenDropLine(session, kLines, n));
  }
  lines[0] = Trim(lines[0]);
  if (session.LocalMode == 1) lines[kPortLine - 1] = "COM0";
  // An empty 13th line is left out, unless lines past it hold their place.
  const std::string kept = WrittenDropLine(session, kLines, kDorInfoDef.lineCount);
  if (!kept.empty() || !session.KeptLines.Past.empty()) lines.push_back(kept);
  WriteDropLines(session, std::move(lines));
}

}  // namespace
}  // namespace aph
