#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "dropfile/drop_file_format.h"
#include "dropfile/session_info.h"
#include "tests/dropfile/drop_file_fixture.h"

namespace aph::test {

// A number wider than any BBS stores, put on `line` of a file cut to `lines`
// lines (0: all of them).
struct WideNumber {
  int line;
  std::string text;
  size_t lines = 0;
};

// One text format as the suite every text format runs (text_format_test.cpp)
// takes it; each format's test file instantiates the suite with its own.
struct TextFormatCase {
  const DropFileFormat* format;
  std::string path;                // where the file goes: the session's DropFilePath
  std::vector<std::string> lines;  // a genuine file, every line of the format
  void (*expectRead)();            // what reading `lines` gives, checked on Session()
  // What the reader is seen to do, written out so that the suite pins it
  // rather than reads it back from the descriptor.
  DropFileKind kind;
  int location;  // of the error trap, for a failure of the file
  int requiredLines;
  std::int64_t shortest = 0;  // the length check: 0 for none
  double wait = 0;
  int colour = -1;  // of the refusal; -1 for the screen's own
  std::vector<WideNumber> wideNumbers = {};
  // The DOOR.SYS beside the file, for a format whose reader reads one first.
  std::vector<std::string> doorSysBeside = {};
  // The file itself is written back, not left as the host wrote it.
  bool writtenBack = true;
};

// Cases print by their file in test listings.
inline void PrintTo(const TextFormatCase& c, std::ostream* out) { *out << c.path; }

class TextFormatTest : public DropFileTest, public ::testing::WithParamInterface<TextFormatCase> {
 protected:
  static const DropFileFormat& Format() { return *GetParam().format; }

  // Writes `bytes` as the format's file, the DOOR.SYS beside it when it has
  // one, and points the session at it.
  void PutBytes(const std::string& bytes) {
    const TextFormatCase& c = GetParam();
    if (!c.doorSysBeside.empty()) WriteFile("DOOR.SYS", Joined(c.doorSysBeside, "\r\n"));
    WriteFile(c.path, bytes);
    Session().DropFilePath = c.path;
  }

  void Put(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    PutBytes(Joined(lines, end));
  }
};

}  // namespace aph::test
