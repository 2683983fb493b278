#include "platform/failure.h"

#include <cerrno>
#include <cstring>

namespace kelm::platform {

std::string failure_reason(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return "disk full";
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

}  // namespace kelm::platform
