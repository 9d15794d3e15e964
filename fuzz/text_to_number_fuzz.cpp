// The leading number of a drop-file line, against a reference built on the
// C library's decimal conversion and round-half-even.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dropfile/text_to_number.h"
#include "fuzz/fuzz_dir.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Parsed {
  bool negative = false;
  std::string whole;
  std::string fraction;
};

// Gathers digits only, without computing a value: " -2.50x" gives negative, "2" and "50". A line
// of nothing but spaces leaves both strings empty, which later reads as 0.0.
Parsed Leading(std::string_view text) {
  Parsed parsed;
  size_t at = text.find_first_not_of(' ');
  if (at == std::string_view::npos) return parsed;
  if (text[at] == '-' || text[at] == '+') parsed.negative = text[at++] == '-';
  while (at < text.size() && IsDigit(text[at])) parsed.whole += text[at++];
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && IsDigit(text[at]); ++at) parsed.fraction += text[at];
  }
  return parsed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Called before the length check, so inputs too long to compare still run through it.
  const std::int64_t got = aph::TextToNumber(text);
  Parsed parsed = Leading(text);
  // Leading zeros must not count towards the nine digits allowed below. When there are only zeros,
  // or nothing, the search gives npos and the erase clears the string.
  parsed.whole.erase(0, parsed.whole.find_first_not_of('0'));
  // Short enough that a double holds it exactly enough to tell a half.
  if (parsed.whole.size() > 9 || parsed.fraction.size() > 5) return 0;
  const std::string normal = (parsed.whole.empty() ? "0" : parsed.whole) + "." +
                             (parsed.fraction.empty() ? "0" : parsed.fraction);
  // nearbyint follows the current rounding mode; this one sends ties to the even neighbour, so
  // "2.5" gives 2 and "3.5" gives 4.
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(std::strtod(normal.c_str(), nullptr));
  // Ties to even are symmetric, so the sign can go on last: "-2.5" gives -2.
  const auto expected = static_cast<std::int64_t>(parsed.negative ? -rounded : rounded);
  if (got != expected) {
    aph::fuzz::Finding("TextToNumber gave " + std::to_string(got) + ", not " +
                       std::to_string(expected));
  }
  return 0;
}
