/*
 * Moves text drop files between their lines and the session, driven by each format's table of
 * DropLine entries. On reading, lines are stored through the table and those past its end are
 * kept; on writing, the same table gives each line back, the kept ones follow and the file is
 * replaced. KeptLines links the two halves: it holds what a field cannot, such as a number's text
 * before clamping or a name's UTF-8 form, so an unchanged value goes back as it came. While a list
 * is set, the source of each stored field is noted as well.
 */
#include "dropfile/line_table.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

#include "common/time_forms.h"
#include "dropfile/drop_file_refusal.h"
#include "dropfile/session_fields.h"
#include "dropfile/text_to_number.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/environment.h"
#include "platform/failure.h"
#include "terminal/charset.h"
#include "terminal/cp437.h"

namespace aph {
namespace {

// Names the line whose value did not fit, so the sysop can mend the file.
std::string LineDetail(const std::string& path, int line, const std::string& value) {
  return HostPath(path) + " line " + std::to_string(line) + ": \"" + value + "\"";
}

// Null while nobody wants sources. The list stays its owner's and must outlive the noting, as only
// its address is held.
std::vector<FieldSource>* noted = nullptr;

// BBS programs write "unlimited" as the top of a 16- or 32-bit count
// (32768, 65535, 4294967295); nothing a BBS stores is wider.
constexpr std::int64_t kWidestStored = std::numeric_limits<std::uint32_t>::max();

template <typename T>
constexpr bool kIsText = std::is_same_v<T, std::string>;

// Finds the field at `address` only while sources are noted: the search
// walks every named field, and most readings note nothing.
void NoteLineSourceAt(const SessionInfo& session, const void* address, int number) {
  if (noted == nullptr) return;
  NoteFieldSource(session, FieldAt(session, address), session.DropFilePath, false, number);
}

template <typename T>
void StoreNumberLine(SessionInfo& session, T& field, const std::string& text, int number) {
  const std::int64_t value = TextToNumber(text);
  // "65535" for a 16-bit field is held as 32767, the field's top, instead of failing.
  const std::int64_t held =
      std::clamp<std::int64_t>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
  // Both tests are needed: 4294967295 in a 16-bit field is merely clamped, while 4294967296
  // throws.
  if (held != value && (value > kWidestStored || value < -kWidestStored)) throw Failure{6};
  field = static_cast<T>(held);
  // The limit and the original text are kept together, so the writer can tell a value still at its
  // limit from one the session changed.
  if (held != value) session.KeptLines.Held[number] = {held, text};
  NoteLineSourceAt(session, &field, number);
}

// A host that keeps its users in UTF-8 (ViSiON/3) writes their names so;
// the door's text is code page 437. Text that is not UTF-8, or plain ASCII,
// is code page 437 already, and so is all text of a host the sysop says
// speaks code page 437. What has no code page 437 form becomes what a
// caller's typing of it gives: its stand-in, or nothing.
std::optional<std::string> Cp437OfUtf8(const std::string& text) {
  // The cast matters where char is signed: a high byte would be negative there and never reach
  // 128.
  const bool high = std::any_of(text.begin(), text.end(),
                                [](char c) { return static_cast<unsigned char>(c) >= 128; });
  if (!high || !IsUtf8(text)) return std::nullopt;
  if (CharsetNamed(EnvironmentValue("APHORIUM_CHARSET")) == Charset::Cp437) return std::nullopt;
  std::string cp437;
  // One Utf8Keys takes the whole text, because the bytes of one character arrive over several
  // calls.
  Utf8Keys keys;
  for (char c : text) cp437 += keys.Take(static_cast<unsigned char>(c));
  return cp437;
}

// A field read from UTF-8 goes back as it came while it is unchanged, and in
// UTF-8 when the session changed it.
std::string WrittenText(const SessionInfo& session, std::string SessionInfo::*field) {
  const std::string& value = session.*field;
  const std::vector<KeptLines::Utf8Field>& utf8 = session.KeptLines.Utf8;
  const auto read = std::find_if(utf8.begin(), utf8.end(), [&](const KeptLines::Utf8Field& kept) {
    return kept.field == field;
  });
  // No entry means the field did not come from UTF-8, so its bytes go out untouched.
  if (read == utf8.end()) return value;
  if (value == read->kept) return read->text;
  std::string text;
  for (char c : value) {
    const auto code = static_cast<unsigned char>(c);
    // Codes under 128 are the same in both encodings; only the upper half needs its glyph looked
    // up.
    text += code < 128 ? std::string_view(&c, 1) : Cp437Glyph(code);
  }
  return text;
}

// Stores one line by its form. The forms handled first need no session field; the others go to the
// member named by line.read.
void StoreLine(SessionInfo& session, const DropLine& line, const std::string& text, int number) {
  switch (line.form) {
    case LineForm::Kept:
      session.KeptLines.Text[number] = text;
      return;
    case LineForm::KeptNumber:
      StoreNumberLine(session, session.KeptLines.Numbers[number], text, number);
      return;
    case LineForm::Zero:
      // The host's text is dropped here, since the writer puts "0" on such a line whatever it
      // held.
      return;
    default:
      break;
  }
  std::visit(
      [&](auto member) {
        using M = decltype(member);
        // An entry without a field stores nothing; its line is left to the format's own code, as
        // with the comm type of DOOR32.SYS.
        if constexpr (!std::is_same_v<M, std::monostate>) {
          auto& field = session.*member;
          using T = std::remove_reference_t<decltype(field)>;
          if constexpr (kIsText<T>) {
            // Not a plain assignment: SetDropText also renews the field's UTF-8 entry.
            SetDropText(session, member, text);
            NoteFieldSource(session, line.read, session.DropFilePath, false, number);
          } else if (line.form == LineForm::YesNo) {
            // Only an exact "Y" counts; "y" or "Y " gives 0, so a reader that expects blanks trims
            // its lines first.
            field = static_cast<T>(text == "Y" ? line.yes : 0);
            NoteFieldSource(session, line.read, session.DropFilePath, false, number);
          } else {
            StoreNumberLine(session, field, text, number);
          }
        }
      },
      line.read);
}

// The text a held number came with, while the session left it at its limit.
const std::string* HeldText(const SessionInfo& session, int number, std::int64_t value) {
  const auto held = session.KeptLines.Held.find(number);
  if (held == session.KeptLines.Held.end()) return nullptr;
  // With "65535" held as 32767, this gives "65535" while the field is 32767, and null once the
  // session sets it to, say, 100.
  return held->second.value == value ? &held->second.text : nullptr;
}

template <typename T>
void StoreDetailed(SessionInfo& session, T&& store, const std::string& text, int number) {
  try {
    store();
  } catch (Failure& failure) {
    // The bare throw passes on this same object, so the detail added here reaches the trap.
    failure.detail = LineDetail(session.DropFilePath, number, text);
    throw;
  }
}

void StoreTableLine(SessionInfo& session, std::span<const DropLine> table, const std::string& text,
                    int number) {
  // Line numbers count from 1 and the table from 0. The number must lie within the table, as
  // nothing checks it here.
  StoreDetailed(
      session, [&] { StoreLine(session, table[static_cast<size_t>(number - 1)], text, number); },
      text, number);
}

std::string Decimal(std::int64_t value, LineForm form) {
  const std::string digits = std::to_string(value);
  // A signed form puts a blank where the minus would stand: 5 gives " 5" and -5 gives "-5".
  return form == LineForm::Signed && value >= 0 ? " " + digits : digits;
}

}  // namespace

void NoteFieldSources(std::vector<FieldSource>* sources) { noted = sources; }

void NoteFieldSource(const SessionInfo& session, SessionField field, const std::string& file,
                     bool offset, int position) {
  if (noted == nullptr || std::holds_alternative<std::monostate>(field)) return;
  // The value is taken at the moment of the call, so a field must be stored before its source is
  // noted.
  noted->push_back({field, file, offset, position, FieldValue(session, field)});
}

void ReadAtLocation(int location, void (*read)(SessionInfo&)) {
  SessionInfo& session = Session();
  AtLocation(location, session.DropFilePath, [&] { read(session); });
}

TextReader OpenTextDropFile(const SessionInfo& session, const DropFileFormat& format) {
  DosFile file(session.DropFilePath, OpenMode::Input);
  if (file.Length() < format.shortest) {
    // Closed first, because DropFileTooShort throws and does not come back.
    file.Close();
    DropFileTooShort("Error reading " + session.DropFilePath, file.HostName(), format.wait,
                     format.colour);
  }
  // The reader takes over the open file; the caller closes it through the reader.
  return TextReader(std::move(file));
}

std::string Mid(const std::string& text, size_t start, size_t length) {
  // Positions count from 1, so start must be at least 1. Mid("1/5", 4, 2) starts past the end and
  // gives an empty text, where substr alone could throw.
  return start > text.size() ? std::string() : text.substr(start - 1, length);
}

std::string ShortDateText(const ClockReading& at) {
  const std::string date = DateText(at);
  // Leaves out the seventh and eighth characters, the century: "01-02-1999" becomes "01-02-99".
  return date.substr(0, 6) + date.substr(8);
}

void SetDropText(SessionInfo& session, std::string SessionInfo::*field, const std::string& text) {
  std::vector<KeptLines::Utf8Field>& utf8 = session.KeptLines.Utf8;
  // The old entry goes before the new text is judged. A field thus has one entry at most, and
  // plain text leaves no outdated UTF-8 form behind for the writer.
  std::erase_if(utf8, [&](const KeptLines::Utf8Field& kept) { return kept.field == field; });
  const std::optional<std::string> cp437 = Cp437OfUtf8(text);
  session.*field = cp437 ? *cp437 : text;
  if (cp437) utf8.push_back({field, *cp437, text});
}

void SetLogonTime(SessionInfo& session, const std::string& time) {
  SetDropText(session, &SessionInfo::LogonTime, time);
  const std::string lastTwo = time.substr(time.size() - std::min<size_t>(time.size(), 2));
  // Hours come from the first two characters and minutes from the last two: "14:35" gives 14 * 60
  // + 35 = 875.
  session.LogonMinute =
      FitField<std::int16_t>(TextToNumber(time.substr(0, 2)) * 60 + TextToNumber(lastTwo));
}

std::vector<std::string> ReadDropLines(TextReader& reader, int required, int most) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(most));
  for (int n = 0; n < required; ++n) lines.push_back(reader.ReadLine());
  // The size is tested before the read, so no line beyond `most` is consumed and KeepLinesPast can
  // still find it. A file that ends early gives a shorter list, whose size tells the caller which
  // lines came.
  for (std::string line; static_cast<int>(lines.size()) < most && reader.NextLine(line);) {
    lines.push_back(std::move(line));
  }
  return lines;
}

