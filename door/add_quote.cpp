#include "door/add_quote.h"

#include <array>
#include <string>

#include "common/quote_record.h"
#include "door/door_log.h"
#include "door/door_trap.h"
#include "dropfile/session_info.h"
#include "framework/framework_state.h"
#include "framework/line_input.h"
#include "framework/output.h"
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

}  // namespace

void AddQuote() {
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
