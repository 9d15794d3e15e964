#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace aph {

enum class OpenMode {
  Input,      // read; missing file is failure 53
  Output,     // create or truncate, write
  Append,     // create when missing, write at the end
  ReadWrite,  // create when missing, read and write (BASIC's RANDOM/BINARY)
};

// One open file of a DOS name. Every host error is thrown as a Failure.
class DosFile {
 public:
  DosFile() = default;
  DosFile(std::string_view dosName, OpenMode mode);
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile();

  bool IsOpen() const { return fd_ >= 0; }

  // Reads up to `size` bytes; 0 only at the end of the file.
  size_t Read(char* buffer, size_t size);
  // Writes all of `bytes` or throws; a short write is a full disk.
  void Write(std::string_view bytes);
  // Reads up to `size` bytes from `offset` on, fewer only where the file
  // ends; Read and Write go on from where they were.
  std::string ReadAt(std::int64_t offset, size_t size);
  // Writes all of `bytes` at `offset`, the file growing when they reach past
  // its end; Read and Write go on from where they were.
  void WriteAt(std::int64_t offset, std::string_view bytes);
  std::int64_t Length() const;
  // Where the next Read starts, counted from the start of the file.
  void Seek(std::int64_t offset);
  void Truncate(std::int64_t length);
  void Sync();
  // Whole-file advisory lock, waited for; released by Unlock or Close.
  void LockExclusive();
  void Unlock();
  // Whether the name this file was opened by still names this same file.
  bool StillNamed() const;
  void Close();

 private:
  int fd_ = -1;
  std::string hostName_;
};

// Opens the file of this name and waits for its whole-file lock. A writer that
// waited while the file was renamed away holds the lock of a file the name no
// longer names; it opens the name again, until the lock is on the named file.
DosFile OpenLocked(std::string_view dosName, OpenMode mode);

// The DOS operations on names.
void DeleteFile(std::string_view dosName);
void RenameFile(std::string_view fromDosName, std::string_view toDosName);
// True when the name can be opened for reading; never prompts, never throws.
bool CanOpenForReading(std::string_view dosName);
// True when a file or directory of this name exists.
bool NameExists(std::string_view dosName);

}  // namespace aph
