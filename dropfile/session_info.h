#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace aph {

// Which drop-file reader ran; None until ReadDropFile.
enum class DropFileKind {
  None,
  DoorSys,
  PcBoardSys,
  UsersSys,
  CallInfoBbs,
  DorInfoDef,
  ChainTxt,
  SfDoorsDat,
  UserInfoDat,
  Door32Sys,
};

// PCBOARD.SYS and USERS.SYS sessions show and toggle the sysop flag.
bool IsPcBoardFamily(DropFileKind kind);

struct SessionInfo;

// What one format's reader takes in only so that its writer can put it back
// unchanged. Only one format runs in a session, so one store serves them all.
struct KeptLines {
  // How many of the format's own lines the file had.
  int Count = 0;
  // Text lines by their line number in the file; a line the file lacked
  // reads back as empty.
  std::map<int, std::string> Text;
  // Lines carried as numbers, by line number.
  std::map<int, std::int32_t> Numbers;
  // Numbers held at their field's limit, by line number, with the text they
  // came with: it goes back while the field still holds that limit.
  struct HeldNumber {
    std::int64_t value;
    std::string text;
  };
  std::map<int, HeldNumber> Held;
  // The lines a host wrote past the last one the format writes, as they
  // came, to go back after the format's own.
  std::vector<std::string> Past;
  // Text fields a host wrote in UTF-8, with the code page 437 the door keeps
  // of them: while a field still holds that, it goes back as it came.
  struct Utf8Field {
    std::string SessionInfo::*field;
    std::string kept;
    std::string text;
  };
  std::vector<Utf8Field> Utf8;
  // The PCBoard binary records as read (128 and 258 bytes); the writers
  // change only the fields they own and put every other byte back.
  std::string PcbSysRecord;
  std::string UsersSysRecord;
};

// Where a drop file puts the caller, as its reader leaves it: the
// connection and the node.
struct CallerPlace {
  std::string ConnectSpeed;
  std::int16_t LocalMode = 0;
  std::int16_t ComPortNumber = 0;
  std::int16_t NodeNumber = 0;
};

// Everything known about the caller and the connection. Text is code page
// 437 bytes; numbers keep the widths the BBS formats give them, and a value
// that does not fit its field is failure 6. Flags hold -1/0 unless noted.
struct SessionInfo {
  // From the door's configuration, before ReadDropFile. DropFilePath is as
  // the configuration writes it: the files are looked for in that case
  // first.
  std::string DropFilePath;
  std::string BbsName;
  std::string SysopFirstName;
  std::string SysopLastName;
  std::string SysopName;

  // The caller.
  std::string UserName;
  std::string UserFirstName;
  std::string UserLastName;
  std::string UserAlias;
  std::string UserCity;
  std::string HomePhone;
  std::string DataPhone;
  // SECRET. Carried from the drop file back into it and nowhere else: never
  // shown, logged, traced or put in a failure report.
  std::string UserPassword;
  std::string BirthDate;
  std::string ExpirationDate;
  std::string UserComment;
  std::int16_t UserRecordNumber = 0;
  std::int16_t IsSysop = 0;  // 1/0 (CHAIN.TXT stores the number it reads)
  std::int32_t SecurityLevel = 0;
  std::string ExpertMode;
  std::int16_t PageLength = 0;
  std::string DefaultProtocol;
  std::int16_t DefaultColor = 0;
  std::int32_t ExpiredSecurity = 0;
  std::int16_t DeleteFlag = 0;

  // The connection.
  std::string ConnectSpeed;        // exactly "LOCAL" for a session at the sysop's keyboard
  std::int16_t LocalMode = 0;      // 1/0, decided by ConnectSpeed alone
  std::int16_t ComPortNumber = 0;  // 1-4; 0 when the file named no usable port
  std::string ComPortText;
  // The caller's line when the drop file names one beyond a COM port: "fd:N"
  // for a descriptor the host left open for the door; empty otherwise.
  std::string CallerDevice;
  std::int16_t CallerTelnet = 0;  // 1 when the drop file says the line speaks telnet
  std::string BaudText;
  std::string PortSpeed;
  std::string BaudLine;
  std::string ParityText;
  std::int16_t DataBits = 0;
  std::int16_t NodeNumber = 0;
  // Readers store 1 (CALLINFO.BBS -1); writers test for exactly 1.
  std::int16_t ErrorCorrected = 0;
  std::int16_t CallerAnsi = 0;
  std::int16_t AnsiDetected = 0;
  std::string GraphicsText;
  std::string AnsiNgText;
  std::string NetworkText;
  std::int16_t RecordLocking = 0;  // 1/0

