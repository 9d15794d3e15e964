#pragma once

#include <set>
#include <string>
#include <string_view>

namespace aph::fuzz {

// A text drop-file format as its fuzz target drives it.
struct TextDropFile {
  std::string name;  // the file's name, also the session's DropFilePath
  void (*read)();
  void (*write)();
  // How many CR LF lines every file the writer writes has.
  size_t fewestLines;
  size_t mostLines;
  // Lines (from 1) a second read may rebuild differently from an odd shape.
  std::set<int> rebuilt;
};

// Reads `bytes` as `format`; when the reader takes them, writes the file back,
// reads and writes that again, and reports a finding when the second file's
// lines differ from the first's or a written file is not whole CR LF lines.
void RoundTrip(const TextDropFile& format, std::string_view bytes);

}  // namespace aph::fuzz
