#include "merge/pithmerg.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/append_whole.h"
#include "common/line_scan.h"
#include "common/text_file.h"
#include "merge/line_copy.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/failure.h"

namespace aph {
namespace {

constexpr std::string_view kTitle = "PithMerg v6.02";
constexpr std::string_view kQuotes = "QUOTES";
constexpr std::string_view kAdd = "QUOTES.ADD";
// While lines move, QUOTES.ADD goes by the name of the work file, and the
// journal holds the length QUOTES had before; together they let the next run
// finish the move after a crash without a line twice. Each step is on disk
// before the next, so a power loss leaves them as a kill does.
constexpr std::string_view kWork = "QUOTES.MRG";
constexpr std::string_view kJournal = "QUOTES.JNL";

void ShowDots(std::int64_t lines) { ConsolePrint(std::string(static_cast<size_t>(lines), '.')); }

// With nothing to merge this is failure 53, and QUOTES stays untouched.
void RequireWork() {
  if (!NameExists(kJournal)) DosFile(kAdd, OpenMode::Input).Close();
}

// A journal emptied by a power loss would stop every later merge. Only the
// holder of the lock of QUOTES writes one, so a draft found is a killed run's.
void WriteJournal(std::int64_t quotesLength) {
  RemoveLeftDrafts(kJournal);
  const std::string lines[] = {std::to_string(quotesLength)};
  ReplaceLines(kJournal, lines);
}

// A journal without its number (cut short by a power loss) is failure 62; the
// files then stay as they are for the sysop to look at.
std::int64_t ReadJournal() {
  const std::string line = TextReader(kJournal).ReadLine();
  std::int64_t length = -1;
  const char* const end = line.data() + line.size();
  const auto [stop, error] = std::from_chars(line.data(), end, length);
  if (error != std::errc() || stop != end || length < 0) throw Failure{62};
  return length;
}

// Whether QUOTES, `length` bytes long before the merge, ends inside a line:
// its last line then gets a CR LF before the first merged line, or the two
// would read as one. The merge only appends, so a later run finds the same.
bool EndsInsideALine(std::int64_t length) {
  if (length == 0) return false;
  const std::string last = DosFile(kQuotes, OpenMode::Input).ReadAt(length - 1, 1);
  return last.size() == 1 && !IsLineEnd(last[0]);
}

// What the merge appends to QUOTES, a piece at a time: the line end QUOTES
// lacked, if any, before the first line, then the work file's lines.
void CopyMerged(DosFile& work, bool endLastLine, const CopiedBytes& write,
                const LinesWritten& linesWritten) {
  bool lineEndOwed = endLastLine;
  CopyLines(
      work,
      [&](std::string_view bytes) {
        if (lineEndOwed && !bytes.empty()) {
          write("\r\n");
          lineEndOwed = false;
        }
        write(bytes);
      },
      linesWritten);
}

void MoveLines(DosFile& work, DosFile& quotes, bool endLastLine) {
  AppendWhole(quotes, [&] {
    CopyMerged(
        work, endLastLine, [&](std::string_view bytes) { quotes.Write(bytes); }, ShowDots);
  });
  work.Close();
  // QUOTES holds the only copy of the moved lines once the work file goes,
  // and the journal goes only once that is lasting.
  quotes.Sync();
  DeleteFile(kWork);
  SyncDirectoryOf(kWork);
  DeleteFile(kJournal);
}

// Fills `into` from the file; false when the file ends first.
bool ReadExactly(DosFile& file, std::string& into) {
  for (size_t got = 0; got < into.size();) {
    const size_t n = file.Read(into.data() + got, into.size() - got);
    if (n == 0) return false;
    got += n;
  }
  return true;
}

// A stopped merge leaves QUOTES at its journalled length, followed, when the
// run was killed, by the beginning of its copy of the work file. Anything else
// was changed by hand since: cutting QUOTES back would lose that, and copying
// on would double lines, so every file stays as it is for the sysop and the
// run ends in failure 58, the work file still being there.
void RequireQuotesAsTheMergeLeftThem(std::int64_t before, bool endLastLine) {
  const Failure changed{
      58, 0, "QUOTES was changed since a merge stopped; its lines are in " + std::string(kWork)};
  DosFile quotes(kQuotes, OpenMode::Input);
  std::int64_t left = quotes.Length() - before;
  if (left < 0) throw changed;
  // A stopped run that could take its copy back (a full disk) did.
  if (left == 0) return;
  quotes.Seek(before);
  DosFile work(kWork, OpenMode::Input);
  std::string held;
  CopyMerged(
      work, endLastLine,
      [&](std::string_view copied) {
        held.resize(static_cast<size_t>(
            std::min<std::int64_t>(left, static_cast<std::int64_t>(copied.size()))));
        if (!ReadExactly(quotes, held) || copied.substr(0, held.size()) != held) throw changed;
        left -= static_cast<std::int64_t>(held.size());
      },
      [](std::int64_t) {});
  if (left > 0) throw changed;
}

// QUOTES may hold the beginning of the work file's copy: it goes back to its
// journalled length and the work file moves again. A journal without a work
// file is a merge that had not started moving lines or had finished.
void FinishEarlierMerge(DosFile& quotes) {
  if (!NameExists(kWork)) {
    DeleteFile(kJournal);
    return;
  }
  const std::int64_t before = ReadJournal();
  const bool endLastLine = EndsInsideALine(before);
  RequireQuotesAsTheMergeLeftThem(before, endLastLine);
  quotes.Truncate(before);
  DosFile work(kWork, OpenMode::Input);
  MoveLines(work, quotes, endLastLine);
}

// Holding the lock of QUOTES.ADD, no door is half-way through a record when
// the file changes its name; a door that waited meanwhile starts a new one.
void MergeAdded(DosFile& quotes) {
  DosFile work = OpenLocked(kAdd, OpenMode::Input);
  const std::int64_t before = quotes.Length();
  WriteJournal(before);
  RenameFile(kAdd, kWork);
  // Lost in a power loss, the rename would bring QUOTES.ADD back after its
  // lines had moved, and the next run would move them again.
  SyncDirectoryOf(kWork);
  work.Unlock();
  MoveLines(work, quotes, EndsInsideALine(before));
}

}  // namespace

void PithmergMain() {
  ConsoleClear();
  ConsolePrintLine(15, kTitle);
  ConsolePrintLine(9, std::string(kTitle.size(), '~'));
  ConsoleNewLine();
  ConsolePrintLine(14, "Opening QUOTES.ADD (The file where quotes are added by users)");
  RequireWork();
  ConsoleColour(10);
  ConsolePrint("Moving");
  // The lock of QUOTES keeps a second merger out until this one is done.
  DosFile quotes = OpenLocked(kQuotes, OpenMode::Append);
  if (NameExists(kJournal)) FinishEarlierMerge(quotes);
  if (NameExists(kAdd)) MergeAdded(quotes);
  quotes.Close();
  ConsolePrint("All Done!");
  ConsoleNewLine();
}

}  // namespace aph
