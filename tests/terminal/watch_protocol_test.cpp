/*
 * Checks the byte stream that carries screens, refusals and keys to and from a watcher. Messages
 * are encoded, fed to a WatchDecoder in one go or in pieces, and compared with what was sent. A
 * changes message holds only the rows that differ, so the decoder builds on the screen before it
 * and the order of messages matters. Hand-made streams then show which faults break the decoder
 * for good, while what it decoded earlier stands.
 */
#include "terminal/watch_protocol.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace aph {
namespace {

// Values at the edges: the first and last cell, a zero code, bytes with the high bit set, the
// cursor in the last corner, and a beep count too large for 16 bits.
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
  // Pieces of 1 and 2 bytes cut through the three-byte header. One of 4000 stops ten bytes short
  // of the end of the first frame, which takes 4010.
  for (size_t piece : {1u, 2u, 3u, 7u, 4000u}) {
    WatchDecoder decoder;
    std::vector<WatchMessage> messages;
    for (size_t at = 0; at < bytes.size(); at += piece)
      decoder.Feed(std::string_view(bytes).substr(at, piece), messages);
    EXPECT_EQ(messages, sent) << "in pieces of " << piece;
    // Once the last message is complete, no byte may be left waiting.
    EXPECT_EQ(decoder.Holding(), 0u);
  }
}

// The screens a watcher goes through: each one's changes over the one before
// come back as the whole screen they make.
TEST(WatchProtocol, ChangedRowsComeBackAsTheScreenTheyMakeHoweverTheBytesArrive) {
  // The second screen changes one row, the third two neighbouring rows and a distant one, the last
  // only the cursor's visibility.
  std::vector<ScreenFrame> screens(4, SampleFrame());
  screens[1].cells[3][7] = {'a', 0x1F};
  screens[1].row = 4;
  screens[2] = screens[1];
  screens[2].cells[0][0] = {'b', 0x07};
  screens[2].cells[1][0] = {'c', 0x07};
  screens[2].cells[24][0] = {'d', 0x4E};
  screens[2].beeps += 2;
  screens[3] = screens[2];
  screens[3].cursorVisible = true;
  std::string bytes = EncodeFrame(screens[0]);
  for (size_t at = 1; at < screens.size(); ++at)
    bytes += EncodeChanges(screens[at - 1], screens[at]);
  const std::vector<WatchMessage> sent(screens.begin(), screens.end());
  for (size_t piece : {1u, 5u, 171u, 4096u}) {
    WatchDecoder decoder;
    std::vector<WatchMessage> messages;
    for (size_t at = 0; at < bytes.size(); at += piece)
      decoder.Feed(std::string_view(bytes).substr(at, piece), messages);
    EXPECT_EQ(messages, sent) << "in pieces of " << piece;
    EXPECT_FALSE(decoder.Broken());
  }
  // Three bytes of header and seven of cursor and beeps make 10, then each run adds 2 and each row
  // 160. Rows 1 and 2 share a run of 2 + 320, row 25 takes 2 + 160, and a change without rows is
  // just the 10.
  EXPECT_EQ(bytes.size(), 4010u + (10 + 2 + 160) + (10 + 2 + 320 + 2 + 160) + 10)
      << "only the rows that changed, one run for rows side by side";
}

TEST(WatchProtocol, ChangesAsLongAsTheScreenGoAsTheScreenWhole) {
  ScreenFrame now = SampleFrame();
  // With all 25 rows changed, one run would take 10 + 2 + 4000 = 4012 bytes, two more than the
  // whole frame, so the frame is sent.
  for (auto& row : now.cells) row[40] = {'x', 0x70};
  EXPECT_EQ(EncodeChanges(SampleFrame(), now), EncodeFrame(now));
  // Row 13 is back as it was, which leaves rows 1 to 12 and 14 to 25: 10 + 2 * 1922 = 3854 bytes.
  now.cells[12][40] = SampleFrame().cells[12][40];
  EXPECT_EQ(EncodeChanges(SampleFrame(), now).size(), 10u + 2 * (2 + 12 * 160))
      << "two runs about an unchanged row are shorter";
}

// `messages` lists what must come out before the stream ends or breaks, and `broken` says which of
// the two it is.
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

// One type byte, then the payload's length in two bytes with the high one first: 329 bytes give 1
// and 73.
std::string Message(char type, const std::string& payload) {
  return type +
         Raw({static_cast<int>(payload.size() >> 8), static_cast<int>(payload.size() & 0xFF)}) +
         payload;
}

// Changed rows with the cursor at `row`, column 1, and an 'r' in white on
// blue in every cell of each run (its first row, its number of rows).
std::string Changes(int row, std::initializer_list<std::pair<int, int>> runs) {
  // The head of seven bytes: row, column, cursor visible, and a beep count of zero in four bytes.
  std::string payload = Raw({row, 1, 1, 0, 0, 0, 0});
  for (const auto& [first, rows] : runs) {
    payload += Raw({first, rows});
    for (int cell = 0; cell < rows * 80; ++cell) payload += Raw({'r', 0x1F});
  }
  return Message('C', payload);
}

