#include "common/text_file.h"

#include <algorithm>
#include <cstring>

#include "platform/failure.h"

namespace aph {
namespace {

constexpr size_t kBufferSize = 256 * 1024;
constexpr size_t kWriteBuffer = 64 * 1024;

}  // namespace

const char* FindLineEnd(const char* from, const char* end) {
  const auto* lf =
      static_cast<const char*>(std::memchr(from, '\n', static_cast<size_t>(end - from)));
  const char* limit = lf ? lf : end;
  const auto* cr =
      static_cast<const char*>(std::memchr(from, '\r', static_cast<size_t>(limit - from)));
  return cr ? cr : lf;
}

TextReader::TextReader(std::string_view dosName) : TextReader(DosFile(dosName, OpenMode::Input)) {}

TextReader::TextReader(DosFile file)
    : file_(std::move(file)), buffer_(std::make_unique<char[]>(kBufferSize)) {}

bool TextReader::Fill() {
  if (eof_) return false;
  if (begin_ < end_) return true;
  begin_ = 0;
  end_ = file_.Read(buffer_.get(), kBufferSize);
  if (end_ == 0) eof_ = true;
  return end_ > 0;
}

void TextReader::ConsumeLineEnd() {
  const char c = buffer_[begin_++];
  atLineStart_ = true;
  if (c == '\r' && Fill() && buffer_[begin_] == '\n') ++begin_;
}

bool TextReader::NextLine(std::string& line) {
  line.clear();
  if (!Fill()) return false;
  for (;;) {
    const char* from = buffer_.get() + begin_;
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

void TextReader::SkipRestOfLine() {
  while (Fill()) {
    const char* found = FindLineEnd(buffer_.get() + begin_, buffer_.get() + end_);
    if (found) {
      begin_ = static_cast<size_t>(found - buffer_.get());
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

// A separator line is a "+" that starts a line and is followed by a line end
// or the end of the file. Searching for "+" skips the text between quickly.
bool TextReader::SkipPastSeparator() {
  while (Fill()) {
    char* from = buffer_.get() + begin_;
    const size_t available = end_ - begin_;
    void* plus = std::memchr(from, '+', available);
    if (!plus) {
      atLineStart_ = IsLineEnd(buffer_[end_ - 1]);
      begin_ = end_;
      continue;
    }
    const size_t at = static_cast<size_t>(static_cast<char*>(plus) - buffer_.get());
    const bool startsLine = at == begin_ ? atLineStart_ : IsLineEnd(buffer_[at - 1]);
    begin_ = at + 1;
    atLineStart_ = false;
    if (!startsLine) continue;
    if (!Fill()) return true;  // "+" as the file's last line
    if (IsLineEnd(buffer_[begin_])) {
      ConsumeLineEnd();
      return true;
    }
  }
  return false;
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
