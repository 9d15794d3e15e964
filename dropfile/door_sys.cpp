#include "dropfile/door_sys.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "common/text_file.h"
#include "common/text_trim.h"
#include "dropfile/drop_file.h"
#include "dropfile/session_info.h"
#include "dropfile/text_to_number.h"
#include "platform/dos_file.h"
#include "platform/failure.h"

namespace aph {
namespace {

constexpr int kLineCount = 52;
// Under this many bytes the file cannot be a genuine DOOR.SYS.
constexpr std::int64_t kShortestFile = 12;
constexpr double kTooShortWait = 3;
// The error trap reports failures of this reader at this location.
constexpr int kReaderLocation = 30;
// Written with its leading blanks removed.
constexpr int kConferenceLine = 24;

using Field = std::variant<std::string SessionInfo::*, std::int16_t SessionInfo::*,
                           std::int32_t SessionInfo::*>;

// One line of the file: the field the reader stores it in and the field the
// writer takes it from (the same but for lines 3 and 19). A flag line reads
// "Y" as `yes` and anything else, a lower-case y too, as 0.
struct Line {
  Field read;
  Field write;
  std::int16_t yes = 0;
};

constexpr Line Both(Field field) { return {field, field}; }
constexpr Line Flag(std::int16_t SessionInfo::*field, std::int16_t yes) {
  return {field, field, yes};
}

using S = SessionInfo;
const std::array<Line, kLineCount> kLines = {{
    Both(&S::ComPortText),  // the COM-port rule reads it after line 2
    Both(&S::BaudText),
    {&S::ParityText, &S::DataBits},
    Both(&S::NodeNumber),
    Both(&S::PortSpeed),
    Flag(&S::LocalDisplayOn, -1),
    Flag(&S::PrinterOn, -1),
    Flag(&S::PageBell, -1),
    Flag(&S::CallerAlarm, -1),
    Both(&S::UserName),
    Both(&S::UserCity),
    Both(&S::HomePhone),
    Both(&S::DataPhone),
    Both(&S::UserPassword),
    Both(&S::SecurityLevel),
    Both(&S::TimesOn),
    Both(&S::LastCallDate),  // rebuilt to MM-DD-YY after reading
    Both(&S::SecondsLeftText),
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
    Flag(&S::ErrorCorrected, 1),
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

template <typename T>
constexpr bool kIsText = std::is_same_v<T, std::string>;

void Store(SessionInfo& session, const Line& line, const std::string& text) {
  std::visit(
      [&](auto member) {
        auto& field = session.*member;
        using T = std::remove_reference_t<decltype(field)>;
        if constexpr (kIsText<T>) {
          field = text;
        } else if (line.yes != 0) {
          field = static_cast<T>(text == "Y" ? line.yes : 0);
        } else {
          StoreNumber(field, text);
        }
      },
      line.read);
}

std::string Written(const SessionInfo& session, const Line& line) {
  return std::visit(
      [&](auto member) -> std::string {
        const auto& field = session.*member;
        using T = std::remove_cvref_t<decltype(field)>;
        if constexpr (kIsText<T>) {
          return field;
        } else if (line.yes != 0) {
          return field == line.yes ? "Y" : "N";
        } else {
          return std::to_string(field);
        }
      },
      line.write);
}

// BASIC's MID$: what there is of `length` characters from 1-based `start`.
std::string Mid(const std::string& text, size_t start, size_t length) {
  return start > text.size() ? std::string() : text.substr(start - 1, length);
}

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

// Names the line whose value did not fit, so the sysop can mend the file.
std::string LineDetail(const std::string& path, int line, const std::string& value) {
  return path + " line " + std::to_string(line) + ": \"" + value + "\"";
}

void ReadLines(SessionInfo& session) {
  session.DropFileKind = DropFileKind::DoorSys;
  DosFile file(session.DropFilePath, OpenMode::Input);
  if (file.Length() < kShortestFile) {
    file.Close();
    DropFileTooShort("Error reading " + session.DropFilePath, kTooShortWait);
  }
  TextReader reader(std::move(file));
  std::vector<std::string> lines;
  lines.reserve(kLineCount);
  for (int n = 0; n < kLineCount; ++n) lines.push_back(Trim(reader.ReadLine()));
  reader.Close();

  for (int n = 0; n < kLineCount; ++n) {
    try {
      Store(session, kLines[n], lines[n]);
    } catch (Failure& failure) {
      failure.detail = LineDetail(session.DropFilePath, n + 1, lines[n]);
      throw;
    }
  }
  session.ConnectSpeed = lines[1];
  ApplyComPortRule(session);
  StoreNumber(session.DataBits, lines[2]);
  session.LastCallDate = DashedDate(lines[16]);
  session.CallerAnsi = lines[19] == "GR" ? -1 : 0;
  session.IsSysop = session.UserRecordNumber == 1 ? 1 : 0;
  session.RecordLocking = lines[39] == "Y" ? 1 : 0;
  const std::string& logon = lines[43];
  session.LogonMinute =
      FitField<std::int16_t>(TextToNumber(logon.substr(0, 2)) * 60 + TextToNumber(LastTwo(logon)));
}

// DOOR.NEW, beside the DOOR.SYS it will replace.
std::string DraftName(const std::string& path) {
  return path.substr(0, path.size() - std::min<size_t>(path.size(), 3)) + "NEW";
}

}  // namespace

void ReadDoorSys() {
  try {
    ReadLines(Session());
  } catch (Failure& failure) {
    failure.line = kReaderLocation;
    if (failure.detail.empty()) failure.detail = Session().DropFilePath;
    throw;
  }
}

// The BBS reads the file again once the door ends: it must find its own file
// or the door's whole one, even after a kill or on a full disk.
void WriteDoorSys() {
  const SessionInfo& session = Session();
  std::string bytes;
  for (int n = 0; n < kLineCount; ++n) {
    const std::string text = Written(session, kLines[n]);
    bytes += n + 1 == kConferenceLine ? TrimLeading(text) : text;
    bytes += "\r\n";
  }
  ReplaceWhole(session.DropFilePath, DraftName(session.DropFilePath), bytes);
}

}  // namespace aph
