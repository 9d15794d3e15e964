// BASIC's number forms for any value a caller might hand them.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/print_forms.h"
#include "fuzz/fuzz_dir.h"

namespace {

constexpr std::string_view kFields[] = {"#", "##", "###", "#,###", "##,###"};

// PRINT USING by the book: rounded half away from zero, thousands grouped,
// right-aligned, or "%" and the whole number when it does not fit.
std::string Reference(std::string_view field, double value) {
  const double rounded = std::round(value);
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", std::fabs(rounded));
  std::string digits = text;
  if (field.find(',') != std::string_view::npos) {
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
      digits.insert(static_cast<size_t>(at), ",");
    }
  }
  if (rounded < 0) digits.insert(0, "-");
  if (digits.size() > field.size()) return "%" + digits;
  return std::string(field.size() - digits.size(), ' ') + digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  double value;
  std::memcpy(&value, data + 1, sizeof value);
  std::int64_t whole;
  std::memcpy(&whole, data + 1, sizeof whole);
  const std::string_view field = kFields[data[0] % std::size(kFields)];
  if (std::isfinite(value) && aph::UsingForm(field, value) != Reference(field, value)) {
    aph::fuzz::Finding("UsingForm");
  }
  const std::string number = aph::NumberText(whole);
  const std::string expected = whole < 0 ? std::to_string(whole) : " " + std::to_string(whole);
  if (number != expected || aph::PrintedNumber(whole) != expected + " ") {
    aph::fuzz::Finding("NumberText or PrintedNumber");
  }
  return 0;
}
