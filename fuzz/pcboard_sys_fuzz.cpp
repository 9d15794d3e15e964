// PCBOARD.SYS and USERS.SYS as a BBS may write them: read, written back, read
// again. The first byte says which file the rest is and how the session ends:
//   % 3 == 0  PCBOARD.SYS of a PCBOARD.SYS session
//   % 3 == 1  USERS.SYS of a USERS.SYS session, a genuine PCBOARD.SYS beside it
//   % 3 == 2  the PCBOARD.SYS beside a genuine USERS.SYS
//   & 4       the caller logs off
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "dropfile/drop_file.h"
#include "dropfile/session_info.h"
#include "fuzz/fuzz_dir.h"
#include "platform/failure.h"
#include "tests/dropfile/pcboard_fields.h"
#include "tests/support/fake_clock.h"

namespace aph::fuzz {
namespace {

std::string Le16(int value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string Genuine(size_t size, std::initializer_list<std::pair<size_t, std::string>> fields,
                    char padding) {
  std::string record(size, padding);
  for (const auto& [offset, bytes] : fields) record.replace(offset, bytes.size(), bytes);
  return record;
}

// A remote caller on node 2, users-file record 2.
const std::string kPcBoardSys = Genuine(128,
                                        {{0, "-1 0 0-1 -1YA3840028800"},
                                         {23, Le16(2)},
                                         {25, "JANE"},
                                         {52, Le16(862)},
                                         {56, "14:22"},
                                         {63, Le16(500)},
                                         {84, "JANE DOE"},
                                         {109, Le16(45)},
                                         {111, "\x02"},
                                         {125, "1"}},
                                        ' ');
const std::string kUsersSys = Genuine(
    258, {{0, Le16(1522)}, {40, "JANE DOE"}, {145, Le16(50)}, {220, Le16(20)}, {250, "\x36\x01"}},
    '\0');

// Three users of every byte value in turn, so that any record number that is
// there gives fields.
std::string UsersFile() {
  std::string users;
  for (int n = 0; n < 3 * 400; ++n) users += static_cast<char>(n * 7);
  return users;
}

std::string DataFile() {
  std::string lines;
  for (int n = 1; n <= 90; ++n) {
    lines += n == 29 ? "USERS" : n == 30 ? "CALLER" : n == 90 ? "-1" : "";
    lines += "\r\n";
  }
  return lines;
}

std::set<std::string> Names() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Reads the session's drop file; false when the reader refused it.
bool Read(const std::string& dropFile) {
  ResetSession();
  Session().DropFilePath = dropFile;
  Session().CallerLogTitle = "Aphorium";
  try {
    ReadDropFile();
    return true;
  } catch (const Failure&) {
    return false;
  } catch (const ProgramEnd&) {
    return false;  // too short, or blanked by a log-off
  }
}

// Writes the session back as the status line leaves it when no minute has
// gone by; the writers check nothing, so a failure is a finding.
void WriteBack(bool logOff) {
  Session().MinutesLeft = Session().TimeLeftAtEntry;
  Session().HangUpAtExit = logOff ? 1 : 0;
  try {
    WriteDropFile();
  } catch (const Failure& failure) {
    Finding("the writer failed with " + std::to_string(failure.number) + ": " + failure.detail);
  }
}

void ExpectUnchanged(const std::string& name, const std::string& bytes) {
  if (ReadWhole(name) != bytes) Finding(name + " changed");
}

void RoundTrip(std::string_view input) {
  FuzzDir();
  for (const std::string& name : Names()) std::filesystem::remove(name);
  const int mode = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
  const std::string bytes(input.substr(input.empty() ? 0 : 1));
  const bool usersSysSession = mode % 3 != 0;
  const bool logOff = (mode & 4) != 0;
  const std::string pcboardSys = mode % 3 == 1 ? kPcBoardSys : bytes;
  const std::string usersSys = mode % 3 == 1 ? bytes : kUsersSys;
  const std::string users = UsersFile();
  const std::string data = DataFile();
  WriteWhole("PCBOARD.SYS", pcboardSys);
  WriteWhole("USERS.SYS", usersSys);
  WriteWhole("USERS", users);
  WriteWhole("PCBOARD.DAT", data);
  const std::string dropFile = usersSysSession ? "USERS.SYS" : "PCBOARD.SYS";

  if (!Read(dropFile)) return;
  const test::Fields first = test::PcBoardFields();
  const bool remote = Session().LocalMode == 0;
  const std::string callerLog =
      "CALLER" + (Session().NodeNumber > 0 ? test::N(Session().NodeNumber) : "");
  WriteBack(logOff);

  ExpectUnchanged("USERS", users);
  ExpectUnchanged("PCBOARD.DAT", data);
  const std::string writtenPcbSys = ReadWhole("PCBOARD.SYS");
  if (writtenPcbSys.size() != pcboardSys.size()) Finding("PCBOARD.SYS changed its length");
  if (writtenPcbSys.substr(128) != pcboardSys.substr(128)) Finding("PCBOARD.SYS past its record");
  const std::string writtenUsersSys = ReadWhole("USERS.SYS");
  if (!usersSysSession) ExpectUnchanged("USERS.SYS", usersSys);
  if (writtenUsersSys.size() != usersSys.size()) Finding("USERS.SYS changed its length");
  if (writtenUsersSys.substr(std::min<size_t>(258, usersSys.size())) !=
      usersSys.substr(std::min<size_t>(258, usersSys.size()))) {
    Finding("USERS.SYS past its record");
  }
  std::set<std::string> expected = {"PCBOARD.SYS", "USERS.SYS", "USERS", "PCBOARD.DAT"};
  if (logOff && (remote || !usersSysSession)) expected.insert(callerLog);
  if (Names() != expected) Finding("files other than the session's own were written");

  if (logOff) {
    if (writtenPcbSys.substr(9, 119) != std::string(119, ' ')) Finding("a log-off left a record");
    if (expected.contains(callerLog) && ReadWhole(callerLog).size() != 4 * 64) {
      Finding("the caller log is not four records");
    }
    if (Read(dropFile)) Finding("the door runs again on a record blanked by a log-off");
    return;
  }

  if (!Read(dropFile)) Finding("the door refuses the " + dropFile + " it wrote");
  if (test::PcBoardFields() != first) Finding("a field changed on the second read");
  WriteBack(false);
  if (ReadWhole("PCBOARD.SYS") != writtenPcbSys || ReadWhole("USERS.SYS") != writtenUsersSys) {
    Finding("the second write-back differs from the first");
  }
}

}  // namespace
}  // namespace aph::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static aph::test::FakeClock clock;
  aph::fuzz::RoundTrip(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
