/*
 * Gives fuzz targets a scratch directory, whole-file access, ways to split an input and a way to
 * stop. The first FuzzDir call changes the current directory, so a target using relative names
 * must make it before touching files.
 */
#include "fuzz/fuzz_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace aph::fuzz {

const std::string& FuzzDir() {
  // Never freed: the removal at exit runs after static objects are gone.
  static const std::string& dir = *[] {
    auto* pattern =
        new std::string((std::filesystem::temp_directory_path() / "aphorium-fuzz-XXXXXX").string());
    // mkdtemp fills in the X's in place, so the string then holds the real path.
    if (mkdtemp(pattern->data()) == nullptr) Finding("no temporary directory");
    std::filesystem::current_path(*pattern);
    std::atexit([] { std::filesystem::remove_all(FuzzDir()); });
    return pattern;
  }();
  return dir;
}

void WriteWhole(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as empty.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<Reads> Deliveries(std::string_view bytes, unsigned seed) {
  std::vector<Reads> deliveries(3);
  deliveries[0].push_back(bytes);
  // Empty input gives no reads here or in pieces, but one empty read when whole.
  for (size_t at = 0; at < bytes.size(); ++at) deliveries[1].push_back(bytes.substr(at, 1));
  for (size_t at = 0; at < bytes.size();) {
    seed = seed * 1103515245u + 12345u;
    // Seed 1 steps to 1103527590, whose upper half 16838 gives 1 + 3 = 4 bytes; substr shortens
    // the last piece.
    const size_t length = 1 + (seed >> 16) % 7;
    deliveries[2].push_back(bytes.substr(at, length));
    at += length;
  }
  return deliveries;
}

void Finding(std::string_view what) {
  std::fprintf(stderr, "finding: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace aph::fuzz
