#pragma once

namespace aph {

// The whole run of pithmerg: moves every line of QUOTES.ADD to the end of
// QUOTES, first finishing a merge that an earlier run left part-way.
void PithmergMain();

}  // namespace aph
