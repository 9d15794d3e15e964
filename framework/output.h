#pragma once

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

// The one output path to the caller and the local screen. `text` may carry
// one colour-markup pair. Sends the caller one write; the closing CR LF and a
// blink reset go separately.
void ShowText(std::string_view text, const ShowOptions& options);

// Ends the line `count` times on both screens.
void NewLines(int count);

// Clears the caller's screen and the local session area, homes the position
// and redraws the status rows.
void ClearScreen();

}  // namespace aph
