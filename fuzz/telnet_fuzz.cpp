// The telnet filter against a plain reading of the whole line: the same data
// and answers whole, one by one and in pieces; no byte of a command in the
// data; answers only well-formed negotiations, never more than were asked
// for and never a yes to an option the door did not open with, but a timing
// mark for every DO TIMING-MARK (up to 64 with nothing else from the peer
// between them); and the door's escaped bytes read back as they were.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_dir.h"
#include "terminal/telnet.h"

namespace {

using namespace aph::telnet;
using aph::TelnetFilter;
using aph::fuzz::Finding;

struct Heard {
  std::string data;
  std::string reply;
  bool operator==(const Heard&) const = default;
};

Heard Filtered(const aph::fuzz::Reads& reads) {
  TelnetFilter filter;
  Heard heard;
  unsigned char data = 0;
  for (std::string_view read : reads) {
    std::string reply;
    for (char c : read) {
      if (filter.Take(static_cast<unsigned char>(c), data, reply)) {
        heard.data += static_cast<char>(data);
      }
    }
    heard.reply += reply;
  }
  return heard;
}

unsigned char At(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

// Where the subnegotiation whose content starts at `from` ends: the IAC of
// its IAC SE, or of another command, which ends it too; none when unfinished.
std::optional<std::size_t> SubnegotiationEnd(std::string_view line, std::size_t from) {
  for (std::size_t at = from; at + 1 < line.size(); ++at) {
    if (At(line, at) != kIac) continue;
    if (At(line, at + 1) != kIac) return at;
    ++at;
  }
  return std::nullopt;
}

constexpr std::size_t kMarksInARow = 64;

// What the peer asked for among the commands.
struct Asked {
  std::size_t negotiations = 0;  // WILL, WONT, DO and DONT
  std::size_t marks = 0;         // DO TIMING-MARKs the door answers
  std::size_t inARow = 0;        // marks since the last data or other command
};

// The line with its commands cut out, read whole, and what they asked for.
// What is unfinished at the end is no data.
std::string CommandsOut(std::string_view line, Asked& asked) {
  std::string data;
  std::size_t at = 0;
  while (at < line.size()) {
    if (At(line, at) != kIac) {
      asked.inARow = 0;
      data += line[at++];
      continue;
    }
    if (at + 1 == line.size()) break;
    const unsigned char command = At(line, at + 1);
    if (command == kIac) {
      asked.inARow = 0;
      data += line[at];
      at += 2;
    } else if (command >= kWill) {
      if (at + 2 == line.size()) break;
      ++asked.negotiations;
      if (command == kDo && At(line, at + 2) == kTimingMark && asked.inARow < kMarksInARow) {
        ++asked.marks;
        ++asked.inARow;
      }
      at += 3;
    } else if (command == kSb) {
      const std::optional<std::size_t> end = SubnegotiationEnd(line, at + 3);
      if (!end) break;
      at = At(line, *end + 1) == kSe ? *end + 2 : *end;
    } else {
      asked.inARow = 0;
      at += 2;
    }
  }
  return data;
}

// The NUL or LF right after a CR dropped.
std::string OneCr(std::string_view data) {
  std::string kept;
  for (std::size_t at = 0; at < data.size(); ++at) {
    if (at > 0 && data[at - 1] == '\r' && (data[at] == '\0' || data[at] == '\n')) continue;
    kept += data[at];
  }
  return kept;
}

void CheckReplies(std::string_view reply, const Asked& asked) {
  if (reply.size() % 3 != 0) Finding("a reply that is not whole negotiations");
  if (reply.size() / 3 > asked.negotiations) Finding("more replies than negotiations");
  const std::string opening = TelnetFilter::Opening();
  const std::string mark = aph::TelnetCommand(kWill, kTimingMark);
  std::size_t marks = 0;
  for (std::size_t at = 0; at + 3 <= reply.size(); at += 3) {
    const unsigned char verb = At(reply, at + 1);
    if (At(reply, at) != kIac || verb < kWill || verb == kIac) Finding("a malformed reply");
    const std::string_view one = reply.substr(at, 3);
    if (one == mark) {
      ++marks;
    } else if ((verb == kWill || verb == kDo) && opening.find(one) == std::string::npos) {
      Finding("a yes to an option the door does not want");
    }
  }
  if (marks != asked.marks) Finding("a timing mark not answered, or one too many");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view line(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Heard heard = aph::fuzz::SameHoweverDelivered(
      line, data[0], Filtered, "the data or replies depend on how the bytes come");
  Asked asked;
  if (heard.data != OneCr(CommandsOut(line, asked))) {
    Finding("the data differs from the reference reading");
  }
  CheckReplies(heard.reply, asked);

  const std::string escaped = TelnetFilter::Escaped(line);
  Asked none;
  if (CommandsOut(escaped, none) != line || none.negotiations != 0) {
    Finding("escaped bytes do not read back");
  }
  const Heard back = Filtered({escaped});
  if (back.data != OneCr(line) || !back.reply.empty()) Finding("the filter misreads escaped bytes");
  return 0;
}
