#include "framework/caller_line.h"

#include <string>

#include "dropfile/session_info.h"
#include "framework/session_state.h"
#include "framework/supervision.h"
#include "platform/serial_kit.h"
#include "platform/telnet.h"

namespace aph {
namespace {

struct CallerLine {
  CallerLineForm form;
  TelnetFilter telnet;
  Utf8Keys utf8;
};

CallerLine& Line() {
  static CallerLine line;
  return line;
}

// The protocol's answers go to the peer as they are: they are not the
// caller's text.
void SendReply(const std::string& reply) {
  if (!reply.empty()) TheSerialKit().WriteComm(reply);
}

}  // namespace

void SetCallerLineForm(const CallerLineForm& form) { Line() = CallerLine{form, {}, {}}; }

void OpenCallerLine() {
  if (Line().form.telnet) TheSerialKit().WriteComm(TelnetFilter::Opening());
}

void SendToCaller(std::string_view bytes) {
  if (Session().LocalMode != 0) return;
  const CallerLine& line = Line();
  std::string sent = ToCallerCharset(bytes, line.form.charset);
  if (line.form.telnet) sent = TelnetFilter::Escaped(sent);
  TheSerialKit().WriteComm(sent);
  // A caller who held the output (XOFF) past the keyboard limit has timed
  // out; the goodbye's own writes then give up at once.
  static bool timingOut = false;
  if (OutputHeldTooLong() && !timingOut) {
    timingOut = true;
    KeyboardTimedOut();
  }
}

std::optional<unsigned char> TakeCallerByte() {
  if (Session().LocalMode != 0) return std::nullopt;
  CallerLine& line = Line();
  SerialKit& serial = TheSerialKit();
  while (serial.CommWaiting() > 0) {
    unsigned char byte = static_cast<unsigned char>(serial.ReadComm());
    if (line.form.telnet) {
      std::string reply;
      const bool data = line.telnet.Take(byte, byte, reply);
      SendReply(reply);
      if (!data) continue;
    }
    if (line.form.charset == Charset::Utf8 && !line.utf8.Take(byte, byte)) continue;
    return byte;
  }
  return std::nullopt;
}

void DiscardCallerInput() {
  if (!Line().form.telnet) {
    TheSerialKit().FlushComm();
    return;
  }
  while (TakeCallerByte()) {
  }
}

std::optional<unsigned char> TakeCallerKey() {
  CallerKeys& keys = Framework().CallerInput;
  const std::optional<unsigned char> byte = TakeCallerByte();
  if (!byte) {
    keys.Quiet();
    return std::nullopt;
  }
  return keys.Take(*byte);
}

double SecondsToGiveUpCallerKey() { return Framework().CallerInput.SecondsToGiveUp(); }

bool CallerTypesGlyphs() { return Line().form.charset == Charset::Utf8; }

}  // namespace aph
