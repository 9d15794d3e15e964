// A typed answer against a reading of the rules, character by character: a
// whole line is taken as typed; a single item loses the blanks around it and
// its double quotes, and a comma outside quotes, or text after the closing
// quote, asks for the line again. An item taken comes back the same when it
// is typed again in quotes between blanks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_dir.h"
#include "setup/answer.h"

namespace {

using aph::AnswerForm;
using aph::TakeAnswer;
using aph::fuzz::Finding;

std::optional<std::string> SingleItem(std::string_view typed) {
  enum class At { kBefore, kPlain, kQuoted, kAfterQuote } at = At::kBefore;
  std::string item;
  std::string blanks;  // inside a plain item, kept only if more follows
  for (char c : typed) {
    switch (at) {
      case At::kBefore:
        if (c == ' ') break;
        if (c == '"') {
          at = At::kQuoted;
          break;
        }
        at = At::kPlain;
        [[fallthrough]];
      case At::kPlain:
        if (c == ',') return std::nullopt;
        if (c == ' ') {
          blanks += c;
        } else {
          item += blanks + c;
          blanks.clear();
        }
        break;
      case At::kQuoted:
        if (c == '"') {
          at = At::kAfterQuote;
        } else {
          item += c;
        }
        break;
      case At::kAfterQuote:
        if (c != ' ') return std::nullopt;
        break;
    }
  }
  return item;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view typed(reinterpret_cast<const char*>(data), size);
  if (TakeAnswer(AnswerForm::WholeLine, typed) != std::string(typed)) {
    Finding("a whole line not taken as typed");
  }
  const std::optional<std::string> item = TakeAnswer(AnswerForm::SingleItem, typed);
  if (item != SingleItem(typed)) Finding("a single item read against the rules");
  if (item && item->find('"') == std::string::npos &&
      TakeAnswer(AnswerForm::SingleItem, "  \"" + *item + "\"  ") != item) {
    Finding("an item typed again in quotes reads otherwise");
  }
  return 0;
}
