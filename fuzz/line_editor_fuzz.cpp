// A line typed at a raw terminal: the same line, state and echo whether the
// bytes come whole, one by one or in pieces; the echo, played on one screen
// row, stays in the line's field and shows the part of the line the field
// holds, the whole line when it fits; the line holds no control byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_dir.h"
#include "terminal/line_editor.h"

namespace {

using aph::LineEditor;
using aph::fuzz::Finding;

struct Typed {
  LineEditor::State state;
  std::string line;
  std::size_t first;
  std::string echo;
  bool operator==(const Typed&) const = default;
};

Typed Type(bool utf8, std::size_t width, const aph::fuzz::Reads& reads) {
  LineEditor editor(utf8, width);
  std::string echo;
  for (std::string_view read : reads) {
    editor.Feed(read);
    echo += editor.TakeEcho();
  }
  editor.Flush();
  echo += editor.TakeEcho();
  return {editor.GetState(), editor.Line(), editor.FirstShown(), echo};
}

// The row a terminal shows after `echo`, up to the line end that Enter or
// ^C sends: every cell the echo wrote, blanks for the others.
std::string RowShown(std::string_view echo, std::size_t width) {
  std::string row(width, ' ');
  std::size_t cursor = 0;
  for (char c : echo) {
    if (c == '\b') {
      if (cursor == 0) Finding("a backspace before the start of the line");
      --cursor;
    } else {
      if (static_cast<unsigned char>(c) < 32) Finding("a control byte in the echo");
      if (cursor >= width) Finding("the echo runs past the line's field");
      row[cursor++] = c;
    }
  }
  return row;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool utf8 = data[0] & 1;
  const std::size_t width = (data[0] >> 1) % 81;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  const Typed typed = aph::fuzz::SameHoweverDelivered(
      bytes, data[1], [&](const aph::fuzz::Reads& reads) { return Type(utf8, width, reads); },
      "the line depends on how the bytes come");

  if (typed.first > typed.line.size()) Finding("the field starts past the line's end");
  if (typed.line.size() <= width && typed.first != 0)
    Finding("a line that fits is not shown whole");
  for (char c : typed.line) {
    if (static_cast<unsigned char>(c) < 32) Finding("a control byte in the line");
  }
  std::string_view echo = typed.echo;
  const std::string_view ending = typed.state == LineEditor::State::Entered  ? "\n"
                                  : typed.state == LineEditor::State::Broken ? "^C\n"
                                                                             : "";
  if (!echo.ends_with(ending)) Finding("the line's end is not echoed");
  echo.remove_suffix(ending.size());
  std::string shown = typed.line.substr(typed.first, width);
  shown.resize(width, ' ');
  if (RowShown(echo, width) != shown) Finding("the echo does not show the line");
  return 0;
}
