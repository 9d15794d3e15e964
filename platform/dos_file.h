#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace aph {

// Which content a file holds, as far as the host tells: the file itself, its
// length and the times of its last write and change. Two equal readings mean
// nothing wrote the file in between, unless within one tick of the host's
// file clock and without a change of length.
struct FileVersion {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t length = 0;
  std::int64_t writtenNs = 0;
  std::int64_t changedNs = 0;
  bool operator==(const FileVersion&) const = default;
};

enum class OpenMode {
  Input,      // read; missing file is failure 53
  Output,     // create or truncate, write
  Append,     // create when missing, write at the end
  ReadWrite,  // create when missing, read and write (BASIC's RANDOM/BINARY)
};

// A buffer for large reads and writes, page-aligned: the host copies a
// file's bytes into an unaligned one up to three times slower.
class FileBlock {
 public:
  explicit FileBlock(size_t size);

  char* Data() const { return bytes_.get(); }
  size_t Size() const { return size_; }

 private:
  struct Release {
    void operator()(char* bytes) const;
  };
  std::unique_ptr<char[], Release> bytes_;
  size_t size_;
};

// One open file of a DOS name: a regular file, or a link to one. A directory,
// FIFO or device of that name is failure 75, and the open never waits. Every
// host error is thrown as a Failure that names the file by its host path.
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
  // The host path the DOS name was found at.
  const std::string& HostName() const { return hostName_; }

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
  FileVersion Version() const;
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

// How ReplaceFile may give a file its new content.
enum class ReplaceWay {
  Rename,           // only by a draft renamed over the file
  RenameOrInPlace,  // or, where no draft may be made beside it, in the file itself
};
enum class Replaced { Renamed, InPlace };

// Gives the file of `dosName` the content `bytes`. They go to a draft made
// fresh beside the file (a name of its own, never a link followed) with the
// file's mode, owner and group where the door may give them, put on disk and
// renamed over the file, and the directory is put on disk after: a reader
// finds the old content or the new one whole, and a draft a killed run left
// is not in the way. A name that is a symbolic link is followed, through any
// chain of links, to the file it names; the link stays a link. On a failure
// the draft is removed, the file stays as it was and the failure is thrown.
// With RenameOrInPlace a directory that takes no new file leaves the one way
// of writing the file itself, a regular file only: the result says so.
Replaced ReplaceFile(std::string_view dosName, std::string_view bytes,
                     ReplaceWay way = ReplaceWay::Rename);

// Removes the drafts of `dosName` that killed runs left; only for a program
// that knows no other is replacing that file meanwhile.
void RemoveLeftDrafts(std::string_view dosName);

// Writes `bytes` over the start of the file of `dosName`, created when
// missing, leaving what follows them, and puts it on disk. Only a regular file
// is written: anything else is failure 75.
void WriteOverStart(std::string_view dosName, std::string_view bytes);

// Puts on disk the directory that holds `dosName`, so that a deletion or a
// rename there lasts.
void SyncDirectoryOf(std::string_view dosName);

}  // namespace aph