// A blank screen with those rows as Changes fills them, the cursor at `row`.
ScreenFrame Filled(int row, std::initializer_list<int> rows) {
  // Has to match Changes cell for cell, with the same visible cursor and no beeps, as the decoded
  // screens are compared whole.
  ScreenFrame frame;
  frame.row = row;
  for (int filled : rows) {
    for (ScreenCell& cell : frame.cells[filled - 1]) cell = {'r', 0x1F};
  }
  return frame;
}

// Put in front of the changes cases, since changes with no frame before them break the stream.
const std::string kBlank = EncodeFrame(ScreenFrame());

std::string FrameWithCursor(int row, int column) {
  std::string bytes = EncodeFrame(ScreenFrame());
  // Bytes 0 to 2 are the header, so row and column are at 3 and 4. They are overwritten after
  // encoding, which lets a case hold a cursor off the screen.
  bytes[3] = static_cast<char>(row);
  bytes[4] = static_cast<char>(column);
  return bytes;
}

// An unknown type is skipped by its length, but a length of 0x1001, 4097, breaks before any
// payload arrives. Runs must rise without overlap and stay within rows 1 to 25: {2, 2} covers rows
// 2 and 3, so a run from 3 breaks, and {25, 2} would reach row 26. The run cut short keeps the
// seven head bytes, the two of the run and 100 of its 160 cell bytes. Control characters in a
// refusal come out as visible text, ESC as ^[ and 0x9B as \x9B.
INSTANTIATE_TEST_SUITE_P(
    Watch, WatchStreams,
    ::testing::Values(
        Stream{"UnknownTypeSkippedWhole",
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
        Stream{
            "KeyOfWrongSizeBreaks", Raw({'K', 0, 2, 'a', 30}) + EncodeKey({'b', 48, 0}), {}, true},
        Stream{"FrameOfWrongSizeBreaks", Raw({'F', 0, 3, 1, 1, 1}), {}, true},
        Stream{"LengthPastTheLongestBreaksAtOnce", Raw({'Z', 0x10, 0x01}), {}, true},
        Stream{"CursorOffTheScreenBreaks", FrameWithCursor(26, 1), {}, true},
        Stream{"CursorAtRowZeroBreaks", FrameWithCursor(0, 1), {}, true},
        Stream{"MessagesBeforeABreakStand",
               EncodeKey({'q', 16, 0}) + FrameWithCursor(1, 81),
               {LocalKey{'q', 16, 0}},
               true},
        Stream{"ChangedRowsApplyToTheScreenBefore",
               kBlank + Changes(3, {{2, 1}, {5, 2}}) + Changes(4, {{25, 1}}),
               {ScreenFrame(), Filled(3, {2, 5, 6}), Filled(4, {2, 5, 6, 25})},
               false},
        Stream{"ACursorMoveAloneIsAScreen",
               kBlank + Changes(9, {}),
               {ScreenFrame(), Filled(9, {})},
               false},
        Stream{"ChangesBeforeAnyFrameBreak", Changes(1, {{1, 1}}), {}, true},
        Stream{"RunsOutOfOrderBreak", kBlank + Changes(1, {{5, 1}, {2, 1}}), {ScreenFrame()}, true},
        Stream{
            "RunsOverlappingBreak", kBlank + Changes(1, {{2, 2}, {3, 1}}), {ScreenFrame()}, true},
        Stream{"ARunFromRowZeroBreaks", kBlank + Changes(1, {{0, 1}}), {ScreenFrame()}, true},
        Stream{"ARunPastTheLastRowBreaks", kBlank + Changes(1, {{25, 2}}), {ScreenFrame()}, true},
        Stream{"ARunOfNoRowsBreaks", kBlank + Changes(1, {{4, 0}}), {ScreenFrame()}, true},
        Stream{"ARunCutShortBreaks",
               kBlank + Message('C', Changes(1, {{4, 1}}).substr(3, 7 + 2 + 100)),
               {ScreenFrame()},
               true},
        Stream{"ChangesShorterThanTheirHeadBreak",
               kBlank + Message('C', Raw({1, 1, 1})),
               {ScreenFrame()},
               true},
        Stream{"ChangesWithTheCursorOffTheScreenBreak",
               kBlank + Changes(26, {}),
               {ScreenFrame()},
               true}),
    [](const auto& test) { return test.param.name; });

TEST(WatchProtocol, ABrokenStreamTakesNothingMore) {
  WatchDecoder decoder;
  std::vector<WatchMessage> messages;
  // A key's payload is three bytes, so a length of 1 breaks the stream. The sound key fed next is
  // dropped, not stored, which is why Holding stays at 0.
  decoder.Feed(Raw({'K', 0, 1, 'a'}), messages);
  decoder.Feed(EncodeKey({'b', 48, 0}), messages);
  EXPECT_TRUE(decoder.Broken());
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(decoder.Holding(), 0u);
}

}  // namespace
}  // namespace aph
