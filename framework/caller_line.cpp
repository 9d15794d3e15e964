#include "framework/caller_line.h"

#include <string>

#include "dropfile/session_info.h"
#include "framework/framework_state.h"
#include "framework/supervision.h"
#include "platform/serial_kit.h"
#include "terminal/telnet.h"

namespace aph {
namespace {

// The protocol's answers go to the peer as they are: they are not the
// caller's text.
void SendReply(const std::string& reply) {
  if (!reply.empty()) TheSerialKit().WriteComm(reply);
}

}  // namespace

void SetCallerLineForm(const CallerLineForm& form) {
  FrameworkState& state = Framework();
  state.CallerForm = form;
  state.CallerTelnet = TelnetFilter();
  state.CallerUtf8 = Utf8Keys();
}

void OpenCallerLine() {
  if (Framework().CallerForm.telnet) TheSerialKit().WriteComm(TelnetFilter::Opening());
}

void SendToCaller(std::string_view bytes) {
  if (Session().LocalMode != 0) return;
  FrameworkState& state = Framework();
  std::string sent = ToCallerCharset(bytes, state.CallerForm.charset);
  if (state.CallerForm.telnet) sent = TelnetFilter::Escaped(sent);
  TheSerialKit().WriteComm(sent);
  // A caller who held the output (XOFF) past the keyboard limit has timed
  // out; the goodbye's own writes then give up at once.
  if (OutputHeldTooLong() && !state.HeldOutputTimedOut) {
    state.HeldOutputTimedOut = true;
    KeyboardTimedOut();
  }
}

std::optional<unsigned char> TakeCallerByte() {
  if (Session().LocalMode != 0) return std::nullopt;
  FrameworkState& state = Framework();
  SerialKit& serial = TheSerialKit();
  while (serial.CommWaiting() > 0) {
    unsigned char byte = static_cast<unsigned char>(serial.ReadComm());
    if (state.CallerForm.telnet) {
      std::string reply;
      const bool data = state.CallerTelnet.Take(byte, byte, reply);
      SendReply(reply);
      if (!data) continue;
    }
    if (state.CallerForm.charset == Charset::Utf8 && !state.CallerUtf8.Take(byte, byte)) continue;
    return byte;
  }
  return std::nullopt;
}

void DiscardCallerInput() {
  if (!Framework().CallerForm.telnet) {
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

bool CallerTypesGlyphs() { return Framework().CallerForm.charset == Charset::Utf8; }

}  // namespace aph
