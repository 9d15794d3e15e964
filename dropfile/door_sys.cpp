#include "dropfile/door_sys.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text_file.h"
#include "common/text_trim.h"
#include "dropfile/line_table.h"
#include "dropfile/session_info.h"
#include "dropfile/text_to_number.h"
#include "platform/dos_file.h"
#include "platform/failure.h"

namespace aph {
namespace {

void ReadDoorSys();
void WriteDoorSys();

}  // namespace

constexpr DropFileFormat kDoorSys{
    .name = "DOOR.SYS",
    .window = 8,
    .kind = DropFileKind::DoorSys,
    .read = ReadDoorSys,
    .write = WriteDoorSys,
    .location = 30,
    // The older form of the file ends after line 31 (Maximus NG still
    // writes it); what it lacks keeps its start value.
    .requiredLines = 31,
    .lineCount = 52,
    // Under 12 bytes the file cannot be a genuine DOOR.SYS.
    .shortest = 12,
    .wait = 3,
};

namespace {

constexpr int kSecondsLeftLine = 18;
constexpr int kMinutesLeftLine = 19;
// Written with its leading blanks removed.
constexpr int kConferenceLine = 24;
constexpr int kNetworkLine = 40;
constexpr int kLogonTimeLine = 44;

using S = SessionInfo;
const std::array<DropLine, kDoorSys.lineCount> kLines = {{
    Both(&S::ComPortText),  // the COM-port rule reads it after line 2
    Both(&S::BaudText),
    {&S::ParityText, &S::DataBits},
    Both(&S::NodeNumber),
    Both(&S::PortSpeed),
    YesNo(&S::LocalDisplayOn, -1),
    YesNo(&S::PrinterOn, -1),
    YesNo(&S::PageBell, -1),
    YesNo(&S::CallerAlarm, -1),
    Both(&S::UserName),
    Both(&S::UserCity),
    Both(&S::HomePhone),
    Both(&S::DataPhone),
    Both(&S::UserPassword),
    Both(&S::SecurityLevel),
    Both(&S::TimesOn),
    Both(&S::LastCallDate),     // rebuilt to MM-DD-YY after reading
    Both(&S::SecondsLeftText),  // written from the minutes left once they change
    {&S::TimeLeftAtEntry, &S::MinutesLeft},
    Both(&S::GraphicsText),
    Both(&S::PageLength),
    Both(&S::ExpertMode),
    Both(&S::ConferencesJoined),
    Both(&S::CurrentConference),
    Both(&S::ExpirationDate),
    Both(&S::UserRecordNumber),
    Both(&S::DefaultProtocol),
    Both(&S::Uploads),
    Both(&S::Downloads),
    Both(&S::DailyDownloadKB),
    Both(&S::DailyDownloadLimitKB),
    Both(&S::BirthDate),
    Both(&S::MainDirectory),
    Both(&S::GenDirectory),
    Both(&S::DoorSysSysopName),
    Both(&S::UserAlias),
    Both(&S::EventTime),
    YesNo(&S::ErrorCorrected, 1),
    Both(&S::AnsiNgText),
    Both(&S::NetworkText),
    Both(&S::DefaultColor),
    Both(&S::TimeCredits),
    Both(&S::LastScanDate),
    Both(&S::LogonTime),
    Both(&S::LastCallTime),
    Both(&S::MaxDailyFiles),
    Both(&S::FilesToday),
    Both(&S::UploadKB),
    Both(&S::DownloadKB),
    Both(&S::UserComment),
    Both(&S::DoorsOpened),
    Both(&S::MessagesLeft),
}};

std::string LastTwo(const std::string& text) {
  return text.substr(text.size() - std::min<size_t>(text.size(), 2));
}

// MM/DD/YY becomes MM-DD-YY by position, whatever the text's shape; a short
// text gives what its positions hold ("1/5" becomes "1/--/5", "" becomes "--").
std::string DashedDate(const std::string& date) {
  return Mid(date, 1, 2) + "-" + Mid(date, 4, 2) + "-" + LastTwo(date);
}

// "COM1:" to "COM4:" exactly; anything else means the caller is at the
// sysop's keyboard.
void ApplyComPortRule(SessionInfo& session) {
  constexpr std::string_view kPorts[] = {"COM1:", "COM2:", "COM3:", "COM4:"};
  for (std::int16_t port = 1; port <= 4; ++port) {
    if (session.ComPortText == kPorts[port - 1]) {
      session.ComPortNumber = port;
      return;
    }
  }
  session.ComPortNumber = 0;
  session.LocalMode = 1;
  session.ConnectSpeed = "LOCAL";
}

void ReadLines(SessionInfo& session) {
  session.DropFileKind = kDoorSys.kind;
  TextReader reader = OpenTextDropFile(session, kDoorSys);
  std::vector<std::string> lines =
      ReadDropLines(reader, kDoorSys.requiredLines, kDoorSys.lineCount);
  KeepLinesPast(session, reader);
  reader.Close();
  for (std::string& line : lines) line = Trim(line);
  StoreDropLines(session, kLines, lines);
  const int count = static_cast<int>(lines.size());
  session.KeptLines.Count = count;
  session.ConnectSpeed = session.BaudText;
  ApplyComPortRule(session);
  StoreDropNumber(session, session.DataBits, lines[2], 3);
  session.LastCallDate = DashedDate(session.LastCallDate);
  session.CallerAnsi = lines[19] == "GR" ? -1 : 0;
  session.IsSysop = session.UserRecordNumber == 1 ? 1 : 0;
  if (count >= kNetworkLine) session.RecordLocking = lines[kNetworkLine - 1] == "Y" ? 1 : 0;
  if (count >= kLogonTimeLine) SetLogonTime(session, lines[kLogonTimeLine - 1]);
  session.KeptLines.Text[kMinutesLeftLine] = lines[kMinutesLeftLine - 1];
}

void ReadDoorSys() { ReadAtLocation(kDoorSys.location, ReadLines); }

// The BBS reads the file again once the door ends: it must find its own file
// or the door's whole one, even after a kill or on a full disk. As many
// lines go back as came, all when none did: a host that writes the older
// form reads that form.
void WriteDoorSys() {
  const SessionInfo session = AtTheHostsPlace(Session());
  const int count = session.KeptLines.Count > 0 ? session.KeptLines.Count : kDoorSys.lineCount;
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) {
    const std::string text = WrittenDropLine(session, kLines, n);
    lines.push_back(n == kConferenceLine ? TrimLeading(text) : text);
  }
  // The seconds left say the same time as the minutes beside them. While the
  // minutes go back as they came, so do the BBS's seconds, which may hold a
  // part of a minute.
  const auto& kept = session.KeptLines.Text;
  const auto read = kept.find(kMinutesLeftLine);
  if (read == kept.end() || read->second != lines[kMinutesLeftLine - 1]) {
    lines[kSecondsLeftLine - 1] = std::to_string(std::int32_t{session.MinutesLeft} * 60);
  }
  WriteDropLines(session, std::move(lines));
}

}  // namespace
}  // namespace aph
