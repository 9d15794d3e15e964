#include "terminal/watch_protocol.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace aph {
namespace {

ScreenFrame SampleFrame() {
  ScreenFrame frame;
  frame.cells[0][0] = {'H', 0x1E};
  frame.cells[24][79] = {0xDB, 0x8F};
  frame.cells[23][5] = {0, 0};
  frame.row = 25;
  frame.column = 80;
  frame.cursorVisible = false;
  frame.beeps = 70000;
  return frame;
}

std::vector<WatchMessage> DecodedWhole(const std::string& bytes, bool* broken = nullptr) {
  WatchDecoder decoder;
  std::vector<WatchMessage> messages;
  decoder.Feed(bytes, messages);
  if (broken) *broken = decoder.Broken();
  return messages;
}

TEST(WatchProtocol, FrameRefusalAndKeyComeBackAsSentHoweverTheBytesArrive) {
  const std::vector<WatchMessage> sent = {SampleFrame(), WatchRefusal{"Node 2 is watched."},
                                          LocalKey{0, 66, 0}, LocalKey{'x', 45, kShiftAlt}};
  const std::string bytes = EncodeFrame(SampleFrame()) + EncodeRefusal("Node 2 is watched.") +
                            EncodeKey({0, 66, 0}) + EncodeKey({'x', 45, kShiftAlt});
  EXPECT_EQ(DecodedWhole(bytes), sent);
  for (size_t piece : {1u, 2u, 3u, 7u, 4000u}) {
    WatchDecoder decoder;
    std::vector<WatchMessage> messages;
    for (size_t at = 0; at < bytes.size(); at += piece)
      decoder.Feed(std::string_view(bytes).substr(at, piece), messages);
    EXPECT_EQ(messages, sent) << "in pieces of " << piece;
    EXPECT_EQ(decoder.Holding(), 0u);
  }
}

struct Stream {
  std::string name;
  std::string bytes;
  std::vector<WatchMessage> messages;
  bool broken;
};

void PrintTo(const Stream& c, std::ostream* out) { *out << c.name; }

class WatchStreams : public ::testing::TestWithParam<Stream> {};

TEST_P(WatchStreams, DecodeAsTheyShould) {
  const Stream& c = GetParam();
  bool broken = false;
  EXPECT_EQ(DecodedWhole(c.bytes, &broken), c.messages);
  EXPECT_EQ(broken, c.broken);
}

std::string Raw(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

std::string FrameWithCursor(int row, int column) {
  std::string bytes = EncodeFrame(ScreenFrame());
  bytes[3] = static_cast<char>(row);
  bytes[4] = static_cast<char>(column);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Watch, WatchStreams,
    ::testing::Values(Stream{"UnknownTypeSkippedWhole",
                             Raw({'Z', 0, 2, 'K', 'K'}) + EncodeKey({'a', 30, 0}),
                             {LocalKey{'a', 30, 0}},
                             false},
                      Stream{"EmptyRefusal", Raw({'R', 0, 0}), {WatchRefusal{}}, false},
                      // A title change, a bell and a clear, and a CSI of eight bits.
                      Stream{"ARefusalsControlsAreShownNotActedOn",
                             EncodeRefusal("\x1b]0;owned\x07\x1b[2J\x9b"
                                           "2J\x7f\r\n"),
                             {WatchRefusal{"^[]0;owned^G^[[2J\\x9B2J^?^M^J"}},
                             false},
                      Stream{"UnfinishedMessageWaits", Raw({'K', 0, 3, 'a'}), {}, false},
                      Stream{"KeyOfWrongSizeBreaks",
                             Raw({'K', 0, 2, 'a', 30}) + EncodeKey({'b', 48, 0}),
                             {},
                             true},
                      Stream{"FrameOfWrongSizeBreaks", Raw({'F', 0, 3, 1, 1, 1}), {}, true},
                      Stream{"LengthPastTheLongestBreaksAtOnce", Raw({'Z', 0x10, 0x01}), {}, true},
                      Stream{"CursorOffTheScreenBreaks", FrameWithCursor(26, 1), {}, true},
                      Stream{"CursorAtRowZeroBreaks", FrameWithCursor(0, 1), {}, true},
                      Stream{"MessagesBeforeABreakStand",
                             EncodeKey({'q', 16, 0}) + FrameWithCursor(1, 81),
                             {LocalKey{'q', 16, 0}},
                             true}),
    [](const auto& test) { return test.param.name; });

TEST(WatchProtocol, ABrokenStreamTakesNothingMore) {
  WatchDecoder decoder;
  std::vector<WatchMessage> messages;
  decoder.Feed(Raw({'K', 0, 1, 'a'}), messages);
  decoder.Feed(EncodeKey({'b', 48, 0}), messages);
  EXPECT_TRUE(decoder.Broken());
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(decoder.Holding(), 0u);
}

}  // namespace
}  // namespace aph
