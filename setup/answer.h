#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace aph {

// How a typed line becomes an answer, after BASIC's LINE INPUT and INPUT.
enum class AnswerForm {
  WholeLine,   // the line as typed, blanks included
  SingleItem,  // one item: blanks around dropped, double quotes taken off
};

// The answer in `typed`, or nothing when the line must be typed again
// ("Redo from start").
std::optional<std::string> TakeAnswer(AnswerForm form, std::string_view typed);

}  // namespace aph
