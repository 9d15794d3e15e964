/*
 * Checks how TelnetFilter parts a caller's typed bytes from telnet commands, what it answers to
 * option requests, and how it escapes outgoing data. Input goes through Feed byte by byte, and a
 * Heard gathers data and replies side by side. The table cases run once whole and once for each
 * place the line can be cut, since the filter must carry its state from one read to the next. The
 * later tests play a peer that reacts to the replies and check that the exchange dies out.
 */
#include "terminal/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace aph {
namespace {

using namespace telnet;

// The braces pick the constructor from a pair of iterators, so zero bytes are kept like any other.
std::string Bytes(std::initializer_list<unsigned char> bytes) {
  return {bytes.begin(), bytes.end()};
}
// A command with no option byte. With kIac itself as the command it is the escaped form of one
// 0xFF data byte.
std::string Iac(unsigned char command) { return Bytes({kIac, command}); }
const std::string kSubEnd = Iac(kSe);

struct Heard {
  std::string data;
  std::string reply;
};

// `bytes` taken by `filter`, what it gives and answers appended to `heard`.
void Feed(TelnetFilter& filter, std::string_view bytes, Heard& heard) {
  // Take says whether the byte gave a data byte, and appends any answer to `reply` itself. The
  // filter belongs to the caller and keeps its place in a half-read command between two calls of
  // Feed.
  for (char c : bytes) {
    unsigned char data = 0;
    if (filter.Take(static_cast<unsigned char>(c), data, heard.reply))
      heard.data += static_cast<char>(data);
  }
}

// Starts with a new filter, for which the door's opening requests count as asked and not yet
// answered.
Heard Whole(std::string_view bytes) {
  TelnetFilter filter;
  Heard heard;
  Feed(filter, bytes, heard);
  return heard;
}

struct FilterCase {
  const char* name;
  std::string line;   // what the caller's client sends
  std::string data;   // what the caller typed
  std::string reply;  // what the door answers
};
// GoogleTest finds this by its name and signature and shows the case name in place of a dump of
// the struct.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class Filtering : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filtering, TakesOutEveryCommand) {
  const FilterCase& c = GetParam();
  const Heard heard = Whole(c.line);
  EXPECT_EQ(heard.data, c.data);
  EXPECT_EQ(heard.reply, c.reply);
}

// The door reads and answers between any two bytes: the data and the
// answers are the same wherever the line is cut.
TEST_P(Filtering, SplitAnywhereGivesTheSame) {
  const FilterCase& c = GetParam();
  // Both ends are included, so the first or the second part may be empty. The longest case has
  // 5004 bytes and is therefore fed 5005 times.
  for (std::size_t cut = 0; cut <= c.line.size(); ++cut) {
    // A new filter for each cut, or the options settled in the last round would change the answers
    // of this one.
    TelnetFilter filter;
    Heard first;
    Heard second;
    Feed(filter, std::string_view(c.line).substr(0, cut), first);
    Feed(filter, std::string_view(c.line).substr(cut), second);
    EXPECT_EQ(first.data + second.data, c.data) << "cut at " << cut;
    EXPECT_EQ(first.reply + second.reply, c.reply) << "cut at " << cut;
  }
}

// Kept as a string of its own because a hex escape takes in the hex digits after it: "\xffb" would
// not be 0xFF and then b.
const std::string kFf = "\xff";
// A window of 80 columns and 24 rows, each number in two bytes with the high one first.
const std::string kNaws = Iac(kSb) + Bytes({kWindowSize, 0, 80, 0, 24}) + kSubEnd;

