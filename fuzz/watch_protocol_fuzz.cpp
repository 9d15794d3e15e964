// What a watcher (or a door) sends over a node's socket: the same messages
// and the same verdict whether the bytes come whole, one by one or in pieces;
// every frame's cursor on the screen; no refusal with a control or a byte
// past ASCII; what was decoded, sent again with every screen whole or as its
// changes over the one before, decodes the same; changes never longer than
// the screen whole; nothing held once the stream is broken.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz/fuzz_dir.h"
#include "terminal/watch_protocol.h"

namespace {

using aph::WatchMessage;
using aph::fuzz::Finding;

struct Decoded {
  std::vector<WatchMessage> messages;
  bool broken = false;
  bool operator==(const Decoded&) const = default;
};

Decoded Decode(const aph::fuzz::Reads& reads) {
  aph::WatchDecoder decoder;
  Decoded out;
  for (std::string_view read : reads) {
    decoder.Feed(read, out.messages);
    if (decoder.Holding() > 3 + aph::WatchDecoder::kLongestPayload)
      Finding("more held than the longest message");
  }
  out.broken = decoder.Broken();
  if (out.broken && decoder.Holding() != 0) Finding("a broken stream holds bytes");
  return out;
}

std::string Encoded(const WatchMessage& message) {
  if (const auto* frame = std::get_if<aph::ScreenFrame>(&message)) return aph::EncodeFrame(*frame);
  if (const auto* refusal = std::get_if<aph::WatchRefusal>(&message))
    return aph::EncodeRefusal(refusal->text);
  return aph::EncodeKey(std::get<aph::LocalKey>(message));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Decoded first = aph::fuzz::SameHoweverDelivered(
      bytes, data[0], Decode, "the messages depend on how the bytes come");
  std::string again;
  std::string changes;
  const aph::ScreenFrame* before = nullptr;
  for (const WatchMessage& message : first.messages) {
    if (const auto* frame = std::get_if<aph::ScreenFrame>(&message);
        frame && (frame->row < 1 || frame->row > 25 || frame->column < 1 || frame->column > 80))
      Finding("a frame's cursor off the screen");
    if (const auto* refusal = std::get_if<aph::WatchRefusal>(&message);
        refusal && std::ranges::any_of(refusal->text, [](char c) { return c < 0x20 || c > 0x7E; }))
      Finding("a refusal holds a byte a terminal acts on");
    again += Encoded(message);
    const auto* frame = std::get_if<aph::ScreenFrame>(&message);
    if (frame && before) {
      const std::string changed = aph::EncodeChanges(*before, *frame);
      if (changed.size() > aph::EncodeFrame(*frame).size())
        Finding("changes longer than the screen whole");
      changes += changed;
    } else {
      changes += Encoded(message);
    }
    if (frame) before = frame;
  }
  for (const std::string& sent : {again, changes}) {
    const Decoded reread = Decode({sent});
    if (reread.broken || reread.messages != first.messages)
      Finding("decoded messages sent again read back otherwise");
  }
  return 0;
}
