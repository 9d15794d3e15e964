#include "dropfile/sfdoors_dat.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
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

void ReadSfDoorsDat();
void WriteSfDoorsDat();

}  // namespace

constexpr DropFileFormat kSfDoorsDat{
    .name = "SFDOORS.DAT",
    .window = 11,
    .kind = DropFileKind::SfDoorsDat,
    .read = ReadSfDoorsDat,
    .write = WriteSfDoorsDat,
    .location = 120,
    .requiredLines = 32,
    .lineCount = 32,
};

namespace {

constexpr int kSpeedLine = 5;
constexpr int kErrorCorrectedLine = 21;
// Carried as 16-bit numbers.
constexpr int kShortLines[] = {25, 26};

// {} marks a line read and written by the rules below the table.
using S = SessionInfo;
const std::array<DropLine, kSfDoorsDat.lineCount> kLines = {{
    Both(&S::UserRecordNumber),
    Both(&S::UserName),       // trimmed
    Both(&S::UserPassword),   // trimmed
    Both(&S::UserFirstName),  // trimmed
    Both(&S::ConnectSpeed),   // 0, or no number at all, is the sysop's keyboard
    Both(&S::ComPortText),    // its number is the port
    {&S::TimeLeftAtEntry, &S::MinutesLeft},
    KeptNumber(),
    Kept(),
    Kept(),  // TRUE for ANSI
    Both(&S::SecurityLevel),
    Both(&S::Uploads),
    Both(&S::Downloads),
    Both(&S::TimeLimit),
    Both(&S::LogonSeconds),
    KeptNumber(),
    Kept(),
    Kept(),
    Kept(),
    Kept(),
    {},  // TRUE for an error-correcting connection; written TRUE or FALSE
    Kept(),
    Kept(),
    Both(&S::NodeNumber),
    KeptNumber(),
    KeptNumber(),
    Zero(),
    Both(&S::DailyDownloadKB),
    Both(&S::UploadKB),
    Both(&S::DownloadKB),
    Both(&S::HomePhone),
    Both(&S::UserCity),
}};

// Hours and minutes in plain decimal, without leading zeros: 3725 seconds
// give 1:2.
std::string LogonTimeText(std::int32_t seconds) {
  return std::to_string(seconds / 3600) + ":" + std::to_string(seconds % 3600 / 60);
}

void ReadLines(SessionInfo& session) {
  session.DropFileKind = kSfDoorsDat.kind;
  // The minutes used count from the door's start; line 15 only names the
  // logon time.
  const ClockReading now = TheClock().Now();
  session.LocalDisplayOn = -1;
  session.LastCallDate = ShortDateText(now);
  SetLogonTime(session, ShortTimeText(now));
  session.TimesOn = 1;
  TextReader reader = OpenTextDropFile(session, kSfDoorsDat);
  const std::vector<std::string> lines =
      ReadStoredDropLines(session, reader, kLines, 1, kSfDoorsDat.lineCount);
  KeepLinesPast(session, reader);
  reader.Close();
  session.UserName = Trim(session.UserName);
  session.UserPassword = Trim(session.UserPassword);
  session.UserFirstName = Trim(session.UserFirstName);
  if (TextToNumber(lines[kSpeedLine - 1]) == 0) session.ConnectSpeed = "LOCAL";
  StoreDropNumber(session, session.ComPortNumber, lines[5], 6);
  if (UpperCase(Trim(lines[9])) == "TRUE") {
    session.AnsiDetected = -1;
    session.CallerAnsi = -1;
  }
  session.LogonTime = LogonTimeText(session.LogonSeconds);
  if (UpperCase(lines[kErrorCorrectedLine - 1]) == "TRUE") session.ErrorCorrected = 1;
  // One beyond 16 bits is held there and goes back as it came.
  for (int number : kShortLines) {
    std::int16_t carried = 0;
    StoreDropNumber(session, carried, lines[static_cast<size_t>(number - 1)], number);
    session.KeptLines.Numbers[number] = carried;
  }
}

std::string WrittenLine(const SessionInfo& session, int number) {
  if (number == kSpeedLine && session.ConnectSpeed == "LOCAL") return "0";
  if (number == kErrorCorrectedLine) return session.ErrorCorrected == 1 ? "TRUE" : "FALSE";
  return WrittenDropLine(session, kLines, number);
}

void ReadSfDoorsDat() { ReadAtLocation(kSfDoorsDat.location, ReadLines); }

void WriteSfDoorsDat() {
  const SessionInfo session = AtTheHostsPlace(Session());
  std::vector<std::string> lines;
  for (int n = 1; n <= kSfDoorsDat.lineCount; ++n) lines.push_back(WrittenLine(session, n));
  WriteDropLines(session, std::move(lines));
}

}  // namespace
}  // namespace aph
