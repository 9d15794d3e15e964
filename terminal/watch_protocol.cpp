#include "terminal/watch_protocol.h"

#include <algorithm>

namespace aph {
namespace {

constexpr char kFrameType = 'F';
constexpr char kRefusalType = 'R';
constexpr char kKeyType = 'K';
constexpr std::size_t kHeader = 3;
constexpr std::size_t kFrameHead = 7;
constexpr std::size_t kFramePayload = kFrameHead + 2 * LocalScreen::kRows * LocalScreen::kColumns;
constexpr std::size_t kKeyPayload = 3;
static_assert(kFramePayload <= WatchDecoder::kLongestPayload);

unsigned char Byte(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

std::string Message(char type, std::string_view payload) {
  std::string out;
  out += type;
  out += static_cast<char>(payload.size() >> 8);
  out += static_cast<char>(payload.size() & 0xFF);
  out += payload;
  return out;
}

ScreenFrame DecodeFrame(std::string_view payload) {
  ScreenFrame frame;
  frame.row = Byte(payload, 0);
  frame.column = Byte(payload, 1);
  frame.cursorVisible = Byte(payload, 2) != 0;
  const unsigned beeps = static_cast<unsigned>(Byte(payload, 3)) << 24 |
                         static_cast<unsigned>(Byte(payload, 4)) << 16 |
                         static_cast<unsigned>(Byte(payload, 5)) << 8 | Byte(payload, 6);
  frame.beeps = static_cast<int>(beeps & 0x7FFFFFFF);
  std::size_t at = kFrameHead;
  for (auto& row : frame.cells) {
    for (ScreenCell& cell : row) {
      cell = {Byte(payload, at), Byte(payload, at + 1)};
      at += 2;
    }
  }
  return frame;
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

bool OnScreen(const ScreenFrame& frame) {
  return frame.row >= 1 && frame.row <= LocalScreen::kRows && frame.column >= 1 &&
         frame.column <= LocalScreen::kColumns;
}

}  // namespace

std::string EncodeFrame(const ScreenFrame& frame) {
  std::string payload;
  payload.reserve(kFramePayload);
  payload += static_cast<char>(frame.row);
  payload += static_cast<char>(frame.column);
  payload += static_cast<char>(frame.cursorVisible ? 1 : 0);
  const auto beeps = static_cast<unsigned>(frame.beeps);
  for (int shift = 24; shift >= 0; shift -= 8) payload += static_cast<char>(beeps >> shift);
  for (const auto& row : frame.cells) {
    for (const ScreenCell& cell : row) {
      payload += static_cast<char>(cell.code);
      payload += static_cast<char>(cell.attribute);
    }
  }
  return Message(kFrameType, payload);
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
    const std::string_view rest = std::string_view(held_).substr(used);
    if (rest.size() < kHeader) break;
    const std::size_t length = static_cast<std::size_t>(Byte(rest, 1)) << 8 | Byte(rest, 2);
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
        break;
    }
    used += kHeader + length;
  }
  held_.erase(0, used);
  if (broken_) held_.clear();
}

}  // namespace aph
