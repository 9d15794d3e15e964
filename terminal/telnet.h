#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace aph {

namespace telnet {
// Commands
constexpr unsigned char kSe = 240;
constexpr unsigned char kNop = 241;
constexpr unsigned char kSb = 250;
constexpr unsigned char kWill = 251;
constexpr unsigned char kWont = 252;
constexpr unsigned char kDo = 253;
constexpr unsigned char kDont = 254;
constexpr unsigned char kIac = 255;
// Options
constexpr unsigned char kBinary = 0;
constexpr unsigned char kEcho = 1;
constexpr unsigned char kSuppressGoAhead = 3;
constexpr unsigned char kTimingMark = 6;
constexpr unsigned char kTerminalType = 24;
constexpr unsigned char kWindowSize = 31;
constexpr unsigned char kNewEnviron = 39;
}  // namespace telnet

// IAC `verb` `option`, one negotiation as it goes on the line.
std::string TelnetCommand(unsigned char verb, unsigned char option);

// The telnet side of a caller's line on a socket: the door's opening
// requests, the caller's bytes with every command taken out, and the door's
// bytes made safe for the line. A filter takes the line from its first byte
// on, with Opening already sent.
class TelnetFilter {
 public:
  TelnetFilter();

  // What the door sends first: IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD,
  // IAC DO SUPPRESS-GO-AHEAD, IAC WILL BINARY, IAC DO BINARY (character
  // mode, binary both ways).
  static std::string Opening();

  // One byte from the line. True, with `data` set, when it is a byte the
  // caller typed; false while it is part of a command, a subnegotiation, the
  // NUL or LF after a CR, or IAC's own escape. Answers the peer's requests
  // need are appended to `reply`, for the door to send; a DO TIMING-MARK is
  // answered WILL TIMING-MARK every time, a mark that all before it was
  // taken (the option itself never goes on).
  bool Take(unsigned char byte, unsigned char& data, std::string& reply);

  // `bytes` as sent on the line: every 0xFF doubled.
  static std::string Escaped(std::string_view bytes);
  // The same in place, for `bytes` from `from` on: what comes before is
  // kept as it is.
  static void EscapeFrom(std::string& bytes, size_t from);

 private:
  enum class Position : std::uint8_t {
    kData,
    kCommand,     // after IAC
    kOption,      // after IAC and a negotiation verb
    kSubOption,   // after IAC SB
    kSub,         // inside a subnegotiation
    kSubCommand,  // after IAC inside a subnegotiation
  };
  // One side of one option: the door's (WILL/WONT) or the peer's (DO/DONT).
  struct Side {
    enum class State : std::uint8_t { kOff, kOn, kAsked };
    State state = State::kOff;
    bool wanted = false;
    bool refused = false;         // a refusal is out and the peer has not moved since
    std::uint8_t agreements = 0;  // times turned on again at the peer's request
  };

  bool TakeData(unsigned char byte, unsigned char& data);
  // The byte after IAC.
  bool TakeCommand(unsigned char byte, unsigned char& data);
  void Negotiate(unsigned char verb, unsigned char option, std::string& reply);
  void Mark(std::string& reply);

  Position position_ = Position::kData;
  unsigned char verb_ = 0;
  bool afterCr_ = false;
  std::uint8_t marks_ = 0;      // timing marks sent since the peer last sent data or a command
  std::array<Side, 256> door_;  // options the door performs
  std::array<Side, 256> peer_;  // options the peer performs
};

}  // namespace aph
