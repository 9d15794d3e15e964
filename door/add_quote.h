#pragma once

namespace aph {

// Menu choice "A": three lines from the caller into QUOTES.ADD as one record,
// thanks, two log lines, and rows 12 to 19 blanked again.
void AddQuote();

}  // namespace aph
