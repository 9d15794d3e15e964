#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dropfile/session_info.h"

namespace aph {

// What the door knows of one drop-file format: declared once, beside the
// format's reader and writer, and read by the table that chooses the format,
// by the fuzz targets and by the tests.
struct DropFileFormat {
  // The format is chosen when `name` lies within the last `window`
  // characters of the path (within the whole path when it is shorter).
  std::string_view name;
  size_t window;
  // Also chosen when the path ends in this form, "?" standing for any one
  // character of a name (not a separator); none when empty.
  std::string_view endsLike = {};
  DropFileKind kind;
  // The reader fills Session() from the file DropFilePath names; the writer
  // puts the session back as it stands at its end.
  void (*read)();
  void (*write)();
  // Where the error trap reports a failure of the format's own file.
  int location;
  // A text file's lines: those it must have and all it may have; none for a
  // binary record.
  int requiredLines = 0;
  int lineCount = 0;
  // Under `shortest` bytes the file cannot be genuine: "Error reading" and
  // its path, in `colour` (-1 for the screen's own), shown for `wait`
  // seconds. 0 when the length is not checked.
  std::int64_t shortest = 0;
  double wait = 0;
  int colour = -1;
};

// Whether `path` ends in `form` (upper case), without regard to case; "?"
// stands for any one character but a path separator. No path ends in an
// empty form.
bool PathEndsLike(std::string_view path, std::string_view form);

}  // namespace aph
