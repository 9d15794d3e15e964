#include "framework/caller_place.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

#include "dropfile/session_info.h"
#include "framework/caller_line.h"
#include "framework/framework_state.h"
#include "platform/environment.h"
#include "platform/failure.h"
#include "platform/serial_kit.h"
#include "platform/tcp_connect.h"
#include "terminal/charset.h"
#include "terminal/text_case.h"

namespace aph {
namespace {

[[noreturn]] void UnknownSetting(const char* name, const std::string& value) {
  throw Failure{5, 0, std::string(name) + ": \"" + value + "\""};
}

// A caller the drop file called local is on a line now; the status rows
// show the line's speed rather than "LOCAL".
void MakeRemote(SessionInfo& session) {
  session.LocalMode = 0;
  if (session.ComPortNumber == 0) session.ComPortNumber = 1;
  if (session.ConnectSpeed == "LOCAL") {
    session.ConnectSpeed =
        session.PortSpeed.empty() || session.PortSpeed == "LOCAL" ? "REMOTE" : session.PortSpeed;
  }
}

// The line a place of "stdio" or "fd:N" (in any letter case) names; empty
// for any other.
std::string NamedLine(const std::string& place) {
  const std::string named = UpperCase(place);
  if (named == "STDIO") return "stdio";
  if (named.starts_with("FD:")) return "fd:" + named.substr(3);
  return "";
}

// "local", "stdio", "fd:N", "tcp:HOST:PORT" or "COM1" to "COM4", in any
// letter case.
void ApplyPlace(SessionInfo& session, const std::string& place) {
  const std::string named = UpperCase(place);
  if (named == "LOCAL") {
    session.LocalMode = 1;
    session.ConnectSpeed = "LOCAL";
    session.CallerDevice.clear();
    return;
  }
  if (const std::string line = NamedLine(place); !line.empty()) {
    session.CallerDevice = line;
    MakeRemote(session);
    return;
  }
  if (named.starts_with("TCP:")) {
    if (!TcpAddressOf(place)) UnknownSetting("APHORIUM_CALLER", place);
    // The host name as the sysop wrote it.
    session.CallerDevice = "tcp:" + place.substr(4);
    MakeRemote(session);
    return;
  }
  if (named.size() == 4 && named.starts_with("COM") && named[3] >= '1' && named[3] <= '4') {
    session.CallerDevice.clear();
    MakeRemote(session);
    session.ComPortNumber = static_cast<std::int16_t>(named[3] - '0');
    return;
  }
  UnknownSetting("APHORIUM_CALLER", place);
}

std::optional<std::int16_t> NodeSetting() {
  const std::string value = EnvironmentValue("APHORIUM_NODE");
  if (value.empty()) return std::nullopt;
  std::int16_t node = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, node);
  if (error != std::errc() || stop != end || node < 1) UnknownSetting("APHORIUM_NODE", value);
  return node;
}

// Unset, the drop file's word holds only on a socket: hosts that write
// DOOR32.SYS type 2 yet run the door on a pty or a pipe take telnet off the
// caller's bytes themselves, and a command sent there would reach the caller
// as garbage, a typed 0xFF be taken for one.
bool SpeaksTelnet(const SessionInfo& session) {
  const std::string protocol = EnvironmentValue("APHORIUM_PROTOCOL");
  if (protocol.empty()) {
    return session.CallerTelnet == 1 && CallerLineIsSocket(session.ComPortNumber);
  }
  const std::string named = UpperCase(protocol);
  if (named == "TELNET") return true;
  if (named == "RAW") return false;
  UnknownSetting("APHORIUM_PROTOCOL", protocol);
}

Charset CallersCharset() {
  const std::string name = EnvironmentValue("APHORIUM_CHARSET");
  if (name.empty()) return Charset::Cp437;
  const std::optional<Charset> charset = CharsetNamed(name);
  if (!charset) UnknownSetting("APHORIUM_CHARSET", name);
  return *charset;
}

}  // namespace

CallerLineForm PlaceCaller() {
  SessionInfo& session = Session();
  // For this session only: the write-back gives the host its own markers.
  session.HostPlace = CallerPlace{session.ConnectSpeed, session.LocalMode, session.ComPortNumber,
                                  session.NodeNumber};
  const std::string place = EnvironmentValue("APHORIUM_CALLER");
  if (!place.empty()) ApplyPlace(session, place);
  if (const std::optional<std::int16_t> node = NodeSetting()) session.NodeNumber = *node;
  UseCallerDevice(session.IsRemote() ? session.CallerDevice : "");
  const CallerLineForm form{CallersCharset(), session.IsRemote() && SpeaksTelnet(session)};
  TheCallerLine().SetForm(form);
  // A caller who holds the output with XOFF is still idle at the keyboard.
  LimitHeldOutput(Framework().KeyboardTimeout);
  return form;
}

std::vector<std::string> CallerLines() {
  const SessionInfo& session = Session();
  if (UpperCase(EnvironmentValue("APHORIUM_CALLER")) == "LOCAL") return {};
  if (session.IsRemote()) return {CallerDevicePath(session.ComPortNumber)};
  // The drop file says local, yet a host may have the caller on a line.
  return PossibleCallerLines();
}

std::vector<std::string> PossibleCallerLines() {
  std::vector<std::string> lines;
  for (int port = 1; port <= 4; ++port) lines.push_back(ComDevicePath(port));
  const std::string line = NamedLine(EnvironmentValue("APHORIUM_CALLER"));
  if (!line.empty()) lines.push_back(line);
  if (!Session().CallerDevice.empty()) lines.push_back(Session().CallerDevice);
  return lines;
}

}  // namespace aph
