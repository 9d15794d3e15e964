// DOOR32.SYS as a host may write it. Nothing goes back, so the oracle is the
// reading itself: the same fields twice, a caller either local or on a
// descriptor, and the file left as it was with nothing beside it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dropfile/drop_file.h"
#include "dropfile/session_info.h"
#include "fuzz/fuzz_dir.h"
#include "platform/failure.h"
#include "tests/support/fake_clock.h"

namespace {

constexpr const char* kName = "DOOR32.SYS";

// What a reading gave: the failure's number and detail, or every field the
// reader sets.
std::vector<std::string> Reading() {
  aph::ResetSession();
  aph::SessionInfo& s = aph::Session();
  s.DropFilePath = kName;
  try {
    aph::ReadDropFile();
  } catch (const aph::Failure& failure) {
    return {"failure", std::to_string(failure.number), failure.detail};
  }
  const auto n = [](std::int64_t value) { return std::to_string(value); };
  return {s.ComPortText,        s.ConnectSpeed,
          s.DropFileBbsName,    n(s.UserRecordNumber),
          s.UserName,           s.UserFirstName,
          s.UserAlias,          n(s.SecurityLevel),
          n(s.TimeLeftAtEntry), s.GraphicsText,
          n(s.CallerAnsi),      n(s.NodeNumber),
          n(s.LocalMode),       n(s.ComPortNumber),
          s.CallerDevice,       n(s.CallerTelnet),
          n(s.LocalDisplayOn),  s.LogonTime,
          n(s.LogonMinute),     n(s.TimesOn),
          s.LastCallDate,       n(static_cast<int>(s.DropFileKind))};
}

// A local caller has no device; a remote one names the host's descriptor
// (whatever line 2 holds: the line refuses one that is none) on port 1.
void CheckCaller() {
  const aph::SessionInfo& s = aph::Session();
  if (s.LocalMode == 1) {
    if (!s.CallerDevice.empty() || s.CallerTelnet != 0 || s.ComPortNumber != 0) {
      aph::fuzz::Finding("a local session names a caller's line");
    }
    return;
  }
  if (!s.CallerDevice.starts_with("fd:") || s.ComPortNumber != 1 ||
      (s.CallerTelnet != 0 && s.CallerTelnet != 1)) {
    aph::fuzz::Finding("a remote session without a descriptor: " + s.CallerDevice);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static aph::test::FakeClock clock;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  aph::fuzz::FuzzDir();
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::filesystem::remove_all(entry.path());
  }
  aph::fuzz::WriteWhole(kName, bytes);
  const std::vector<std::string> first = Reading();
  if (first.size() > 3) CheckCaller();
  aph::WriteDropFile();
  if (Reading() != first) aph::fuzz::Finding("a second reading gave other fields");
  aph::WriteDropFile();
  if (aph::fuzz::ReadWhole(kName) != bytes) aph::fuzz::Finding("DOOR32.SYS was changed");
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (entry.path().filename() != kName) {
      aph::fuzz::Finding("a file appeared: " + entry.path().filename().string());
    }
  }
  return 0;
}
