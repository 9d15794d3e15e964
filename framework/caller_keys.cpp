#include "framework/caller_keys.h"

#include <limits>
#include <string_view>

namespace aph {
namespace {

constexpr unsigned char kBackspace = 8;
constexpr unsigned char kEscape = 27;
constexpr unsigned char kDelete = 127;

// A terminal sends a key's sequence at once; a modem line or a slow network
// may still space its bytes out a little.
constexpr double kGiveUpSeconds = 0.5;

}  // namespace

unsigned char CallerKeys::Take(unsigned char byte) {
  const char c = static_cast<char>(byte);
  if (overlong_.Inside() && overlong_.Swallow(std::string_view(&c, 1)) == 1) {
    lastByte_ = TheClock().Now();
    return 0;
  }
  if (held_.empty() && byte != kEscape) return byte == kDelete ? kBackspace : byte;
  held_ += c;
  lastByte_ = TheClock().Now();
  const EscapeMatch match = MatchEscape(held_);
  switch (match.kind) {
    case EscapeMatch::Kind::kPartial:
      return 0;
    case EscapeMatch::Kind::kWhole:
      held_.clear();
      return 0;
    case EscapeMatch::Kind::kOverlong:
      held_.clear();
      overlong_.Begin();
      return 0;
    case EscapeMatch::Kind::kBroken:
    case EscapeMatch::Kind::kNone:
      break;
  }
  // The byte that cut a sequence off is a key of its own; the rest is dropped.
  const bool cutOff = match.length < held_.size();
  const auto last = static_cast<unsigned char>(held_.back());
  held_.clear();
  return cutOff ? Take(last) : 0;
}

void CallerKeys::Quiet() {
  if (SecondsToGiveUp() > 0) return;
  held_.clear();
  overlong_.GiveUp();
}

double CallerKeys::SecondsToGiveUp() const {
  if (held_.empty() && !overlong_.Inside()) return std::numeric_limits<double>::infinity();
  return kGiveUpSeconds - SecondsSince(lastByte_);
}

}  // namespace aph
