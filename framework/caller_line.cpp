#include "framework/caller_line.h"

#include <string>

#include "dropfile/session_info.h"
#include "platform/serial_kit.h"

namespace aph {
namespace {

// The protocol's answers go to the peer as they are: they are not the
// caller's text.
void SendReply(const std::string& reply) {
  if (!reply.empty()) TheSerialKit().WriteComm(reply);
}

}  // namespace

void CallerLine::SetForm(const CallerLineForm& form) {
  form_ = form;
  telnet_ = TelnetFilter();
  utf8_ = Utf8Keys();
}

void CallerLine::Open() {
  if (form_.telnet) TheSerialKit().WriteComm(TelnetFilter::Opening());
}

void CallerLine::Send(std::string_view bytes) {
  if (!Session().IsRemote()) return;
  SerialKit& serial = TheSerialKit();
  std::string sent = ToCallerCharset(bytes, form_.charset);
  if (form_.telnet) sent = TelnetFilter::Escaped(sent);
  serial.WriteComm(sent);
  if (held_ == HeldOutput::kFlowing && serial.OutputHeldTooLong()) held_ = HeldOutput::kTooLong;
}

bool CallerLine::TakeOutputHeldTooLong() {
  if (held_ != HeldOutput::kTooLong) return false;
  held_ = HeldOutput::kServed;
  return true;
}

std::optional<unsigned char> CallerLine::TakeByte() {
  if (!Session().IsRemote()) return std::nullopt;
  SerialKit& serial = TheSerialKit();
  while (serial.CommWaiting() > 0) {
    unsigned char byte = static_cast<unsigned char>(serial.ReadComm());
    if (form_.telnet) {
      std::string reply;
      const bool data = telnet_.Take(byte, byte, reply);
      SendReply(reply);
      if (!data) continue;
    }
    if (form_.charset == Charset::Utf8 && !utf8_.Take(byte, byte)) continue;
    return byte;
  }
  return std::nullopt;
}

void CallerLine::DiscardInput() {
  if (!form_.telnet) {
    TheSerialKit().FlushComm();
    return;
  }
  while (TakeByte()) {
  }
}

std::optional<unsigned char> CallerLine::TakeKey() {
  const std::optional<unsigned char> byte = TakeByte();
  if (!byte) {
    keys_.Quiet();
    return std::nullopt;
  }
  return keys_.Take(*byte);
}

double CallerLine::SecondsToGiveUpKey() const { return keys_.SecondsToGiveUp(); }

bool CallerLine::TypesGlyphs() const { return form_.charset == Charset::Utf8; }

CallerLine& TheCallerLine() {
  static CallerLine line;
  return line;
}

}  // namespace aph
