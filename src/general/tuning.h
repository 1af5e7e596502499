// The sizes at which work is split among threads. A build with VESKAN_SMALL_PIECES uses
// small ones, and threads even on one processor, so that the tests drive every parallel
// path, and every edge between pieces, with small inputs.
#pragma once

namespace veskan::tuning {

#ifdef VESKAN_SMALL_PIECES
inline constexpr bool SMALL_PIECES = true;
#else
inline constexpr bool SMALL_PIECES = false;
#endif

/// usual in the product, small in a build that drives the parallel paths with small inputs.
template <typename T>
constexpr T pick(T usual, T small) {
  return SMALL_PIECES ? small : usual;
}

}  // namespace veskan::tuning
