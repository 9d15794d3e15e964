// APHORIUM_CALLER's tcp:HOST:PORT as the sysop may write it: an address read
// has a host and a port of 1 to 65535 without leading zeros; written back in
// brackets it reads the same; the letter case of "tcp" changes nothing; and
// only a value that starts with "tcp:" is read at all.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_dir.h"
#include "platform/tcp_connect.h"
#include "terminal/text_case.h"

namespace {

using aph::TcpAddress;
using aph::fuzz::Finding;

bool Same(const std::optional<TcpAddress>& a, const std::optional<TcpAddress>& b) {
  return a.has_value() == b.has_value() && (!a || (a->host == b->host && a->port == b->port));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string device(reinterpret_cast<const char*>(data), size);
  const std::optional<TcpAddress> address = aph::TcpAddressOf(device);
  const std::string prefix = device.substr(0, 4);
  const std::string flipped =
      (aph::LowerCase(prefix) == prefix ? aph::UpperCase(prefix) : aph::LowerCase(prefix)) +
      device.substr(prefix.size());
  if (!Same(aph::TcpAddressOf(flipped), address)) Finding("the case of tcp: matters");
  if (!address) return 0;
  if (aph::LowerCase(prefix) != "tcp:") Finding("read without tcp: in front");
  if (address->host.empty()) Finding("an address without a host");
  const std::string& port = address->port;
  if (port.empty() || port.size() > 5 || port[0] == '0') Finding("a port not in its shortest form");
  for (const char c : port) {
    if (c < '0' || c > '9') Finding("a port that is not a number");
  }
  if (std::stoi(port) < 1 || std::stoi(port) > 65535) Finding("a port out of range");
  if (!Same(aph::TcpAddressOf("tcp:[" + address->host + "]:" + port), address))
    Finding("written back, the address reads otherwise");
  return 0;
}