void StoreDropLines(SessionInfo& session, std::span<const DropLine> table,
                    const std::vector<std::string>& lines, int firstLine) {
  for (size_t n = 0; n < lines.size(); ++n) {
    const int number = firstLine + static_cast<int>(n);
    // Lines are stored in file order; when one fails, those before it are already in the session.
    StoreTableLine(session, table, lines[n], number);
  }
}

std::vector<std::string> ReadStoredDropLines(SessionInfo& session, TextReader& reader,
                                             std::span<const DropLine> table, int first, int last,
                                             LinePresence presence) {
  std::vector<std::string> lines;
  // Each line is stored as soon as it is read, so a format can act between two runs, as DORINFO
  // does after its baud line. The reader must already stand at line `first`; nothing here moves it
  // there.
  for (int number = first; number <= last; ++number) {
    std::string text;
    if (presence == LinePresence::Required) {
      text = reader.ReadLine();
    } else if (!reader.NextLine(text)) {
      break;
    }
    // Stored before the move below, which gives the text away.
    StoreTableLine(session, table, text, number);
    lines.push_back(std::move(text));
  }
  return lines;
}

void StoreDropNumber(SessionInfo& session, std::int16_t& field, const std::string& text,
                     int number) {
  StoreDetailed(
      session, [&] { StoreNumberLine(session, field, text, number); }, text, number);
}

