#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "dropfile/session_info.h"

namespace aph {

// A field of the session record that a drop-file line is read into or
// written from; monostate for a line that has none.
using SessionField = std::variant<std::monostate, std::string SessionInfo::*,
                                  std::int16_t SessionInfo::*, std::int32_t SessionInfo::*>;

// Every field of the session record that a drop-file reader may set, by its
// name: the one table that names them, so that a reading can be shown.
struct NamedField {
  SessionField field;
  std::string_view name;
};
std::span<const NamedField> SessionFields();

// The field's value as text, a number in decimal; empty for none.
std::string FieldValue(const SessionInfo& session, SessionField field);

// The field that lies at `address` in `session`; none when no named field does.
SessionField FieldAt(const SessionInfo& session, const void* address);

}  // namespace aph
