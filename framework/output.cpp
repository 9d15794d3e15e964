#include "framework/output.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "dropfile/session_info.h"
#include "framework/caller_line.h"
#include "framework/error_trap.h"
#include "framework/framework_state.h"
#include "framework/status_line.h"
#include "terminal/local_screen.h"
#include "terminal/text_case.h"

namespace aph {
namespace {

constexpr int kShowTextLocation = 4444;
constexpr int kNewLinesLocation = 4445;
constexpr int kClearScreenLocation = 4446;

constexpr int kLastRow = 23;
constexpr int kLastColumn = 80;

// The ANSI digit of each PC colour: the PC counts blue, green and red as bits
// 1, 2 and 4, ANSI the other way round.
constexpr char kAnsiColour[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
// Added to a foreground 0-15, the same colour blinking.
constexpr int kBlink = 16;

constexpr std::string_view kResetSequence = "\x1b[0m";

struct Colour {
  int fore;
  int back;
};

// The SGR that sets a colour. Its first digit is 1 for the bright colours
// 8-15, and 5 for the blinking ones, which so lose their shine.
void AppendColour(std::string& out, const Colour& colour) {
  const char intensity = colour.fore >= kBlink ? '5' : colour.fore >= 8 ? '1' : '0';
  const char sequence[] = {
      FrameworkState::EscChar[0], '[', intensity, ';', '3', kAnsiColour[colour.fore % 8], ';', '4',
      kAnsiColour[colour.back],   'm'};
  out.append(sequence, sizeof sequence);
}

// Out-of-range colours become white on black; a caller who asked for no
// colour gets white on black whatever was asked, on both screens.
Colour ColourStep(const SessionInfo& session, int fore, int back) {
  if (fore < 0 || fore > 15) fore = 15;
  if (back < 0 || back > 7) back = 0;
  if (session.CallerAnsi == 0) {
    fore = 15;
    back = 0;
  }
  return {fore, back};
}

}  // namespace

// A markup character, with the colour of the marked part and its colour when
// a "*" stands before the opening marker.
struct Marker {
  char mark;
  int colour;
  int dimColour;
};

namespace {

// In the order they are looked for.
constexpr Marker kMarkers[] = {
    {'@', 11, 3}, {'^', 12, 4}, {'|', 13, 5}, {'~', 9, 1}, {'`', 10, 2}, {'{', 14, 6}, {'}', 15, 7},
};

// The first two occurrences of a marker; no marker when there is no pair.
// Case changes letters only, so a pair found in a text holds in its cased
// forms too.
MarkupPair FindPair(std::string_view text) {
  for (const Marker& marker : kMarkers) {
    const size_t first = text.find(marker.mark);
    if (first == std::string_view::npos) continue;
    const size_t second = text.find(marker.mark, first + 1);
    if (second != std::string_view::npos) return {first, second, &marker};
  }
  return {};
}

// Put together first and appended once.
void AppendCursor(std::string& out, int row, int column) {
  constexpr std::ptrdiff_t kDigits = 11;  // room for any int
  char sequence[2 + kDigits + 1 + kDigits + 1] = {FrameworkState::EscChar[0], '['};
  char* at = std::to_chars(sequence + 2, sequence + 2 + kDigits, row).ptr;
  *at++ = ';';
  at = std::to_chars(at, at + kDigits, column).ptr;
  *at++ = 'f';
  out.append(sequence, at);
}

// The parts of a text around its markup pair, the markers left out.
struct Marked {
  std::string_view before, middle, after;
};

// The caller's bytes for `text`, whose `marked` parts count when the form
// has markup.
void BuildSent(std::string& sent, std::string_view text, const Marked& marked,
               const SentForm& form) {
  sent.clear();
  if (form.ansi) AppendCursor(sent, form.row, form.column);
  if (form.ansi && form.colour) {
    if (form.markup) {
      if (!marked.before.empty()) {
        AppendColour(sent, {form.plainFore, form.back});
        sent += marked.before;
      }
      AppendColour(sent, {form.fore, form.back});
      sent += marked.middle;
      sent += kResetSequence;
      AppendColour(sent, {form.plainFore, form.back});
      sent += marked.after;
    } else {
      AppendColour(sent, {form.fore, form.back});
      sent += text;
    }
  } else if (form.markup) {
    sent += marked.before;
    sent += marked.middle;
    sent += marked.after;
  } else {
    sent += text;
  }
  if (form.bell) sent += '\a';
}

// `found` is the asked text's markup pair. With `keptForm`, `sent` holds the
// bytes last built in that form and is built again only in another.
void ShowTextSteps(std::string_view asked, const MarkupPair& found, const ShowOptions& options,
                   std::optional<SentForm>* keptForm, std::string& sent) {
  FrameworkState& state = Framework();
  SessionInfo& session = Session();

  int atRow = options.row != 0 ? options.row : state.CursorRow;
  int atColumn = options.column != 0 ? options.column : state.CursorCol;
  std::string cased;
  if (options.textCase != TextCase::kAsIs) {
    cased = options.textCase == TextCase::kUpper ? UpperCase(asked) : LowerCase(asked);
  }
  const std::string_view text = options.textCase != TextCase::kAsIs ? cased : asked;
  if (options.centre) {
    if (text.size() > kLastColumn) throw Failure{5};
    atColumn = (kLastColumn - static_cast<int>(text.size())) / 2;
  }

  Colour colour = ColourStep(session, options.fore, options.back);
  const MarkupPair pair = state.LiteralNext == 0 ? found : MarkupPair{};
  const int plainFore = colour.fore;
  Marked marked;
  if (pair.marker != nullptr) {
    const bool dimmed = pair.first > 0 && text[pair.first - 1] == '*';
    marked.before = text.substr(0, dimmed ? pair.first - 1 : pair.first);
    marked.middle = text.substr(pair.first + 1, pair.second - pair.first - 1);
    marked.after = text.substr(pair.second + 1);
    colour =
        ColourStep(session, dimmed ? pair.marker->dimColour : pair.marker->colour, colour.back);
  }
  if (options.blink) colour.fore += kBlink;

  atRow = std::clamp(atRow, 1, kLastRow);
  atColumn = std::clamp(atColumn, 1, kLastColumn);
  state.CursorRow = static_cast<std::int16_t>(atRow);
  state.CursorCol = static_cast<std::int16_t>(atColumn);

  const SentForm form = {.row = atRow,
                         .column = atColumn,
                         .plainFore = plainFore,
                         .fore = colour.fore,
                         .back = colour.back,
                         .ansi = session.AnsiDetected == -1,
                         .colour = session.CallerAnsi != 0,
                         .markup = pair.marker != nullptr,
                         .bell = options.bell,
                         .textCase = options.textCase};
  if (keptForm == nullptr || *keptForm != form) {
    BuildSent(sent, text, marked, form);
    if (keptForm != nullptr) *keptForm = form;
  }
  TheCallerLine().Send(sent);

  LocalScreen& screen = TheLocalScreen();
  if (session.LocalDisplayOn == -1) {
    if (pair.marker != nullptr) {
      screen.SetColour(plainFore, colour.back);
      screen.Locate(atRow, atColumn);
      screen.Print(marked.before);
      screen.SetColour(colour.fore, colour.back);
      screen.Print(marked.middle);
      screen.SetColour(plainFore, colour.back);
      screen.Print(marked.after);
    } else {
      screen.SetColour(colour.fore, colour.back);
      screen.Locate(atRow, atColumn);
      screen.Print(text);
    }
  }

  if (options.lineEnd) {
    NewLines(1);
  } else {
    state.CursorCol = static_cast<std::int16_t>(
        std::min<size_t>(kLastColumn, static_cast<size_t>(atColumn) + text.size()));
  }
  if (session.AnsiDetected == -1 && options.blink) TheCallerLine().Send(kResetSequence);
  screen.SetColour(15, 0);
  state.LiteralNext = 0;
}

void NewLinesSteps(int count) {
  FrameworkState& state = Framework();
  const SessionInfo& session = Session();
  for (int i = 0; i < count; ++i) {
    TheCallerLine().Send(FrameworkState::CrLf);
    if (session.LocalDisplayOn == -1) TheLocalScreen().NewLine();
    if (state.CursorRow + 1 > kLastRow) {
      // The caller's terminal gets a second line end at the bottom row, as
      // it always has.
      TheCallerLine().Send(FrameworkState::CrLf);
      state.CursorRow = kLastRow;
    } else {
      ++state.CursorRow;
    }
    state.CursorCol = 1;
  }
}

void ClearScreenSteps() {
  FrameworkState& state = Framework();
  const SessionInfo& session = Session();
  state.CursorRow = 1;
  state.CursorCol = 1;
  TheCallerLine().Send(session.AnsiDetected == -1 ? FrameworkState::AnsiClearScreen : "\f");
  if (session.LocalDisplayOn == -1) {
    LocalScreen& screen = TheLocalScreen();
    // The status rows are blanked and drawn again below: only the session's
    // rows are cleared.
    screen.SetWindow(1, kLastRow);
    screen.SetColour(7, 0);
    screen.Clear();
    screen.Locate(1, 1);
    screen.ShowCursor(true);
  }
  // The time reckoning runs even with the local display off: the time limit
  // reads it, and a caller must not be timed out before it first ran.
  RedrawStatusLine();
}

}  // namespace

MarkedText::MarkedText(std::string text) : text_(std::move(text)), markup_(FindPair(text_)) {}

void ShowText(std::string_view text, const ShowOptions& options) {
  WithReportTrap(kShowTextLocation, [&] {
    // Kept between calls, so that showing a text allocates nothing.
    static std::string sent;
    const MarkupPair pair = Framework().LiteralNext == 0 ? FindPair(text) : MarkupPair{};
    ShowTextSteps(text, pair, options, nullptr, sent);
  });
}

void ShowText(const MarkedText& text, const ShowOptions& options) {
  WithReportTrap(kShowTextLocation, [&] {
    ShowTextSteps(text.text_, text.markup_, options, &text.sentForm_, text.sent_);
  });
}

void NewLines(int count) {
  WithReportTrap(kNewLinesLocation, [&] { NewLinesSteps(count); });
}

void ClearScreen() {
  WithReportTrap(kClearScreenLocation, [] { ClearScreenSteps(); });
}

}  // namespace aph
