/*
 * Feeds bytes one at a time to the filter between the caller's line and line input, and checks
 * that an escape sequence too long to keep is swallowed to its end. Time moves when a test
 * advances the fake clock.
 */
#include "framework/caller_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/door_session.h"
#include "tests/support/fake_clock.h"

namespace aph {
namespace {

// What line input takes of `bytes`, each in the same instant.
std::string Taken(CallerKeys& keys, const std::string& bytes) {
  std::string taken;
  for (char c : bytes) {
    // Zero means that the byte gives line input nothing, or nothing yet.
    if (const unsigned char key = keys.Take(static_cast<unsigned char>(c)); key != 0) {
      taken += static_cast<char>(key);
    }
  }
  return taken;
}

// It has no final byte, so what follows decides how it ends.
const std::string kLongParameters = "\x1b[" + std::string(20, '1');

struct LongCase {
  const char* name;
  std::string bytes;
  std::string taken;
};

class LongSequence : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongSequence, IsDroppedWholeWithoutBeingHeld) {
  test::FakeClock clock;
  CallerKeys keys;
  EXPECT_EQ(Taken(keys, GetParam().bytes), GetParam().taken);
}

INSTANTIATE_TEST_SUITE_P(Cases, LongSequence,
                         ::testing::ValuesIn(std::vector<LongCase>{
                             {"UpToItsFinalByte", "\x1b[1;2;3;4;5;6;7;8mab", "ab"},
                             {"CutOffByEnter", kLongParameters + "\r", "\r"},
                             {"CutOffByTheNextSequence", kLongParameters + "\x1b[Ax", "x"},
                             {"CutOffByDel", kLongParameters + "\x7f", "\b"},
                         }),
                         test::CaseName());

TEST(CallerKeys, QuietGivesUpALongSequence) {
  test::FakeClock clock;
  CallerKeys keys;
  Taken(keys, kLongParameters);
  clock.Advance(0.4);
  keys.Quiet();
  // After 0.4 seconds the sequence is still open and swallows the "1", which starts the wait anew:
  // more than 0.4 seconds are left again. After 0.5 quiet seconds "5m" is plain typing.
  EXPECT_EQ(Taken(keys, "1"), "");
  EXPECT_GT(keys.SecondsToGiveUp(), 0.4);
  clock.Advance(0.5);
  keys.Quiet();
  EXPECT_EQ(Taken(keys, "5m"), "5m");
}

}  // namespace
}  // namespace aph
