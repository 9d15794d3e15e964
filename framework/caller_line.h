#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/caller_keys.h"
#include "terminal/charset.h"
#include "terminal/telnet.h"

namespace aph {

// How the caller's line speaks, as the sysop's settings and the drop file
// give it at start-up.
struct CallerLineForm {
  Charset charset = Charset::Cp437;
  bool telnet = false;
};

// The one way to the caller and back, with what the line's protocol, the
// caller's character set and the caller's key sequences hold between reads.
// Everything goes through it only in a remote session.
class CallerLine {
 public:
  // The form of the line from the next session on; telnet sends its opening
  // requests once the line is open, and from then on takes its commands out
  // of the bytes as they arrive.
  void SetForm(const CallerLineForm& form);
  void Open();

  // The door's code page 437 bytes go out in the caller's character set and
  // the line's protocol. One call is one WriteComm. A write the caller held
  // (XOFF) past the keyboard limit gives up, and that is noted.
  void Send(std::string_view bytes);
  // Text of a file the door shows, then the door's own `ending` (a line end),
  // as one Send: the file's control codes reach the caller as the sysop's
  // screen shows them (FileTextToCallerCharset), the ending's as controls.
  void SendFileText(std::string_view text, std::string_view ending = {});
  // True once after a write was held past the keyboard limit: the caller was
  // idle all along, and the check point that takes it times the caller out.
  bool TakeOutputHeldTooLong();

  // The next byte the caller sent, with the line's protocol taken out; none
  // while nothing (or only protocol) waits.
  std::optional<unsigned char> TakeByte();
  // Drops what the caller sent and nobody has read; over telnet the
  // protocol's commands among it are still served, so none is cut in half.
  void DiscardInput();

  // The next key the caller typed as line input takes it, in code page
  // 437: TakeByte with terminal key sequences dropped and the caller's
  // character set turned into code page 437. A key is one byte, or the
  // stand-in of a character code page 437 lacks, several bytes that make one
  // key; empty while a sequence or a character is still arriving, or for one
  // that is dropped. None while nothing waits; that quiet also gives up a
  // sequence left unfinished. Only what the line has brought in is taken:
  // line input waits when there is none, and the wait looks at the line.
  std::optional<std::string> TakeKey();
  // Seconds until a held unfinished sequence is given up.
  double SecondsToGiveUpKey() const;

 private:
  enum class HeldOutput { kFlowing, kTooLong, kServed };
  enum class LookAtLine { kNo, kYes };

  std::optional<unsigned char> Take(LookAtLine look);

  // One WriteComm of what `append` appends to the string it is given (the
  // caller's bytes), in the line's protocol.
  template <class Append>
  void Write(const Append& append);
  // One byte as it arrives, through telnet; the answers it asks for wait in
  // `replies_` for the next read or write.
  bool TakeTelnet(unsigned char byte, unsigned char& data);
  void SendReplies();

  CallerLineForm form_;
  TelnetFilter telnet_;
  std::string replies_;
  Utf8Keys utf8_;
  CallerKeys keys_;
  HeldOutput held_ = HeldOutput::kFlowing;
};

// The caller's line of the run; ResetFramework starts it afresh. Inline, as
// every line sent asks for it.
inline CallerLine& TheCallerLine() {
  static CallerLine line;
  return line;
}

}  // namespace aph
