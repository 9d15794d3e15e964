/*
 * Converts between fixed-offset binary records and the session, driven by a table of RecordField
 * rows. For reading, each row's bytes become a text or a 64-bit number, the row's rule shapes that
 * to suit the session field, and the result is stored through a member pointer. Writing goes the
 * other way with the same table, and compares against the bytes already in the record to decide
 * whether a field needs encoding at all. The caller should therefore pass the record as it was
 * read, not an empty buffer.
 */
#include "dropfile/binary_record.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "common/print_forms.h"
#include "common/text_trim.h"
#include "dropfile/text_to_number.h"
#include "platform/dos_path.h"
#include "platform/failure.h"
#include "terminal/text_case.h"

namespace aph {
namespace {

// A field's content, or a session field's: a text or a number.
using Value = std::variant<std::string, std::int64_t>;

// The type of the session field a member pointer leads to. The null pointer Member{} is never
// followed, since decltype does not evaluate its operand.
template <typename Member>
using FieldOf = std::remove_reference_t<decltype(std::declval<SessionInfo&>().*Member{})>;

bool TakenBy(const RecordField& row, unsigned reader) {
  return row.read.rule != ReadRule::None && (row.readBy & reader) != 0;
}

// Starts from the last byte, so 34 12 (hex) gives 1234 hex, or 4660. The result is unsigned and
// holds four bytes at most; Raw restores the sign.
std::int64_t LittleEndian(std::string_view bytes) {
  std::uint32_t value = 0;
  for (size_t n = bytes.size(); n-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[n]);
  return value;
}

// The bytes of `row` as its type lays them out.
Value Raw(const RecordField& row, std::string_view record) {
  const std::string_view bytes =
      record.substr(static_cast<size_t>(row.offset), static_cast<size_t>(row.size));
  switch (row.type) {
    case FieldType::FlagText:
    case FieldType::Text:
      // Without a NUL, find gives npos and substr takes the whole field.
      return std::string(bytes.substr(0, bytes.find('\0')));
    case FieldType::Byte:
      return LittleEndian(bytes);
    case FieldType::Int16:
      // The cast brings back the sign: bytes FF FF arrive as 65535 and become -1.
      return static_cast<std::int16_t>(LittleEndian(bytes));
    case FieldType::Int32:
      return static_cast<std::int32_t>(LittleEndian(bytes));
  }
  return {};
}

std::string Shown(const Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return std::to_string(std::get<std::int64_t>(value));
}

std::string TextValue(const FieldRead& read, const Value& raw) {
  const std::string text = Shown(raw);
  switch (read.rule) {
    case ReadRule::Trimmed:
      return Trim(text);
    case ReadRule::Upper:
      return UpperCase(Trim(text));
    case ReadRule::Yes:
      // Compared before any trimming, so blanks in the field have to be in `match` too. A numeric
      // field is compared by its decimal digits.
      return text == read.match ? "Y" : "N";
    default:
      return text;
  }
}

template <typename T>
T NumberValue(const FieldRead& read, const Value& raw) {
  if (read.rule == ReadRule::Yes) return static_cast<T>(Shown(raw) == read.match ? read.yes : 0);
  if (const auto* text = std::get_if<std::string>(&raw)) return FitField<T>(TextToNumber(*text));
  const std::int64_t number = std::get<std::int64_t>(raw);
  // Multiplied in 64 bits, so the product itself cannot overflow. For a 16-bit session field 31
  // gives 31744, while 32 gives 32768, one past the limit, and FitField fails.
  if (read.rule == ReadRule::Kilo) return FitField<T>(number * 1024);
  // A count wider than its session field keeps its low bits.
  return static_cast<T>(number);
}

// What the reader stores for `row`, in the form of its session field.
Value ReadValue(const RecordField& row, std::string_view record) {
  const Value raw = Raw(row, record);
  return std::visit(
      [&](auto member) -> Value {
        using M = decltype(member);
        if constexpr (std::is_same_v<M, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<FieldOf<M>, std::string>) {
          return TextValue(row.read, raw);
        } else {
          // Widened again after fitting, so that WriteRecord can compare it with what Current
          // returns.
          return static_cast<std::int64_t>(NumberValue<FieldOf<M>>(row.read, raw));
        }
      },
      row.read.field);
}

Value Current(const SessionInfo& session, const SessionField& field) {
  return std::visit(
      [&](auto member) -> Value {
        if constexpr (std::is_same_v<decltype(member), std::monostate>) {
          return {};
        } else {
          return session.*member;
        }
      },
      field);
}

void Store(SessionInfo& session, const SessionField& field, const Value& value) {
  std::visit(
      [&](auto member) {
        using M = decltype(member);
        if constexpr (!std::is_same_v<M, std::monostate>) {
          using T = FieldOf<M>;
          if constexpr (std::is_same_v<T, std::string>) {
            // std::get throws if the value is of the other kind. ReadValue picks the kind from the
            // same member, so the two agree.
            session.*member = std::get<std::string>(value);
          } else {
            session.*member = static_cast<T>(std::get<std::int64_t>(value));
          }
        }
      },
      field);
}

// Also cuts: "ABC" becomes "ABC  " at size 5 and "AB" at size 2.
std::string Padded(std::string text, size_t size) {
  text.resize(size, ' ');
  return text;
}

void Encode(const RecordField& row, const Value& value, std::string& record) {
  const auto* text = std::get_if<std::string>(&value);
  std::string bytes;
  switch (row.type) {
    case FieldType::FlagText:
      bytes = Padded(text ? *text : NumberText(std::get<std::int64_t>(value)),
                     static_cast<size_t>(row.size));
      break;
    case FieldType::Text:
      bytes = Padded(Shown(value), static_cast<size_t>(row.size));
      break;
    default: {
      // A number wider than the field goes in by its low bytes.
      auto number =
          static_cast<std::uint64_t>(text ? TextToNumber(*text) : std::get<std::int64_t>(value));
      // Negative numbers come out in two's complement: -1 in two bytes is FF FF. The number 70000,
      // 11170 hex, leaves 70 11.
      for (int n = 0; n < row.size; ++n, number >>= 8) bytes += static_cast<char>(number & 0xFF);
    }
  }
  // `bytes` is exactly row.size long, so the record keeps its length and later offsets stay valid.
  record.replace(static_cast<size_t>(row.offset), static_cast<size_t>(row.size), bytes);
}

}  // namespace

// Rows are taken in table order, so a later row for the same session field wins. A failure leaves
// the fields of earlier rows stored.
void ReadRecord(SessionInfo& session, std::span<const RecordField> table, std::string_view record,
                unsigned reader, const std::string& path) {
  for (const RecordField& row : table) {
    if (!TakenBy(row, reader)) continue;
    try {
      Store(session, row.read.field, ReadValue(row, record));
      NoteFieldSource(session, row.read.field, path, true, row.offset);
    } catch (Failure& failure) {
      failure.detail = OffsetDetail(path, row.offset, Shown(Raw(row, record)));
      throw;
    }
  }
}

void WriteRecord(SessionInfo& session, std::span<const RecordField> table, std::string& record,
                 unsigned reader, const std::string& path) {
  for (const RecordField& row : table) {
    Value value;
    switch (row.write.rule) {
      case WriteRule::Unchanged:
        continue;
      case WriteRule::Field:
        value = Current(session, row.write.field);
        // A 32-bit count of 70000 read into a 16-bit field is held as 4464. If the session still
        // has 4464, reading the bytes again gives the same value and they stay; encoding would
        // have replaced 70000 with 4464.
        if (TakenBy(row, reader) && row.write.field == row.read.field &&
            ReadValue(row, record) == value) {
          continue;
        }
        break;
      case WriteRule::Constant:
        value = row.write.value;
        break;
      case WriteRule::Computed:
        try {
          // May change the session, and rows further down the table then write the changed values,
          // so row order matters.
          value = row.write.compute(session);
        } catch (Failure& failure) {
          failure.detail = OffsetDetail(path, row.offset, "");
          throw;
        }
        break;
    }
    Encode(row, value, record);
  }
}

std::string OffsetDetail(const std::string& path, int offset, const std::string& value) {
  const std::string field = HostPath(path) + " offset " + std::to_string(offset);
  return value.empty() ? field : field + ": \"" + value + "\"";
}

}  // namespace aph
