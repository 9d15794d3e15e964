/*
 * Walks through a session's start step by step and prints what each step found, stopping at the
 * first failure. AnswerCheck recognises the command line and hands the configuration path to
 * Check, which reads the configuration, then the drop file, then places the caller. The steps work
 * on the one shared Session(), so their order matters: the configuration supplies the drop file's
 * path, and placing the caller changes what the drop file gave. A list of field sources, filled
 * while the drop file is read, lets the later steps say where a value came from.
 */
#include "door/session_check.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/command_tail.h"
#include "common/failure_report.h"
#include "door/add_quote.h"
#include "dropfile/drop_file.h"
#include "dropfile/line_table.h"
#include "dropfile/session_fields.h"
#include "dropfile/session_info.h"
#include "framework/caller_place.h"
#include "framework/start_up.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/failure.h"
#include "platform/serial_kit.h"
#include "platform/tcp_connect.h"
#include "terminal/charset.h"

namespace aph {
namespace {

// The quotes make an empty text and blanks at either end visible in the output.
std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

void Show(const std::string& text) { ConsolePrintLine(text); }

// As the door's error report names it; the line is the reader's location.
void ShowFailure(const Failure& failure) {
  Show("Failure: ERROR # " + std::to_string(failure.number) +
       (failure.line != 0 ? " in Line " + std::to_string(failure.line) : "") + " (" +
       std::string(FailureText(failure.number)) + ")" +
       (failure.detail.empty() ? "" : ": " + failure.detail));
}

void ShowConfiguration(const std::string& path) {
  Show("Configuration " + path);
  const std::array<std::string, 4> lines = ReadConfiguration(path);
  const SessionInfo& session = Session();
  // Built after ReadConfiguration has run, so it shows the session's values as the configuration
  // left them. Entry n belongs to configuration line n + 1, so the order and the count of four
  // must match `lines`.
  const std::string gave[] = {
      "drop file " + Quoted(session.DropFilePath),
      "BBS name " + Quoted(session.BbsName),
      "sysop's first name " + Quoted(session.SysopFirstName),
      "sysop's last name " + Quoted(session.SysopLastName),
  };
  for (size_t n = 0; n < lines.size(); ++n) {
    Show("  line " + std::to_string(n + 1) + ": " + Quoted(lines[n]) + " gives " + gave[n]);
  }
}

// The password is carried, never shown.
std::string ShownValue(const SessionInfo& session, const NamedField& named) {
  const std::string value = FieldValue(session, named.field);
  if (named.field == SessionField{&SessionInfo::UserPassword}) {
    return value.empty() ? "(empty)" : "(set)";
  }
  // Texts are quoted and numbers are not, so a text "1" can be told from a number 1.
  return std::holds_alternative<std::string SessionInfo::*>(named.field) ? Quoted(value) : value;
}

// Where the field's value came from: the lines or offsets the readers
// stored it from, and "rule" where a format's own rule set it or changed it.
std::string Provenance(const SessionInfo& session, const NamedField& named,
                       const std::vector<FieldSource>& sources) {
  std::string from;
  const FieldSource* last = nullptr;
  for (const FieldSource& source : sources) {
    if (source.field != named.field) continue;
    if (!from.empty()) from += ", ";
    from += source.file + (source.offset ? " offset " : " line ") + std::to_string(source.position);
    // Ends up as the latest note for this field; its value is what the field held if no rule
    // changed it afterwards.
    last = &source;
  }
  const std::string value = FieldValue(session, named.field);
  // With no source noted, a value equal to that of a fresh SessionInfo counts as never set and
  // gives an empty answer, which makes ShowFields leave the field out.
  if (last == nullptr) return value == FieldValue(SessionInfo{}, named.field) ? "" : "rule";
  return last->value == value ? from : from + ", then rule";
}

void ShowFields(const std::vector<FieldSource>& sources) {
  const SessionInfo& session = Session();
  Show("Session fields:");
  for (const NamedField& named : SessionFields()) {
    const std::string from = Provenance(session, named, sources);
    if (from.empty()) continue;
    Show("  " + std::string(named.name) + " = " + ShownValue(session, named) + "  [" + from + "]");
  }
}

void ShowKept() {
  const SessionInfo& session = Session();
  for (const auto& [line, held] : session.KeptLines.Held) {
    Show("Held: line " + std::to_string(line) + " " + Quoted(held.text) + " held at " +
         std::to_string(held.value) + ", written back as it came");
  }
  for (const std::string& note : session.DropFileNotes) Show("Note: " + note);
}

// Tells a variable that is set but empty, shown as NAME="", from one that is not set at all.
std::string Setting(const char* name) {
  const std::optional<std::string> value = EnvironmentSetting(name);
  return value ? std::string(name) + "=" + Quoted(*value) : std::string(name) + " unset";
}

void ShowPlace(const std::vector<FieldSource>& sources) {
  SessionInfo& session = Session();
  const NamedField speed{&SessionInfo::ConnectSpeed, "ConnectSpeed"};
  const std::string from = Provenance(session, speed, sources);
  Show(std::string("Drop file: ") + (session.IsRemote() ? "remote" : "local") +
       ", as ConnectSpeed " + Quoted(session.ConnectSpeed) +
       (session.IsRemote() ? " is not" : " is") + " \"LOCAL\"" +
       (from.empty() ? "" : " [" + from + "]"));
  Show("Settings: " + Setting("APHORIUM_CALLER") + ", " + Setting("APHORIUM_PROTOCOL") + ", " +
       Setting("APHORIUM_CHARSET"));
  // PlaceCaller below may change the session, so the drop file's own answer and the node's
  // provenance are taken before it. Asked afterwards, Provenance would compare the noted value
  // with the changed one and report a rule.
  const bool remoteByDropFile = session.IsRemote();
  std::string nodeFrom = Provenance(session, {&SessionInfo::NodeNumber, "NodeNumber"}, sources);
  const CallerLineForm form = PlaceCaller();
  if (session.IsRemote() != remoteByDropFile) Show("APHORIUM_CALLER wins over the drop file");
  if (!EnvironmentValue("APHORIUM_NODE").empty()) {
    // NodeNumber already holds the overriding value here; the drop file's number is taken from
    // HostPlace.
    nodeFrom =
        "APHORIUM_NODE, over the drop file's " + std::to_string(session.HostPlace->NodeNumber);
  }
  Show("Node: " + std::to_string(session.NodeNumber) +
       (nodeFrom.empty() ? "" : " [" + nodeFrom + "]"));
  if (!session.IsRemote()) {
    Show("Caller: at the sysop's keyboard; no line is opened");
    return;
  }
  const std::string device = CallerDevicePath(session.ComPortNumber);
  if (const std::optional<TcpAddress> address = TcpAddressOf(device)) {
    Show("Connect: a session connects to " + address->host + " port " + address->port +
         " (the check does not)");
  }
  // Explains a choice that seems to contradict the drop file. It is printed when telnet was not
  // chosen, the drop file asked for it and APHORIUM_PROTOCOL did not decide the matter.
  if (!form.telnet && session.CallerTelnet == 1 && EnvironmentValue("APHORIUM_PROTOCOL").empty()) {
    Show("Protocol: raw bytes, though the drop file says telnet: " + Quoted(device) +
         " is not a socket, so the host speaks telnet itself");
  }
  // Printed before the device is tried, so the sysop sees which device was meant even if that
  // check fails.
  Show("Caller: remote on COM" + std::to_string(session.ComPortNumber) + ", device " +
       Quoted(device) + ", " + (form.telnet ? "telnet" : "raw bytes") + ", " +
       std::string(CharsetName(form.charset)));
  // The line itself, as the session would open it: a host's descriptor is
  // open only in the process the host starts.
  CheckCallerDevice(session.ComPortNumber);
}

// Asks MostQuotesPerCall as the door's start-up does, so the number shown is the one a session
// counts from.
void ShowQuoteLimit() {
  Show("Quotes: at most " + std::to_string(MostQuotesPerCall()) + " a call (" +
       Setting("APHORIUM_MOST_QUOTES") + ")");
}

// The readers note where each field came from while this lives.
class NotedSources {
 public:
  // Keeps a pointer to the caller's vector, which must outlive this object.
  explicit NotedSources(std::vector<FieldSource>& sources) { NoteFieldSources(&sources); }
  ~NotedSources() { NoteFieldSources(nullptr); }
  // A copy's destructor would switch the noting off while the first object still relied on it.
  NotedSources(const NotedSources&) = delete;
  NotedSources& operator=(const NotedSources&) = delete;
};

bool Check(const std::string& path) {
  if (path.empty()) {
    Show("No Configuration file has been specified!");
    return false;
  }
  try {
    ShowConfiguration(path);
  } catch (const Failure& failure) {
    ShowFailure(failure);
    return false;
  }
  // For display: an empty choice does not end the check, and the read below decides the outcome.
  const std::string choice = DropFileChoice(Session().DropFilePath);
  Show("Reader: " + (choice.empty() ? "none claims the path" : choice));
  std::vector<FieldSource> sources;
  try {
    // Destroyed on leaving the try block, also by an exception, so no pointer to `sources` stays
    // behind once this function returns.
    const NotedSources noted(sources);
    ReadDropFileUnshown();
  } catch (const DropFileRefused& refused) {
    Show("Refused; a session shows this and ends:");
    for (const std::string& line : refused.lines) Show("  " + line);
    return false;
  } catch (const Failure& failure) {
    ShowFailure(failure);
    return false;
  } catch (const ProgramEnd&) {
    Show("The reader ends the door here without a session (a blanked record)");
    return false;
  }
  // Comes before ShowPlace, whose PlaceCaller may change the session, so the fields appear as the
  // reader left them.
  ShowFields(sources);
  ShowKept();
  try {
    ShowPlace(sources);
    ShowQuoteLimit();
  } catch (const Failure& failure) {
    ShowFailure(failure);
    return false;
  }
  return true;
}

}  // namespace

std::optional<int> AnswerCheck(std::span<char* const> arguments) {
  // The option counts in first place alone. Arguments after it are joined into a command tail,
  // from which the configuration path is worked out as for a session.
  if (arguments.empty() || std::string_view(arguments[0]) != "--check") return std::nullopt;
  const bool passed = Check(ConfigurationPath(CommandTailOf(arguments.subspan(1))));
  ConsoleFlush();
  return passed ? 0 : 1;
}

}  // namespace aph
