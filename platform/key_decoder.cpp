/*
 * Turns the raw bytes of a terminal into PC-style keys, each a character or a NUL with a scan
 * code. Feed appends to held_ and takes keys off its front until what is left could still be the
 * start of a longer sequence; those bytes stay for the next Feed. Flush is for when no more bytes
 * are expected, and settles the remainder as it stands. Both go through DecodeOne, which picks the
 * escape, UTF-8 or plain path by the first byte.
 */
#include "platform/key_decoder.h"

#include "platform/cp437.h"

namespace aph {
namespace {

constexpr char kEsc = 27;

// A sequence longer than any key's is noise; it is dropped, not held on to.
constexpr std::size_t kLongestSequence = 16;

struct KeySequence {
  std::string_view bytes;
  unsigned char scan;
};

// xterm, VT220 and Linux console spellings of the PC's extended keys.
constexpr KeySequence kExtendedKeys[] = {
    {"\x1bOP", scan::kF1},
    {"\x1bOQ", scan::kF1 + 1},
    {"\x1bOR", scan::kF1 + 2},
    {"\x1bOS", scan::kF1 + 3},
    {"\x1b[11~", scan::kF1},
    {"\x1b[12~", scan::kF1 + 1},
    {"\x1b[13~", scan::kF1 + 2},
    {"\x1b[14~", scan::kF1 + 3},
    {"\x1b[[A", scan::kF1},
    {"\x1b[[B", scan::kF1 + 1},
    {"\x1b[[C", scan::kF1 + 2},
    {"\x1b[[D", scan::kF1 + 3},
    {"\x1b[[E", scan::kF1 + 4},
    {"\x1b[15~", scan::kF1 + 4},
    {"\x1b[17~", scan::kF1 + 5},
    {"\x1b[18~", scan::kF1 + 6},
    {"\x1b[19~", scan::kF1 + 7},
    {"\x1b[20~", scan::kF1 + 8},
    {"\x1b[21~", scan::kF1 + 9},
    {"\x1b[A", scan::kUp},
    {"\x1bOA", scan::kUp},
    {"\x1b[B", scan::kDown},
    {"\x1bOB", scan::kDown},
    {"\x1b[C", scan::kRight},
    {"\x1bOC", scan::kRight},
    {"\x1b[D", scan::kLeft},
    {"\x1bOD", scan::kLeft},
    {"\x1b[H", scan::kHome},
    {"\x1bOH", scan::kHome},
    {"\x1b[1~", scan::kHome},
    {"\x1b[7~", scan::kHome},
    {"\x1b[F", 79},
    {"\x1bOF", 79},
    {"\x1b[4~", 79},
    {"\x1b[8~", 79},
    {"\x1b[5~", 73},
    {"\x1b[6~", 81},
    {"\x1b[2~", 82},
    {"\x1b[3~", 83},
};

// PC scan codes of the letter keys, a to z: Alt+letter is NUL and this.
constexpr unsigned char kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// `c` must be a letter, or the index leaves the table. Either case gives the same scan code: 'b'
// and 'B' are index 1, scan 48.
LocalKey AltLetter(char c) {
  const int index = (c >= 'a' ? c - 'a' : c - 'A');
  return {0, kLetterScan[index], kShiftAlt};
}

// Line feed is reported as carriage return (13) and DEL as backspace (8), so readers of the keys
// meet one code for each.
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

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::deque<LocalKey>& keys) {
  held_.append(bytes);
  while (!held_.empty() && DecodeOne(keys)) {
  }
}

// A lone ESC becomes the Escape key and ESC O becomes Alt+O, both of which Feed would hold. Every
// pass removes at least one byte, so the loop ends.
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
      held_.erase(0, 1);  // a torn UTF-8 character
    }
  }
}

// True means bytes were used up, even if no key came of them; false means more are needed and
// held_ is unchanged. held_ must not be empty.
bool KeyDecoder::DecodeOne(std::deque<LocalKey>& keys) {
  const auto lead = static_cast<unsigned char>(held_[0]);
  if (lead == kEsc) return DecodeEscape(keys);
  if (lead >= 0x80) return DecodeUtf8(keys);
  keys.push_back(Character(lead));
  held_.erase(0, 1);
  return true;
}

bool KeyDecoder::DecodeEscape(std::deque<LocalKey>& keys) {
  if (held_.size() < 2) return false;
  std::size_t length = 0;  // of a complete CSI or SS3 sequence
  if (held_[1] == '[') {
    if (held_.size() < 3) return false;
    // The Linux console's F1 to F5 have a second '[' and then one letter, so their length is fixed
    // at 4.
    if (held_[2] == '[') {
      if (held_.size() < 4) return false;
      length = 4;
    } else {
      // Skips the parameter bytes to reach the final one: for ESC [ 1 5 ~ `end` stops at 4 and the
      // length is 5.
      std::size_t end = 2;
      while (end < held_.size() && held_[end] >= 0x20 && held_[end] <= 0x3f) ++end;
      if (end == held_.size()) {
        // Up to 16 unfinished bytes are kept waiting; the 17th drops them all.
        if (held_.size() <= kLongestSequence) return false;
        held_.clear();
        return true;
      }
      if (held_[end] < 0x40 || held_[end] > 0x7e) {
        // In ESC [ 1 ESC [ A the first three bytes go and the second ESC stays, to be read as Up.
        held_.erase(0, end);  // a broken sequence; what broke it is a key
        return true;
      }
      length = end + 1;
    }
  } else if (held_[1] == 'O') {
    if (held_.size() < 3) return false;
    if (held_[2] >= 0x40 && held_[2] <= 0x7e) length = 3;
  }
  // No sequence starts here: ESC x is Alt+x, while before a non-letter ESC stands alone and the
  // next byte is decoded afresh.
  if (length == 0) {
    if (IsLetter(held_[1])) {
      keys.push_back(AltLetter(held_[1]));
      held_.erase(0, 2);
    } else {
      keys.push_back({27, 0, 0});
      held_.erase(0, 1);
    }
    return true;
  }
  // A view into held_, so the erase must come after the search.
  const std::string_view sequence(held_.data(), length);
  for (const KeySequence& key : kExtendedKeys) {
    if (key.bytes == sequence) {
      keys.push_back({0, key.scan, 0});
      break;
    }
  }
  held_.erase(0, length);  // keys this table does not know are swallowed
  return true;
}

bool KeyDecoder::DecodeUtf8(std::deque<LocalKey>& keys) {
  const std::size_t length = Utf8SequenceLength(static_cast<unsigned char>(held_[0]));
  std::size_t have = 1;
  while (have < length && have < held_.size() && IsContinuation(held_[have])) ++have;
  // Only the bytes before the one that broke the character are dropped; that one may start a key
  // of its own.
  if (length == 0 || (have < length && have < held_.size())) {
    held_.erase(0, have);  // not UTF-8: dropped
    return true;
  }
  if (have < length) return false;
  // A character without a positive code page 437 code gives no key, but its bytes are still
  // removed below.
  if (const int code = Cp437CodeOf(std::string_view(held_.data(), length)); code > 0) {
    keys.push_back({static_cast<unsigned char>(code), 0, 0});
  }
  held_.erase(0, length);
  return true;
}

}  // namespace aph