  // Time, in minutes unless named otherwise.
  std::int16_t TimeLeftAtEntry = 0;
  std::int16_t MinutesLeft = 0;
  std::int16_t MinutesUsed = 0;
  std::string LogonTime;
  std::int16_t LogonMinute = 0;
  std::int32_t LogonSeconds = 0;
  std::string SecondsLeftText;
  std::int16_t TimeLimit = 0;
  std::int16_t TimeCredits = 0;
  std::string EventTime;
  std::int16_t ElapsedTimeOn = 0;
  std::string LastTimeOn;
  std::int16_t TimeAdjust = 0;  // + charges the caller, - credits
  std::int16_t ExtraTimeUsed = 0;

  // History and statistics.
  std::int16_t TimesOn = 0;
  std::string LastCallDate;  // MM-DD-YY once a reader has converted it
  std::string LastCallTime;
  std::string LastScanDate;
  std::int16_t Uploads = 0;
  std::int16_t Downloads = 0;
  std::int32_t UploadKB = 0;
  std::int32_t DownloadKB = 0;
  std::int32_t DailyDownloadKB = 0;
  std::int32_t DailyDownloadLimitKB = 0;
  std::int32_t DownloadLimitBytes = 0;
  std::int32_t DailyDownloadBytes = 0;
  std::int32_t TotalDownloadBytes = 0;
  std::int32_t TotalUploadBytes = 0;
  std::int16_t MaxDailyFiles = 0;
  std::int16_t FilesToday = 0;
  std::int16_t DoorsOpened = 0;
  std::int16_t MessagesLeft = 0;
  std::int16_t MessagesRead = 0;

  // The BBS's own state.
  std::int16_t LocalDisplayOn = 0;
  std::int16_t PrinterOn = 0;
  std::int16_t PageBell = 0;
  std::int16_t CallerAlarm = 0;
  std::string SysopNextFlag;  // PCBoard: "N" sysop next, "X" exit to DOS
  std::string PcbNodeChat;
  std::string ConferencesJoined;
  std::string CurrentConference;
  std::int16_t LastConference = 0;
  std::string MainDirectory;
  std::string GenDirectory;
  std::string DoorSysSysopName;
  std::string DropFileBbsName;  // as the drop file names it; not BbsName
  std::string DorInfoSysopFirstName;
  std::string DorInfoSysopLastName;
  std::string ChainSysopName;
  std::string UsersFilePath;
  std::string CallerLogPath;
  std::int16_t UsersSysVersion = 0;
  aph::KeptLines KeptLines;
  // The drop file's own place for the caller, kept when the sysop's
  // settings are applied: they place the caller for the session only, and
  // the host gets its own back.
  std::optional<CallerPlace> HostPlace;
  // What a reader did without (a BBS file that is not there) or a writer did
  // instead (a file written in place), one line each, for LINTEL.ERR.
  std::vector<std::string> DropFileNotes;

  // Session-level values.
  aph::DropFileKind DropFileKind = aph::DropFileKind::None;
  std::int16_t HangUpAtExit = 0;  // 1 when the session ends with a log-off
  // The door's title, which the PCBoard caller log names at a log-off;
  // start-up copies it from the framework's DoorTitle.
  std::string CallerLogTitle;

  // The caller is on a line, not at the sysop's keyboard.
  bool IsRemote() const { return LocalMode == 0; }
};

// The one record of the run. Inline, as the check points ask for it many
// times a page.
inline SessionInfo& Session() {
  static SessionInfo session;
  return session;
}
// Back to the start values: empty texts, zero numbers (for tests).
void ResetSession();

}  // namespace aph