// An answer goes out only when a request changes something. DO ECHO agrees to what the door asked
// and gets silence, a later DONT turns it off and gets WONT, and a refused WILL gets one DONT
// however often it is repeated. After a CR, one LF or NUL is dropped: "\r\n\n" leaves "\r\n". A
// command between CR and LF does not count, so the LF still goes, but a doubled 0xFF is data and
// saves it. A command inside a subnegotiation ends it and takes effect.
INSTANTIATE_TEST_SUITE_P(
    Commands, Filtering,
    ::testing::ValuesIn(std::vector<FilterCase>{
        {"PlainText", "Hello", "Hello", ""},
        {"IacIacIsOneFfByte", "a" + Iac(kIac) + "b", "a" + kFf + "b", ""},
        {"TwoFfBytes", Iac(kIac) + Iac(kIac), kFf + kFf, ""},
        {"Nop", "a" + Iac(kNop) + "b", "ab", ""},
        {"DataMark", "a" + Iac(242) + "b", "ab", ""},
        {"Break", "a" + Iac(243) + "b", "ab", ""},
        {"InterruptProcess", "a" + Iac(244) + "b", "ab", ""},
        {"AbortOutput", "a" + Iac(245) + "b", "ab", ""},
        {"AreYouThere", "a" + Iac(246) + "b", "ab", ""},
        {"EraseCharacter", "a" + Iac(247) + "b", "ab", ""},
        {"EraseLine", "a" + Iac(248) + "b", "ab", ""},
        {"GoAhead", "a" + Iac(249) + "b", "ab", ""},
        {"EndOfRecord", "a" + Iac(239) + "b", "ab", ""},
        {"StraySubEnd", "a" + kSubEnd + "b", "ab", ""},
        {"IacAndNoCommand", "a" + Iac('x') + "b", "ab", ""},
        {"IacAtTheVeryEnd", "ab" + kFf, "ab", ""},
        {"NegotiationCutAtTheEnd", "ab" + Iac(kWill), "ab", ""},
        // The door asked for these: the peer's agreement or refusal ends it.
        {"DoEchoAgrees", TelnetCommand(kDo, kEcho), "", ""},
        {"DontEchoRefuses", TelnetCommand(kDont, kEcho), "", ""},
        {"DoSgaAgrees", TelnetCommand(kDo, kSuppressGoAhead), "", ""},
        {"DontSgaRefuses", TelnetCommand(kDont, kSuppressGoAhead), "", ""},
        {"WillSgaAgrees", TelnetCommand(kWill, kSuppressGoAhead), "", ""},
        {"WontSgaRefuses", TelnetCommand(kWont, kSuppressGoAhead), "", ""},
        {"DoBinaryAgrees", TelnetCommand(kDo, kBinary), "", ""},
        {"DontBinaryRefuses", TelnetCommand(kDont, kBinary), "", ""},
        {"WillBinaryAgrees", TelnetCommand(kWill, kBinary), "", ""},
        {"WontBinaryRefuses", TelnetCommand(kWont, kBinary), "", ""},
        {"AgreementRepeated", TelnetCommand(kDo, kEcho) + TelnetCommand(kDo, kEcho), "", ""},
        // The caller's client must not echo too: the door does.
        {"WillEchoRefused", TelnetCommand(kWill, kEcho), "", TelnetCommand(kDont, kEcho)},
        {"WontEchoNothing", TelnetCommand(kWont, kEcho), "", ""},
        {"TurnedOffAcknowledged", TelnetCommand(kDo, kEcho) + TelnetCommand(kDont, kEcho), "",
         TelnetCommand(kWont, kEcho)},
        {"PeerTurnedOffAcknowledged", TelnetCommand(kWill, kBinary) + TelnetCommand(kWont, kBinary),
         "", TelnetCommand(kDont, kBinary)},
        {"AskedAgainAfterARefusal", TelnetCommand(kDont, kEcho) + TelnetCommand(kDo, kEcho), "",
         TelnetCommand(kWill, kEcho)},
        {"OnOffOn",
         TelnetCommand(kDo, kSuppressGoAhead) + TelnetCommand(kDont, kSuppressGoAhead) +
             TelnetCommand(kDo, kSuppressGoAhead),
         "", TelnetCommand(kWont, kSuppressGoAhead) + TelnetCommand(kWill, kSuppressGoAhead)},
        // Options the door has no use for.
        {"WillNawsRefused", TelnetCommand(kWill, kWindowSize), "",
         TelnetCommand(kDont, kWindowSize)},
        {"DoNawsRefused", TelnetCommand(kDo, kWindowSize), "", TelnetCommand(kWont, kWindowSize)},
        {"WontNawsNothing", TelnetCommand(kWont, kWindowSize), "", ""},
        {"DontNawsNothing", TelnetCommand(kDont, kWindowSize), "", ""},
        {"DoUnknownRefused", TelnetCommand(kDo, 200), "", TelnetCommand(kWont, 200)},
        {"WillIacOptionRefused", TelnetCommand(kWill, kIac) + "a", "a", TelnetCommand(kDont, kIac)},
        {"RefusedOnceWhileThePeerRepeats",
         TelnetCommand(kWill, kTerminalType) + TelnetCommand(kWill, kTerminalType) +
             TelnetCommand(kWill, kTerminalType),
         "", TelnetCommand(kDont, kTerminalType)},
        {"RefusedAgainOnceThePeerMoved",
         TelnetCommand(kWill, kTerminalType) + TelnetCommand(kWont, kTerminalType) +
             TelnetCommand(kWill, kTerminalType),
         "", TelnetCommand(kDont, kTerminalType) + TelnetCommand(kDont, kTerminalType)},
        {"BothSidesRefusedApart",
         TelnetCommand(kWill, kWindowSize) + TelnetCommand(kDo, kWindowSize), "",
         TelnetCommand(kDont, kWindowSize) + TelnetCommand(kWont, kWindowSize)},
        // Subnegotiations are swallowed whole, whatever they carry.
        {"Subnegotiation", "a" + kNaws + "b", "ab", ""},
        {"SubnegotiationWithIacIac",
         "a" + Iac(kSb) + Bytes({kWindowSize, 0, kIac, kIac, 0, kIac, kIac, kSe}) + kSubEnd + "b",
         "ab", ""},
        {"SubnegotiationWithSeAlone",
         Iac(kSb) + Bytes({kTerminalType, 0, kSe, 'x'}) + kSubEnd + "b", "b", ""},
        {"SubnegotiationCutByANegotiation",
         Iac(kSb) + Bytes({kWindowSize, 0, 80}) + TelnetCommand(kWill, kTerminalType) + "b", "b",
         TelnetCommand(kDont, kTerminalType)},
        {"SubnegotiationCutByANop", Iac(kSb) + Bytes({kWindowSize, 0, 80}) + Iac(kNop) + "b", "b",
         ""},
        {"SubnegotiationCutByAnother", Iac(kSb) + Bytes({kWindowSize, 0}) + kNaws + "b", "b", ""},
        {"SubnegotiationNeverEnds", "a" + Iac(kSb) + Bytes({kNewEnviron}) + std::string(5000, 'x'),
         "a", ""},
        {"SubnegotiationIacAtTheVeryEnd", Iac(kSb) + Bytes({kWindowSize, 0, kIac}), "", ""},
        {"CrLfIsOneCr", "a\r\nb", "a\rb", ""},
        {"CrNulIsOneCr", "a\r" + std::string(1, '\0') + "b", "a\rb", ""},
        {"LfAloneIsData", "a\nb\n", "a\nb\n", ""},
        {"NulAloneIsData", std::string("a\0b", 3), std::string("a\0b", 3), ""},
        {"CrAtTheEnd", "a\r", "a\r", ""},
        {"CrCrLf", "\r\r\n", "\r\r", ""},
        {"OnlyOneLfDropped", "\r\n\n", "\r\n", ""},
        {"CrLfAcrossACommand", "\r" + Iac(kNop) + "\n", "\r", ""},
        {"FfAfterCr", "\r" + Iac(kIac) + "\n", "\r" + kFf + "\n", ""},
    }),
    [](const auto& test) { return std::string(test.param.name); });

