#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace aph {

// Where a host that waits for the door to connect listens: a device
// "tcp:HOST:PORT", HOST a name, an IPv4 address or an IPv6 one (bracketed
// or not), PORT 1 to 65535.
struct TcpAddress {
  std::string host;
  std::string port;
};

// The address a device names ("tcp" in any letter case); none for any other
// device, or one that names no host or no port.
std::optional<TcpAddress> TcpAddressOf(std::string_view device);

// Connects to the address `device` names, waiting up to kTcpConnectSeconds
// for an answer and no longer once an end signal arrived. The connection is
// the door's own: non-blocking, closed on exec. Throws 68 (Device
// unavailable) when no address of the host takes the connection, 24 (Device
// timeout) when none answers in time; the detail names the device.
int ConnectTcp(const std::string& device);

constexpr int kTcpConnectSeconds = 10;

}  // namespace aph
