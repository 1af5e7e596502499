// The general failures that any part of the program can raise: a value that does not fit,
// and 16-bit arithmetic beyond its range. They belong to no module and are handled like any
// other exception.
#pragma once

#include <stdexcept>

namespace veskan {

/// A value does not fit, such as a string of more than 200 characters made into a Line.
struct RangeError : std::range_error {
  RangeError() : std::range_error("range error") {}
};

/// A 16-bit signed result beyond 32767.
struct ArithmeticOverflow : std::overflow_error {
  ArithmeticOverflow() : std::overflow_error("arithmetic overflow") {}
};

}  // namespace veskan