TEST(TelnetFilter, WhatAClientSendsAtConnectLeavesNoData) {
  // The client sends its values right behind each offer, without waiting for a DO. Each offer is
  // refused once, and the names in the subnegotiations must not reach the door as typed keys.
  const std::string connect =
      TelnetCommand(kWill, kWindowSize) + kNaws + TelnetCommand(kWill, kTerminalType) + Iac(kSb) +
      Bytes({kTerminalType, 0}) + "ANSI" + kSubEnd + TelnetCommand(kWill, kNewEnviron) + Iac(kSb) +
      Bytes({kNewEnviron, 0, 0}) + "USER" + Bytes({1}) + "jane" + kSubEnd;
  const Heard heard = Whole(connect);
  EXPECT_EQ(heard.data, "");
  EXPECT_EQ(heard.reply, TelnetCommand(kDont, kWindowSize) + TelnetCommand(kDont, kTerminalType) +
                             TelnetCommand(kDont, kNewEnviron));
}

TEST(TelnetFilter, OpeningAsksForCharacterModeAndBinary) {
  // The order is part of the check. ECHO is only offered, never requested, while the other two
  // options are asked for in both directions.
  EXPECT_EQ(TelnetFilter::Opening(),
            Bytes({kIac, kWill, kEcho, kIac, kWill, kSuppressGoAhead, kIac, kDo, kSuppressGoAhead,
                   kIac, kWill, kBinary, kIac, kDo, kBinary}));
}

