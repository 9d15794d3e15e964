#include "dropfile/chain_txt.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "common/print_forms.h"
#include "common/text_file.h"
#include "common/text_trim.h"
#include "common/time_forms.h"
#include "dropfile/line_table.h"
#include "dropfile/session_info.h"
#include "dropfile/text_to_number.h"
#include "platform/clock.h"

namespace aph {
namespace {

void ReadChainTxt();
void WriteChainTxt();

}  // namespace

constexpr DropFileFormat kChainTxt{
    .name = "CHAIN.TXT",
    .window = 9,
    .kind = DropFileKind::ChainTxt,
    .read = ReadChainTxt,
    .write = WriteChainTxt,
    .location = 130,
    .requiredLines = 21,
    .lineCount = 30,
};

namespace {

constexpr int kSecondsInDay = 86400;
constexpr int kSecondsUsedLine = 25;

// Every number goes out with a sign position. {} marks a line read and
// written by the rules below the table.
using S = SessionInfo;
constexpr auto kSigned = LineForm::Signed;
const std::array<DropLine, kChainTxt.lineCount> kLines = {{
    Both(&S::UserRecordNumber, kSigned),
    Both(&S::UserAlias),
    Both(&S::UserName),  // trimmed; the first name split off it
    Kept(),
    Kept(),
    Kept(),
    Kept(),
    Both(&S::LastCallDate),  // trimmed
    Kept(),
    Both(&S::PageLength, kSigned),
    Both(&S::SecurityLevel, kSigned),
    {},                          // ignored; written as 0
    Both(&S::IsSysop, kSigned),  // its text is the sysop's name until line 23
    {},                          // ANSI
    {},                          // local or remote
    {},                          // seconds left
    Kept(),
    Kept(),
    Kept(),
    Kept(),  // the speed or KB, back as the BBS wrote it: a session never changes it
    {&S::ComPortText, &S::ComPortNumber, kSigned},
    Both(&S::DropFileBbsName),
    Both(&S::ChainSysopName),
    Both(&S::LogonSeconds, kSigned),
    {},  // seconds used
    Both(&S::UploadKB, kSigned),
    Both(&S::Uploads, kSigned),
    Both(&S::DownloadKB, kSigned),
    Both(&S::Downloads, kSigned),
    Both(&S::ParityText),
}};

// The line's count of seconds in whole minutes, the remainder dropped. A
// count too large for the field is held at its limit like any other number
// a BBS writes for "no limit".
std::int16_t Minutes(SessionInfo& session, const std::string& text, int number) {
  std::int32_t seconds = 0;
  StoreDropNumber(session, seconds, text, number);
  return static_cast<std::int16_t>(
      std::clamp<std::int32_t>(seconds / 60, std::numeric_limits<std::int16_t>::min(),
                               std::numeric_limits<std::int16_t>::max()));
}

// The caller logged on to the BBS at line 24's time of day, so the minutes
// used that the status line shows and line 25 gets back count from then. A
// file without that line, or with no time of day in it, has the clock at
// door start instead, which then goes back on line 24 too.
void SetChainLogonTime(SessionInfo& session, bool hasLogonSeconds) {
  ClockReading at = TheClock().Now();
  if (!hasLogonSeconds) {
    session.LogonSeconds = static_cast<std::int32_t>(at.secondsSinceMidnight);
  } else if (session.LogonSeconds >= 0 && session.LogonSeconds < kSecondsInDay) {
    at.secondsSinceMidnight = session.LogonSeconds;
  }
  SetLogonTime(session, ShortTimeText(at));
}

void ReadLines(SessionInfo& session) {
  session.DropFileKind = kChainTxt.kind;
  TextReader reader = OpenTextDropFile(session, kChainTxt);
  const std::vector<std::string> lines =
      ReadStoredDropLines(session, reader, kLines, 1, kChainTxt.requiredLines);
  session.UserName = Trim(session.UserName);
  const size_t blank = session.UserName.find(' ');
  if (blank != std::string::npos) session.UserFirstName = session.UserName.substr(0, blank);
  session.LastCallDate = Trim(session.LastCallDate);
  SetDropText(session, &SessionInfo::ChainSysopName, lines[12]);
  if (lines[13].find('1') != std::string::npos) session.CallerAnsi = -1;
  session.LocalMode = TextToNumber(lines[14]) == 1 ? 0 : 1;
  session.TimeLeftAtEntry = Minutes(session, lines[15], 16);
  session.ConnectSpeed = lines[19].find("KB") != std::string::npos ? "LOCAL" : Trim(lines[19]);
  StoreDropNumber(session, session.ComPortNumber, lines[20], 21);
  // One look past line 21: a file that goes on must have all nine more.
  constexpr int kFirstOptional = kChainTxt.requiredLines + 1;
  const std::vector<std::string> next = ReadStoredDropLines(session, reader, kLines, kFirstOptional,
                                                            kFirstOptional, LinePresence::Optional);
  const bool full = !next.empty();
  if (full) {
    const std::vector<std::string> rest =
        ReadStoredDropLines(session, reader, kLines, kFirstOptional + 1, kChainTxt.lineCount);
    session.MinutesUsed =
        Minutes(session, rest[kSecondsUsedLine - kFirstOptional - 1], kSecondsUsedLine);
  }
  KeepLinesPast(session, reader);
  reader.Close();
  SetChainLogonTime(session, full);
  session.LocalDisplayOn = -1;
  session.NodeNumber = 1;
}

std::string WrittenLine(const SessionInfo& session, int number) {
  switch (number) {
    case 12:
      return NumberText(0);
    case 14:
      return session.CallerAnsi == -1 ? "1" : "0";
    case 15:
      return session.LocalMode == 1 ? "0" : "1";
    case 16:
      return NumberText(session.MinutesLeft * 60);
    case kSecondsUsedLine:
      return NumberText(session.MinutesUsed * 60);
    default:
      return WrittenDropLine(session, kLines, number);
  }
}

void ReadChainTxt() { ReadAtLocation(kChainTxt.location, ReadLines); }

void WriteChainTxt() {
  const SessionInfo session = AtTheHostsPlace(Session());
  std::vector<std::string> lines;
  for (int n = 1; n <= kChainTxt.lineCount; ++n) lines.push_back(WrittenLine(session, n));
  WriteDropLines(session, std::move(lines));
}

}  // namespace
}  // namespace aph
