#include "dropfile/callinfo_bbs.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text_file.h"
#include "common/text_trim.h"
#include "dropfile/line_table.h"
#include "dropfile/session_info.h"
#include "terminal/text_case.h"

namespace aph {
namespace {

void ReadCallInfoBbs();
void WriteCallInfoBbs();

}  // namespace

constexpr DropFileFormat kCallInfoBbs{
    .name = "CALLINFO.BBS",
    .window = 12,
    .kind = DropFileKind::CallInfoBbs,
    .read = ReadCallInfoBbs,
    .write = WriteCallInfoBbs,
    .location = 20,
    // Up to six more follow in newer files; the writer always writes them.
    .requiredLines = 30,
    .lineCount = 36,
    // Under 12 bytes the file cannot be a genuine CALLINFO.BBS.
    .shortest = 12,
    .wait = 3,
    .colour = 12,  // light red
};

namespace {

constexpr int kSpeedLine = 2;
// Describes the connection; "MNP" in it means an error-correcting modem.
constexpr int kConnectionLine = 33;

using S = SessionInfo;
const std::array<DropLine, kCallInfoBbs.lineCount> kLines = {{
    Both(&S::UserName),
    Both(&S::ConnectSpeed),  // coded: see kSpeedCodes
    Both(&S::UserCity),
    Both(&S::SecurityLevel),
    {&S::TimeLeftAtEntry, &S::MinutesLeft},
    Both(&S::GraphicsText),
    Both(&S::UserPassword),
    Both(&S::UserRecordNumber),
    Both(&S::MinutesUsed),
    Kept(),
    Kept(),  // also the logon time
    Both(&S::ConferencesJoined),
    Both(&S::FilesToday),
    Both(&S::DailyDownloadLimitKB),
    Both(&S::DailyDownloadKB),
    KeptNumber(),
    Both(&S::HomePhone),
    Kept(),  // also the date of the last call
    Both(&S::ExpertMode),
    Both(&S::DefaultProtocol),
    Both(&S::LastScanDate),
    Both(&S::TimesOn),
    Both(&S::PageLength),
    Kept(),
    Both(&S::Uploads),
    Both(&S::Downloads),
    Kept(),
    Kept(),  // "LOCAL" for a caller at the sysop's keyboard
    Both(&S::ComPortText),
    Both(&S::BirthDate),
    Both(&S::PortSpeed),
    Kept(),
    Kept(),  // the connection
    Kept(),
    Both(&S::NodeNumber),
    Kept(),
}};

// Line 2 holds a digit for the speed, read and written by this one table.
struct SpeedCode {
  std::string_view code;
  std::string_view speed;
};
constexpr SpeedCode kSpeedCodes[] = {
    {"0", "2400"}, {"1", "300"}, {"2", "1200"}, {"3", "9600"}, {"4", "19200"}, {"5", "LOCAL"},
};

// `text` looked up in the column `from`, as the column `to` has it. A BBS
// that writes its own codes or a plain speed keeps its text.
std::string Translated(const std::string& text, std::string_view SpeedCode::*from,
                       std::string_view SpeedCode::*to) {
  const auto* found = std::ranges::find(kSpeedCodes, std::string_view(text), from);
  return found == std::end(kSpeedCodes) ? text : std::string(found->*to);
}

void MakeLocal(SessionInfo& session) {
  session.LocalMode = 1;
  session.ConnectSpeed = "LOCAL";
}

// "COM1" to "COM4", with or without the colon; anything else means the caller
// is at the sysop's keyboard.
void ApplyComPortRule(SessionInfo& session) {
  for (std::int16_t port = 1; port <= 4; ++port) {
    const std::string name = "COM" + std::to_string(port);
    if (session.ComPortText == name || session.ComPortText == name + ":") {
      session.ComPortNumber = port;
      return;
    }
  }
  session.ComPortNumber = 0;
  MakeLocal(session);
}

// The first `length` characters, or what there is.
std::string Left(const std::string& text, size_t length) { return text.substr(0, length); }

void ReadLines(SessionInfo& session) {
  session.DropFileKind = kCallInfoBbs.kind;
  TextReader reader = OpenTextDropFile(session, kCallInfoBbs);
  std::vector<std::string> lines =
      ReadStoredDropLines(session, reader, kLines, 1, kCallInfoBbs.requiredLines);
  const auto line = [&](int number) -> const std::string& {
    return lines[static_cast<size_t>(number - 1)];
  };
  session.ConnectSpeed = Translated(session.ConnectSpeed, &SpeedCode::code, &SpeedCode::speed);
  if (line(kSpeedLine) == "5") session.LocalMode = 1;
  session.CallerAnsi = Trim(line(6)) == "COLOR" ? -1 : 0;
  session.IsSysop = session.UserRecordNumber == 1 ? 1 : 0;
  SetLogonTime(session, Trim(Left(line(11), 5)));
  std::string lastCall = Left(line(18), 8);
  std::replace(lastCall.begin(), lastCall.end(), '/', '-');
  session.LastCallDate = lastCall;
  if (UpperCase(Trim(line(28))) == "LOCAL") MakeLocal(session);
  ApplyComPortRule(session);

  session.NodeNumber = 1;
  const std::vector<std::string> more =
      ReadStoredDropLines(session, reader, kLines, kCallInfoBbs.requiredLines + 1,
                          kCallInfoBbs.lineCount, LinePresence::Optional);
  lines.insert(lines.end(), more.begin(), more.end());
  // Only a line 33 that is not the file's last is looked at.
  const int count = static_cast<int>(lines.size());
  if (count > kConnectionLine && line(kConnectionLine).find("MNP") != std::string::npos) {
    session.ErrorCorrected = -1;
  }
  KeepLinesPast(session, reader);
  reader.Close();
  session.LocalDisplayOn = -1;
}

void ReadCallInfoBbs() { ReadAtLocation(kCallInfoBbs.location, ReadLines); }

// Written whole to a new file renamed into place, as DOOR.SYS is: the BBS
// finds its own file or the door's, never a torn one.
void WriteCallInfoBbs() {
  const SessionInfo session = AtTheHostsPlace(Session());
  std::vector<std::string> lines;
  for (int n = 1; n <= kCallInfoBbs.lineCount; ++n) {
    const std::string text = WrittenDropLine(session, kLines, n);
    lines.push_back(n == kSpeedLine ? Translated(text, &SpeedCode::speed, &SpeedCode::code) : text);
  }
  WriteDropLines(session, std::move(lines));
}

}  // namespace
}  // namespace aph
