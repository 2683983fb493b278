// SPDX-License-Identifier: MIT
#include "platform/failure.h"

#include <cerrno>
#include <cstring>

namespace kelm::platform {

// Turns system error numbers into short words for the user, falling back on strerror for those not
// listed; save_failure overrides the wording for EIO alone, since failure_reason calls it a read
// error, and keeps the number unchanged.
std::string failure_reason(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT: return "disk full";
    case EFBIG: return "file-size limit";
    case EACCES:
    case EPERM:
    case EROFS: return "no permission";
    case ENOENT:
    case ESTALE: return "folder gone";
    case EIO: return "read error";
    case EINVAL: return "not a plain file";
    default: return std::strerror(error);
    }
}

Failure system_failure(int error) { return {error, failure_reason(error)}; }

Failure save_failure(int error) { return {error, error == EIO ? "write error" : failure_reason(error)}; }

}  // namespace kelm::platform
