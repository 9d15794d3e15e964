#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/line_scan.h"
#include "platform/dos_file.h"

namespace aph {

// Reads a text file line by line. A line ends at CR LF, at a lone CR or at a
// lone LF (Linux editors and BBS hosts write LF), and a last line without an
// ending is still a line. Holds one buffer, never the file.
class TextReader {
 public:
  // A longer line reads as its first this many bytes; the rest of it is
  // passed over, so no file can make a line grow without end.
  static constexpr size_t kLongestLine = 64 * 1024;

  explicit TextReader(std::string_view dosName);
  explicit TextReader(DosFile file);

  // The next line without its ending; failure 62, naming the file, when none
  // is left.
  std::string ReadLine();
  // Reads the next line into `line`; false when none is left.
  bool NextLine(std::string& line);
  // The same as a view, which lasts until the reader is next used: a line
  // that lies whole in the block is not copied.
  bool NextLine(std::string_view& line);
  // Moves past the next `most` lines that are exactly "+", fewer when the file
  // ends first: how many it passed.
  std::int64_t SkipSeparators(std::int64_t most);
  // Where the next read starts, counted from the file's start.
  std::int64_t Offset() const { return blockStart_ + static_cast<std::int64_t>(begin_); }
  // Goes on reading from `offset`, which starts a line (an Offset taken
  // after a line, on the same content).
  void Seek(std::int64_t offset);
  FileVersion Version() const { return file_.Version(); }
  void Close() { file_.Close(); }

 private:
  bool Fill();
  // Passes over what is left of the current line and its line end.
  void SkipRestOfLine();
  // Consumes the line end at the current position (CR, LF or CR LF).
  void ConsumeLineEnd();

  DosFile file_;
  FileBlock buffer_;
  // Where the block in the buffer starts in the file.
  std::int64_t blockStart_ = 0;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  // The byte before `begin_` ended a line (or nothing came before).
  bool atLineStart_ = true;
  // A line that a view cannot show where it lies: one the block cuts.
  std::string held_;
};

// Writes text lines, each ended by CR LF, through one buffer.
class TextWriter {
 public:
  TextWriter(std::string_view dosName, OpenMode mode);
  ~TextWriter();

  void WriteLine(std::string_view line);
  void Write(std::string_view text);
  // Writes what is buffered and closes; failures are thrown here.
  void Close();

 private:
  void Flush();

  DosFile file_;
  std::string buffer_;
};

// Gives `dosName` the `lines`, each ended by CR LF, whole: a reader finds the
// old file or the new one, never an empty or torn file (see ReplaceFile).
Replaced ReplaceLines(std::string_view dosName, std::span<const std::string> lines,
                      ReplaceWay way = ReplaceWay::Rename);

}  // namespace aph
