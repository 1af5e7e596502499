// The failure kinds of the platform layer. Everything above src/platform speaks in these
// types; the file modules translate the ones their callers care about into their own.
#pragma once

#include <stdexcept>

namespace veskan::platform {

/// Base of every platform failure kind.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// No file can be opened or created under the name.
struct NameError : Failure {
  NameError() : Failure("name error") {}
};

/// The handle is already open, or not open.
struct StatusError : Failure {
  StatusError() : Failure("status error") {}
};

/// The system refuses the operation.
struct UseError : Failure {
  UseError() : Failure("use error") {}
};

/// A read at the end of a file.
struct EndError : Failure {
  EndError() : Failure("end error") {}
};

/// Any other failure of the device or the system; passes through unchanged.
struct DeviceError : Failure {
  explicit DeviceError(int error_number);
  int error_number;
};

/// Throws the failure kind that an errno value of open, creat, read or write stands for.
[[noreturn]] void throwFailureFor(int error_number);

}  // namespace veskan::platform
