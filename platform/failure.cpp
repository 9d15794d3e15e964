#include "platform/failure.h"

#include <cerrno>

namespace aph {

int FailureNumberFor(int hostErrno) {
  switch (hostErrno) {
    case ENOENT: return 53;
    case ENOTDIR: return 76;
    case EACCES:
    case EROFS:
    case EPERM:
    case ETXTBSY: return 70;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return 61;
    case EMFILE:
    case ENFILE: return 67;
    case EISDIR: return 75;
    case EEXIST: return 58;
    case EXDEV: return 74;
    case ENAMETOOLONG:
    case EINVAL: return 64;
    case ENOMEM: return 7;
    case ENXIO:
    case ENODEV: return 68;
    case EBUSY:
    case EAGAIN: return 75;
    default: return 57;
  }
}

void ThrowHostFailure(int hostErrno, std::string_view detail) {
  throw Failure{FailureNumberFor(hostErrno), 0, std::string(detail)};
}

}  // namespace aph
