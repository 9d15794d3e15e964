/*
 * Feeds byte sequences as terminals send them to a KeyDecoder and compares the PC keys that come
 * out. A test passes the bytes to Feed in one or more reads, which append keys to a deque, and may
 * then call Flush, which stands for the wait for more bytes running out: what the decoder still
 * held is typed out or dropped. The tables differ in what they vary: the terminal, the form of the
 * input, or the places where the reads are split. The last test sends random bytes through one
 * long-lived decoder and checks only that its keys are well formed and that a Flush leaves nothing
 * held.
 */
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace aph {
namespace {

// Expected keys carry either a character code or a scan code and leave the other 0. The codes are
// those of code page 437, so é is Char(130) whatever bytes the terminal sent for it.
LocalKey Char(unsigned char code) { return {code, 0, 0}; }
LocalKey Extended(unsigned char scanCode) { return {0, scanCode, 0}; }
// An Alt key has no character code, only the letter's scan code and the shift flag: Alt+X is
// Alt(45), the same for a small or a capital x.
LocalKey Alt(unsigned char scanCode) { return {0, scanCode, kShiftAlt}; }

struct KeyCase {
  const char* name;
  std::vector<std::string> reads;  // one Feed each, as the terminal delivered them
  bool flush;                      // the holder stopped waiting afterwards
  std::vector<LocalKey> keys;
  // Rows that leave this out still have UTF-8 text decoded; the flag only decides whether a
  // character such as ø may be read as an Alt key.
  bool utf8Meta = false;  // the terminal's locale is UTF-8
};

// A template because the decoder fills a deque while the tables hold vectors. Comparing text also
// makes a failure readable: Char(27) shows as {27,0,0}, and an empty list as an empty string.
template <typename Keys>
std::string Shown(const Keys& keys) {
  std::string text;
  for (const LocalKey& key : keys) {
    text += "{" + std::to_string(key.code) + "," + std::to_string(key.scan) + "," +
            std::to_string(key.shift) + "}";
  }
  return text;
}

class Decoding : public ::testing::TestWithParam<KeyCase> {};

// What the terminals sysops use send for each key of the legend and of
// line input, as their terminfo entries and manuals give it.
TEST(KeyDecoder, EveryTerminalsSpellingOfTheSysopsKeys) {
  struct Spelling {
    const char* terminal;
    const char* key;
    std::string bytes;
    LocalKey pc;
  };
  // One key can have several spellings, and one spelling can serve several terminals, so Home
  // appears as ESC [ H, ESC O H, ESC [ 1 ~ and ESC [ 7 ~. The 8-bit meta rows are the letter with
  // its top bit set: 'n' is 0x6e, so Alt+N arrives as 0xee.
  const Spelling spellings[] = {
      {"xterm", "F1", "\x1bOP", Extended(59)},
      {"xterm", "F5", "\x1b[15~", Extended(63)},
      {"xterm", "F10", "\x1b[21~", Extended(68)},
      {"xterm", "F11", "\x1b[23~", Extended(scan::kF11)},
      {"xterm", "F12", "\x1b[24~", Extended(scan::kF12)},
      {"xterm", "Up", "\x1b[A", Extended(scan::kUp)},
      {"xterm", "Home", "\x1b[H", Extended(scan::kHome)},
      {"xterm", "End", "\x1b[F", Extended(scan::kEnd)},
      {"xterm app cursor", "Down", "\x1bOB", Extended(scan::kDown)},
      {"xterm app cursor", "Home", "\x1bOH", Extended(scan::kHome)},
      {"xterm app cursor", "End", "\x1bOF", Extended(scan::kEnd)},
      {"xterm", "PgUp", "\x1b[5~", Extended(scan::kPageUp)},
      {"xterm", "PgDn", "\x1b[6~", Extended(scan::kPageDown)},
      {"xterm", "Insert", "\x1b[2~", Extended(scan::kInsert)},
      {"xterm", "Delete", "\x1b[3~", Extended(scan::kDelete)},
      {"xterm", "Alt+X", "\x1bx", Alt(scan::kAltX)},
      {"xterm 8-bit meta", "Alt+N", "\xee", Alt(scan::kAltN)},
      {"VT220", "F1 (PF1)", "\x1bOP", Extended(59)},
      {"VT220", "F7", "\x1b[18~", Extended(65)},
      {"VT220", "Home (Find)", "\x1b[1~", Extended(scan::kHome)},
      {"VT220", "End (Select)", "\x1b[4~", Extended(scan::kEnd)},
      {"rxvt", "F1", "\x1b[11~", Extended(59)},
      {"rxvt", "F4", "\x1b[14~", Extended(62)},
      {"rxvt", "Home", "\x1b[7~", Extended(scan::kHome)},
      {"rxvt", "End", "\x1b[8~", Extended(scan::kEnd)},
      {"rxvt", "Alt+N", "\x1bn", Alt(scan::kAltN)},
      {"Linux console", "F1", "\x1b[[A", Extended(59)},
      {"Linux console", "F5", "\x1b[[E", Extended(63)},
      {"Linux console", "F9", "\x1b[20~", Extended(67)},
      {"Linux console", "Home", "\x1b[1~", Extended(scan::kHome)},
      {"Linux console", "Alt+X meta", "\xf8", Alt(scan::kAltX)},
      {"tmux", "F3", "\x1bOR", Extended(61)},
      {"tmux", "Home", "\x1b[1~", Extended(scan::kHome)},
      {"tmux", "Left", "\x1bOD", Extended(scan::kLeft)},
      {"GNU screen", "F8", "\x1b[19~", Extended(66)},
      {"GNU screen", "End", "\x1b[4~", Extended(scan::kEnd)},
      {"GNU screen", "Right", "\x1b[C", Extended(scan::kRight)},
  };
  for (const Spelling& s : spellings) {
    // A new decoder for each row keeps bytes held from one spelling out of the next.
    KeyDecoder decoder;
    std::deque<LocalKey> keys;
    decoder.Feed(s.bytes, keys);
    // A lone 0xee could also begin a three-byte UTF-8 character, so it can only be settled as
    // Alt+N once the wait is over.
    decoder.Flush(keys);
    EXPECT_EQ(Shown(keys), Shown(std::vector<LocalKey>{s.pc})) << s.terminal << " " << s.key;
  }
}

TEST_P(Decoding, GivesThePcKeys) {
  const KeyCase& c = GetParam();
  KeyDecoder decoder(c.utf8Meta);
  std::deque<LocalKey> keys;
  // The deque is not emptied between reads, so the row's keys are the sum of what all its reads
  // gave, in order.
  for (const std::string& bytes : c.reads) decoder.Feed(bytes, keys);
  if (c.flush) decoder.Flush(keys);
  EXPECT_EQ(Shown(keys), Shown(c.keys));
  // Without a Flush a row may rightly end with bytes held, as LoneEscIsHeld does, so this is asked
  // only after one.
  if (c.flush) {
    EXPECT_FALSE(decoder.Holding());
  }
}

// ESC [ and forty digits with no final byte. At this length an unfinished sequence is dropped on
// Flush, whereas a short one such as ESC [ 1 2 is typed out as four keys.
const std::string kLongParameters = "\x1b[" + std::string(40, '1');

INSTANTIATE_TEST_SUITE_P(
    Keys, Decoding,
    ::testing::ValuesIn(std::vector<KeyCase>{
        {"Printable", {"aZ~ 7"}, false, {Char('a'), Char('Z'), Char('~'), Char(' '), Char('7')}},
        {"ControlCodesPass", {"\x03\x09\x1a"}, false, {Char(3), Char(9), Char(26)}},
        {"BothBackspaces", {"\x7f\x08"}, false, {Char(8), Char(8)}},
        {"CrAndLfAreEnter", {"\r\n"}, false, {Char(13), Char(13)}},
        {"NulIsCtrlAt", {std::string(1, '\0')}, false, {Extended(3)}},
        {"Utf8ToCodePage437",
         {"é░☺⌂█\u00a0Ç"},
         false,
         {Char(130), Char(176), Char(1), Char(127), Char(219), Char(255), Char(128)}},
        {"Utf8SplitAcrossReads",
         {"\xc3", "\xa9", "\xe2\x95", "\x94"},
         false,
         {Char(130), Char(201)}},
        {"Utf8WithoutCodePage437Dropped", {"€x😀y"}, false, {Char('x'), Char('y')}},
        {"InvalidUtf8Dropped",
         {"\xff\x80"
          "a\x95"
          "b"},
         false,
         {Char('a'), Char('b')}},
        {"EightBitMetaIsAlt",
         {"\xf8",
          "\xe3"
          "b",
          "\xee"},
         true,
         {Alt(scan::kAltX), Alt(46), Char('b'), Alt(scan::kAltN)}},
        {"TopBitLetterBeforeAContinuationIsNoAlt", {"\xc1", "\x81"}, true, {}},
        {"TornUtf8DroppedOnFlush", {"\xe2\x95"}, true, {}},
        {"F1ToF4Ss3",
         {"\x1bOP\x1bOQ\x1bOR\x1bOS"},
         false,
         {Extended(59), Extended(60), Extended(61), Extended(62)}},
        {"F1ToF4Vt220",
         {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~"},
         false,
         {Extended(59), Extended(60), Extended(61), Extended(62)}},
        {"F5ToF10",
         {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"},
         false,
         {Extended(63), Extended(64), Extended(65), Extended(66), Extended(67), Extended(68)}},
        {"LinuxConsoleF1ToF5",
         {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"},
         false,
         {Extended(59), Extended(60), Extended(61), Extended(62), Extended(63)}},
        {"ArrowsCsi",
         {"\x1b[A\x1b[B\x1b[C\x1b[D"},
         false,
         {Extended(72), Extended(80), Extended(77), Extended(75)}},
        {"ArrowsSs3",
         {"\x1bOA\x1bOB\x1bOC\x1bOD"},
         false,
         {Extended(72), Extended(80), Extended(77), Extended(75)}},
        {"HomeEverySpelling",
         {"\x1b[H\x1bOH\x1b[1~\x1b[7~"},
         false,
         {Extended(71), Extended(71), Extended(71), Extended(71)}},
        {"EditingKeys",
         {"\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[F"},
         false,
         {Extended(82), Extended(83), Extended(79), Extended(73), Extended(81), Extended(79)}},
        {"AltLetters", {"\x1bx\x1bn\x1bX\x1bN"}, false, {Alt(45), Alt(49), Alt(45), Alt(49)}},
        {"LoneEscIsHeld", {"\x1b"}, false, {}},
        {"LoneEscAfterWaiting", {"\x1b"}, true, {Char(27)}},
        {"EscThenLetterInTimeIsAlt", {"\x1b", "x"}, false, {Alt(45)}},
        {"EscEscIsEscAndAHeldEsc", {"\x1b\x1b"}, false, {Char(27)}},
        {"EscEscAfterWaiting", {"\x1b\x1b"}, true, {Char(27), Char(27)}},
        {"EscThenDigit",
         {"\x1b"
          "1"},
         false,
         {Char(27), Char('1')}},
        {"EscThenEnter", {"\x1b\r"}, false, {Char(27), Char(13)}},
        {"SplitCsi", {"\x1b[", "1", "5~"}, false, {Extended(63)}},
        {"SplitSs3", {"\x1b", "O", "P"}, false, {Extended(59)}},
        {"SplitLinuxConsole", {"\x1b[", "[", "E"}, false, {Extended(63)}},
        {"IncompleteCsiAfterWaiting", {"\x1b[1"}, true, {Char(27), Char('['), Char('1')}},
        {"EscOAfterWaitingIsAltO", {"\x1bO"}, true, {Alt(24)}},
        {"UnknownCsiSwallowed",
         {"\x1b[200~hi\x1b[201~\x1b[1;5A\x1b[12;40R"},
         false,
         {Char('h'), Char('i')}},
        {"UnknownSs3Swallowed", {"\x1bOMz"}, false, {Char('z')}},
        {"BrokenCsiKeepsWhatBrokeIt", {"\x1b[1\x03"}, false, {Char(3)}},
        // xterm's 8-bit meta in a UTF-8 locale: Alt+x is ø, Alt+Shift+n Î,
        // Alt+c ã, Alt+Shift+w ×; é (Alt+i) and î (Alt+n) are the letters.
        {"Utf8MetaIsAltWhereCodePage437LacksTheCharacter",
         {"\xc3\xb8", "\xc3", "\x8e", "\xc3\xa3\xc3\x97", "\xc3\xa9\xc3\xae", "\xf8"},
         true,
         {Alt(scan::kAltX), Alt(scan::kAltN), Alt(46), Alt(17), Char(130), Char(140),
          Alt(scan::kAltX)},
         true},
        {"Utf8MetaFormsOutsideAUtf8LocaleAreCharacters",
         {"\xc3\xb8\xc3\x8e\xc3\xa9"},
         false,
         {Char('o'), Char('I'), Char(130)}},
        {"StandInsOfOneCharacter",
         {"“Don’t” – ok…"},
         false,
         {Char('"'), Char('D'), Char('o'), Char('n'), Char('\''), Char('t'), Char('"'), Char(' '),
          Char('-'), Char(' '), Char('o'), Char('k')}},
    }),
    [](const auto& test) { return std::string(test.param.name); });

struct SplitCase {
  const char* name;
  std::string bytes;
  std::vector<LocalKey> keys;  // after a Flush
};

class Splitting : public ::testing::TestWithParam<SplitCase> {};

// Ends with a Flush so that a trailing ESC or unfinished sequence is settled before the keys are
// compared. A decoder that still holds something after it fails here, for each way of splitting.
std::deque<LocalKey> Decoded(const std::vector<std::string>& reads) {
  KeyDecoder decoder;
  std::deque<LocalKey> keys;
  for (const std::string& bytes : reads) decoder.Feed(bytes, keys);
  decoder.Flush(keys);
  EXPECT_FALSE(decoder.Holding());
  return keys;
}

TEST_P(Splitting, GivesTheSameKeysWholeOrByteByByte) {
  const SplitCase& c = GetParam();
  std::vector<std::string> bytes;
  // Makes a string of one byte for each byte, so every possible boundary inside a sequence falls
  // between two reads.
  for (char byte : c.bytes) bytes.emplace_back(1, byte);
  // Both ways are held against the table and not merely against each other, so that an error
  // common to both still shows.
  EXPECT_EQ(Shown(Decoded({c.bytes})), Shown(c.keys));
  EXPECT_EQ(Shown(Decoded(bytes)), Shown(c.keys));
}

// An overlong sequence is skipped up to its final byte, so in the first row the 'm' goes with it
// and only 'x' is left. A control code ends the skipping and is itself a key, and a new ESC starts
// a sequence that counts: ESC [ A after the long one is still Up, scan code 72.
INSTANTIATE_TEST_SUITE_P(
    LongSequences, Splitting,
    ::testing::ValuesIn(std::vector<SplitCase>{
        {"DroppedUpToTheFinalByte", "\x1b[1;2;3;4;5;6;7;8mx", {Char('x')}},
        {"CutOffByAControlCode", kLongParameters + "\x03", {Char(3)}},
        {"CutOffByTheNextSequence", kLongParameters + "\x1b[A", {Extended(72)}},
        {"UnfinishedDroppedOnFlush", kLongParameters, {}},
        {"ShortUnfinishedTypedOnFlush", "\x1b[12", {Char(27), Char('['), Char('1'), Char('2')}},
    }),
    [](const auto& test) { return std::string(test.param.name); });

TEST(KeyDecoder, FlushEndsALongSequence) {
  KeyDecoder decoder;
  std::deque<LocalKey> keys;
  decoder.Feed(kLongParameters, keys);
  // Even when its bytes will be dropped, the sequence must count as held; otherwise the caller
  // would have no reason to Flush, and the skipping would go on into the next key.
  EXPECT_TRUE(decoder.Holding());
  decoder.Flush(keys);
  // Had the Flush not ended the skipping, the 5 and the m would be taken as the rest of the
  // sequence and vanish.
  decoder.Feed("5m", keys);
  EXPECT_EQ(Shown(keys), Shown(std::vector<LocalKey>{Char('5'), Char('m')}));
}

// Scan codes run on along each row of letters, so a row needs only its first one: 'n' is the sixth
// letter of the bottom row, 44 + 5 = 49.
TEST(KeyDecoder, AltLettersFollowThePcKeyboardRows) {
  const std::string rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  const unsigned char firstScan[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r) {
    for (size_t i = 0; i < rows[r].size(); ++i) {
      KeyDecoder decoder;
      std::deque<LocalKey> keys;
      // No Flush is needed, because ESC and a letter are complete as soon as the letter arrives.
      decoder.Feed(std::string("\x1b") + rows[r][i], keys);
      // Stops the test here when no key came, since the next line reads keys[0].
      ASSERT_EQ(keys.size(), 1u);
      EXPECT_EQ(keys[0], Alt(static_cast<unsigned char>(firstScan[r] + i))) << rows[r][i];
    }
  }
}

TEST(KeyDecoder, RandomBytesAlwaysComeOutAsWellFormedKeys) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(1996);
  // About half the bytes are drawn from these, because evenly spread ones would seldom form an
  // escape sequence or a multi-byte character.
  const std::string likely = "\x1b[O;~0123456789ABCDHPQRS\xc3\xe2\x95\x80\r\x7f";
  // One decoder serves all rounds, so what one chunk leaves unfinished meets the random start of
  // the next.
  KeyDecoder decoder;
  std::deque<LocalKey> keys;
  for (int round = 0; round < 20000; ++round) {
    std::string chunk;
    // From 0 to 7 bytes, so empty reads are tried as well.
    const int length = static_cast<int>(random() % 8);
    for (int i = 0; i < length; ++i) {
      chunk += random() % 2 ? likely[random() % likely.size()] : static_cast<char>(random() % 256);
    }
    decoder.Feed(chunk, keys);
    if (random() % 5 == 0) decoder.Flush(keys);
    for (const LocalKey& key : keys) {
      // A key with neither code nor scan code would say nothing; even a NUL byte must come out as
      // a scan code, Extended(3).
      EXPECT_TRUE(key.code != 0 || key.scan != 0);
      EXPECT_TRUE(key.shift == 0 || key.shift == kShiftAlt);
    }
    keys.clear();
  }
  decoder.Flush(keys);
  EXPECT_FALSE(decoder.Holding());
}

}  // namespace
}  // namespace aph
