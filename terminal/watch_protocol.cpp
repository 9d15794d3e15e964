/*
 * Turns screens, key presses and refusal texts into length-prefixed messages, and rebuilds them
 * from a byte stream that may arrive in pieces. A receiver must get a whole frame before any
 * changes, because changed rows are laid over the last good screen, which WatchDecoder keeps
 * between calls together with the bytes of an unfinished message. An overlong length or a
 * malformed frame, change or key breaks the decoder, after which Feed ignores its input; unknown
 * types are skipped.
 */
#include "terminal/watch_protocol.h"

#include <algorithm>
#include <cstring>

namespace aph {
namespace {

constexpr char kFrameType = 'F';
constexpr char kChangesType = 'C';
constexpr char kRefusalType = 'R';
constexpr char kKeyType = 'K';
// The type byte, then the payload length in two bytes, high byte first.
constexpr std::size_t kHeader = 3;
// Cursor row, cursor column, cursor visibility and four bytes of beep count.
constexpr std::size_t kFrameHead = 7;
constexpr std::size_t kRowBytes = 2 * LocalScreen::kColumns;
// 7 + 25 * 160 = 4007 bytes.
constexpr std::size_t kFramePayload = kFrameHead + LocalScreen::kRows * kRowBytes;
constexpr std::size_t kRunHead = 2;
constexpr std::size_t kKeyPayload = 3;
static_assert(kFramePayload <= WatchDecoder::kLongestPayload);

unsigned char Byte(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

// The payload must stay below 65536 bytes to fit the length field; a whole frame's 4007 goes out
// as 0x0F 0xA7.
std::string Message(char type, std::string_view payload) {
  std::string out;
  out.reserve(kHeader + payload.size());
  out += type;
  out += static_cast<char>(payload.size() >> 8);
  out += static_cast<char>(payload.size() & 0xFF);
  out += payload;
  return out;
}

void AppendHead(const ScreenFrame& frame, std::string& payload) {
  payload += static_cast<char>(frame.row);
  payload += static_cast<char>(frame.column);
  payload += static_cast<char>(frame.cursorVisible ? 1 : 0);
  const auto beeps = static_cast<unsigned>(frame.beeps);
  for (int shift = 24; shift >= 0; shift -= 8) payload += static_cast<char>(beeps >> shift);
}

void AppendRow(const ScreenCell (&row)[LocalScreen::kColumns], std::string& payload) {
  char bytes[kRowBytes];
  for (int column = 0; column < LocalScreen::kColumns; ++column) {
    bytes[2 * column] = static_cast<char>(row[column].code);
    bytes[2 * column + 1] = static_cast<char>(row[column].attribute);
  }
  payload.append(bytes, kRowBytes);
}

// Reads seven bytes unchecked, so callers test the payload's size first and the cursor position
// afterwards with OnScreen.
void DecodeHead(std::string_view payload, ScreenFrame& frame) {
  frame.row = Byte(payload, 0);
  frame.column = Byte(payload, 1);
  frame.cursorVisible = Byte(payload, 2) != 0;
  const unsigned beeps = static_cast<unsigned>(Byte(payload, 3)) << 24 |
                         static_cast<unsigned>(Byte(payload, 4)) << 16 |
                         static_cast<unsigned>(Byte(payload, 5)) << 8 | Byte(payload, 6);
  // Dropping the top bit keeps the count from turning negative as an int.
  frame.beeps = static_cast<int>(beeps & 0x7FFFFFFF);
}

void DecodeRow(std::string_view payload, std::size_t at, ScreenCell (&row)[LocalScreen::kColumns]) {
  for (ScreenCell& cell : row) {
    cell = {Byte(payload, at), Byte(payload, at + 1)};
    at += 2;
  }
}

ScreenFrame DecodeFrame(std::string_view payload) {
  ScreenFrame frame;
  DecodeHead(payload, frame);
  for (std::size_t row = 0; row < LocalScreen::kRows; ++row)
    DecodeRow(payload, kFrameHead + row * kRowBytes, frame.cells[row]);
  return frame;
}

bool OnScreen(const ScreenFrame& frame) {
  return frame.row >= 1 && frame.row <= LocalScreen::kRows && frame.column >= 1 &&
         frame.column <= LocalScreen::kColumns;
}

// Puts the changed rows in `payload` over `frame`; false when they are not
// well formed.
bool ApplyChanges(std::string_view payload, ScreenFrame& frame) {
  // `frame` may be partly overwritten when this returns false, so the caller passes a copy.
  if (payload.size() < kFrameHead) return false;
  DecodeHead(payload, frame);
  int done = 0;  // the last row a run before has written
  for (std::size_t at = kFrameHead; at < payload.size();) {
    if (payload.size() - at < kRunHead) return false;
    const int first = Byte(payload, at);
    const int rows = Byte(payload, at + 1);
    at += kRunHead;
    // Since `done` starts at 0, the first test rejects row 0 as well as runs that overlap or go
    // backwards. A run of 2 rows from row 24 ends at 25 and passes; 3 rows would end at 26 and
    // fail. The size test keeps DecodeRow inside the payload.
    if (first <= done || rows < 1 || first + rows - 1 > LocalScreen::kRows ||
        payload.size() - at < static_cast<std::size_t>(rows) * kRowBytes)
      return false;
    for (int row = first; row < first + rows; ++row, at += kRowBytes)
      DecodeRow(payload, at, frame.cells[row - 1]);
    done = first + rows - 1;
  }
  return OnScreen(frame);
}

// The other side's words go to the sysop's terminal: nothing in them may be
// a byte the terminal acts on (a title change, a clear, a C1 control).
std::string Harmless(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      // Flipping bit 6 gives caret notation: ESC, 0x1B, becomes ^[ and DEL, 0x7F, becomes ^?.
      shown += '^';
      shown += static_cast<char>(byte ^ 0x40);
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    }
  }
  // As long as a refusal may be, so that it goes out again as it came.
  shown.resize(std::min(shown.size(), WatchDecoder::kLongestPayload));
  return shown;
}

}  // namespace

