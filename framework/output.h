#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace aph {

enum class TextCase { kAsIs, kUpper, kLower };

// How and where ShowText puts its text. `fore` has no default, so that every
// call names its colour (GCC warns where one does not). Row or column 0 keeps
// the tracked position; a centred text ignores the column, and one longer
// than 80 is failure 5. With markup only the marked part blinks; the bell
// goes to the caller alone.
struct ShowOptions {
  int fore;
  int back = 0;
  int row = 0;
  int column = 0;
  bool centre = false;
  TextCase textCase = TextCase::kAsIs;
  bool blink = false;
  bool bell = false;
  bool lineEnd = false;
};

struct Marker;

// Where a text's colour-markup pair lies; no marker when it has none.
struct MarkupPair {
  std::size_t first = 0;
  std::size_t second = 0;
  const Marker* marker = nullptr;
};

// All that a text's bytes for the caller are built from besides the text.
// `fore` is the marked part's colour, or the whole text's without markup;
// `plainFore` that of the parts around the marked one.
struct SentForm {
  int row = 0;
  int column = 0;
  int plainFore = 0;
  int fore = 0;
  int back = 0;
  bool ansi = false;
  bool colour = false;
  bool markup = false;
  bool bell = false;
  TextCase textCase = TextCase::kAsIs;
  bool operator==(const SentForm&) const = default;
};

// A text shown again and again, as the prompt of every page is: its markup
// is found once, and its bytes for the caller are built again only when
// their form differs from the last showing's.
class MarkedText {
 public:
  explicit MarkedText(std::string text);
  std::string_view Text() const { return text_; }

 private:
  friend void ShowText(const MarkedText& text, const ShowOptions& options);

  std::string text_;
  MarkupPair markup_;
  mutable std::optional<SentForm> sentForm_;
  mutable std::string sent_;
};

// The one output path to the caller and the local screen. `text` may carry
// one colour-markup pair. Sends the caller one write; the closing CR LF and a
// blink reset go separately.
void ShowText(std::string_view text, const ShowOptions& options);
void ShowText(const MarkedText& text, const ShowOptions& options);

// Ends the line `count` times on both screens.
void NewLines(int count);

// Clears the caller's screen and the local session area, homes the position
// and redraws the status rows.
void ClearScreen();

}  // namespace aph
