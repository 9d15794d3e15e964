/*
 * Runs the PCBOARD.SYS and USERS.SYS readers and writers on real files from two BBS programs,
 * together with the PCBOARD.DAT and USERS files they lead to. A typical test copies a fixture
 * folder into the current directory, spoils or patches something, calls Read() and compares
 * session fields, or changes the session, calls WriteDropFile() and compares bytes. Expected files
 * are the fixture's bytes with only the rewritten offsets replaced, so a stray change anywhere
 * else shows up. Read() resets the session, so changes to Session() must come after it. The
 * session, screen, key buffer, clock and environment are shared by all cases of a test.
 */
#include "dropfile/pcboard_sys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dropfile/drop_file.h"
#include "dropfile/session_info.h"
#include "platform/failure.h"
#include "terminal/local_keyboard.h"
#include "terminal/local_screen.h"
#include "tests/dropfile/drop_file_fixture.h"
#include "tests/dropfile/pcboard_fields.h"
#include "tests/support/failure_of.h"

namespace aph::test {
namespace {

namespace fs = std::filesystem;

// Compares only the fields listed in `expected`; the others are not looked at. A misspelt name
// makes at() throw, so it cannot pass unnoticed.
void ExpectFields(const Fields& expected, const std::string& context) {
  const Fields observed = PcBoardFields();
  for (const auto& [field, value] : expected) {
    EXPECT_EQ(observed.at(field), value) << context << ": " << field;
  }
}

// Low byte first: 500 is 0x01F4 and becomes F4 01. Masking makes negative values come out in two's
// complement, so -3 becomes FD FF. The braces build a string of exactly two characters, even when
// one is NUL.
std::string Le16(int value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// Low word first: 70000 is 0x00011170 and becomes 70 11 01 00.
std::string Le32(std::int64_t value) { return Le16(value & 0xFFFF) + Le16((value >> 16) & 0xFFFF); }

// The session every real file describes, as each BBS can say it.
const Fields kJaneAtPcBoard = {
    {"LocalDisplayOn", "-1"},
    {"PrinterOn", "0"},
    {"PageBell", "0"},
    {"CallerAlarm", "-1"},
    {"SysopNextFlag", ""},
    {"ErrorCorrected", "1"},
    {"GraphicsText", "Y"},
    {"CallerAnsi", "-1"},
    {"PcbNodeChat", "A"},
    {"PortSpeed", "38400"},
    {"ConnectSpeed", "28800"},
    {"LocalMode", "0"},
    {"UserRecordNumber", "12"},
    {"IsSysop", "0"},
    {"UserFirstName", "JANE"},
    {"LogonMinute", "862"},
    {"LogonTime", "14:22"},
    {"TimeLimit", "60"},
    {"DownloadLimitBytes", "512000"},
    {"CurrentConference", ""},
    {"TimeLeftAtEntry", "45"},
    {"NodeNumber", "2"},
    {"ComPortNumber", "1"},
    {"UsersFilePath", "USERS"},
    {"CallerLogPath", "CALLER"},
    {"RecordLocking", "1"},
    {"LastCallDate", "03-09-24"},
    {"LastScanDate", "240309"},
    {"ExpirationDate", "250315"},
    {"Notes", "0"},
};

// `fields` is taken by value, so the shared constants stay as they are. Where both maps hold a
// field, the one in `more` wins.
Fields With(Fields fields, const Fields& more) {
  for (const auto& [field, value] : more) fields[field] = value;
  return fields;
}

// What only a PCBOARD.SYS session takes: the name, password and minutes
// used from PCBOARD.SYS, the rest from the users file.
const Fields kPcBoardSysOnly = {
    {"UserName", "JANE DOE"},      {"UserPassword", "SWORDFISH"},
    {"MinutesUsed", "-20"},        {"UserCity", "SPRINGFIELD, IL"},
    {"DataPhone", "217-555-0199"}, {"HomePhone", "217-555-0142"},
    {"ExpertMode", "N"},           {"DefaultProtocol", "Z"},
    {"SecurityLevel", "50"},       {"TimesOn", "117"},
    {"PageLength", "24"},          {"Uploads", "12"},
    {"Downloads", "85"},           {"UserComment", "Met at the user group         "},
    {"ElapsedTimeOn", "20"},       {"UsersSysVersion", "0"},
};

// What a USERS.SYS session takes from USERS.SYS, NUL-padded texts included.
const Fields kUsersSysOnly = {
    {"UserName", "JANE DOE"},
    {"UserPassword", "SWORDFISH"},
    {"MinutesUsed", "0"},
    {"UserCity", "SPRINGFIELD, IL"},
    {"DataPhone", "217-555-0199"},
    {"HomePhone", "217-555-0142"},
    {"ExpertMode", "N"},
    {"DefaultProtocol", "Z"},
    {"SecurityLevel", "50"},
    {"TimesOn", "117"},
    {"PageLength", "24"},
    {"Uploads", "12"},
    {"Downloads", "85"},
    {"UserComment", "Met at the user group"},
    {"ElapsedTimeOn", "20"},
    {"UsersSysVersion", "1522"},
    {"LastTimeOn", "21:07"},
    {"DailyDownloadBytes", "0"},
    {"ExpiredSecurity", "10"},
    {"LastConference", "0"},
    {"TotalDownloadBytes", "41943040"},
    {"TotalUploadBytes", "1572864"},
    {"DeleteFlag", "0"},
    {"MessagesRead", "310"},
    {"MessagesLeft", "23"},
};

class PcBoardSysTest : public DropFileTest {
 protected:
  // The base class resets the session, so the log title can only be set after it. PCBDAT is
  // cleared because a value from the surrounding shell would send the readers to another data
  // file. Drive D: is mapped to the folder "d" in this test's own directory.
  void SetUp() override {
    DropFileTest::SetUp();
    unsetenv("PCBDAT");
    setenv("APHORIUM_DRIVE_D", (Dir() + "/d").c_str(), 1);
    Session().CallerLogTitle = "Aphorium";
  }
  // Environment variables outlive the test object, and a later test in the same process would find
  // D: pointing at this test's directory.
  void TearDown() override {
    unsetenv("PCBDAT");
    unsetenv("APHORIUM_DRIVE_D");
    DropFileTest::TearDown();
  }

 public:
  using DropFileTest::WriteFile;

  // A name the folder does not hold gives an empty string, since RealFile does not report a file
  // it could not open.
  static std::string FixtureFile(const std::string& folder, const std::string& name) {
    return RealFile(folder + "/" + name);
  }

  // The folder's files, writable, in the current directory.
  void CopyFolder(const std::string& folder, const std::set<std::string>& except = {}) {
    // Files with the same name are overwritten and others stay, which is why the tables that loop
    // over cases delete everything first. README.md is skipped because it is no part of what the
    // BBS wrote.
    for (const auto& entry :
         fs::directory_iterator(std::string(APHORIUM_FIXTURE_DIR) + "/dropfiles/" + folder)) {
      const std::string name = entry.path().filename().string();
      if (name != "README.md" && !except.contains(name)) WriteFile(name, FixtureFile(folder, name));
    }
  }

  // Overwrites in place, with offsets counted from 0. The length of the file stays the same as
  // long as the bytes end within it. These helpers are public because the case tables call them
  // through a PcBoardSysTest reference, which a derived test class may not do with protected
  // members.
  void Patch(const std::string& name, size_t offset, const std::string& bytes) {
    std::string content = ReadFile(name);
    content.replace(offset, bytes.size(), bytes);
    WriteFile(name, content);
  }

  // The real PCBOARD.DAT with `lines` (numbered from 1) replaced, cut to
  // `count` lines.
  void PutDataFile(const std::string& name, const std::map<int, std::string>& lines,
                   size_t count = 198) {
    // The source is the pcboard-remote file whatever folder the test uses. Lines are replaced
    // before the cut, so a replacement beyond `count` is lost; keys must lie between 1 and 198.
    const std::string real = FixtureFile("pcboard-remote", "PCBOARD.DAT");
    std::vector<std::string> all = LinesOf(real, 198);
    for (const auto& [n, text] : lines) all[static_cast<size_t>(n - 1)] = text;
    all.resize(count);
    WriteFile(name, Joined(all, "\r\n"));
  }

  // The reset also clears the log title, so it is set again before each read. ProgramEnd and
  // Failure pass through to the caller.
  void Read(const std::string& dropFile) {
    ResetSession();
    Session().CallerLogTitle = "Aphorium";
    Session().DropFilePath = dropFile;
    ReadDropFile();
  }

  Failure ReadFailure(const std::string& dropFile) {
    return FailureOf([&] { Read(dropFile); });
  }

  // Lists files and folders of the current directory, without descending. The result is a copy, so
  // a loop over it can delete the entries, and two results can be compared to show that nothing
  // was added or removed.
  std::set<std::string> Names() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) names.insert(entry.path().filename());
    return names;
  }
};

TEST_F(PcBoardSysTest, RealPcBoardFilesGiveJanesSessionEitherWay) {
  // Both reads use the same copies. The second starts from a reset session, so nothing it shows
  // can come from the first.
  CopyFolder("pcboard-remote");
  Read("PCBOARD.SYS");
  EXPECT_EQ(Session().DropFileKind, DropFileKind::PcBoardSys);
  ExpectFields(With(kJaneAtPcBoard, kPcBoardSysOnly), "PCBOARD.SYS");
  Read("USERS.SYS");
  EXPECT_EQ(Session().DropFileKind, DropFileKind::UsersSys);
  ExpectFields(With(kJaneAtPcBoard, kUsersSysOnly), "USERS.SYS");
}

// A telnet node: its connection type where the speed goes, the minutes used
// negative, names in mixed case and padded with NULs.
TEST_F(PcBoardSysTest, RealSynchronetFilesReadAsARemoteSession) {
  CopyFolder("synchronet-remote");
  // These fields come out alike from either drop file. The speed field is five bytes wide, which
  // is why the connection type ends at "TELNE", and since it is not "LOCAL" the session is remote.
  const Fields synchronet = {
      {"ConnectSpeed", "TELNE"},
      {"LocalMode", "0"},
      {"UserRecordNumber", "7"},
      {"UserFirstName", "Jane"},
      {"CallerAlarm", "0"},
      {"PcbNodeChat", "A"},
      {"DownloadLimitBytes", "5242880"},
      {"CurrentConference", ""},
      {"TimeLeftAtEntry", "45"},
      {"NodeNumber", "2"},
      {"ComPortNumber", "1"},
      {"LogonTime", "14:22"},
      {"SecurityLevel", "50"},
      {"Notes", "0"},
  };
  Read("PCBOARD.SYS");
  ExpectFields(With(synchronet, {{"UserName", "Jane Doe"}, {"MinutesUsed", "-33"}}), "PCBOARD.SYS");
  Read("USERS.SYS");
  ExpectFields(With(synchronet, {{"UserName", "Jane Doe"},
                                 {"UserCity", "Springfield, IL"},
                                 {"ElapsedTimeOn", "13"},
                                 {"MessagesLeft", "28"},
                                 {"MinutesUsed", "0"}}),
               "USERS.SYS");
}

// Nothing changed in the session: every byte goes back but the ones the
// writer itself rewrites, and the users file and data file are only read.
TEST_F(PcBoardSysTest, RealFilesWrittenBackUnchangedGiveTheirOwnBytes) {
  for (const std::string folder : {"pcboard-remote", "synchronet-remote"}) {
    for (const std::string dropFile : {"PCBOARD.SYS", "USERS.SYS"}) {
      const std::string context = folder + " " + dropFile;
      // Without this a file from the previous folder could stand in for one that the next folder
      // lacks.
      for (const std::string& name : Names()) fs::remove(name);
      CopyFolder(folder);
      const std::set<std::string> before = Names();
      Read(dropFile);
      // The status line's reckoning with no minute gone by.
      Session().MinutesLeft = Session().TimeLeftAtEntry;
      // The USERS.SYS reader leaves this at 0. A value of 13 makes the write to offset 54 of
      // PCBOARD.SYS visible.
      if (dropFile == "USERS.SYS") Session().MinutesUsed = 13;
      WriteDropFile();

      std::string pcboardSys = FixtureFile(folder, "PCBOARD.SYS");
      // A USERS.SYS session writes the minutes used it never read.
      if (dropFile == "USERS.SYS") pcboardSys.replace(54, 2, Le16(13));
      EXPECT_EQ(ReadFile("PCBOARD.SYS"), pcboardSys) << context;
      std::string usersSys = FixtureFile(folder, "USERS.SYS");
      // Byte 39 is set to 1 when a USERS.SYS session writes back. A PCBOARD.SYS session leaves the
      // whole file alone.
      if (dropFile == "USERS.SYS") usersSys[39] = 1;
      EXPECT_EQ(ReadFile("USERS.SYS"), usersSys) << context;
      for (const std::string name : {"USERS", "PCBOARD.DAT"}) {
        EXPECT_EQ(ReadFile(name), FixtureFile(folder, name)) << context << " " << name;
      }
      // A session that does not hang up must not create a caller log or any other file.
      EXPECT_EQ(Names(), before) << context;
    }
  }
}

TEST_F(PcBoardSysTest, TheWriterPutsTheSessionsChangesWhereTheyBelong) {
  CopyFolder("pcboard-remote");
  Read("USERS.SYS");
  SessionInfo& s = Session();
  // Each value below differs from what was read, and several do not fit their field or need a
  // conversion. The expected files further down show where each one lands.
  s.LocalDisplayOn = 0;
  s.PrinterOn = -1;
  s.SysopNextFlag = "N";
  s.MinutesLeft = 30;
  s.MinutesUsed = 28;
  s.SecurityLevel = 70000;  // only its low 16 bits fit
  s.TimeAdjust = -5;        // the sysop gave 5 minutes
  s.ElapsedTimeOn = 40;
  s.DefaultProtocol = "";
  s.PageLength = 300;
  s.MessagesLeft = 5;
  WriteDropFile();

  std::string pcboardSys = FixtureFile("pcboard-remote", "PCBOARD.SYS");
  // Flags are two characters wide and right-aligned: 0 is written as " 0" and -1 as "-1".
  pcboardSys.replace(0, 4, " 0-1");
  pcboardSys[8] = 'N';
  pcboardSys.replace(54, 2, Le16(28));
  // Offset 109 takes MinutesLeft, and offset 54 above takes MinutesUsed.
  pcboardSys.replace(109, 2, Le16(30));
  EXPECT_EQ(ReadFile("PCBOARD.SYS"), pcboardSys);

  std::string usersSys = FixtureFile("pcboard-remote", "USERS.SYS");
  usersSys[39] = 1;
  // An empty protocol is written as a blank, as the field is one character wide.
  usersSys[141] = ' ';
  // 70000 - 65536 leaves 4464 in the two bytes.
  usersSys.replace(145, 2, Le16(70000 & 0xFFFF));
  // The page length has a single byte, so 300 is stored as 300 - 256 = 44.
  usersSys[149] = static_cast<char>(300 & 0xFF);
  // ElapsedTimeOn is written with TimeAdjust added: 40 + (-5) = 35.
  usersSys.replace(220, 2, Le16(35));
  usersSys.replace(254, 4, Le32(5));
  EXPECT_EQ(ReadFile("USERS.SYS"), usersSys);
}

TEST_F(PcBoardSysTest, AnAllowanceIsReadInBytesAndWrittenBackInKilobytes) {
  CopyFolder("pcboard-remote");
  Read("PCBOARD.SYS");
  // The file holds 500, and the reader multiplies by 1024 to get 512000 bytes.
  EXPECT_EQ(Session().DownloadLimitBytes, 500 * 1024);
  WriteDropFile();
  EXPECT_EQ(ReadFile("PCBOARD.SYS").substr(63, 2), Le16(500));
  // The writer converts the session's own field, so it holds bytes only from the read until the
  // write.
  EXPECT_EQ(Session().DownloadLimitBytes, 500);
}

// Counts past 16 bits live in 16-bit fields as their low bits; one the
// session leaves alone goes back whole.
TEST_F(PcBoardSysTest, MessageCountsAbove32767GoBackAsTheyCame) {
  CopyFolder("pcboard-remote");
  // The two counts are 32 bits each and lie side by side, MessagesRead at 250 and MessagesLeft at
  // 254.
  Patch("USERS.SYS", 250, Le32(70000) + Le32(40000));
  Read("USERS.SYS");
  // 70000 becomes 4464 and 40000 becomes -25536. Writing those numbers out would give other bytes
  // than the file had, so the check after WriteDropFile() proves that the full counts go back.
  EXPECT_EQ(Session().MessagesRead, 70000 - 65536);
  EXPECT_EQ(Session().MessagesLeft, 40000 - 65536);
  WriteDropFile();
  EXPECT_EQ(ReadFile("USERS.SYS").substr(250, 8), Le32(70000) + Le32(40000));
}

// One run of bytes laid over a file at a zero-based offset, and the fields it should change.
// `bytes` is a std::string so that it can carry NULs when built with a length.
struct PatchCase {
  const char* file;
  size_t offset;
  std::string bytes;
  Fields expected;
};

TEST_F(PcBoardSysTest, FieldsReadByTheirRules) {
  // Texts end at the first NUL and then lose their outer blanks. The node at 111 is an unsigned
  // byte, so FF is 255, while 16-bit fields are signed, so 0x8000 is -32768 and an allowance of -1
  // becomes -1024. Record number 1 makes the caller the sysop and fetches that record's security
  // level. USERS records are 400 bytes and numbered from 1, so record 12 starts at 11 * 400. Its
  // date "  0704" is trimmed to "0704" before it is cut, which gives year 07, month 04 and no day:
  // "04--07".
  const PatchCase cases[] = {
      {"PCBOARD.SYS", 18, "Local", {{"ConnectSpeed", "LOCAL"}, {"LocalMode", "1"}}},
      {"PCBOARD.SYS", 18, "lOcAl", {{"ConnectSpeed", "LOCAL"}, {"LocalMode", "1"}}},
      {"PCBOARD.SYS", 18, " 2400", {{"ConnectSpeed", "2400"}, {"LocalMode", "0"}}},
      {"PCBOARD.SYS", 18, std::string("9600\0", 5), {{"ConnectSpeed", "9600"}}},
      {"PCBOARD.SYS", 11, "y", {{"GraphicsText", "N"}, {"CallerAnsi", "0"}}},
      {"PCBOARD.SYS", 8, "X", {{"SysopNextFlag", "X"}}},
      {"PCBOARD.SYS",
       0,
       " 0-1 0",
       {{"LocalDisplayOn", "0"}, {"PrinterOn", "-1"}, {"PageBell", "0"}}},
      {"PCBOARD.SYS", 9, " 0", {{"ErrorCorrected", "0"}}},
      {"PCBOARD.SYS",
       23,
       Le16(1),
       {{"IsSysop", "1"},
        {"UserName", "JANE DOE"},
        {"UserCity", "SPRINGFIELD, IL"},
        {"SecurityLevel", "110"}}},
      {"PCBOARD.SYS", 25, std::string("  JO\0JUNK      ", 15), {{"UserFirstName", "JO"}}},
      {"PCBOARD.SYS", 111, "\xff", {{"NodeNumber", "255"}}},
      {"PCBOARD.SYS", 125, "4", {{"ComPortNumber", "4"}}},
      {"PCBOARD.SYS", 125, " ", {{"ComPortNumber", "0"}}},
      {"PCBOARD.SYS", 63, Le16(-1), {{"DownloadLimitBytes", "-1024"}}},
      {"USERS.SYS", 40, std::string("JANE DOE\0JUNK", 13), {{"UserName", "JANE DOE"}}},
      {"USERS.SYS", 40, "  JANE DOE                ", {{"UserName", "JANE DOE"}}},
      {"USERS.SYS", 140, "\x01", {{"ExpertMode", "Y"}}},
      {"USERS.SYS", 140, "Y", {{"ExpertMode", "N"}}},
      {"USERS.SYS", 145, Le16(-2), {{"SecurityLevel", "-2"}}},
      {"USERS.SYS", 224, Le16(0x8000), {{"ExpiredSecurity", "-32768"}}},
      {"USERS.SYS", 149, "\xc8", {{"PageLength", "200"}}},
      {"USERS", 11 * 400 + 87, "  0704", {{"LastCallDate", "04--07"}}},
  };
  for (const auto& c : cases) {
    for (const std::string& name : Names()) fs::remove(name);
    CopyFolder("pcboard-remote");
    Patch(c.file, c.offset, c.bytes);
    // A patch to USERS is read through PCBOARD.SYS, because the last call date is taken from the
    // users file there.
    Read(std::string(c.file) == "USERS.SYS" ? "USERS.SYS" : "PCBOARD.SYS");
    ExpectFields(c.expected,
                 std::string(c.file) + " offset " + N(static_cast<std::int64_t>(c.offset)));
  }
}

// A caller who logged off from a door leaves a record of blanks; the next
// door run ends at once, saying nothing and waiting for nothing.
TEST_F(PcBoardSysTest, ABlankSpeedEndsTheDoorQuietly) {
  for (const std::string dropFile : {"PCBOARD.SYS", "USERS.SYS"}) {
    // Blanks and NULs both count as no speed. The NUL string is built by count, as a literal would
    // end at its first NUL.
    for (const std::string& speed : {std::string(5, ' '), std::string(5, '\0')}) {
      CopyFolder("pcboard-remote");
      Patch("PCBOARD.SYS", 18, speed);
      EXPECT_THROW(Read(dropFile), ProgramEnd) << dropFile;
      EXPECT_EQ(ScreenText(), "\n\n\n\n\n\n");
      EXPECT_EQ(TheLocalScreen().BeepCount(), 0);
      EXPECT_EQ(SecondsWaited(), 0);
    }
  }
  // The second half ties the writer to this rule: a session that hangs up blanks the speed along
  // with the rest, and reading that file again ends the program.
  CopyFolder("pcboard-remote");
  Read("PCBOARD.SYS");
  Session().HangUpAtExit = 1;
  WriteDropFile();
  EXPECT_THROW(Read("PCBOARD.SYS"), ProgramEnd);
}

// 127 bytes is one short of the 128-byte record. Through PCBOARD.SYS the message repeats the path
// as given and the wait is 2 seconds; through USERS.SYS it names the bare file and the wait is 4.
TEST_F(PcBoardSysTest, ATooShortPcBoardSysIsRefusedWithItsMessageAndWait) {
  const struct {
    std::string dropFile;
    std::string message;
    double wait;
  } cases[] = {
      {"PCBOARD.SYS", "Error reading PCBOARD.SYS", 2},
      {"D:\\BBS\\PCBOARD.SYS", "Error reading D:\\BBS\\PCBOARD.SYS", 2},
      {"D:\\BBS\\USERS.SYS", "Error reading PCBOARD.SYS", 4},
  };
  fs::create_directories("d/BBS");
  const std::string real = FixtureFile("pcboard-remote", "PCBOARD.SYS");
  for (const auto& c : cases) {
    WriteFile("d/BBS/PCBOARD.SYS", real.substr(0, 127));
    WriteFile("PCBOARD.SYS", real.substr(0, 127));
    // A new screen per case keeps the beep count at 1 and the message on row 1.
    TheLocalScreen() = LocalScreen();
    // The clock is never set back between cases, so only the difference belongs to this one.
    const double before = SecondsWaited();
    EXPECT_THROW(Read(c.dropFile), ProgramEnd) << c.dropFile;
    EXPECT_EQ(ScreenText(1), c.message + "\n");
    EXPECT_EQ(TheLocalScreen().BeepCount(), 1);
    EXPECT_EQ(SecondsWaited() - before, c.wait) << c.dropFile;
  }
}

TEST_F(PcBoardSysTest, AKeyPressEndsTheTooShortWaitEarly) {
  WriteFile("PCBOARD.SYS", "");
  // The key is queued before the read and is still there when the wait begins, because Read()
  // resets the session but not the key buffer.
  TheKeyboard().Buffer().push_back(LocalKey{' ', 57, 0});
  EXPECT_THROW(Read("PCBOARD.SYS"), ProgramEnd);
  EXPECT_EQ(SecondsWaited(), 0);
}

// Each file the readers open has its own location, and the failure names the
// file and what in it failed.
TEST_F(PcBoardSysTest, FailuresNameTheirFileAtTheirStepsLocation) {
  const std::string dataFile90 = "PCBOARD.DAT ends before line 90";
  // The same damage is reported at a different location depending on the drop file that started
  // the read: 50 or 80 for PCBOARD.SYS, 60 or 90 for the data file, 70 or 100 for the record
  // number. USERS.SYS itself reports at 110.
  const struct {
    const char* name;
    std::function<void(PcBoardSysTest&)> spoil;
    std::string dropFile;
    int number;
    int location;
    std::string detail;
  } cases[] = {
      {"no PCBOARD.SYS", [](auto&) { fs::remove("PCBOARD.SYS"); }, "PCBOARD.SYS", 53, 50,
       "PCBOARD.SYS"},
      {"no PCBOARD.SYS beside", [](auto&) { fs::remove("PCBOARD.SYS"); }, "USERS.SYS", 53, 80,
       "PCBOARD.SYS"},
      {"89-line data file", [](auto& t) { t.PutDataFile("PCBOARD.DAT", {}, 89); }, "PCBOARD.SYS",
       62, 60, dataFile90},
      {"89-line data file", [](auto& t) { t.PutDataFile("PCBOARD.DAT", {}, 89); }, "USERS.SYS", 62,
       90, dataFile90},
      {"record 0", [](auto& t) { t.Patch("PCBOARD.SYS", 23, Le16(0)); }, "PCBOARD.SYS", 63, 70,
       "PCBOARD.SYS offset 23: \"0\""},
      {"record -3", [](auto& t) { t.Patch("PCBOARD.SYS", 23, Le16(-3)); }, "USERS.SYS", 63, 100,
       "PCBOARD.SYS offset 23: \"-3\""},
      {"users file a directory",
       [](auto&) {
         // CopyFolder has already written a file of this name, and a directory cannot be created
         // over it.
         fs::remove("USERS");
         fs::create_directory("USERS");
       },
       "PCBOARD.SYS", 75, 70, "USERS"},
      {"no USERS.SYS", [](auto&) { fs::remove("USERS.SYS"); }, "USERS.SYS", 53, 110, "USERS.SYS"},
      {"short USERS.SYS", [](auto& t) { t.WriteFile("USERS.SYS", std::string(257, '\0')); },
       "USERS.SYS", 62, 110, "USERS.SYS holds 257 bytes of its 258-byte record"},
  };
  for (const auto& c : cases) {
    // This also clears the directory one case puts in place of USERS, so that CopyFolder can write
    // the file there again.
    for (const std::string& name : Names()) fs::remove_all(name);
    CopyFolder("pcboard-remote");
    c.spoil(*this);
    const Failure failure = ReadFailure(c.dropFile);
    EXPECT_EQ(failure.number, c.number) << c.name;
    EXPECT_EQ(failure.line, c.location) << c.name;
    EXPECT_EQ(failure.detail, c.detail) << c.name;
  }
}

TEST_F(PcBoardSysTest, TheDataFileIsPcbDatOrTheOneBesideTheDropFile) {
  fs::create_directories("d/BBS");
  for (const std::string name : {"PCBOARD.SYS", "USERS.SYS"}) {
    WriteFile("d/BBS/" + name, FixtureFile("pcboard-remote", name));
  }
  // Both data files below name "USERS" without a folder, so it belongs in the current directory
  // and not beside the drop files.
  WriteFile("USERS", FixtureFile("pcboard-remote", "USERS"));
  PutDataFile("d/BBS/PCBOARD.DAT", {{29, "USERS"}, {30, "D:\\BBS\\CALLER"}, {90, "0"}});
  PutDataFile("ELSEWHERE.DAT", {{29, "USERS"}, {30, "ELSEWHERE"}});
  const struct {
    const char* pcbdat;
    std::string dropFile;
    std::string callerLog;
  } cases[] = {
      {nullptr, "D:\\BBS\\PCBOARD.SYS", "D:\\BBS\\CALLER"},
      {nullptr, "D:\\BBS\\USERS.SYS", "D:\\BBS\\CALLER"},
      {"", "D:\\BBS\\USERS.SYS", "D:\\BBS\\CALLER"},
      {"ELSEWHERE.DAT", "D:\\BBS\\PCBOARD.SYS", "ELSEWHERE"},
      {"ELSEWHERE.DAT", "D:\\BBS\\USERS.SYS", "ELSEWHERE"},
  };
  for (const auto& c : cases) {
    // A null entry means the variable is not set. It has to be removed explicitly, as setenv needs
    // a string and a value from an earlier case would remain.
    if (c.pcbdat)
      setenv("PCBDAT", c.pcbdat, 1);
    else
      unsetenv("PCBDAT");
    Read(c.dropFile);
    EXPECT_EQ(Session().CallerLogPath, c.callerLog) << c.dropFile;
    EXPECT_EQ(Session().RecordLocking, c.callerLog == "ELSEWHERE" ? 1 : 0) << c.dropFile;
  }
}

// A caller log record is 62 characters and CR LF, 64 bytes in all. resize() pads a shorter text
// with blanks and cuts a longer one.
std::string LogRecord(std::string text) {
  text.resize(62, ' ');
  return text + "\r\n";
}

// The four records of one log-off, in file order. A number that is not negative gets a blank in
// the sign's place: 13 gives "Minutes Used: 13" and -5 gives "Minutes Used:-5". The date and time
// can be constants because the test clock moves only when the code waits.
std::string LogOffRecords(const std::string& node, const std::string& name, int minutes) {
  return LogRecord("      Logged off from (Aphorium)") +
         LogRecord("      Minutes Used:" + std::string(minutes < 0 ? "" : " ") + N(minutes)) +
         LogRecord("03-05-96 (21:07) (" + node + ") " + name + " Off Normally") +
         LogRecord(std::string(62, '*'));
}

TEST_F(PcBoardSysTest, ALogOffBlanksTheRecordAndAppendsToTheNodesCallerLog) {
  fs::create_directories("d/BBS");
  for (const std::string name : {"PCBOARD.SYS", "USERS"}) {
    WriteFile("d/BBS/" + name, FixtureFile("synchronet-remote", name));
  }
  PutDataFile("d/BBS/PCBOARD.DAT", {{29, "D:\\BBS\\USERS"}, {30, "D:\\BBS\\CALLER"}});
  // The node number is appended to the log's name, except for node 0, which uses the name as it
  // stands.
  const struct {
    int node;
    std::string log;
  } cases[] = {{2, "d/BBS/CALLER2"}, {0, "d/BBS/CALLER"}};
  for (const auto& c : cases) {
    Read("D:\\BBS\\PCBOARD.SYS");
    SessionInfo& s = Session();
    s.NodeNumber = static_cast<std::int16_t>(c.node);
    s.LocalDisplayOn = 0;
    s.SysopNextFlag = "X";
    s.MinutesUsed = 13;
    // On a hang-up the writer keeps four two-character flags and the sysop flag, 9 bytes, and
    // fills the rest of the 128-byte record with 119 blanks.
    s.HangUpAtExit = 1;
    WriteDropFile();
    EXPECT_EQ(ReadFile(c.log), LogOffRecords(N(c.node), "Jane Doe", 13)) << c.log;
    // Synchronet's bytes after the record stay.
    EXPECT_EQ(ReadFile("d/BBS/PCBOARD.SYS"),
              " 0 0 0 0X" + std::string(119, ' ') +
                  FixtureFile("synchronet-remote", "PCBOARD.SYS").substr(128));
    // The write has just blanked the speed, and the next Read() would end the program on it.
    WriteFile("d/BBS/PCBOARD.SYS", FixtureFile("synchronet-remote", "PCBOARD.SYS"));
  }
  EXPECT_EQ(ReadFile("d/BBS/USERS"), FixtureFile("synchronet-remote", "USERS"));
}

TEST_F(PcBoardSysTest, TheCallerLogLineIsCutAt62AndNothingOfTheLogIsOverwritten) {
  CopyFolder("pcboard-remote");
  // The log ends inside a record: 64 whole bytes and 11 of the next. The writer first completes
  // the torn one with 62 - 11 = 51 blanks and CR LF, so its own records start at byte 128, a
  // multiple of 64.
  const std::string old = LogRecord("an earlier caller") + "a torn reco";
  WriteFile("CALLER2", old);
  Read("PCBOARD.SYS");
  // The outer blanks are dropped in the log line, as the expected text below shows.
  Session().UserName = "  MARGARETHA WILHELMINA VAN DER BERGHE ";
  Session().HangUpAtExit = 1;
  Session().MinutesUsed = 5;
  WriteDropFile();
  const std::string third =
      "03-05-96 (21:07) (2) MARGARETHA WILHELMINA VAN DER BERGHE Off Normally";
  // The full line has 70 characters. This guards the test itself: with a shorter name substr(0,
  // 62) would cut nothing and the limit would go untested.
  ASSERT_GT(third.size(), 62u);
  EXPECT_EQ(ReadFile("CALLER2"), old + std::string(51, ' ') + "\r\n" +
                                     LogRecord("      Logged off from (Aphorium)") +
                                     LogRecord("      Minutes Used: 5") + third.substr(0, 62) +
                                     "\r\n" + LogRecord(std::string(62, '*')));
}

// The PCBOARD.SYS writer logs a local caller too; the USERS.SYS one only a
// remote one, and writes USERS.SYS back either way.
TEST_F(PcBoardSysTest, ALocalLogOffReachesTheCallerLogOnlyFromPcBoardSys) {
  const struct {
    std::string dropFile;
    std::int16_t localMode;
    bool logged;
  } cases[] = {
      {"PCBOARD.SYS", 1, true},
      {"USERS.SYS", 1, false},
      {"USERS.SYS", 0, true},
  };
  for (const auto& c : cases) {
    for (const std::string& name : Names()) fs::remove(name);
    CopyFolder("pcboard-remote");
    Read(c.dropFile);
    // Set after the read, so the writer's decision rests on the session and not on the speed in
    // the file, which is that of a remote caller.
    Session().LocalMode = c.localMode;
    Session().HangUpAtExit = 1;
    WriteDropFile();
    // The log is CALLER2 because the data file names CALLER and the caller is on node 2.
    EXPECT_EQ(Exists("CALLER2"), c.logged) << c.dropFile << " " << c.localMode;
    // Everything after the four flags is blank, the sysop flag included, whether or not the
    // log-off was logged.
    EXPECT_EQ(ReadFile("PCBOARD.SYS").substr(8), std::string(120, ' '));
    EXPECT_EQ(ReadFile("USERS.SYS")[39], c.dropFile == "USERS.SYS" ? 1 : 0);
  }
}

// Synchronet, WWIV and others write PCBoard's drop files but keep no
// PCBOARD.DAT or users file of their own.
TEST_F(PcBoardSysTest, AHostWithoutPcBoardsDataFilesRunsOnTheDropFilesAlone) {
  for (const std::string dropFile : {"PCBOARD.SYS", "USERS.SYS"}) {
    for (const std::string& name : Names()) fs::remove(name);
    // Leaves out just the two files such a host lacks. The drop files themselves are complete.
    CopyFolder("synchronet-remote", {"PCBOARD.DAT", "USERS"});
    const std::set<std::string> before = Names();
    Read(dropFile);
    // The security level shows where it comes from: USERS.SYS holds it, while a PCBOARD.SYS
    // session takes it from the users file and so stays at 0.
    ExpectFields({{"UserName", "Jane Doe"},
                  {"ConnectSpeed", "TELNE"},
                  {"TimeLeftAtEntry", "45"},
                  {"UsersFilePath", ""},
                  {"LastCallDate", ""},
                  {"SecurityLevel", dropFile == "USERS.SYS" ? "50" : "0"}},
                 dropFile);
    // One note covers both missing files, since the path of the users file is only known from the
    // data file.
    EXPECT_EQ(Session().DropFileNotes, std::vector<std::string>{"PCBOARD.DAT not found: the "
                                                                "session runs without the users "
                                                                "file and the caller log"});
    // A hang-up is what normally writes the caller log. With no log path known, the set of files
    // must stay the same.
    Session().HangUpAtExit = 1;
    WriteDropFile();
    EXPECT_EQ(Names(), before) << dropFile;
  }
}

TEST_F(PcBoardSysTest, AMissingUsersFileOrRecordLeavesItsFieldsAndSaysSo) {
  const struct {
    const char* name;
    std::function<void(PcBoardSysTest&)> spoil;
    std::string note;
  } cases[] = {
      {"no users file", [](auto&) { fs::remove("USERS"); },
       "USERS not found: the session runs without the caller's users-file record"},
      {"past the end", [](auto& t) { t.Patch("PCBOARD.SYS", 23, Le16(13)); },
       "USERS has no record 13: the session runs without the caller's users-file record"},
      {"a torn last record",
       [](auto& t) {
         // 4799 is one byte less than 12 * 400, so the caller's record 12 is incomplete and counts
         // as absent.
         t.WriteFile("USERS", FixtureFile("pcboard-remote", "USERS").substr(0, 4799));
       },
       "USERS has no record 12: the session runs without the caller's users-file record"},
  };
  for (const auto& c : cases) {
    for (const std::string& name : Names()) fs::remove(name);
    CopyFolder("pcboard-remote");
    c.spoil(*this);
    Read("PCBOARD.SYS");
    // The name still comes from PCBOARD.SYS and the log path from the data file. Only the
    // users-file fields keep their values from the reset.
    ExpectFields({{"UserName", "JANE DOE"},
                  {"UserCity", ""},
                  {"SecurityLevel", "0"},
                  {"LastCallDate", ""},
                  {"CallerLogPath", "CALLER"}},
                 c.name);
    EXPECT_EQ(Session().DropFileNotes, std::vector<std::string>{c.note}) << c.name;
  }
}

}  // namespace
}  // namespace aph::test
