#include "terminal/key_decoder.h"

#include "terminal/cp437.h"

namespace aph {
namespace {

constexpr char kEsc = 27;

// A sequence longer than any key's is noise; it is dropped, not held on to.
constexpr std::size_t kLongestSequence = 16;

struct KeySequence {
  std::string_view bytes;
  unsigned char scan;
};

// The PC's extended keys as xterm (normal and application cursor modes),
// VT220, rxvt, the Linux console, tmux and GNU screen spell them.
constexpr KeySequence kExtendedKeys[] = {
    {"\x1bOP", scan::kF1},       {"\x1bOQ", scan::kF1 + 1},   {"\x1bOR", scan::kF1 + 2},
    {"\x1bOS", scan::kF1 + 3},   {"\x1b[11~", scan::kF1},     {"\x1b[12~", scan::kF1 + 1},
    {"\x1b[13~", scan::kF1 + 2}, {"\x1b[14~", scan::kF1 + 3}, {"\x1b[[A", scan::kF1},
    {"\x1b[[B", scan::kF1 + 1},  {"\x1b[[C", scan::kF1 + 2},  {"\x1b[[D", scan::kF1 + 3},
    {"\x1b[[E", scan::kF1 + 4},  {"\x1b[15~", scan::kF1 + 4}, {"\x1b[17~", scan::kF1 + 5},
    {"\x1b[18~", scan::kF1 + 6}, {"\x1b[19~", scan::kF1 + 7}, {"\x1b[20~", scan::kF1 + 8},
    {"\x1b[21~", scan::kF1 + 9}, {"\x1b[23~", scan::kF11},    {"\x1b[24~", scan::kF12},
    {"\x1b[A", scan::kUp},       {"\x1bOA", scan::kUp},       {"\x1b[B", scan::kDown},
    {"\x1bOB", scan::kDown},     {"\x1b[C", scan::kRight},    {"\x1bOC", scan::kRight},
    {"\x1b[D", scan::kLeft},     {"\x1bOD", scan::kLeft},     {"\x1b[H", scan::kHome},
    {"\x1bOH", scan::kHome},     {"\x1b[1~", scan::kHome},    {"\x1b[7~", scan::kHome},
    {"\x1b[F", scan::kEnd},      {"\x1bOF", scan::kEnd},      {"\x1b[4~", scan::kEnd},
    {"\x1b[8~", scan::kEnd},     {"\x1b[5~", scan::kPageUp},  {"\x1b[6~", scan::kPageDown},
    {"\x1b[2~", scan::kInsert},  {"\x1b[3~", scan::kDelete},
};

// PC scan codes of the letter keys, a to z: Alt+letter is NUL and this.
constexpr unsigned char kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

LocalKey AltLetter(char c) {
  const int index = (c >= 'a' ? c - 'a' : c - 'A');
  return {0, kLetterScan[index], kShiftAlt};
}

LocalKey Character(unsigned char c) {
  switch (c) {
    case 0:
      return {0, 3, 0};  // Ctrl+@, as the BIOS gives it
    case 10:
      return {13, 0, 0};
    case 127:
      return {8, 0, 0};
    default:
      return {c, 0, 0};
  }
}

bool IsParameter(char c) { return c >= 0x20 && c <= 0x3f; }

bool IsFinal(char c) { return c >= 0x40 && c <= 0x7e; }

EscapeMatch Whole(std::string_view bytes, std::size_t length) {
  const std::string_view sequence = bytes.substr(0, length);
  for (const KeySequence& key : kExtendedKeys) {
    if (key.bytes == sequence) return {EscapeMatch::Kind::kWhole, length, key.scan};
  }
  return {EscapeMatch::Kind::kWhole, length, 0};
}

}  // namespace

EscapeMatch MatchEscape(std::string_view bytes) {
  using Kind = EscapeMatch::Kind;
  if (bytes.size() < 2) return {};
  if (bytes[1] == '[') {
    if (bytes.size() < 3) return {};
    if (bytes[2] == '[') return bytes.size() < 4 ? EscapeMatch{} : Whole(bytes, 4);
    std::size_t end = 2;
    while (end < bytes.size() && IsParameter(bytes[end])) ++end;
    if (end == bytes.size()) {
      if (bytes.size() <= kLongestSequence) return {};
      return {Kind::kOverlong, bytes.size()};
    }
    if (!IsFinal(bytes[end])) return {Kind::kBroken, end};
    return Whole(bytes, end + 1);
  }
  if (bytes[1] == 'O') {
    if (bytes.size() < 3) return {};
    if (IsFinal(bytes[2])) return Whole(bytes, 3);
  }
  return {Kind::kNone, 1};
}

std::size_t OverlongRest::Swallow(std::string_view bytes) {
  std::size_t length = 0;
  while (inside_ && length < bytes.size()) {
    const char c = bytes[length];
    inside_ = IsParameter(c);
    if (inside_ || IsFinal(c)) ++length;
  }
  return length;
}

void KeyDecoder::Feed(std::string_view bytes, std::deque<LocalKey>& keys) {
  held_.append(bytes);
  while (!held_.empty() && DecodeOne(keys)) {
  }
}

void KeyDecoder::Flush(std::deque<LocalKey>& keys) {
  while (!held_.empty()) {
    if (DecodeOne(keys)) continue;
    if (held_[0] == kEsc && held_.size() >= 2 && IsLetter(held_[1])) {
      keys.push_back(AltLetter(held_[1]));
      held_.erase(0, 2);
    } else if (held_[0] == kEsc) {
      keys.push_back({27, 0, 0});
      held_.erase(0, 1);
    } else {
      TakeNotUtf8(1, keys);  // a torn UTF-8 character, or the meta form of Alt
    }
  }
  overlong_.GiveUp();
}

bool KeyDecoder::DecodeOne(std::deque<LocalKey>& keys) {
  if (overlong_.Inside()) {
    held_.erase(0, overlong_.Swallow(held_));
    return true;
  }
  const auto lead = static_cast<unsigned char>(held_[0]);
  if (lead == kEsc) return DecodeEscape(keys);
  if (lead >= 0x80) return DecodeUtf8(keys);
  keys.push_back(Character(lead));
  held_.erase(0, 1);
  return true;
}

bool KeyDecoder::DecodeEscape(std::deque<LocalKey>& keys) {
  const EscapeMatch match = MatchEscape(held_);
  switch (match.kind) {
    case EscapeMatch::Kind::kPartial:
      return false;
    case EscapeMatch::Kind::kWhole:
      // Keys this table does not know are swallowed.
      if (match.scan != 0) keys.push_back({0, match.scan, 0});
      break;
    case EscapeMatch::Kind::kBroken:
      break;  // dropped; what cut it off is the next key
    case EscapeMatch::Kind::kOverlong:
      overlong_.Begin();
      break;
    case EscapeMatch::Kind::kNone:
      if (IsLetter(held_[1])) {
        keys.push_back(AltLetter(held_[1]));
        held_.erase(0, 2);
        return true;
      }
      keys.push_back({27, 0, 0});
      break;
  }
  held_.erase(0, match.length);
  return true;
}

// Bytes that are no UTF-8 character are dropped, except one alone that is a
// letter with its top bit set: terminals that send Alt as the 8-bit meta form
// spell Alt+x so.
void KeyDecoder::TakeNotUtf8(std::size_t length, std::deque<LocalKey>& keys) {
  const char plain = static_cast<char>(held_[0] & 0x7f);
  if (length == 1 && (held_.size() == 1 || !IsContinuation(static_cast<unsigned char>(held_[1]))) &&
      IsLetter(plain)) {
    keys.push_back(AltLetter(plain));
  }
  held_.erase(0, length);
}

bool KeyDecoder::DecodeUtf8(std::deque<LocalKey>& keys) {
  const std::size_t length = Utf8SequenceLength(static_cast<unsigned char>(held_[0]));
  std::size_t have = 1;
  while (have < length && have < held_.size() &&
         IsContinuation(static_cast<unsigned char>(held_[have])))
    ++have;
  if (length == 0 || (have < length && have < held_.size())) {
    // Whether a lone letter with its top bit set is Alt shows only with the
    // byte after it.
    if (held_.size() == 1 && IsLetter(static_cast<char>(held_[0] & 0x7f))) return false;
    TakeNotUtf8(have, keys);
    return true;
  }
  if (have < length) return false;
  TakeCharacter(std::string_view(held_.data(), length), keys);
  held_.erase(0, length);
  return true;
}

void KeyDecoder::TakeCharacter(std::string_view character, std::deque<LocalKey>& keys) const {
  const int code = Cp437CodeOf(character);
  // U+00C0 to U+00FF, the meta forms of 0x40 to 0x7f.
  const char meta = static_cast<char>(0x40 | (static_cast<unsigned char>(character.back()) & 0x3f));
  if (utf8Meta_ && code < 0 && character.size() == 2 && character[0] == '\xc3' && IsLetter(meta)) {
    keys.push_back(AltLetter(meta));
  } else if (code > 0) {
    keys.push_back({static_cast<unsigned char>(code), 0, 0});
  } else if (const std::string_view standIn = StandIn(character); standIn.size() == 1) {
    keys.push_back({static_cast<unsigned char>(standIn[0]), 0, 0});
  }
}

}  // namespace aph
