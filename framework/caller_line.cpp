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
  if (Session().IsRemote()) Write(ToCallerCharset(bytes, form_.charset));
}

void CallerLine::SendFileText(std::string_view text, std::string_view ending) {
  if (!Session().IsRemote()) return;
  Write(FileTextToCallerCharset(text, form_.charset) + ToCallerCharset(ending, form_.charset));
}

void CallerLine::Write(std::string_view sent) {
  SerialKit& serial = TheSerialKit();
  serial.WriteComm(form_.telnet ? TelnetFilter::Escaped(sent) : std::string(sent));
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

// Sequences are taken out before the character set: a byte of a UTF-8
// character is no part of one, so it cuts a sequence off as any other would.
std::optional<std::string> CallerLine::TakeKey() {
  const std::optional<unsigned char> byte = TakeByte();
  if (!byte) {
    keys_.Quiet();
    return std::nullopt;
  }
  const unsigned char key = keys_.Take(*byte);
  if (key == 0) return std::string();
  if (form_.charset == Charset::Utf8) return std::string(utf8_.Take(key));
  return std::string(1, static_cast<char>(key));
}

double CallerLine::SecondsToGiveUpKey() const { return keys_.SecondsToGiveUp(); }

CallerLine& TheCallerLine() {
  static CallerLine line;
  return line;
}

}  // namespace aph
