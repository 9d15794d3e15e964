/*
 * Reads text files block by block as lines, and writes text through a buffer. In TextReader the
 * unread bytes lie from begin_ to end_ in buffer_, and Fill loads a new block only when they are
 * used up, overwriting the old one. atLineStart_ moves along with the position, so that
 * SkipSeparators can judge a "+" at the first unread byte. TextWriter holds text back until enough
 * has gathered; Flush or Close sends the rest.
 */
#include "common/text_file.h"

#include <algorithm>

#include "platform/failure.h"

namespace aph {
namespace {

constexpr size_t kBufferSize = 256 * 1024;
constexpr size_t kWriteBuffer = 64 * 1024;

}  // namespace

TextReader::TextReader(std::string_view dosName) : TextReader(DosFile(dosName, OpenMode::Input)) {}

TextReader::TextReader(DosFile file) : file_(std::move(file)), buffer_(kBufferSize) {}

bool TextReader::Fill() {
  if (eof_) return false;
  if (begin_ < end_) return true;
  // Must come before end_ is replaced: adding the old block's size keeps blockStart_ the file
  // offset of the buffer's first byte.
  blockStart_ += static_cast<std::int64_t>(end_);
  begin_ = 0;
  end_ = file_.Read(buffer_.Data(), buffer_.Size());
  if (end_ == 0) eof_ = true;
  return end_ > 0;
}

void TextReader::ConsumeLineEnd() {
  const char c = buffer_.Data()[begin_++];
  atLineStart_ = true;
  // The pair may straddle two blocks, so Fill runs between CR and LF; a CR that ends the file is a
  // whole ending.
  if (c == '\r' && Fill() && buffer_.Data()[begin_] == '\n') ++begin_;
}

bool TextReader::NextLine(std::string& line) {
  line.clear();
  if (!Fill()) return false;
  for (;;) {
    const char* from = buffer_.Data() + begin_;
    // A line of exactly kLongestLine finds no ending within this limit; SkipRestOfLine then takes
    // just its ending.
    const char* limit = from + std::min(end_ - begin_, kLongestLine - line.size());
    const char* found = FindLineEnd(from, limit);
    const char* stop = found ? found : limit;
    line.append(from, static_cast<size_t>(stop - from));
    begin_ += static_cast<size_t>(stop - from);
    if (found) {
      ConsumeLineEnd();
      return true;
    }
    if (line.size() == kLongestLine) {
      SkipRestOfLine();
      return true;
    }
    if (!Fill()) {
      atLineStart_ = true;
      return true;
    }
  }
}

bool TextReader::NextLine(std::string_view& line) {
  if (!Fill()) return false;
  const char* from = buffer_.Data() + begin_;
  const size_t room = std::min(end_ - begin_, kLongestLine);
  // The byte after the ending must be in the block too: taking a CR's LF from
  // the next block would read over the line.
  const char* found = FindLineEnd(from, from + room);
  if (found != nullptr && found + 1 < buffer_.Data() + end_) {
    line = std::string_view(from, static_cast<size_t>(found - from));
    begin_ += line.size();
    ConsumeLineEnd();
    return true;
  }
  // The line reaches the block's edge or is too long, so it is gathered in held_, which the next
  // such line overwrites.
  NextLine(held_);
  line = held_;
  return true;
}

void TextReader::SkipRestOfLine() {
  while (Fill()) {
    const char* found = FindLineEnd(buffer_.Data() + begin_, buffer_.Data() + end_);
    if (found) {
      begin_ = static_cast<size_t>(found - buffer_.Data());
      ConsumeLineEnd();
      return;
    }
    begin_ = end_;
  }
  atLineStart_ = true;
}

std::string TextReader::ReadLine() {
  std::string line;
  if (!NextLine(line)) throw Failure{62, 0, file_.HostName()};
  return line;
}

std::int64_t TextReader::SkipSeparators(std::int64_t most) {
  std::int64_t passed = 0;
  while (passed < most && Fill()) {
    char* const block = buffer_.Data();
    const char* const from = block + begin_;
    const char* const end = block + end_;
    const Separators found = FindSeparators(from, end, atLineStart_, most - passed);
    passed += found.count;
    if (passed == most) {
      // passed was below most before the scan, so reaching it means that found.last is not null.
      begin_ = static_cast<size_t>(found.last + 1 - block);
      ConsumeLineEnd();
      break;
    }
    // The block's last byte may be a "+" that the next block's first byte,
    // or the end of the file, makes a separator.
    const bool plusStartsLine =
        end[-1] == '+' && (end - 1 == from ? atLineStart_ : IsLineEnd(end[-2]));
    // Set only after plusStartsLine, which needs the old value when a single byte was unread.
    atLineStart_ = IsLineEnd(end[-1]);
    begin_ = end_;
    if (!plusStartsLine) continue;
    if (!Fill()) {
      ++passed;  // "+" as the file's last line
    } else if (IsLineEnd(block[begin_])) {
      ++passed;
      ConsumeLineEnd();
    }
  }
  return passed;
}

void TextReader::Seek(std::int64_t offset) {
  file_.Seek(offset);
  blockStart_ = offset;
  // With end_ at 0, the next Fill adds nothing to blockStart_ and reads from the offset, which
  // must be the start of a line.
  begin_ = end_ = 0;
  eof_ = false;
  atLineStart_ = true;
}

TextWriter::TextWriter(std::string_view dosName, OpenMode mode) : file_(dosName, mode) {}

TextWriter::~TextWriter() = default;

void TextWriter::Write(std::string_view text) {
  buffer_.append(text);
  if (buffer_.size() >= kWriteBuffer) Flush();
}

void TextWriter::WriteLine(std::string_view line) {
  Write(line);
  Write("\r\n");
}

void TextWriter::Flush() {
  file_.Write(buffer_);
  buffer_.clear();
}

void TextWriter::Close() {
  // A second Close does nothing.
  if (!file_.IsOpen()) return;
  Flush();
  file_.Close();
}

Replaced ReplaceLines(std::string_view dosName, std::span<const std::string> lines,
                      ReplaceWay way) {
  std::string bytes;
  for (const std::string& line : lines) bytes.append(line).append("\r\n");
  return ReplaceFile(dosName, bytes, way);
}

}  // namespace aph