std::string EncodeFrame(const ScreenFrame& frame) {
  std::string payload;
  payload.reserve(kFramePayload);
  AppendHead(frame, payload);
  for (const auto& row : frame.cells) AppendRow(row, payload);
  return Message(kFrameType, payload);
}

// With no row changed the message still carries the head, so cursor moves and beeps get through.
std::string EncodeChanges(const ScreenFrame& shown, const ScreenFrame& now) {
  // Cells have no padding, so that rows compare as bytes.
  static_assert(sizeof(ScreenCell) == 2);
  const auto changed = [&](int row) {
    return std::memcmp(now.cells[row], shown.cells[row], kRowBytes) != 0;
  };
  std::string payload;
  payload.reserve(kFramePayload);
  AppendHead(now, payload);
  for (int row = 0; row < LocalScreen::kRows;) {
    if (!changed(row)) {
      ++row;
      continue;
    }
    // Remembers where the run's head starts, as its row count is filled in once the run has ended.
    const std::size_t run = payload.size();
    payload += static_cast<char>(row + 1);
    payload += '\0';
    int rows = 0;
    for (; row < LocalScreen::kRows && changed(row); ++row, ++rows)
      AppendRow(now.cells[row], payload);
    payload[run + 1] = static_cast<char>(rows);
    // Reached when all 25 rows changed: 7 + 2 + 4000 = 4009 bytes, more than a whole frame. With
    // 24 rows in two runs it is 3851.
    if (payload.size() >= kFramePayload) return EncodeFrame(now);
  }
  return Message(kChangesType, payload);
}

std::string EncodeRefusal(std::string_view text) {
  return Message(kRefusalType, text.substr(0, WatchDecoder::kLongestPayload));
}

std::string EncodeKey(const LocalKey& key) {
  const char payload[kKeyPayload] = {static_cast<char>(key.code), static_cast<char>(key.scan),
                                     static_cast<char>(key.shift)};
  return Message(kKeyType, std::string_view(payload, kKeyPayload));
}

void WatchDecoder::Feed(std::string_view bytes, std::vector<WatchMessage>& messages) {
  if (broken_) return;
  held_ += bytes;
  std::size_t used = 0;
  while (!broken_) {
    // `held_` must not change inside the loop, because `rest` and `payload` point into it; used
    // bytes are erased afterwards.
    const std::string_view rest = std::string_view(held_).substr(used);
    if (rest.size() < kHeader) break;
    const std::size_t length = static_cast<std::size_t>(Byte(rest, 1)) << 8 | Byte(rest, 2);
    // Tested before waiting for the payload, so an overlong message is not collected first.
    if (length > kLongestPayload) {
      broken_ = true;
      break;
    }
    if (rest.size() < kHeader + length) break;
    const std::string_view payload = rest.substr(kHeader, length);
    switch (rest[0]) {
      case kFrameType:
        if (length != kFramePayload) {
          broken_ = true;
        } else if (ScreenFrame frame = DecodeFrame(payload); OnScreen(frame)) {
          screen_ = frame;
          messages.emplace_back(frame);
        } else {
          broken_ = true;
        }
        break;
      case kChangesType:
        // Changes are tried on a copy, so a bad message leaves `screen_` as it was; without an
        // earlier frame they break the stream.
        if (ScreenFrame frame = screen_.value_or(ScreenFrame());
            screen_ && ApplyChanges(payload, frame)) {
          screen_ = frame;
          messages.emplace_back(frame);
        } else {
          broken_ = true;
        }
        break;
      case kRefusalType:
        messages.emplace_back(WatchRefusal{Harmless(payload)});
        break;
      case kKeyType:
        if (length != kKeyPayload) {
          broken_ = true;
        } else {
          messages.emplace_back(LocalKey{Byte(payload, 0), Byte(payload, 1), Byte(payload, 2)});
        }
        break;
      default:
        // The length still moves `used` past the payload, so the next message is read from its
        // start.
        break;
    }
    used += kHeader + length;
  }
  held_.erase(0, used);
  // Messages completed before the break stay in `messages`.
  if (broken_) held_.clear();
}

}  // namespace aph
