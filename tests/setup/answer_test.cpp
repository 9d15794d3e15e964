/*
 * Checks how TakeAnswer turns a typed line into an answer. As a whole line the text comes back
 * unchanged; as a single item it is trimmed, unquoted or refused. The single-item cases sit in a
 * table, whose failure messages put the typed text in brackets so that blanks show.
 */
#include "setup/answer.h"

#include <gtest/gtest.h>

namespace aph {
namespace {

// An empty optional is a refused line, which is not the same as an accepted empty answer.
constexpr std::optional<std::string_view> kRedo = std::nullopt;

TEST(TakeAnswer, WholeLineKeepsEverythingTyped) {
  for (std::string_view typed : {"", "  Night Owl, Inc.  ", "\"quoted\", too"}) {
    EXPECT_EQ(TakeAnswer(AnswerForm::WholeLine, typed), std::string(typed));
  }
}

TEST(TakeAnswer, SingleItem) {
  const struct {
    std::string_view typed;
    std::optional<std::string_view> answer;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"Ada", "Ada"},
      {"   Ada   ", "Ada"},
      {"Ada Lee", "Ada Lee"},
      {"\tAda", "\tAda"},  // only blanks are dropped
      {"Smith, John", kRedo},
      {",", kRedo},
      {"Ada,", kRedo},
      {"\"Smith, John\"", "Smith, John"},
      {"  \"  Ada \"  ", "  Ada "},
      {"\"\"", ""},
      {"\"Ada\"Lee", kRedo},
      {"\"Ada\" ,", kRedo},
      {"\"Ada\", \"Lee\"", kRedo},
      {"\"Ada, Lee ", "Ada, Lee "},
      {"\"", ""},
      {"O\"Brien", "O\"Brien"},
      {"O\"Brien, \"", kRedo},
  };
  for (const auto& c : cases) {
    const auto answer = TakeAnswer(AnswerForm::SingleItem, c.typed);
    // An assertion, not an expectation: a mismatch ends the test before *c.answer could be read
    // from an empty optional.
    ASSERT_EQ(answer.has_value(), c.answer.has_value()) << "[" << c.typed << "]";
    if (answer) {
      EXPECT_EQ(*answer, *c.answer) << "[" << c.typed << "]";
    }
  }
}

}  // namespace
}  // namespace aph
