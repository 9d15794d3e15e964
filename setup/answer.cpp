#include "setup/answer.h"

namespace aph {
namespace {

std::string_view WithoutBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// As INPUT did: a comma outside quotes would start a second item, and text
// after the closing quote is refused rather than silently dropped. An unclosed
// quote runs to the end of the line, kept as typed. A quote that does not
// open the item is an ordinary character.
std::optional<std::string> SingleItem(std::string_view typed) {
  const std::string_view item = WithoutBlanks(typed);
  if (item.empty() || item.front() != '"') {
    if (item.find(',') != std::string_view::npos) return std::nullopt;
    return std::string(item);
  }
  const std::string_view quoted = typed.substr(typed.find('"') + 1);
  const size_t close = quoted.find('"');
  if (close == std::string_view::npos) return std::string(quoted);
  if (!WithoutBlanks(quoted.substr(close + 1)).empty()) return std::nullopt;
  return std::string(quoted.substr(0, close));
}

}  // namespace

std::optional<std::string> TakeAnswer(AnswerForm form, std::string_view typed) {
  if (form == AnswerForm::WholeLine) return std::string(typed);
  return SingleItem(typed);
}

}  // namespace aph