void StoreDropNumber(SessionInfo& session, std::int32_t& field, const std::string& text,
                     int number) {
  StoreDetailed(
      session, [&] { StoreNumberLine(session, field, text, number); }, text, number);
}

std::string WrittenDropLine(const SessionInfo& session, std::span<const DropLine> table,
                            int number) {
  const DropLine& line = table[static_cast<size_t>(number - 1)];
  const KeptLines& kept = session.KeptLines;
  switch (line.form) {
    case LineForm::Kept: {
      const auto text = kept.Text.find(number);
      // A line that was never read gives an empty text, which still holds its place in the file.
      return text == kept.Text.end() ? std::string() : text->second;
    }
    case LineForm::KeptNumber: {
      const auto value = kept.Numbers.find(number);
      const std::int64_t carried = value == kept.Numbers.end() ? 0 : value->second;
      const std::string* held = HeldText(session, number, carried);
      // The text the host wrote comes first; digits are made only when the number was not clamped
      // or has changed.
      return held ? *held : Decimal(carried, line.form);
    }
    case LineForm::Zero:
      return "0";
    default:
      break;
  }
  return std::visit(
      [&](auto member) -> std::string {
        using M = decltype(member);
        if constexpr (std::is_same_v<M, std::monostate>) {
          return {};
        } else {
          const auto& field = session.*member;
          using T = std::remove_cvref_t<decltype(field)>;
          if constexpr (kIsText<T>) {
            return WrittenText(session, member);
          } else if (line.form == LineForm::YesNo) {
            // Compared with the line's own yes value, not with zero: where yes is -1, a field of 1
            // is written "N".
            return field == line.yes ? "Y" : "N";
          } else {
            const std::string* held = HeldText(session, number, field);
            return held ? *held : Decimal(field, line.form);
          }
        }
      },
      line.write);
}

