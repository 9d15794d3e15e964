/*
 * Turns a "tcp:HOST:PORT" device into a connected, non-blocking socket. The device is parsed, its
 * host resolved, and the addresses found are tried in turn until one connects, the deadline they
 * share passes or an end signal comes. The error of the last attempt outlives the loop and picks
 * the failure thrown.
 */
#include "platform/tcp_connect.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/end_signals.h"
#include "platform/failure.h"
#include "terminal/text_case.h"

namespace aph {
namespace {

using Deadline = std::chrono::steady_clock::time_point;

int MsUntil(Deadline deadline) {
  // Rounded up, so that 0.4 ms left waits 1 ms instead of polling with 0. A deadline already past
  // gives 0, as poll takes a negative time for no limit.
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// One attempt: the connected handle, or -1 with `error` saying why (ETIMEDOUT
// when the deadline passed first, EINTR when an end signal came).
int ConnectOne(const addrinfo& address, Deadline deadline, int& error) {
  const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                        address.ai_protocol);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  if (connect(fd, address.ai_addr, address.ai_addrlen) == 0) return fd;
  error = errno;
  // A connect broken off by a signal goes on in the background, so EINTR is waited out just like
  // EINPROGRESS.
  while (error == EINPROGRESS || error == EINTR) {
    pollfd p[2] = {{fd, POLLOUT, 0}, {EndSignalHandle(), POLLIN, 0}};
    const int ready = poll(p, p[1].fd >= 0 ? 2 : 1, MsUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    // Looked at before the socket: an end signal wins even over a connection made at the same
    // moment.
    if (EndSignalled()) {
      error = EINTR;
    } else if (ready == 0) {
      error = ETIMEDOUT;
    } else {
      socklen_t size = sizeof error;
      // A writable socket only says that the attempt is over; SO_ERROR tells how, with 0 for
      // connected.
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
      if (error == 0) return fd;
    }
    break;
  }
  close(fd);
  return -1;
}

}  // namespace

std::optional<TcpAddress> TcpAddressOf(std::string_view device) {
  constexpr std::string_view kPrefix = "tcp:";
  if (LowerCase(device.substr(0, kPrefix.size())) != kPrefix) return std::nullopt;
  const std::string_view place = device.substr(kPrefix.size());
  // The last colon parts host from port, so an unbracketed "tcp:::1:23" gives host "::1" and port
  // "23".
  const size_t colon = place.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = place.substr(0, colon);
  const std::string_view port = place.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  // At most five digits, so stoi below cannot overflow.
  if (host.empty() || port.empty() || port.size() > 5 ||
      !std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const int number = std::stoi(std::string(port));
  if (number < 1 || number > 65535) return std::nullopt;
  return TcpAddress{std::string(host), std::to_string(number)};
}

int ConnectTcp(const std::string& device) {
  const std::optional<TcpAddress> address = TcpAddressOf(device);
  if (!address) throw Failure{68, 0, device};
  const Deadline deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(kTcpConnectSeconds);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (const int failed = getaddrinfo(address->host.c_str(), address->port.c_str(), &hints, &found);
      failed != 0) {
    throw Failure{68, 0, device + ": " + gai_strerror(failed)};
  }
  // Stands when no address was tried at all.
  int error = EHOSTUNREACH;
  int fd = -1;
  for (const addrinfo* each = found; each && fd < 0 && error != EINTR && MsUntil(deadline) > 0;
       each = each->ai_next) {
    fd = ConnectOne(*each, deadline, error);
  }
  freeaddrinfo(found);
  if (fd >= 0) return fd;
  if (error == ETIMEDOUT || MsUntil(deadline) == 0) {
    throw Failure{24, 0,
                  device + ": no answer within " + std::to_string(kTcpConnectSeconds) + " seconds"};
  }
  if (error == EINTR) throw Failure{68, 0, device + ": given up, the door is asked to end"};
  throw Failure{68, 0, device + ": " + std::strerror(error)};
}

}  // namespace aph
