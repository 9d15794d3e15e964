#pragma once

namespace aph {

// The most quotes one call may add: APHORIUM_MOST_QUOTES, 20 when unset.
// Failure 5, naming the setting, when it is not a whole number.
int MostQuotesPerCall();

// The call starts: from now on it may add `most` quotes.
void CountQuotesFrom(int most);

// Menu choice "A": three lines from the caller into QUOTES.ADD as one record,
// thanks, two log lines, and rows 12 to 19 blanked again. Once the call has
// added its most, only a line telling the caller so.
void AddQuote();

}  // namespace aph
