#pragma once

#include <span>
#include <string>
#include <string_view>

namespace aph {

// The line as a quote record keeps it. An empty line is one blank. A line of
// just "+" would read back as a separator, and the format has no escape, so it
// gets a trailing blank and stays text. Control codes are dropped: the line
// editor takes none, but a sysop chat leaves its ESC at the front of the input
// it interrupted, and every caller who is later shown the quote would get it.
std::string StoredLine(std::string_view typed);

// Appends one quote record (the three text lines, then "+") to the file in one
// locked write, so records from several nodes never interleave and a merge
// that takes the file away loses none. A write that fails leaves the file as
// it was. Each line must be as StoredLine keeps it, or empty (stored as " ");
// anything else, or other than three lines, is failure 5: the file takes only
// whole records.
void AppendRecord(std::string_view dosName, std::span<const std::string> lines);

}  // namespace aph