SessionInfo AtTheHostsPlace(const SessionInfo& session) {
  // Works on a copy, so the running session keeps its own connection while the file gets the
  // host's. Without a HostPlace the copy goes out as it is.
  SessionInfo written = session;
  if (const std::optional<CallerPlace>& host = session.HostPlace) {
    written.ConnectSpeed = host->ConnectSpeed;
    written.LocalMode = host->LocalMode;
    written.ComPortNumber = host->ComPortNumber;
    written.NodeNumber = host->NodeNumber;
  }
  return written;
}

void KeepLinesPast(SessionInfo& session, TextReader& reader) {
  std::vector<std::string>& past = session.KeptLines.Past;
  size_t bytes = 0;
  // The count is tested first, so a full list reads no further line.
  for (std::string line; past.size() < kMostLinesPast && reader.NextLine(line);) {
    bytes += line.size() + 2;
    // The line that breaks the byte limit is dropped with all that follow it; those kept before it
    // stay.
    if (bytes > kMostBytesPast) return;
    past.push_back(line);
  }
}

void WriteDropLines(const SessionInfo& session, std::vector<std::string> lines) {
  const std::vector<std::string>& past = session.KeptLines.Past;
  // Kept lines have no numbers and find their place by position alone, so `lines` must already
  // fill every place before them.
  lines.insert(lines.end(), past.begin(), past.end());
  ReplaceDropFile(session.DropFilePath, lines);
}

// Where the node directory is the host's and only the file is the door's to
// write (a set-up per account), the file itself is the one way left.
void ReplaceDropFile(const std::string& path, const std::vector<std::string>& lines) {
  if (ReplaceLines(path, lines, ReplaceWay::RenameOrInPlace) == Replaced::InPlace) {
    // Noted in the live Session(), because the writers pass in a copy from AtTheHostsPlace and a
    // note left there would be lost.
    Session().DropFileNotes.push_back(HostPath(path) +
                                      " written back in place: its directory takes no new file");
  }
}

}  // namespace aph
