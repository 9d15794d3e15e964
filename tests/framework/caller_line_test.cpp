#include "framework/caller_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ostream>
#include <string>
#include <vector>

#include "dropfile/session_info.h"
#include "platform/serial_kit.h"
#include "terminal/charset.h"
#include "terminal/telnet.h"
#include "tests/framework/door_session.h"
#include "tests/support/pty_pair.h"

namespace aph {
namespace {

using Writes = std::vector<std::string>;
using test::DoorSessionTest;

// Door text and file text with what each step of the way changes: codes
// above 127, 0xFF (which telnet doubles), a glyph below 32, an ANSI
// sequence and a lone ESC.
const std::string kDoorText = "\x1b[1;33mcaf\x82 \xff\xdb\r\n";
const std::string kFileText = "\x01 \xff\xff\x1b[0m\x1b(\x9c";
const std::string kEnding("\0\r\n", 3);

struct Form {
  const char* name;
  CallerLineForm form;
};

void PrintTo(const Form& form, std::ostream* out) { *out << form.name; }

class CallerLineTest : public DoorSessionTest, public ::testing::WithParamInterface<Form> {
 protected:
  void SetUp() override {
    DoorSessionTest::SetUp();
    TheCallerLine().SetForm(GetParam().form);
    TheCallerLine().Open();
    serial_.ClearWrites();
  }

  // The bytes as the line carries the caller's: escaped over telnet.
  static std::string OnTheLine(const std::string& bytes) {
    return GetParam().form.telnet ? TelnetFilter::Escaped(bytes) : bytes;
  }
};

// Each send is one write, converted for the caller's set and then escaped
// for the line's protocol, whatever the two are.
TEST_P(CallerLineTest, EachSendIsOneWriteConvertedThenEscaped) {
  const Charset charset = GetParam().form.charset;
  CallerLine& line = TheCallerLine();
  line.Send(kDoorText);
  line.SendFileText(kFileText, kEnding);
  line.SendFileText(kFileText);
  line.Send("");
  const std::string file = FileTextToCallerCharset(kFileText, charset);
  EXPECT_EQ(serial_.Writes(), (Writes{OnTheLine(ToCallerCharset(kDoorText, charset)),
                                      OnTheLine(file + kEnding), OnTheLine(file), ""}));
}

// The answers telnet owes the peer go first in the next write, as commands:
// their IACs are not the caller's 0xFF and stay single.
TEST_P(CallerLineTest, AnAnswerOwedGoesFirstAndUnescaped) {
  const std::string markAsked = TelnetCommand(telnet::kDo, telnet::kTimingMark);
  const std::string mark = TelnetCommand(telnet::kWill, telnet::kTimingMark);
  const Charset charset = GetParam().form.charset;
  serial_.QueueInput(markAsked);
  TheCallerLine().SendFileText(kFileText, kEnding);
  serial_.QueueInput(markAsked + markAsked);
  TheCallerLine().Send(kDoorText);
  const std::string file = OnTheLine(FileTextToCallerCharset(kFileText, charset) + kEnding);
  const std::string door = OnTheLine(ToCallerCharset(kDoorText, charset));
  if (GetParam().form.telnet) {
    EXPECT_EQ(serial_.Writes(), (Writes{mark + file, mark + mark + door}));
  } else {
    EXPECT_EQ(serial_.Writes(), (Writes{file, door}));
  }
}

// The host kit gathers the sends in one buffer: each is escaped once, the
// bytes gathered before it left as they are.
TEST_P(CallerLineTest, GatheredByTheHostKitAsSentOneByOne) {
  test::PtyPair caller;
  setenv("APHORIUM_COM1", caller.SlavePath().c_str(), 1);
  InstallSerialKit(nullptr);
  SerialKit& host = TheSerialKit();
  host.OpenComm(1, 0, 8, 0, 0, 0);
  TheCallerLine().Send(kDoorText);
  TheCallerLine().SendFileText(kFileText, kEnding);
  TheCallerLine().Send(kDoorText);
  host.FlushOutput();
  const Charset charset = GetParam().form.charset;
  const std::string door = OnTheLine(ToCallerCharset(kDoorText, charset));
  const std::string file = OnTheLine(FileTextToCallerCharset(kFileText, charset) + kEnding);
  EXPECT_EQ(caller.Receive(2 * door.size() + file.size(), 2000), door + file + door);
  host.CloseComm();
  InstallSerialKit(&serial_);
  unsetenv("APHORIUM_COM1");
}

TEST_P(CallerLineTest, NothingGoesToALocalCaller) {
  Session().LocalMode = -1;
  TheCallerLine().Send(kDoorText);
  TheCallerLine().SendFileText(kFileText, kEnding);
  EXPECT_TRUE(serial_.Writes().empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, CallerLineTest,
                         ::testing::Values(Form{"Cp437", {Charset::Cp437, false}},
                                           Form{"Utf8", {Charset::Utf8, false}},
                                           Form{"Ascii", {Charset::Ascii, false}},
                                           Form{"Cp437Telnet", {Charset::Cp437, true}},
                                           Form{"Utf8Telnet", {Charset::Utf8, true}},
                                           Form{"AsciiTelnet", {Charset::Ascii, true}}),
                         test::CaseName());

}  // namespace
}  // namespace aph
