// Any bytes as a text file, read line by line (as strings, and as views and
// strings mixed) and skipped over "+" lines (and read on from where a skip
// stopped), against a plain split at CR LF, CR and LF that keeps a line's
// first 64 KiB; the line-end scan against a byte-by-byte reading, and the ways
// of the "+" scan against each other. Half the inputs start just before the
// reader's buffer ends, so refills cut lines and line ends; half of those
// inside a line longer than the reader keeps.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "common/line_scan.h"
#include "common/text_file.h"
#include "fuzz/fuzz_dir.h"
#include "platform/failure.h"

namespace {

constexpr size_t kReaderBuffer = 256 * 1024;

std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < text.size()) {
    const size_t end = std::min(text.find_first_of("\r\n", from), text.size());
    lines.emplace_back(text.substr(from, std::min(end - from, aph::TextReader::kLongestLine)));
    from = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++from;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using aph::fuzz::Finding;
  aph::fuzz::FuzzDir();
  if (size == 0) return 0;
  std::string text;
  if (data[0] & 1) {
    // Filler up to a few bytes before the buffer's end: whole lines, or one
    // overlong line that the input goes on.
    const size_t before = kReaderBuffer - (data[0] >> 2);
    text.assign(before, 'x');
    if (data[0] & 2) {
      for (size_t at = 4095; at < before; at += 4096) text[at] = '\n';
    }
  }
  text.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  aph::fuzz::WriteWhole("TEXT.TXT", text);
  const std::vector<std::string> expected = Split(text);

  aph::TextReader lines("TEXT.TXT");
  std::string line;
  for (const std::string& want : expected) {
    if (!lines.NextLine(line) || line != want) Finding("a line read differs from the split");
  }
  if (lines.NextLine(line)) Finding("a line read past the last");
  lines.Close();

  // The same read as views or as strings, which the input chooses line by
  // line, so that a view follows a line a refill cut and the other way round.
  aph::TextReader views("TEXT.TXT");
  std::string_view view;
  for (size_t i = 0; i < expected.size(); ++i) {
    const bool asView = (data[i % size] & 4) != 0;
    const bool got = asView ? views.NextLine(view) : views.NextLine(line);
    if (!got || (asView ? view : std::string_view(line)) != expected[i]) {
      Finding("a line read as a view differs from the split");
    }
  }
  if (views.NextLine(view)) Finding("a view read past the last");
  views.Close();

  // Skips one "+" line or a few at once, the count taken from the input,
  // reading one line after every other skip.
  aph::TextReader records("TEXT.TXT");
  size_t cursor = 0;
  for (int step = 0;; ++step) {
    const std::int64_t most = 1 + data[static_cast<size_t>(step) % size] % 3;
    size_t plus = cursor;
    std::int64_t left = 0;
    for (; plus < expected.size(); ++plus) {
      if (expected[plus] == "+" && ++left == most) break;
    }
    const std::int64_t passed = records.SkipSeparators(most);
    if (passed != left) Finding("the skip over \"+\" lines disagrees");
    if (passed < most) break;
    cursor = plus + 1;
    const bool more = cursor < expected.size();
    if (step % 2 == 0) {
      // A reader sent to where the skip stopped reads on from the same line.
      aph::TextReader sent("TEXT.TXT");
      sent.Seek(records.Offset());
      if (sent.NextLine(line) != more || (more && line != expected[cursor])) {
        Finding("the line at the offset a skip stopped at differs");
      }
      continue;
    }
    if (records.NextLine(line) != more || (more && line != expected[cursor])) {
      Finding("the line after a \"+\" differs");
    }
    if (more) ++cursor;
  }

  // The merger's scan: a line for every line end, CR LF once; the ends that
  // are no CR LF pair given in order.
  std::int64_t lineEnds = 0;
  std::vector<size_t> odd;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool pairedLf = text[i] == '\n' && i > 0 && text[i - 1] == '\r';
    const bool pairedCr = text[i] == '\r' && text.compare(i, 2, "\r\n") == 0;
    if (text[i] == '\r' || (text[i] == '\n' && !pairedLf)) ++lineEnds;
    if ((text[i] == '\r' && !pairedCr) || (text[i] == '\n' && !pairedLf)) odd.push_back(i);
  }
  std::vector<size_t> found;
  const char* const from = text.data();
  const std::int64_t scanned = aph::ScanLineEnds(from, from + text.size(), [&](const char* at) {
    found.push_back(static_cast<size_t>(at - from));
  });
  if (scanned != lineEnds || found != odd) Finding("the line-end scan disagrees");

  // Each way of the "+" scan the processor runs finds the same.
  const std::vector<aph::SeparatorScan> scans = aph::SeparatorScans();
  for (const std::int64_t most : {std::int64_t{1}, std::numeric_limits<std::int64_t>::max()}) {
    const aph::Separators first = scans[0](from, from + text.size(), true, most);
    for (const aph::SeparatorScan scan : scans) {
      const aph::Separators other = scan(from, from + text.size(), true, most);
      if (other.count != first.count || other.last != first.last) {
        Finding("the ways of the \"+\" scan disagree");
      }
    }
  }
  return 0;
}
