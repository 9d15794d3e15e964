#pragma once

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "dropfile/drop_file.h"
#include "dropfile/session_info.h"
#include "platform/failure.h"
#include "terminal/local_keyboard.h"
#include "terminal/local_screen.h"
#include "tests/support/failure_of.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace aph::test {

// One field of a table that a test checks at once, named so a failure says
// which.
struct FieldIs {
  const char* field;
  std::string actual;
  std::string expected;
};

inline void ExpectFields(std::initializer_list<FieldIs> fields) {
  for (const FieldIs& f : fields) EXPECT_EQ(f.actual, f.expected) << f.field;
}

// A fresh directory, session, local screen and key buffer, and a clock that
// moves only when the code waits.
class DropFileTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ResetSession();
    TheLocalScreen() = LocalScreen();
    TheKeyboard().Buffer().clear();
  }

  // A member, not a free function, so it does not clash with the one of
  // pcboard_fields.h where both are included.
  static std::string N(std::int64_t value) { return std::to_string(value); }

  double SecondsWaited() { return clock_.Now().secondsSinceMidnight - start_.secondsSinceMidnight; }

  // The local screen's rows 1 to `rows`, trailing blanks dropped, one per line.
  static std::string ScreenText(int rows = 6) {
    std::string text;
    for (int row = 1; row <= rows; ++row) {
      std::string line = TheLocalScreen().RowText(row);
      line.erase(line.find_last_not_of(' ') + 1);
      text += line + "\n";
    }
    return text;
  }

  // The first `count` lines of a CR LF text, empty ones past its end.
  static std::vector<std::string> LinesOf(const std::string& text, int count) {
    std::vector<std::string> lines;
    for (int n = 1; n <= count; ++n) lines.push_back(LineOf(text, n));
    return lines;
  }

  static std::string Joined(const std::vector<std::string>& lines, const std::string& end) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + end;
    return bytes;
  }

  // Writes `lines` as the drop file `name` and points the session at it.
  void PutDropFile(const std::string& name, const std::vector<std::string>& lines,
                   const std::string& end = "\r\n") {
    WriteFile(name, Joined(lines, end));
    Session().DropFilePath = name;
  }

  // `lines` with line `line` (from 1) replaced, and cut to `count` lines
  // when that is not 0.
  static std::vector<std::string> LinesWith(std::vector<std::string> lines, int line,
                                            const std::string& text, size_t count = 0) {
    lines[static_cast<size_t>(line - 1)] = text;
    if (count > 0) lines.resize(count);
    return lines;
  }

  // The failure the reader ends in, or {0, 0} when it read the file.
  static Failure ReadFailure() { return FailureOf(ReadDropFile); }

  // Writes the file back as a session ends with no minute gone.
  std::string WrittenBack() {
    Session().MinutesLeft = Session().TimeLeftAtEntry;
    WriteDropFile();
    return ReadFile(Session().DropFilePath);
  }

  // A drop file as a real BBS program wrote it, by folder and name
  // ("mystic-remote/CHAIN.TXT").
  static std::string RealFile(const std::string& name) {
    std::ifstream in(std::string(APHORIUM_FIXTURE_DIR) + "/dropfiles/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // Writes the real file `name` here under its own name and points the
  // session at it; its bytes.
  std::string PutRealFile(const std::string& name) {
    const std::string bytes = RealFile(name);
    if (bytes.empty()) ADD_FAILURE() << "no real file " << name;
    const std::string here = name.substr(name.find('/') + 1);
    WriteFile(here, bytes);
    Session().DropFilePath = here;
    return bytes;
  }

 private:
  FakeClock clock_;
  ClockReading start_ = clock_.Now();
};

// A DOOR.SYS as a BBS writes it, with blanks around some lines, a lower-case
// y (which is a no) and a number beyond 16 bits where the field is 32-bit.
inline std::vector<std::string> DoorSysLines() {
  return {
      "COM2:",
      "14400",
      " 8",
      "3",
      "38400",
      "Y",
      "N",
      "Y",
      "y",
      "  JOHN Q DOE  ",
      "SPRINGFIELD, IL",
      "217-555-1212",
      "217-555-3434",
      "HUSH",
      "110",
      "42",
      "01/31/94",
      "3540",
      "59",
      "GR",
      "24",
      "N",
      "1,2,3",
      "  2",
      "12/31/99",
      "17",
      "Z",
      "5",
      "12",
      "350",
      "2048",
      "07/04/60",
      "C:\\PCB\\MAIN\\",
      "C:\\PCB\\GEN\\",
      "SYSOP SAM",
      "JQD",
      "02:30",
      "Y",
      "N",
      "Y",
      "7",
      "10",
      "01/30/94",
      "21:07",
      "19:45",
      "50",
      "3",
      "1024",
      "70000",
      "Nice caller, \"really\"",
      "4",
      "9",
  };
}

}  // namespace aph::test
