#include "setup/answer.h"

#include "common/text_trim.h"

namespace aph {
namespace {

// As INPUT did: a comma outside quotes would start a second item, and text
// after the closing quote is refused rather than silently dropped. An unclosed
// quote runs to the end of the line, kept as typed. A quote that does not
// open the item is an ordinary character.
std::optional<std::string> SingleItem(std::string_view typed) {
  const std::string item = Trim(typed);
  if (item.empty() || item.front() != '"') {
    if (item.find(',') != std::string::npos) return std::nullopt;
    return item;
  }
  const std::string_view quoted = typed.substr(typed.find('"') + 1);
  const size_t close = quoted.find('"');
  if (close == std::string_view::npos) return std::string(quoted);
  if (!Trim(quoted.substr(close + 1)).empty()) return std::nullopt;
  return std::string(quoted.substr(0, close));
}

}  // namespace

std::optional<std::string> TakeAnswer(AnswerForm form, std::string_view typed) {
  if (form == AnswerForm::WholeLine) return std::string(typed);
  return SingleItem(typed);
}

}  // namespace aph
