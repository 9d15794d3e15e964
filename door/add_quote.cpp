#include "door/add_quote.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/quote_record.h"
#include "door/door_log.h"
#include "door/door_trap.h"
#include "dropfile/session_info.h"
#include "framework/framework_state.h"
#include "framework/line_input.h"
#include "framework/output.h"
#include "platform/environment.h"
#include "platform/failure.h"
#include "terminal/text_case.h"

namespace aph {
namespace {

constexpr int kInstructionRow = 12;
constexpr int kFirstLineRow = 13;
constexpr int kDashRow = 16;
constexpr int kThanksRow = 17;
constexpr int kLastRow = 19;
constexpr int kLineLength = 79;

constexpr std::string_view kInstruction =
    "Enter quote on lines below. Press <ENTER> to leave a line blank. 3 lines only!";
constexpr std::string_view kNoMore = "You have added as many quotes as one call may. Thank you!";

constexpr char kMostQuotesSetting[] = "APHORIUM_MOST_QUOTES";
// A caller who streams keys at the menu would otherwise add a quote for
// every four lines' worth, thousands a minute.
constexpr int kMostQuotesUnset = 20;
// Digits enough for any sensible limit, few enough for an int.
constexpr size_t kMostQuotesDigits = 9;

struct QuoteCount {
  int most = kMostQuotesUnset;
  int added = 0;
};

QuoteCount& Count() {
  static QuoteCount count;
  return count;
}

}  // namespace

int MostQuotesPerCall() {
  const std::string value = EnvironmentValue(kMostQuotesSetting);
  if (value.empty()) return kMostQuotesUnset;
  if (value.size() > kMostQuotesDigits ||
      !std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; })) {
    throw Failure{5, 0, std::string(kMostQuotesSetting) + ": \"" + value + "\""};
  }
  return std::stoi(value);
}

void CountQuotesFrom(int most) { Count() = {most, 0}; }

void AddQuote() {
  QuoteCount& count = Count();
  if (count.added >= count.most) {
    ShowText(kNoMore, {.fore = 12, .row = kInstructionRow, .column = 1, .lineEnd = true});
    return;
  }

  ShowText(kInstruction, {.fore = 14, .row = kInstructionRow, .column = 1, .lineEnd = true});
  ShowText(std::string(kLineLength, '-'),
           {.fore = 15, .row = kDashRow, .column = 1, .lineEnd = true});

  std::array<std::string, 3> lines;
  for (size_t i = 0; i < lines.size(); ++i) {
    ShowText("", {.fore = 15, .row = kFirstLineRow + static_cast<int>(i), .column = 1});
    LineInput({.maxLength = kLineLength, .echoFore = 15});
    lines[i] = StoredLine(Framework().LastInput);
  }
  // Written whole only now: a session that ends while the caller types leaves
  // no part of a record behind.
  AppendRecord("QUOTES.ADD", lines);
  ++count.added;

  ShowText("Thanks for the quote, " + LowerCase(Session().UserName),
           {.fore = 12, .row = kThanksRow, .column = 1});
  WriteDoorLog("* Quote added (something like): ");
  WriteDoorLog("* " + lines[2]);
  PressEnter();

  EnterSection(DoorSection::AfterChoice);
  for (int row = kInstructionRow; row <= kLastRow; ++row) {
    ShowText(std::string(kLineLength, ' '), {.fore = 15, .row = row, .column = 1});
  }
}

}  // namespace aph
