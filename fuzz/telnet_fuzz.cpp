// The telnet filter against a plain reading of the whole line: the same data
// and answers whole, one by one and in pieces; no byte of a command in the
// data; answers only well-formed negotiations, never more than were asked
// for and never a yes to an option the door did not open with; and the
// door's escaped bytes read back as they were.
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

// The line with its commands cut out, read whole; `negotiations` counts the
// WILL, WONT, DO and DONT among them. What is unfinished at the end is no data.
std::string CommandsOut(std::string_view line, std::size_t& negotiations) {
  std::string data;
  std::size_t at = 0;
  while (at < line.size()) {
    if (At(line, at) != kIac) {
      data += line[at++];
      continue;
    }
    if (at + 1 == line.size()) break;
    const unsigned char command = At(line, at + 1);
    if (command == kIac) {
      data += line[at];
      at += 2;
    } else if (command >= kWill) {
      if (at + 2 == line.size()) break;
      ++negotiations;
      at += 3;
    } else if (command == kSb) {
      const std::optional<std::size_t> end = SubnegotiationEnd(line, at + 3);
      if (!end) break;
      at = At(line, *end + 1) == kSe ? *end + 2 : *end;
    } else {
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

void CheckReplies(std::string_view reply, std::size_t negotiations) {
  if (reply.size() % 3 != 0) Finding("a reply that is not whole negotiations");
  if (reply.size() / 3 > negotiations) Finding("more replies than negotiations");
  const std::string opening = TelnetFilter::Opening();
  for (std::size_t at = 0; at + 3 <= reply.size(); at += 3) {
    const unsigned char verb = At(reply, at + 1);
    if (At(reply, at) != kIac || verb < kWill || verb == kIac) Finding("a malformed reply");
    const bool yes = verb == kWill || verb == kDo;
    if (yes && opening.find(reply.substr(at, 3)) == std::string::npos) {
      Finding("a yes to an option the door does not want");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view line(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto deliveries = aph::fuzz::Deliveries(line, data[0]);
  const Heard heard = Filtered(deliveries.front());
  for (const aph::fuzz::Reads& reads : deliveries) {
    if (Filtered(reads) != heard) Finding("the data or replies depend on how the bytes come");
  }
  std::size_t negotiations = 0;
  if (heard.data != OneCr(CommandsOut(line, negotiations))) {
    Finding("the data differs from the reference reading");
  }
  CheckReplies(heard.reply, negotiations);

  const std::string escaped = TelnetFilter::Escaped(line);
  std::size_t none = 0;
  if (CommandsOut(escaped, none) != line || none != 0) Finding("escaped bytes do not read back");
  const Heard back = Filtered({escaped});
  if (back.data != OneCr(line) || !back.reply.empty()) Finding("the filter misreads escaped bytes");
  return 0;
}
