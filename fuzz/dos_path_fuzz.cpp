// DOS paths: any bytes map without a crash and without a backslash left,
// and a path to a file that exists, in any letter case, with "\" or "/",
// from the drive or the current directory, "NAME." for a name without an
// extension, finds the file as it is named on disk.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/fuzz_dir.h"
#include "platform/dos_path.h"

namespace {

constexpr const char* kOnDisk[] = {"Bbs/Node1/door.sys", "Bbs/NODE2/DOOR.SYS", "QUOTES",
                                   "Quotes.Add", "bbs.d/Pithos.cnf"};

void MakeTree() {
  for (const char* path : kOnDisk) {
    const std::filesystem::path file = aph::fuzz::FuzzDir() + "/" + path;
    std::filesystem::create_directories(file.parent_path());
    aph::fuzz::WriteWhole(file.string(), "");
  }
  setenv("APHORIUM_DRIVE_C", aph::fuzz::FuzzDir().c_str(), 1);
}

// The path as a sysop might type it, spelled as the fuzzer's bits say.
std::string Spelled(std::string_view onDisk, const std::uint8_t* bits, std::size_t size) {
  std::string dos;
  size_t bit = 0;
  const auto next = [&] { return size > 0 && (bits[(bit / 8) % size] >> (bit++ % 8) & 1) != 0; };
  for (size_t at = 0; at <= onDisk.size(); ++at) {
    const bool ends = at == onDisk.size() || onDisk[at] == '/';
    if (ends) {
      const size_t start = dos.find_last_of("\\/") + 1;
      if (dos.find('.', start) == std::string::npos && next()) dos += '.';
      if (at < onDisk.size()) dos += next() ? '\\' : '/';
      continue;
    }
    char c = onDisk[at];
    if (next())
      c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c >= 'A' && c <= 'Z' ? c + 32 : c);
    dos += c;
  }
  return dos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using aph::fuzz::Finding;
  static const bool made = (MakeTree(), true);
  (void)made;
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  for (bool create : {false, true}) {
    if (aph::HostPath(raw, create).find('\\') != std::string::npos) Finding("a backslash left");
  }
  if (size == 0) return 0;
  const std::string_view onDisk = kOnDisk[data[0] % std::size(kOnDisk)];
  std::string dos = Spelled(onDisk, data + 1, size - 1);
  std::string expected = std::string(onDisk);
  if (data[0] & 0x80) {
    dos = (data[0] & 0x40 ? "C:\\" : "c:/") + dos;
    expected = aph::fuzz::FuzzDir() + "/" + expected;
  }
  if (aph::HostPath(dos) != expected) Finding("the file on disk is not found: " + dos);
  return 0;
}
