#include "terminal/telnet.h"

#include <algorithm>

namespace aph {
namespace {

using namespace telnet;

// The options the door wants, in the order it asks for them.
struct Wanted {
  unsigned char option;
  bool doorWill;
  bool peerDo;
};
constexpr Wanted kWanted[] = {
    {kEcho, true, false},  // the door echoes: character mode with SGA both ways
    {kSuppressGoAhead, true, true},
    {kBinary, true, true},  // code page 437 and 0xFF pass as they are
};

// A peer that keeps turning a wanted option off and asking for it again gets
// it this often: one that answers each reply with its opposite would
// otherwise never stop.
constexpr std::uint8_t kAgreements = 4;

// A timing mark is asked for again at every interrupt (inetutils telnet in
// line mode stops its screen at ^C until the mark comes), so every request is
// answered; but a peer that answers each mark with a new request would never
// stop. Between a person's requests the client sends data or a command (IAC
// IP at ^C); a peer sending nothing else gets this many marks, more than a
// client asking while its user idles can ask before the keyboard time-out.
constexpr std::uint8_t kMarksInARow = 64;

}  // namespace

std::string TelnetCommand(unsigned char verb, unsigned char option) {
  return {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

TelnetFilter::TelnetFilter() {
  for (const Wanted& wanted : kWanted) {
    if (wanted.doorWill) door_[wanted.option] = {Side::State::kAsked, true};
    if (wanted.peerDo) peer_[wanted.option] = {Side::State::kAsked, true};
  }
}

std::string TelnetFilter::Opening() {
  std::string opening;
  for (const Wanted& wanted : kWanted) {
    if (wanted.doorWill) opening += TelnetCommand(kWill, wanted.option);
    if (wanted.peerDo) opening += TelnetCommand(kDo, wanted.option);
  }
  return opening;
}

bool TelnetFilter::Take(unsigned char byte, unsigned char& data, std::string& reply) {
  switch (position_) {
    case Position::kData:
      if (byte != kIac) return TakeData(byte, data);
      position_ = Position::kCommand;
      return false;
    case Position::kCommand:
      return TakeCommand(byte, data);
    case Position::kOption:
      position_ = Position::kData;
      Negotiate(verb_, byte, reply);
      return false;
    case Position::kSubOption:
      position_ = Position::kSub;
      return false;
    case Position::kSub:
      if (byte == kIac) position_ = Position::kSubCommand;
      return false;
    case Position::kSubCommand:
      if (byte == kIac) {
        position_ = Position::kSub;
        return false;
      }
      if (byte == kSe) {
        position_ = Position::kData;
        return false;
      }
      // A client that forgot its IAC SE: the command ends the subnegotiation,
      // so that what the caller types next is not lost with it.
      return TakeCommand(byte, data);
  }
  return false;
}

bool TelnetFilter::TakeData(unsigned char byte, unsigned char& data) {
  marks_ = 0;
  const bool afterCr = afterCr_;
  afterCr_ = byte == '\r';
  if (afterCr && (byte == 0 || byte == '\n')) return false;
  data = byte;
  return true;
}

bool TelnetFilter::TakeCommand(unsigned char byte, unsigned char& data) {
  position_ = Position::kData;
  if (byte == kIac) return TakeData(byte, data);
  if (byte >= kWill) {
    verb_ = byte;
    position_ = Position::kOption;
  } else if (byte == kSb) {
    position_ = Position::kSubOption;
  } else {
    marks_ = 0;
  }
  return false;
}

void TelnetFilter::Mark(std::string& reply) {
  if (marks_ == kMarksInARow) return;
  ++marks_;
  reply += TelnetCommand(kWill, kTimingMark);
}

// RFC 1143's rules, without a queue: the door never changes its mind. Only a
// change of state is answered, and a refusal only once until the peer moves,
// so no peer can keep the door talking. A timing mark is no state (RFC 860):
// each request gets its mark.
void TelnetFilter::Negotiate(unsigned char verb, unsigned char option, std::string& reply) {
  if (verb == kDo && option == kTimingMark) {
    Mark(reply);
    return;
  }
  const bool peerSide = verb == kWill || verb == kWont;
  Side& side = peerSide ? peer_[option] : door_[option];
  const unsigned char yes = peerSide ? kDo : kWill;
  const unsigned char no = peerSide ? kDont : kWont;
  if (verb == kWont || verb == kDont) {
    if (side.state == Side::State::kOn) reply += TelnetCommand(no, option);
    side.state = Side::State::kOff;
    side.refused = false;
    return;
  }
  if (side.state == Side::State::kAsked) side.state = Side::State::kOn;
  if (side.state == Side::State::kOn) return;
  if (side.wanted && side.agreements < kAgreements) {
    ++side.agreements;
    side.state = Side::State::kOn;
    reply += TelnetCommand(yes, option);
  } else if (!side.refused) {
    side.refused = true;
    reply += TelnetCommand(no, option);
  }
}

std::string TelnetFilter::Escaped(std::string_view bytes) {
  std::string escaped(bytes);
  EscapeFrom(escaped, 0);
  return escaped;
}

// Most text has no 0xFF, and one look tells so. Otherwise each byte moves up
// by the IACs before it, from the end back, so nothing is overwritten unread.
void TelnetFilter::EscapeFrom(std::string& bytes, size_t from) {
  const size_t first = bytes.find(static_cast<char>(kIac), from);
  if (first == std::string::npos) return;
  size_t iacs = static_cast<size_t>(std::count(bytes.begin() + static_cast<std::ptrdiff_t>(first),
                                               bytes.end(), static_cast<char>(kIac)));
  size_t read = bytes.size();
  bytes.resize(bytes.size() + iacs);
  for (size_t write = bytes.size(); iacs > 0;) {
    const char byte = bytes[--read];
    bytes[--write] = byte;
    if (byte != static_cast<char>(kIac)) continue;
    bytes[--write] = byte;
    --iacs;
  }
}

}  // namespace aph
