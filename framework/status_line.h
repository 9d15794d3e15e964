#pragma once

namespace aph {

// Reckons the caller's time (NowMinute, ElapsedMinutes, MinutesUsed,
// MinutesLeft) and, with the local display on, redraws status rows 24 and 25.
// Only the local screen is touched.
void UpdateStatusLine();

// UpdateStatusLine after blanking rows 24 and 25, as a clear screen does: with
// the local display on, the rows end as the fields drawn over blanks, whatever
// they held before.
void RedrawStatusLine();

// Fills rows 24 and 25 with blanks in black on light grey.
void BlankStatusRows();

// Swaps the status rows for the sysop's key legend and back.
void ToggleKeyHelp();

}  // namespace aph
