/*
 * Sorts errno values into the failure kinds callers can tell apart, keeping the number only in
 * DeviceError.
 */
#include "platform/failure.h"

#include <cerrno>
#include <cstring>

namespace veskan::platform {

DeviceError::DeviceError(int error_number_in)
    : Failure(std::strerror(error_number_in)), error_number(error_number_in) {}

void throwFailureFor(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      throw NameError();
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EMFILE:
    case ENFILE:
      throw UseError();
    default:
      // EINTR would land here too, so callers retry before translating.
      throw DeviceError(error_number);
  }
}

}  // namespace veskan::platform