TEST(TelnetFilter, EscapedDoublesEveryFf) {
  EXPECT_EQ(TelnetFilter::Escaped(""), "");
  EXPECT_EQ(TelnetFilter::Escaped("plain\r\n"), "plain\r\n");
  EXPECT_EQ(TelnetFilter::Escaped("\xff"), "\xff\xff");
  // The literal is split after the second 0xFF because b is a hex digit and would be read into the
  // escape.
  EXPECT_EQ(TelnetFilter::Escaped("a\xff\xff"
                                  "b\xfe"),
            "a\xff\xff\xff\xff"
            "b\xfe");
  // All 256 byte values in rising order. CR is followed by 0x0E, so no CR LF or CR NUL pair arises
  // that the filter would shorten, and the round trip can be exact.
  const std::string every = [] {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
  }();
  EXPECT_EQ(Whole(TelnetFilter::Escaped(every)).data, every);
  std::string after =
      "kept\xff"
      "a\xff";
  // The first five bytes, "kept" and its 0xFF, stay as they are. Only the 0xFF after the "a" is
  // doubled.
  TelnetFilter::EscapeFrom(after, 5);
  EXPECT_EQ(after,
            "kept\xff"
            "a\xff\xff");
}

// In place, the 0xFF before `from` are the line's own and stay single; those
// after it move up by the ones doubled before them.
TEST(TelnetFilter, EscapeFromDoublesOnlyWhatFollows) {
  // A `from` equal to the length changes nothing, which keeps a command already in the line
  // intact. With two 0xFF and `from` 1, the first stays single and the second doubles, three in
  // all.
  const struct {
    std::string bytes;
    size_t from;
    std::string escaped;
  } cases[] = {
      {"", 0, ""},
      {"\xff\xfb\x06", 3, "\xff\xfb\x06"},
      {"\xff\xfb\x06\xff", 3, "\xff\xfb\x06\xff\xff"},
      {"\xff\xff", 1, "\xff\xff\xff"},
      {"\xffx\xff\xffy\xff", 0, "\xff\xffx\xff\xff\xff\xffy\xff\xff"},
      {"xy\xffz", 2, "xy\xff\xffz"},
  };
  for (const auto& c : cases) {
    std::string bytes = c.bytes;
    // Works on a copy because the escaping happens in place.
    TelnetFilter::EscapeFrom(bytes, c.from);
    EXPECT_EQ(bytes, c.escaped) << c.from;
  }
}

// The peer answers each of the door's replies with its opposite (WILL with
// DONT, DO with WONT, and so on); the exchange must die out.
std::string Opposites(std::string_view replies) {
  std::string answers;
  // Walks the replies in steps of three, IAC, verb and option, so it fits only text made of such
  // commands.
  for (std::size_t at = 0; at + 3 <= replies.size(); at += 3) {
    const auto verb = static_cast<unsigned char>(replies[at + 1]);
    const auto option = static_cast<unsigned char>(replies[at + 2]);
    // The verbs run from 251 to 254 in this order, so the distance from kWill is the index: DO is
    // 2 and picks WONT.
    const unsigned char opposite[] = {kDont, kDo, kWont, kWill};  // to WILL WONT DO DONT
    answers += TelnetCommand(opposite[verb - kWill], option);
  }
  return answers;
}

