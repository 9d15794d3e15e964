#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "common/text_file.h"
#include "dropfile/drop_file_format.h"
#include "dropfile/session_fields.h"
#include "dropfile/session_info.h"
#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/failure.h"

namespace aph {

// How a line is read and written when the format does nothing special with it.
enum class LineForm {
  Plain,       // text as it is; numbers by TextToNumber, written in plain decimal
  Signed,      // a number written with a sign position: a blank before 0 and above
  YesNo,       // "Y" gives `yes`, anything else 0; written "Y" for exactly `yes`, else "N"
  Kept,        // only carried: written back as it was read
  KeptNumber,  // carried as a 32-bit number and written back as that number
  Zero,        // read and ignored; written as 0
};

// One line of a text drop file: the field the reader stores it in and the
// field the writer takes it from (the same for most lines).
struct DropLine {
  SessionField read;
  SessionField write;
  LineForm form = LineForm::Plain;
  std::int16_t yes = 0;
};

constexpr DropLine Both(SessionField field, LineForm form = LineForm::Plain) {
  return {field, field, form};
}
constexpr DropLine YesNo(std::int16_t SessionInfo::*field, std::int16_t yes) {
  return {field, field, LineForm::YesNo, yes};
}
constexpr DropLine Kept() { return {{}, {}, LineForm::Kept}; }
constexpr DropLine KeptNumber() { return {{}, {}, LineForm::KeptNumber}; }
constexpr DropLine Zero() { return {{}, {}, LineForm::Zero}; }

// Where a reader took a field from: line `position` of a text file, or the
// field at offset `position` of a binary record; `value` as it was stored.
struct FieldSource {
  SessionField field;
  std::string file;
  bool offset = false;
  int position = 0;
  std::string value;
};

// While set, every field a reader stores from a line or a record offset is
// noted in `sources`, so that a reading can be shown as it happened; nullptr
// stops.
void NoteFieldSources(std::vector<FieldSource>* sources);
void NoteFieldSource(const SessionInfo& session, SessionField field, const std::string& file,
                     bool offset, int position);

// Runs `step`. A failure it throws is reported at the error-trap `location`
// and names `file` (by its host path) when it names nothing else.
template <typename Step>
void AtLocation(int location, const std::string& file, Step&& step) {
  try {
    step();
  } catch (Failure& failure) {
    failure.line = location;
    if (failure.detail.empty()) failure.detail = HostPath(file);
    throw;
  }
}

// Runs `read` on Session() at the reader's `location`, naming the drop file.
void ReadAtLocation(int location, void (*read)(SessionInfo&));

// Opens the drop file DropFilePath names as text. Under the format's
// shortest size it is too short to be genuine: "Error reading " + path in
// its colour (light grey on black as it stands when -1), its wait, the
// program's end.
TextReader OpenTextDropFile(const SessionInfo& session, const DropFileFormat& format);

// BASIC's MID$: what there is of `length` characters from 1-based `start`.
std::string Mid(const std::string& text, size_t start, size_t length);

// The drop files' date, MM-DD-YY.
std::string ShortDateText(const ClockReading& at);

// `field` gets `text` of a drop file's line: in code page 437 when a host
// wrote it in UTF-8, noted so that it goes back as it came.
void SetDropText(SessionInfo& session, std::string SessionInfo::*field, const std::string& text);

// LogonTime as given (by SetDropText), and LogonMinute from its first two
// and last two characters ("9:05" gives 9 x 60 + 5).
void SetLogonTime(SessionInfo& session, const std::string& time);

// The next `required` lines of `reader`, and after them up to `most` in all
// while the file has more; failure 62 when it ends before `required`.
std::vector<std::string> ReadDropLines(TextReader& reader, int required, int most);

// Stores `lines`, the file's lines from `firstLine` on (numbered from 1), by
// `table`, whose entry 0 is line 1. A failure names the file, the line and
// its text. A number a BBS stores (up to 32 bits) that does not fit its field
// is held at the field's limit, and its text goes back to the file unless the
// session changed the value; anything wider is failure 6.
void StoreDropLines(SessionInfo& session, std::span<const DropLine> table,
                    const std::vector<std::string>& lines, int firstLine = 1);

// Whether a file that ends before a line fails or only stops the reading.
enum class LinePresence { Required, Optional };

// Reads lines `first` to `last` (numbered from 1) of `reader`, storing each by
// `table` before the next is read, so that a value that does not fit fails
// before a line missing further on. Failure 62 when the file ends first;
// optional lines instead stop where it ends. The texts read, in order.
std::vector<std::string> ReadStoredDropLines(SessionInfo& session, TextReader& reader,
                                             std::span<const DropLine> table, int first, int last,
                                             LinePresence presence = LinePresence::Required);

// For a format's own rules: the number on line `number` into `field`, by the
// same rule as StoreDropLines.
void StoreDropNumber(SessionInfo& session, std::int16_t& field, const std::string& text,
                     int number);
void StoreDropNumber(SessionInfo& session, std::int32_t& field, const std::string& text,
                     int number);

// What the writer puts on line `number` (from 1) by `table`, without its CR LF.
std::string WrittenDropLine(const SessionInfo& session, std::span<const DropLine> table,
                            int number);

// `session` with the caller where the drop file put them, for a writer: the
// sysop's settings place the caller (and the node) for the session only, and
// the host's own markers go back as it wrote them.
SessionInfo AtTheHostsPlace(const SessionInfo& session);

// Hosts write lines past the format's own (WWIV's CHAIN.TXT has 37): they
// are kept as they came, so the write-back does not drop them. A file may be
// garbage, so no more than these are kept; the rest is dropped.
constexpr size_t kMostLinesPast = 256;
constexpr size_t kMostBytesPast = 64 * 1024;

// Keeps the lines left in `reader`, in order, while they stay within the
// bounds above (counting each with its CR LF).
void KeepLinesPast(SessionInfo& session, TextReader& reader);

// The format's `lines`, then the lines kept past them, replace the session's
// drop file (ReplaceDropFile).
void WriteDropLines(const SessionInfo& session, std::vector<std::string> lines);

// `lines`, each ended by CR LF, replace the file at `path` whole: a BBS reading
// it after the door finds its own file or the door's, never a torn one. A file
// that had to be written in place says so in the session's notes.
void ReplaceDropFile(const std::string& path, const std::vector<std::string>& lines);

}  // namespace aph
