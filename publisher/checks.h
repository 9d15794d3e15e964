#pragma once

namespace aph {

// Each returns only when its file holds something; otherwise it tells the
// sysop how to set it up, leaves an empty file of that name and ends the run.
void CheckQuotes();
void CheckCfg();

}  // namespace aph
