#include "platform/failure.h"

#include <cerrno>
#include <utility>

namespace aph {

namespace {

// The DOS failure a host error stands for; anything else is a device error.
constexpr std::pair<int, int> kFailureOfErrno[] = {
    {ENOENT, 53}, {ENOTDIR, 76},      {EACCES, 70}, {EROFS, 70},  {EPERM, 70},  {ETXTBSY, 70},
    {ENOSPC, 61}, {EFBIG, 61},        {EDQUOT, 61}, {EMFILE, 67}, {ENFILE, 67}, {EISDIR, 75},
    {EEXIST, 58}, {EXDEV, 74},        {EINVAL, 64}, {ENOMEM, 7},  {ENXIO, 68},  {ENODEV, 68},
    {EBUSY, 75},  {ENAMETOOLONG, 64}, {EAGAIN, 75},
};
constexpr int kDeviceError = 57;

}  // namespace

int FailureNumberFor(int hostErrno) {
  for (const auto& [host, number] : kFailureOfErrno) {
    if (host == hostErrno) return number;
  }
  return kDeviceError;
}

void ThrowHostFailure(int hostErrno, std::string_view detail) {
  throw Failure{FailureNumberFor(hostErrno), 0, std::string(detail)};
}

}  // namespace aph
