// The text drop files as a BBS may write them: read, written back, read
// again. One source serves every format's target; the build names the
// target, and the target takes its row of the table below.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dropfile/callinfo_bbs.h"
#include "dropfile/chain_txt.h"
#include "dropfile/door_sys.h"
#include "dropfile/dorinfo_def.h"
#include "dropfile/drop_file.h"
#include "dropfile/drop_file_format.h"
#include "dropfile/line_table.h"
#include "dropfile/session_info.h"
#include "dropfile/sfdoors_dat.h"
#include "dropfile/userinfo_dat.h"
#include "fuzz/fuzz_dir.h"
#include "platform/failure.h"
#include "tests/support/fake_clock.h"

namespace aph::fuzz {
namespace {

// The Wildcat! 3 DOOR.SYS of the test fixtures.
constexpr std::string_view kWildcatDoorSys =
    "COM1:\r\n14400\r\n8\r\n2\r\n38400\r\nY\r\nN\r\nY\r\nY\r\nJane Doe\r\nSpringfield, IL\r\n"
    "217-555-0142\r\n217-555-0199\r\nSWORDFISH\r\n50\r\n117\r\n03/09/24\r\n2700\r\n45\r\nGR\r\n"
    "24\r\nN\r\n0\r\n0\r\n03/15/25\r\n7\r\nZ\r\n12\r\n85\r\n0\r\n1024\r\n07/14/86\r\nC:\\WC30\\\r\n"
    "C:\\WC30\\WCWORK\\NODE2\\\r\nMark Hansen\r\nJaneD\r\n04:00\r\nY\r\nN\r\nY\r\n7\r\n0\r\n"
    "03/09/24\r\n14:22\r\n21:07\r\n100\r\n0\r\n1536\r\n40960\r\n\r\n3\r\n23\r\n";

// How many CR LF lines every file the writer writes has.
struct LineCount {
  int fewest;
  int most;
};

// Every line of a file of `format`, and the lines a host wrote past them.
LineCount AllLines(const DropFileFormat& format) {
  return {format.lineCount, format.lineCount + static_cast<int>(kMostLinesPast)};
}

// A text drop-file format as its fuzz target drives it.
struct TextDropFile {
  std::string_view target;  // the fuzz target is <target>_fuzz
  const DropFileFormat& format;
  std::string path;  // where the fuzzed bytes go: the session's DropFilePath
  LineCount written;
  // Lines (from 1) a second read may rebuild differently from an odd shape.
  std::set<int> rebuilt;
  // For a format whose writer writes the file its reader takes first, beside
  // the fuzzed one: that file as it is before the first read. The fuzzed
  // file must then stay as it was.
  std::string besidePath = {};
  std::string_view besideBytes = {};
};

const TextDropFile& Fuzzed() {
  static const TextDropFile kTable[] = {
      // The date of the last call is rebuilt by position on every read, so
      // it need not come back the same from an odd shape. As many lines go
      // back as came, from the older form's 31 to all 52.
      {"door_sys", kDoorSys, "DOOR.SYS", {kDoorSys.requiredLines, AllLines(kDoorSys).most}, {17}},
      // Always 36 lines; the speed code, the carried number on line 16 and
      // the node come back as they were first written, so no line is rebuilt.
      {"callinfo_bbs", kCallInfoBbs, "CALLINFO.BBS", AllLines(kCallInfoBbs), {}},
      // A 21-line file gets its logon time from the clock: one that stands
      // still gives the second read the same.
      {"chain_txt", kChainTxt, "CHAIN.TXT", AllLines(kChainTxt), {}},
      // 12 lines and the 13th when it holds anything or lines past it
      // follow; the trimmed BBS name,
      // the COM0 of a local session and the sign positions are written the
      // same the second time, so no line is rebuilt.
      {"dorinfo_def",
       kDorInfoDef,
       "DORINFO1.DEF",
       {kDorInfoDef.requiredLines, AllLines(kDorInfoDef).most},
       {}},
      {"sfdoors_dat", kSfDoorsDat, "SFDOORS.DAT", AllLines(kSfDoorsDat), {}},
      // Beside a DOOR.SYS that is always the same: the DOOR.SYS is what goes
      // back, read and written again over the same USERINFO.DAT, with its 52
      // lines and none past them.
      {"userinfo_dat",
       kUserInfoDat,
       "USERINFO.DAT",
       {kDoorSys.lineCount, kDoorSys.lineCount},
       {},
       "DOOR.SYS",
       kWildcatDoorSys},
  };
  static const TextDropFile* const fuzzed = [] {
    const auto* row = std::find_if(std::begin(kTable), std::end(kTable), [](const auto& entry) {
      return entry.target == APHORIUM_FUZZ_TARGET;
    });
    if (row == std::end(kTable)) Finding("no text drop file for " APHORIUM_FUZZ_TARGET);
    return row;
  }();
  return *fuzzed;
}

// The file the writer writes.
const std::string& WrittenPath(const TextDropFile& format) {
  return format.besidePath.empty() ? format.path : format.besidePath;
}

// Reads the session's drop file; false when the reader refused it.
bool Read(const TextDropFile& format) {
  ResetSession();
  Session().DropFilePath = format.path;
  try {
    format.format.read();
    return true;
  } catch (const Failure&) {
    return false;
  } catch (const DropFileRefused&) {
    return false;  // too short to be genuine
  }
}

std::string WrittenBack(const TextDropFile& format) {
  format.format.write();
  return ReadWhole(WrittenPath(format));
}

// The lines of a file the door wrote: every one ended by CR LF, nothing else.
std::vector<std::string> WrittenLines(const TextDropFile& format, const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2) {
    const std::string line = text.substr(from, end - from);
    if (line.find_first_of("\r\n") != std::string::npos) Finding("a CR or LF inside a line");
    lines.push_back(line);
  }
  if (from != text.size()) Finding("the written file does not end with CR LF");
  const int count = static_cast<int>(lines.size());
  if (count < format.written.fewest || count > format.written.most) {
    Finding("the written file has " + std::to_string(count) + " lines");
  }
  return lines;
}

// Writes the session that was read back, reads and writes that again, and
// reports a finding when the second file's lines differ from the first's or
// a written file is not whole CR LF lines.
void WriteBackTwice(const TextDropFile& format) {
  const std::string first = WrittenBack(format);
  const std::vector<std::string> firstLines = WrittenLines(format, first);
  WriteWhole(WrittenPath(format), first);
  if (!Read(format)) Finding("the door refuses the " + WrittenPath(format) + " it wrote");
  const std::vector<std::string> secondLines = WrittenLines(format, WrittenBack(format));
  if (secondLines.size() != firstLines.size()) Finding("the second file has another line count");
  for (size_t n = 1; n <= firstLines.size(); ++n) {
    if (!format.rebuilt.contains(static_cast<int>(n)) && firstLines[n - 1] != secondLines[n - 1]) {
      Finding("a field changed on the second read: line " + std::to_string(n));
    }
  }
}

void RoundTrip(const TextDropFile& format, std::string_view bytes) {
  FuzzDir();
  WriteWhole(format.path, bytes);
  if (!format.besidePath.empty()) WriteWhole(format.besidePath, format.besideBytes);
  if (Read(format)) WriteBackTwice(format);
  if (!format.besidePath.empty() && ReadWhole(format.path) != bytes) {
    Finding(format.path + " was changed");
  }
}

}  // namespace
}  // namespace aph::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static aph::test::FakeClock clock;
  aph::fuzz::RoundTrip(aph::fuzz::Fuzzed(),
                       std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