TEST(TelnetFilter, APeerAnsweringWithTheOppositeCannotKeepItTalking) {
  const std::string refusedAll = Opposites(TelnetFilter::Opening());
  const std::string agreedAll = TelnetCommand(kDo, kEcho) + TelnetCommand(kDo, kSuppressGoAhead) +
                                TelnetCommand(kWill, kSuppressGoAhead) +
                                TelnetCommand(kDo, kBinary) + TelnetCommand(kWill, kBinary);
  std::vector<std::string> starts = {refusedAll};
  for (unsigned char option : {kEcho, kSuppressGoAhead, kBinary, kWindowSize, kTimingMark}) {
    for (unsigned char verb : {kWill, kWont, kDo, kDont}) {
      const std::string request = TelnetCommand(verb, option);
      // Each request is tried on a new filter, after a refusal of all the opening requests, and
      // after agreement to them. With 5 options and 4 verbs that makes 60 starts besides the plain
      // refusal.
      starts.insert(starts.end(), {request, refusedAll + request, agreedAll + request});
    }
  }
  for (const std::string& start : starts) {
    TelnetFilter filter;
    std::string peer = start;
    int rounds = 0;
    // The limit of 100 only ends the loop if the two never fall silent; the check below then
    // fails, as it wants fewer than 20 rounds.
    while (!peer.empty() && rounds < 100) {
      Heard heard;
      Feed(filter, peer, heard);
      EXPECT_EQ(heard.data, "");
      peer = Opposites(heard.reply);
      ++rounds;
    }
    EXPECT_LT(rounds, 20) << testing::PrintToString(start);
  }
}

// inetutils telnet in line mode sends IAC IP IAC DO TIMING-MARK at each ^C and
// shows nothing until the mark comes back.
TEST(TelnetFilter, EveryTimingMarkRequestIsAnswered) {
  TelnetFilter filter;
  Heard heard;
  // The interrupt command in front matters. The same request repeated without it runs dry before
  // 100 answers, as the next test shows.
  const std::string interrupt = Iac(244) + TelnetCommand(kDo, kTimingMark);
  const std::string mark = TelnetCommand(kWill, kTimingMark);
  for (int press = 0; press < 100; ++press) {
    Feed(filter, interrupt, heard);
    // Exactly one mark for each press. A repeated DO for other options gets no second answer, so
    // this one needs its own treatment.
    ASSERT_EQ(heard.reply, mark) << "press " << press;
    // Feed appends, so without this the next comparison would see two marks.
    heard.reply.clear();
  }
  Feed(filter, TelnetCommand(kDo, kTimingMark) + "ab" + TelnetCommand(kDo, kTimingMark), heard);
  EXPECT_EQ(heard.data, "ab");
  EXPECT_EQ(heard.reply, mark + mark);
}

// A peer that asks for a new mark in answer to each one gets a bounded number;
// the caller's next key opens the way again.
TEST(TelnetFilter, APeerAskingForMarkAfterMarkCannotKeepItTalking) {
  TelnetFilter filter;
  const std::string request = TelnetCommand(kDo, kTimingMark);
  std::string peer = request;
  int rounds = 0;
  while (!peer.empty() && rounds < 1000) {
    Heard heard;
    Feed(filter, peer, heard);
    peer.clear();
    // One new request for each three-byte reply, so the loop ends when the filter stops answering.
    for (std::size_t at = 0; at < heard.reply.size(); at += 3) peer += request;
    ++rounds;
  }
  EXPECT_LT(rounds, 100);
  Heard heard;
  // The data byte comes before the request in the same read, and that is enough for the mark to be
  // answered again.
  Feed(filter, "x" + request, heard);
  EXPECT_EQ(heard.reply, TelnetCommand(kWill, kTimingMark));
}

}  // namespace
}  // namespace aph
