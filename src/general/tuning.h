// The sizes at which work is split among threads. A build with VESKAN_SMALL_STRETCHES uses
// small ones, and threads even on one processor, so that the tests drive every parallel
// path, and every edge between stretches, with small inputs.
#pragma once

namespace veskan::tuning {

#ifdef VESKAN_SMALL_STRETCHES
inline constexpr bool SMALL_STRETCHES = true;
#else
inline constexpr bool SMALL_STRETCHES = false;
#endif

/// usual in the product, small in a build that drives the parallel paths with small inputs.
template <typename T>
constexpr T pick(T usual, T small) {
  return SMALL_STRETCHES ? small : usual;
}

}  // namespace veskan::tuning
