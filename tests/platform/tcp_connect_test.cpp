/*
 * Checks how a tcp: device name splits into host and port, and that connecting gives a working
 * socket or a Failure naming the device. The connection tests talk to a real listener on the
 * loopback; the kernel picks its port, and Listener hands the number back for use in the device
 * name. Hosts without IPv6 or without a name for localhost skip those cases instead of failing
 * them.
 */
#include "platform/tcp_connect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/failure.h"
#include "tests/support/failure_of.h"

namespace aph {
namespace {

using test::FailureOf;

// The last colon starts the port, so ::1 works even without brackets: tcp:::1:2323 gives ::1 and
// 2323. Ports run from 1 to 65535 and lose leading zeros, so 0023 becomes 23.
TEST(TcpAddress, IsAHostAndAPortAfterTcp) {
  const struct {
    const char* device;
    std::optional<std::pair<std::string, std::string>> address;
  } cases[] = {
      {"tcp:127.0.0.1:2323", {{"127.0.0.1", "2323"}}},
      {"TCP:bbs.example.org:23", {{"bbs.example.org", "23"}}},
      {"tcp:[::1]:2323", {{"::1", "2323"}}},
      {"tcp:::1:2323", {{"::1", "2323"}}},
      {"tcp:localhost:0023", {{"localhost", "23"}}},
      {"tcp:localhost:65535", {{"localhost", "65535"}}},
      {"tcp:localhost", std::nullopt},
      {"tcp::23", std::nullopt},
      {"tcp:[]:23", std::nullopt},
      {"tcp:localhost:", std::nullopt},
      {"tcp:localhost:0", std::nullopt},
      {"tcp:localhost:65536", std::nullopt},
      {"tcp:localhost:123456", std::nullopt},
      {"tcp:localhost:2x", std::nullopt},
      {"tcp:localhost:-1", std::nullopt},
      {"stdio", std::nullopt},
      {"fd:3", std::nullopt},
      {"/dev/ttyS0", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<TcpAddress> address = TcpAddressOf(c.device);
    ASSERT_EQ(address.has_value(), c.address.has_value()) << c.device;
    // Both sides are known to be empty here, so there is nothing to dereference below.
    if (!address) continue;
    EXPECT_EQ(address->host, c.address->first) << c.device;
    EXPECT_EQ(address->port, c.address->second) << c.device;
  }
}

// A listener on the loopback of `family`; -1 when the host has none.
int Listener(int family, int& port) {
  const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Large enough for either family. The port stays zero, which asks the kernel for a free one, and
  // getsockname() then reads which it was.
  sockaddr_storage address{};
  socklen_t length = 0;
  if (family == AF_INET) {
    auto& in = reinterpret_cast<sockaddr_in&>(address);
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof in;
  } else {
    auto& in6 = reinterpret_cast<sockaddr_in6&>(address);
    in6.sin6_family = AF_INET6;
    in6.sin6_addr = in6addr_loopback;
    length = sizeof in6;
  }
  auto* at = reinterpret_cast<sockaddr*>(&address);
  if (fd < 0 || bind(fd, at, length) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, at, &length) != 0) {
    // On failure port is left as the caller set it, so the result must be checked first.
    if (fd >= 0) close(fd);
    return -1;
  }
  port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in&>(address).sin_port
                                 : reinterpret_cast<sockaddr_in6&>(address).sin6_port);
  return fd;
}

bool Resolves(const char* host) {
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, nullptr, &found) != 0) return false;
  freeaddrinfo(found);
  return true;
}

TEST(TcpConnect, ReachesAListenerByAddressOrNameAndIsTheDoorsOwn) {
  const struct {
    int family;
    const char* host;
  } cases[] = {{AF_INET, "127.0.0.1"}, {AF_INET, "localhost"}, {AF_INET6, "[::1]"}};
  for (const auto& c : cases) {
    int port = 0;
    const int listener = Listener(c.family, port);
    // A host without IPv6 has no ::1 to try, nor one without /etc/hosts
    // (a bare root) a name.
    if (listener < 0 && c.family == AF_INET6) continue;
    if (std::string(c.host) == "localhost" && !Resolves(c.host)) {
      close(listener);
      continue;
    }
    ASSERT_GE(listener, 0) << "no loopback for " << c.host;
    const int fd = ConnectTcp(std::string("tcp:") + c.host + ":" + std::to_string(port));
    // One thread is enough: the kernel completes the connection into the listener's backlog, so
    // connecting does not wait for accept().
    const int host = accept(listener, nullptr, nullptr);
    EXPECT_GE(host, 0) << c.host;
    // Close-on-exec keeps the connection from leaking into programs the door starts.
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << c.host;
    EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK) << c.host;
    // One byte across shows that the two descriptors are ends of the same connection.
    EXPECT_EQ(write(fd, "x", 1), 1);
    char got = 0;
    EXPECT_EQ(read(host, &got, 1), 1);
    EXPECT_EQ(got, 'x');
    close(fd);
    close(host);
    close(listener);
  }
}

TEST(TcpConnect, APortNobodyListensOnIsAnUnavailableDeviceNamingIt) {
  int port = 0;
  // Binding and closing at once yields a port number that was free a moment ago, so connecting to
  // it is refused.
  close(Listener(AF_INET, port));
  const std::string device = "tcp:127.0.0.1:" + std::to_string(port);
  const Failure failure = FailureOf([&] { close(ConnectTcp(device)); });
  EXPECT_EQ(failure.number, 68);
  EXPECT_EQ(failure.detail, device + ": Connection refused");
}

}  // namespace
}  // namespace aph
