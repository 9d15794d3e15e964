#include "dropfile/pcboard_sys.h"

#include <algorithm>
#include <span>
#include <string>

#include "common/append_whole.h"
#include "common/print_forms.h"
#include "common/text_file.h"
#include "common/text_trim.h"
#include "common/time_forms.h"
#include "dropfile/binary_record.h"
#include "dropfile/drop_file_refusal.h"
#include "dropfile/line_table.h"
#include "dropfile/session_info.h"
#include "dropfile/text_to_number.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/environment.h"
#include "platform/failure.h"

namespace aph {
namespace {

void ReadPcBoardSys();
void WritePcBoardSys();
void ReadUsersSys();
void WriteUsersSys();

constexpr size_t kPcbSysSize = 128;

}  // namespace

constexpr DropFileFormat kPcBoardSys{
    .name = "PCBOARD.SYS",
    .window = 11,
    .kind = DropFileKind::PcBoardSys,
    .read = ReadPcBoardSys,
    .write = WritePcBoardSys,
    .location = 50,
    .shortest = kPcbSysSize,
    .wait = 2,
};

// A USERS.SYS short of its record is failure 62, not a refusal; the
// PCBOARD.SYS beside it is refused as one of its own session is, for longer.
constexpr DropFileFormat kUsersSys{
    .name = "USERS.SYS",
    .window = 9,
    .kind = DropFileKind::UsersSys,
    .read = ReadUsersSys,
    .write = WriteUsersSys,
    .location = 110,
};

namespace {

// How long the refusal of the PCBOARD.SYS beside a USERS.SYS is shown.
constexpr double kBesideTooShortWait = 4;
constexpr size_t kUsersSysSize = 258;
constexpr size_t kUsersFileRecordSize = 400;
constexpr std::int64_t kCallerLogRecordSize = 64;
constexpr size_t kCallerLogTextSize = 62;

constexpr int kDataFileLines = 90;
constexpr int kUsersFileLine = 29;
constexpr int kCallerLogLine = 30;
constexpr int kRecordLockingLine = 90;

// The two readers, as the tables' readBy bits.
constexpr unsigned kPcBoardSysReader = 1;
constexpr unsigned kUsersSysReader = 2;

// Where the error trap reports a failure of each file the readers open.
struct Locations {
  int pcboardSys;
  int dataFile;
  int usersFile;
};
constexpr Locations kPcBoardSysLocations{kPcBoardSys.location, 60, 70};
constexpr Locations kUsersSysLocations{80, 90, 100};

std::int64_t AllowanceInKilobytes(SessionInfo& session) {
  session.DownloadLimitBytes /= 1024;
  return session.DownloadLimitBytes;
}

std::int64_t ElapsedWithAdjustments(SessionInfo& session) {
  return FitField<std::int16_t>(session.TimeAdjust + session.ElapsedTimeOn - session.ExtraTimeUsed);
}

using S = SessionInfo;
using enum FieldType;
using enum ReadRule;

constexpr RecordField kPcbSysRecord[] = {
    {0, 2, FlagText, YesWhen(&S::LocalDisplayOn, "-1", -1), Put(&S::LocalDisplayOn)},
    {2, 2, FlagText, YesWhen(&S::PrinterOn, "-1", -1), Put(&S::PrinterOn)},
    {4, 2, FlagText, YesWhen(&S::PageBell, "-1", -1), Put(&S::PageBell)},
    {6, 2, FlagText, YesWhen(&S::CallerAlarm, "-1", -1), Put(&S::CallerAlarm)},
    {8, 1, Text, Take(&S::SysopNextFlag, Trimmed), Put(&S::SysopNextFlag)},
    {9, 2, FlagText, YesWhen(&S::ErrorCorrected, "-1", 1)},
    {11, 1, Text, YesWhen(&S::GraphicsText, "Y"), Put(&S::GraphicsText)},
    {11, 1, Text, YesWhen(&S::CallerAnsi, "Y", -1)},
    {12, 1, Text, Take(&S::PcbNodeChat), Put(&S::PcbNodeChat)},
    {13, 5, Text, Take(&S::PortSpeed, Trimmed)},
    {18, 5, Text, Take(&S::ConnectSpeed, Upper)},
    {23, 2, Int16, Take(&S::UserRecordNumber)},
    {23, 2, Int16, YesWhen(&S::IsSysop, "1", 1)},
    {25, 15, Text, Take(&S::UserFirstName, Trimmed)},
    {40, 12, Text, Take(&S::UserPassword, Trimmed), {}, kPcBoardSysReader},
    {52, 2, Int16, Take(&S::LogonMinute)},
    {54, 2, Int16, Take(&S::MinutesUsed), Put(&S::MinutesUsed), kPcBoardSysReader},
    {56, 5, Text, Take(&S::LogonTime)},
    {61, 2, Int16, Take(&S::TimeLimit)},
    {63, 2, Int16, Take(&S::DownloadLimitBytes, Kilo), Computed(AllowanceInKilobytes)},
    {65, 1, Text, Take(&S::CurrentConference)},
    {84, 25, Text, Take(&S::UserName, Trimmed), {}, kPcBoardSysReader},
    {109, 2, Int16, Take(&S::TimeLeftAtEntry), Put(&S::MinutesLeft)},
    {111, 1, Byte, Take(&S::NodeNumber)},
    {125, 1, Text, Take(&S::ComPortNumber)},
};
// A log-off leaves the BBS a record of blanks but for these first rows: the
// sysop's toggles and flag.
constexpr size_t kLogOffFields = 5;

// The caller's record in the BBS's users file; only read.
constexpr RecordField kUsersFileRecord[] = {
    {25, 24, Text, Take(&S::UserCity, Trimmed), {}, kPcBoardSysReader},
    {61, 13, Text, Take(&S::DataPhone, Trimmed), {}, kPcBoardSysReader},
    {74, 13, Text, Take(&S::HomePhone, Trimmed), {}, kPcBoardSysReader},
    {87, 6, Text, Take(&S::LastCallDate, Trimmed)},  // YYMMDD, rebuilt after reading
    {98, 1, Text, Take(&S::ExpertMode), {}, kPcBoardSysReader},
    {99, 1, Text, Take(&S::DefaultProtocol), {}, kPcBoardSysReader},
    {101, 6, Text, Take(&S::LastScanDate)},
    {107, 1, Byte, Take(&S::SecurityLevel), {}, kPcBoardSysReader},
    {108, 2, Int16, Take(&S::TimesOn), {}, kPcBoardSysReader},
    {110, 1, Byte, Take(&S::PageLength), {}, kPcBoardSysReader},
    {111, 2, Int16, Take(&S::Uploads), {}, kPcBoardSysReader},
    {113, 2, Int16, Take(&S::Downloads), {}, kPcBoardSysReader},
    {123, 30, Text, Take(&S::UserComment), {}, kPcBoardSysReader},
    {183, 2, Int16, Take(&S::ElapsedTimeOn), {}, kPcBoardSysReader},
    {185, 6, Text, Take(&S::ExpirationDate)},
};

// The texts PCBoard fills with NULs read up to their first NUL, so trimming
// them also cleans them.
constexpr RecordField kUsersSysRecord[] = {
    {0, 2, Int16, Take(&S::UsersSysVersion)},
    {39, 1, Byte, {}, Set(1)},
    {40, 26, Text, Take(&S::UserName, Trimmed)},
    {66, 25, Text, Take(&S::UserCity, Trimmed)},
    {91, 13, Text, Take(&S::UserPassword, Trimmed)},
    {104, 14, Text, Take(&S::DataPhone, Trimmed)},
    {118, 14, Text, Take(&S::HomePhone, Trimmed)},
    {134, 6, Text, Take(&S::LastTimeOn)},
    {140, 1, Byte, YesWhen(&S::ExpertMode, "1")},
    {141, 1, Text, Take(&S::DefaultProtocol), Put(&S::DefaultProtocol)},
    {145, 2, Int16, Take(&S::SecurityLevel), Put(&S::SecurityLevel)},
    {147, 2, Int16, Take(&S::TimesOn)},
    {149, 1, Byte, Take(&S::PageLength), Put(&S::PageLength)},
    {150, 2, Int16, Take(&S::Uploads), Put(&S::Uploads)},
    {152, 2, Int16, Take(&S::Downloads), Put(&S::Downloads)},
    {154, 4, Int32, Take(&S::DailyDownloadBytes), Put(&S::DailyDownloadBytes)},
    {158, 31, Text, Take(&S::UserComment, Trimmed)},
    {220, 2, Int16, Take(&S::ElapsedTimeOn), Computed(ElapsedWithAdjustments)},
    {224, 2, Int16, Take(&S::ExpiredSecurity)},
    {226, 2, Int16, Take(&S::LastConference), Put(&S::LastConference)},
    {228, 4, Int32, Take(&S::TotalDownloadBytes), Put(&S::TotalDownloadBytes)},
    {232, 4, Int32, Take(&S::TotalUploadBytes), Put(&S::TotalUploadBytes)},
    {236, 1, Byte, Take(&S::DeleteFlag), Put(&S::DeleteFlag)},
    // 32-bit counts in 16-bit fields: a count the session leaves alone goes
    // back whole, however large.
    {250, 4, Int32, Take(&S::MessagesRead), Put(&S::MessagesRead)},
    {254, 4, Int32, Take(&S::MessagesLeft), Put(&S::MessagesLeft)},
};

std::string WithTail(const std::string& path, size_t tail, const std::string& replacement) {
  return path.substr(0, path.size() - std::min(path.size(), tail)) + replacement;
}

// The PCBOARD.SYS a USERS.SYS session reads and writes beside it.
std::string PcBoardSysBeside(const std::string& usersSys) {
  return WithTail(usersSys, 9, "PCBOARD.SYS");
}

std::string DataFilePath(const std::string& pcboardSys) {
  if (std::string set = EnvironmentValue("PCBDAT"); !set.empty()) return set;
  return WithTail(Trim(pcboardSys), 3, "DAT");
}

// YYMMDD becomes MM-DD-YY by position, whatever the text's shape.
std::string DashedDate(const std::string& date) {
  return Mid(date, 3, 2) + "-" + Mid(date, 5, 2) + "-" + Mid(date, 1, 2);
}

// PCBOARD.SYS, its record kept for the writer. A blanked record (a caller
// who logged off from a door before) ends the door at once.
void ReadPcbSysRecord(SessionInfo& session, const std::string& path, unsigned reader,
                      const std::string& tooShort, double wait) {
  DosFile file(path, OpenMode::Input);
  if (file.Length() < static_cast<std::int64_t>(kPcbSysSize)) {
    file.Close();
    DropFileTooShort(tooShort, file.HostName(), wait);
  }
  std::string record = file.ReadAt(0, kPcbSysSize);
  file.Close();
  record.resize(kPcbSysSize, '\0');
  ReadRecord(session, kPcbSysRecord, record, reader, path);
  session.KeptLines.PcbSysRecord = record;
  if (session.ConnectSpeed.empty()) throw ProgramEnd{};
}

// PCBOARD.DAT names the users file and the caller log. False when there is
// none: a host that only writes PCBoard's drop files for its doors.
bool ReadDataFile(SessionInfo& session, const std::string& path) {
  if (!NameExists(path)) {
    session.DropFileNotes.push_back(
        path + " not found: the session runs without the users file and the caller log");
    return false;
  }
  TextReader reader(path);
  for (int line = 1; line <= kDataFileLines; ++line) {
    std::string text;
    if (!reader.NextLine(text)) {
      throw Failure{62, 0, HostPath(path) + " ends before line " + std::to_string(line)};
    }
    if (line == kUsersFileLine) session.UsersFilePath = text;
    if (line == kCallerLogLine) session.CallerLogPath = text;
    if (line == kRecordLockingLine) session.RecordLocking = text == "-1" ? 1 : 0;
  }
  reader.Close();
  return true;
}

// The caller's record in the users file. A users file that is not there, or
// that holds no record of this number, leaves its fields as they are.
void ReadUsersFile(SessionInfo& session, unsigned reader, const std::string& pcboardSys) {
  const std::string& path = session.UsersFilePath;
  const std::string without = ": the session runs without the caller's users-file record";
  if (!NameExists(path)) {
    session.DropFileNotes.push_back(path + " not found" + without);
    return;
  }
  const std::int16_t number = session.UserRecordNumber;
  if (number < 1) throw Failure{63, 0, OffsetDetail(pcboardSys, 23, std::to_string(number))};
  DosFile file(path, OpenMode::Input);
  const std::string record =
      file.ReadAt((number - 1) * std::int64_t{kUsersFileRecordSize}, kUsersFileRecordSize);
  file.Close();
  if (record.size() < kUsersFileRecordSize) {
    session.DropFileNotes.push_back(path + " has no record " + std::to_string(number) + without);
    return;
  }
  ReadRecord(session, kUsersFileRecord, record, reader, path);
  session.LastCallDate = DashedDate(session.LastCallDate);
}

// The BBS's own files, for either reader.
void ReadBbsFiles(SessionInfo& session, const std::string& pcboardSys, unsigned reader,
                  const Locations& locations) {
  const std::string dataFile = DataFilePath(pcboardSys);
  bool found = false;
  AtLocation(locations.dataFile, dataFile, [&] { found = ReadDataFile(session, dataFile); });
  if (!found) return;
  AtLocation(locations.usersFile, session.UsersFilePath,
             [&] { ReadUsersFile(session, reader, pcboardSys); });
}

void ReadUsersSysRecord(SessionInfo& session) {
  const std::string& path = session.DropFilePath;
  DosFile file(path, OpenMode::Input);
  const std::string record = file.ReadAt(0, kUsersSysSize);
  file.Close();
  if (record.size() < kUsersSysSize) {
    throw Failure{62, 0,
                  file.HostName() + " holds " + std::to_string(record.size()) + " bytes of its " +
                      std::to_string(kUsersSysSize) + "-byte record"};
  }
  ReadRecord(session, kUsersSysRecord, record, kUsersSysReader, path);
  session.KeptLines.UsersSysRecord = record;
}

// The record goes back where it was read; bytes after it stay as they are.
void WriteInPlace(const std::string& path, const std::string& record) {
  WriteOverStart(path, record);
}

void WriteBackPcbSys(SessionInfo& session, const std::string& path, unsigned reader) {
  std::string& record = session.KeptLines.PcbSysRecord;
  record.resize(kPcbSysSize, ' ');
  WriteRecord(session, kPcbSysRecord, record, reader, path);
  WriteInPlace(path, record);
}

std::string CallerLogRecord(std::string text) {
  text.resize(kCallerLogTextSize, ' ');
  return text + "\r\n";
}

// What comes before a record appended after `length` bytes: a log that ends
// inside a record gets blanks up to the next whole record, the last two a
// line end, so nothing in it is overwritten and the records line up again.
std::string FillToRecord(std::int64_t length) {
  const std::int64_t gap =
      (kCallerLogRecordSize - length % kCallerLogRecordSize) % kCallerLogRecordSize;
  std::string fill(static_cast<size_t>(gap), ' ');
  if (gap >= 2) fill.replace(fill.size() - 2, 2, "\r\n");
  return fill;
}

void AppendCallerLog(const SessionInfo& session) {
  const ClockReading now = TheClock().Now();
  const std::string node = std::to_string(session.NodeNumber);
  const std::string lines[] = {
      "      Logged off from (" + session.CallerLogTitle + ")",
      "      Minutes Used:" + NumberText(session.MinutesUsed),
      ShortDateText(now) + " (" + ShortTimeText(now) + ") (" + node + ") " +
          Trim(session.UserName) + " Off Normally",
      std::string(kCallerLogTextSize, '*'),
  };
  DosFile log =
      OpenLocked(session.CallerLogPath + (session.NodeNumber > 0 ? node : ""), OpenMode::ReadWrite);
  AppendWhole(log, [&] {
    for (const std::string& line : lines) {
      const std::int64_t length = log.Length();
      log.WriteAt(length, FillToRecord(length) + CallerLogRecord(line));
    }
  });
  log.Close();
}

enum class CallerLog { Append, Leave };

// The caller logs off from the door: PCBoard finds a blanked record and the
// caller log says so. No data file named a caller log: nothing to append to.
void LogOff(SessionInfo& session, const std::string& path, CallerLog callerLog) {
  std::string record(kPcbSysSize, ' ');
  WriteRecord(session, std::span(kPcbSysRecord).first(kLogOffFields), record, 0, path);
  WriteInPlace(path, record);
  if (callerLog == CallerLog::Append && !session.CallerLogPath.empty()) AppendCallerLog(session);
}

void ReadPcBoardSys() {
  SessionInfo& session = Session();
  session.DropFileKind = kPcBoardSys.kind;
  const std::string path = session.DropFilePath;
  AtLocation(kPcBoardSysLocations.pcboardSys, path, [&] {
    ReadPcbSysRecord(session, path, kPcBoardSysReader, "Error reading " + path, kPcBoardSys.wait);
  });
  ReadBbsFiles(session, path, kPcBoardSysReader, kPcBoardSysLocations);
}

void WritePcBoardSys() {
  SessionInfo& session = Session();
  if (session.HangUpAtExit == 1) {
    LogOff(session, session.DropFilePath, CallerLog::Append);
  } else {
    WriteBackPcbSys(session, session.DropFilePath, kPcBoardSysReader);
  }
}

void ReadUsersSys() {
  SessionInfo& session = Session();
  session.DropFileKind = kUsersSys.kind;
  const std::string pcboardSys = PcBoardSysBeside(session.DropFilePath);
  AtLocation(kUsersSysLocations.pcboardSys, pcboardSys, [&] {
    ReadPcbSysRecord(session, pcboardSys, kUsersSysReader, "Error reading PCBOARD.SYS",
                     kBesideTooShortWait);
  });
  ReadBbsFiles(session, pcboardSys, kUsersSysReader, kUsersSysLocations);
  AtLocation(kUsersSys.location, session.DropFilePath, [&] { ReadUsersSysRecord(session); });
}

void WriteUsersSys() {
  SessionInfo& session = Session();
  const std::string pcboardSys = PcBoardSysBeside(session.DropFilePath);
  // Unlike a PCBOARD.SYS session, a local one leaves the caller log alone.
  if (session.HangUpAtExit == 1) {
    LogOff(session, pcboardSys, session.LocalMode == 0 ? CallerLog::Append : CallerLog::Leave);
  } else {
    WriteBackPcbSys(session, pcboardSys, kUsersSysReader);
  }
  std::string& record = session.KeptLines.UsersSysRecord;
  record.resize(kUsersSysSize, '\0');
  WriteRecord(session, kUsersSysRecord, record, kUsersSysReader, session.DropFilePath);
  WriteInPlace(session.DropFilePath, record);
}

}  // namespace
}  // namespace aph
