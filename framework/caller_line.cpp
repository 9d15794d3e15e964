#include "framework/caller_line.h"

#include <string>
#include <utility>

#include "dropfile/session_info.h"
#include "platform/serial_kit.h"

namespace aph {
namespace {

// Answers a peer asks for while the door neither reads nor writes (its output
// held by flow control) are kept up to this; no honest peer asks for more.
constexpr size_t kHeldReplies = 4096;

}  // namespace

void CallerLine::SetForm(const CallerLineForm& form) {
  form_ = form;
  telnet_ = TelnetFilter();
  replies_.clear();
  utf8_ = Utf8Keys();
}

void CallerLine::Open() {
  if (!form_.telnet) return;
  SerialKit& serial = TheSerialKit();
  // Taken out before the receive buffer keeps anything, so that a flood the
  // buffer cannot hold never cuts a command in half.
  serial.FilterReceived(
      [this](unsigned char byte, unsigned char& data) { return TakeTelnet(byte, data); });
  serial.WriteComm(TelnetFilter::Opening());
}

bool CallerLine::TakeTelnet(unsigned char byte, unsigned char& data) {
  std::string reply;
  const bool typed = telnet_.Take(byte, data, reply);
  if (replies_.size() + reply.size() <= kHeldReplies) replies_ += reply;
  return typed;
}

// The protocol's answers go to the peer as they are: they are not the
// caller's text.
void CallerLine::SendReplies() {
  if (replies_.empty()) return;
  // Taken first: the write may take in more bytes, and with them more answers.
  const std::string replies = std::exchange(replies_, {});
  TheSerialKit().WriteComm(replies);
}

void CallerLine::Send(std::string_view bytes) {
  if (!Session().IsRemote()) return;
  Write([&](std::string& out) { AppendToCallerCharset(out, bytes, form_.charset); });
}

void CallerLine::SendFileText(std::string_view text, std::string_view ending) {
  if (!Session().IsRemote()) return;
  Write([&](std::string& out) {
    AppendFileTextToCallerCharset(out, text, form_.charset);
    AppendToCallerCharset(out, ending, form_.charset);
  });
}

// The caller's bytes are converted straight into what the kit gathers. Over
// telnet the answers the protocol owes the peer go first, in the same write,
// and only the caller's bytes after them are escaped.
template <class Append>
void CallerLine::Write(const Append& append) {
  SerialKit& serial = TheSerialKit();
  std::string& out = serial.OutputBuffer();
  if (form_.telnet) {
    out += replies_;
    replies_.clear();
  }
  const size_t text = out.size();
  append(out);
  if (form_.telnet) TelnetFilter::EscapeFrom(out, text);
  serial.OutputAppended();
}

// Asked at the check point rather than after each Send: the write that gave
// up may be one a wait made of what was gathered.
bool CallerLine::TakeOutputHeldTooLong() {
  if (held_ == HeldOutput::kFlowing && TheSerialKit().OutputHeldTooLong()) {
    held_ = HeldOutput::kTooLong;
  }
  if (held_ != HeldOutput::kTooLong) return false;
  held_ = HeldOutput::kServed;
  return true;
}

std::optional<unsigned char> CallerLine::TakeByte() { return Take(LookAtLine::kYes); }

std::optional<unsigned char> CallerLine::Take(LookAtLine look) {
  if (!Session().IsRemote()) return std::nullopt;
  SerialKit& serial = TheSerialKit();
  std::optional<unsigned char> taken;
  // What the buffer holds is taken before the line is looked at again.
  if (serial.CommBuffered() > 0 || (look == LookAtLine::kYes && serial.CommWaiting() > 0)) {
    taken = static_cast<unsigned char>(serial.ReadComm());
  }
  SendReplies();
  return taken;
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
  const std::optional<unsigned char> byte = Take(LookAtLine::kNo);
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

}  // namespace aph
