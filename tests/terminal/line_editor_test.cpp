/*
 * Types byte sequences into a LineEditor and checks the finished line, the editor's state and the
 * echo meant for the terminal. Type feeds the bytes one at a time, flushes after each burst as a
 * pause in typing would, and collects the echo. RowShown then replays that echo on a model of one
 * terminal row, so that what the user would see can be compared with what the editor holds.
 * Answers are in code page 437 whether the input was UTF-8 or not.
 */
#include "terminal/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace aph {
namespace {

struct Typing {
  std::vector<std::string> bursts;  // each typed in one go, then a pause
  std::string answer;
  // When false, the typed bytes are code page 437 already: 0x82 is é by itself.
  bool utf8 = true;
  std::size_t width = 60;
};

// Feeds byte by byte, as the console reads the terminal, and stops at the
// key that ends the line. Returns everything echoed.
std::string Type(LineEditor& editor, const std::vector<std::string>& bursts) {
  std::string echo;
  for (const std::string& burst : bursts) {
    for (char c : burst) {
      // Bytes after the end of the line are never fed, so the test for Ctrl+C can type on after it
      // without effect.
      if (editor.GetState() != LineEditor::State::Editing) break;
      editor.Feed(std::string_view(&c, 1));
    }
    // The pause settles a lone ESC at the end of a burst, which clears the line; without it the
    // next burst's first letter would turn it into an Alt key.
    editor.Flush();
    echo += editor.TakeEcho();
  }
  return echo;
}

// What a terminal's row shows after the echo up to its line end, trailing
// blanks dropped.
std::string RowShown(std::string_view echo) {
  std::string row;
  std::size_t cursor = 0;
  for (char c : echo) {
    if (c == '\n') break;
    if (c == '\a') continue;
    if (c == '\b') {
      // A backspace only moves the cursor and erases nothing; at the start of the row it does
      // nothing.
      if (cursor > 0) --cursor;
      continue;
    }
    // The row grows only when the cursor stands at its end; elsewhere the character replaces the
    // one under the cursor, as on a terminal.
    if (cursor == row.size()) row += c;
    row[cursor++] = c;
  }
  // For a row of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the result
  // is empty.
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

TEST(LineEditor, KeysMakeTheAnswerTheScreenShows) {
  // Keys with no meaning in a line, such as Tab, F1, Insert and Alt+x, must leave it as it was. A
  // pause after ESC empties the line and puts the cursor at its start, so the burst typed next is
  // the whole answer.
  const Typing cases[] = {
      {{"Night Owl\r"}, "Night Owl"},
      {{"abc\n"}, "abc"},
      {{"ab\x1b[Dc\r"}, "acb"},
      {{"\x1b[Dab\r"}, "ab"},
      {{"ac\x1b[D\x1b[D\x1b[Cb\r"}, "abc"},
      {{"ab\x1b[C\x1b[Cc\r"}, "abc"},
      {{"bc\x1b[Ha\r"}, "abc"},
      {{"ac\x1b[H\x1b[Fd\r"}, "acd"},
      {{"abx\x7f"
        "c\r"},
       "abc"},
      {{"abx\bc\r"}, "abc"},
      {{"abxc\x1b[D\x7f\r"}, "abc"},
      {{"\x7f\x7f"
        "a\r"},
       "a"},
      {{"abxc\x1b[D\x1b[D\x1b[3~\r"}, "abc"},
      {{"abc\x1b[3~\r"}, "abc"},
      {{"Owl Roost\x1b", "Night Owl\r"}, "Night Owl"},
      {{"abc\x1b[D\x1b", "x\r"}, "x"},
      {{"a\tb\x01\x1a\x04\x1b[2~\x1bOP\x1b[A\x1b[1;5Dc\r"}, "abc"},
      {{"a\x1bxb\r"}, "ab"},  // Alt+x
      {{"Caf\xc3\xa9\r"}, "Caf\x82"},
      {{"\xe2\x95\x94\xe2\x95\x90\r"}, "\xc9\xcd"},
      {{"a\xf0\x9f\x98\x80z\r"}, "az"},  // no glyph
      {{"“Owl’s” – Nest\r"}, "\"Owl's\" - Nest"},
      {{"\xc3\xb8re\r"}, "ore"},  // ø: no Alt keys here, whatever the locale
      {{"Qu\xc3\xa9\x7fill\r"}, "Quill"},
      {{"Caf\x82\r"}, "Caf\x82", false},
      {{"\xc9\xcd\x7f\r"}, "\xc9", false},
  };
  for (const Typing& c : cases) {
    // The echo is replayed from an empty row, so each case needs an editor of its own.
    LineEditor editor(c.utf8, c.width);
    const std::string echo = Type(editor, c.bursts);
    const std::string typed = c.bursts.front();
    EXPECT_EQ(editor.GetState(), LineEditor::State::Entered) << typed;
    EXPECT_EQ(editor.Line(), c.answer) << typed;
    EXPECT_EQ(RowShown(echo), c.answer) << typed;
    EXPECT_TRUE(echo.ends_with("\n")) << typed;
  }
}

TEST(LineEditor, BytesThatAreNotUtf8CostOnlyThemselves) {
  // A byte that breaks off a character is still read for itself: 0xe9 announces two more bytes,
  // the 't' is not one of them, and only 0xe9 is lost.
  const Typing cases[] = {
      {{"\xe9tude Owl\r"}, "tude Owl"}, {{"a\xe2\x95z\r"}, "az"},
      {{"\xff\x80x\r"}, "x"},           {{"\xc3", "b\r"}, "b"},  // torn by a pause
      {{"\x80\xbf\xc3\xa9\r"}, "\x82"},
  };
  for (const Typing& c : cases) {
    LineEditor editor(c.utf8, c.width);
    Type(editor, c.bursts);
    EXPECT_EQ(editor.Line(), c.answer) << c.bursts.front();
  }
}

TEST(LineEditor, EchoMovesTheCursorWithBackspaces) {
  // An insertion rewrites the rest of the line and steps back over it: with the cursor on the b of
  // ab, c echoes as c, b and one backspace. A deletion also writes a blank over the last
  // character's old place, and so steps back one more.
  const struct {
    std::vector<std::string> bursts;
    std::string echo;
  } cases[] = {
      {{"ab\x1b[Dc"}, "ab\bcb\b"},
      {{"ab\x7f"}, "ab\b \b"},
      {{"abc\x1b[D\x1b[D\x1b[3~"}, "abc\b\bc \b\b"},
      {{"abc\x1b[H\x1b[F"}, "abc\b\b\babc"},
      {{"ab\x1b"}, "ab\b\b  \b\b"},
      {{"ab\r"}, "ab\n"},
  };
  for (const auto& c : cases) {
    LineEditor editor(true, 60);
    EXPECT_EQ(Type(editor, c.bursts), c.echo) << c.bursts.front();
  }
}

// A line longer than its field is kept whole: the field shows the part
// around the cursor, half a field along each time the cursor leaves it.
TEST(LineEditor, ALongLineScrollsSidewaysInItsField) {
  // With six columns, the seventh letter takes the cursor out of the field, and the view moves to
  // leave three letters before it: 7 - 3 = 4. End after Home does the same from position 8, giving
  // 5. Once the line is down to six letters it is shown from its start again.
  const struct {
    std::vector<std::string> bursts;
    std::string line;
    std::size_t first;
    std::string shown;
  } cases[] = {
      {{"abcdefgh"}, "abcdefgh", 4, "efgh"},
      {{"abcdefgh\x1b[H"}, "abcdefgh", 0, "abcdef"},
      {{"abcdefgh\x1b[H\x1b[F"}, "abcdefgh", 5, "fgh"},
      {{"abcdefgh\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D"}, "abcdefgh", 0, "abcdef"},
      {{"abcdefgh\x1b[Hxy"}, "xyabcdefgh", 0, "xyabcd"},
      {{"abcdefgh\x7f\x7f"}, "abcdef", 0, "abcdef"},
      {{"abcdefgh\x7f"}, "abcdefg", 4, "efg"},
      {{"abcdefgh\x1b[H\x1b[3~\x1b[3~\x1b[3~"}, "defgh", 0, "defgh"},
      {{"abcdefgh\x1b"}, "", 0, ""},
      {{std::string(200, 'x') + "\r"}, std::string(200, 'x'), 196, "xxxx"},
  };
  for (const auto& c : cases) {
    LineEditor editor(true, 6);
    const std::string echo = Type(editor, c.bursts);
    const std::string typed = c.bursts.front();
    EXPECT_EQ(editor.Line(), c.line) << typed;
    EXPECT_EQ(editor.FirstShown(), c.first) << typed;
    EXPECT_EQ(RowShown(echo), c.shown) << typed;
    EXPECT_LE(RowShown(echo).size(), 6u) << typed;
    EXPECT_EQ(echo.find('\a'), std::string::npos) << "nothing is refused: " << typed;
  }
  LineEditor narrow(true, 4);
  // The e takes the cursor to 5, so the view starts at 5 - 2 = 3: four backspaces reach the
  // field's start, d and e are written, two blanks cover the old c and d, and two backspaces
  // return to the cursor.
  EXPECT_EQ(Type(narrow, {"abcde"}), "abcd\b\b\b\bde  \b\b");
}

TEST(LineEditor, CtrlCBreaksOff) {
  LineEditor editor(true, 60);
  // The break is echoed as ^C and a line end, and nothing of def appears, as the editor has left
  // the Editing state by then.
  EXPECT_EQ(Type(editor, {"abc\x03"
                          "def\r"}),
            "abc^C\n");
  EXPECT_EQ(editor.GetState(), LineEditor::State::Broken);
}

}  // namespace
}  // namespace aph
