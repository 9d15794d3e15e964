/*
 * Checks how text becomes a whole number and how that number goes into a field of limited width.
 * TextToNumber takes the leading number and rounds it; StoreNumber stores a value or fails with
 * number 6 when the field cannot hold it.
 */
#include "dropfile/text_to_number.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/support/failure_of.h"

namespace aph {
namespace {

TEST(TextToNumber, TakesTheLeadingNumberRoundedHalvesToEven) {
  // Reading stops at the first character that cannot belong to the number, so "1E3" is 1:
  // exponents are not read. Leading blanks are skipped, but a tab, or a blank after the sign,
  // gives 0. Only an exact half goes to the even neighbour: 2.5 gives 2, but 2.50000001 gives 3.
  const struct {
    std::string text;
    std::int64_t value;
  } cases[] = {
      {"", 0},     {"abc", 0},   {"-", 0},          {".", 0},           {"  12abc", 12},
      {"+7", 7},   {"-3.5", -4}, {"-2.5", -2},      {"2.5", 2},         {"3.5", 4},
      {"0.5", 0},  {".5", 0},    {".51", 1},        {"2.50000001", 3},  {"2.4999", 2},
      {"-0.4", 0}, {"7.", 7},    {"  -12 34", -12}, {"1E3", 1},         {"0042", 42},
      {"\t5", 0},  {"- 5", 0},   {"32767", 32767},  {"-32768", -32768},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextToNumber, HugeValuesStayBeyondEveryFieldInsteadOfWrapping) {
  // 400 digits are more than 64 bits or a double can hold, so only the side of the 32-bit range is
  // checked, not a value.
  EXPECT_GT(TextToNumber(std::string(400, '9')), std::numeric_limits<std::int32_t>::max());
  EXPECT_LT(TextToNumber("-" + std::string(400, '9')), std::numeric_limits<std::int32_t>::min());
}

// The failure number StoreNumber meets, or 0 when the value went in.
template <typename Field>
int StoreFailure(const std::string& text, Field expected = 0) {
  // Cases that fail leave out the expected value, since the field is compared only after a store
  // that worked.
  Field field = 0;
  const int number = test::FailureOf([&] { StoreNumber(field, text); }).number;
  if (number == 0) {
    EXPECT_EQ(field, expected) << text;
  }
  return number;
}

TEST(StoreNumber, AValueThatDoesNotFitItsFieldIsOverflow) {
  EXPECT_EQ(StoreFailure<std::int16_t>("99999"), 6);
  // Rounding comes before the range check: 32767.5 goes to the even 32768 and no longer fits,
  // while 32766.5 below goes to 32766 and does.
  EXPECT_EQ(StoreFailure<std::int16_t>("32767.5"), 6);
  EXPECT_EQ(StoreFailure<std::int16_t>("-32769"), 6);
  EXPECT_EQ(StoreFailure<std::int32_t>(std::string(30, '9')), 6);
  EXPECT_EQ(StoreFailure<std::int32_t>("2147483648"), 6);
  EXPECT_EQ(StoreFailure<std::int16_t>("-32768", -32768), 0);
  EXPECT_EQ(StoreFailure<std::int16_t>("32766.5", 32766), 0);
  EXPECT_EQ(StoreFailure<std::int32_t>("99999", 99999), 0);
}

}  // namespace
}  // namespace aph
