#pragma once

#include <cstdint>

namespace aph {

// The record a run started `seconds` after midnight publishes: 1 to `count`,
// each equally likely over the seeds a clock gives; 1 when `count` is 0.
std::int64_t ChosenRecord(double seconds, std::int64_t count);

// Picks a quote of QUOTES at random into THETAG.TMP.
void Pickquotes();

}  // namespace aph
