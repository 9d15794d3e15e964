#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "dropfile/line_table.h"
#include "dropfile/session_info.h"

namespace aph {

// How a field of a binary drop-file record is laid out. Numbers are
// little-endian.
enum class FieldType {
  FlagText,  // two characters, "-1" for yes and " 0" for no
  Text,      // characters, blank-padded; a NUL ends the text as well
  Byte,      // one unsigned byte
  Int16,     // signed
  Int32,     // signed
};

// How the reader turns a field's bytes into its session field.
enum class ReadRule {
  None,     // not read
  Value,    // text as stored; a number as it is, a narrower field taking its
            // low bits; a text into a number field by TextToNumber
  Trimmed,  // text without blanks at either end
  Upper,    // trimmed and in upper case
  Kilo,     // the number times 1024
  Yes,      // `yes` (for a text field "Y") when the field holds `match`, else
            // 0 ("N")
};

struct FieldRead {
  SessionField field{};
  ReadRule rule = ReadRule::None;
  std::string_view match{};
  std::int16_t yes = 0;
};

enum class WriteRule {
  Unchanged,  // the bytes as they were read
  Field,      // the session field, in the field's type
  Constant,   // `value`
  Computed,   // what `compute` gives, which may also change the session
};

struct FieldWrite {
  WriteRule rule = WriteRule::Unchanged;
  SessionField field{};
  std::int64_t value = 0;
  std::int64_t (*compute)(SessionInfo&) = nullptr;
};

constexpr FieldRead Take(SessionField field, ReadRule rule = ReadRule::Value) {
  return {field, rule};
}
constexpr FieldRead YesWhen(SessionField field, std::string_view match, std::int16_t yes = 0) {
  return {field, ReadRule::Yes, match, yes};
}
constexpr FieldWrite Put(SessionField field) { return {WriteRule::Field, field}; }
constexpr FieldWrite Set(std::int64_t value) { return {WriteRule::Constant, {}, value}; }
constexpr FieldWrite Computed(std::int64_t (*compute)(SessionInfo&)) {
  return {WriteRule::Computed, {}, 0, compute};
}

// Which readers take a field: a reader passes its own bit.
constexpr unsigned kEveryReader = ~0u;

// One field of a record: where it lies, what the reader makes of it and what
// the writer puts there. Several rows may read the same bytes.
struct RecordField {
  int offset;
  int size;
  FieldType type;
  FieldRead read{};
  FieldWrite write{};
  unsigned readBy = kEveryReader;
};

// Stores the fields of `record` that `reader` takes into `session`. A value
// that does not fit its field is failure 6, naming `path`, the offset and the
// value. `record` holds at least every field of `table`.
void ReadRecord(SessionInfo& session, std::span<const RecordField> table, std::string_view record,
                unsigned reader, const std::string& path);

// Puts the writer's fields into `record`. A field that `reader` took and the
// session still holds as read keeps its bytes, so padding and counts wider
// than their session field go back as the BBS wrote them. A failure names
// `path` and the offset.
void WriteRecord(SessionInfo& session, std::span<const RecordField> table, std::string& record,
                 unsigned reader, const std::string& path);

// Names a field of a binary file and its value, so the sysop can mend it.
std::string OffsetDetail(const std::string& path, int offset, const std::string& value);

}  // namespace aph
