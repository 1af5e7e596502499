// Finding a place in a stretch of a regular file by a rule over its bytes, reading only the
// bytes the rule needs: the stretch's first bytes, a step at a time, each with the bytes just
// before it that the rule looks back at.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/positioned_read.h"

namespace veskan {

/// Where and how a place is searched for.
struct PlaceSearch {
  std::uint64_t begin = 0;      ///< the first byte a place may follow
  std::uint64_t end = 0;        ///< places lie before it
  std::uint64_t look_from = 0;  ///< the first byte the rule may look back at
  std::size_t look_back = 0;    ///< how many bytes before a step the rule looks back at
  std::size_t step = 0;         ///< the bytes of one read, besides those looked back at
};

/// The first place in (search.begin, search.end) that rule gives. rule(bytes, from,
/// starts_file) gives the first place at or after bytes[from], a place within bytes, or none;
/// bytes holds up to look_back bytes before from, and begins the file when starts_file.
/// buffer has room for search.step + search.look_back bytes.
template <typename Rule>
std::optional<std::uint64_t> firstPlaceIn(const platform::RegularFile& file,
                                          const PlaceSearch& search, char* buffer, Rule rule) {
  for (std::uint64_t at = search.begin; at < search.end;) {
    const std::uint64_t from =
        std::max(search.look_from, at - std::min<std::uint64_t>(at, search.look_back));
    const std::uint64_t wanted = std::min(search.end, at + search.step) - from;
    const std::size_t got = file.readAt(buffer, static_cast<std::size_t>(wanted), from);
    if (const std::optional<std::size_t> place =
            rule(std::string_view(buffer, got), static_cast<std::size_t>(at - from), from == 0)) {
      if (from + *place < search.end) return from + *place;
      return std::nullopt;
    }
    if (got < wanted) break;
    at = from + got;
  }
  return std::nullopt;
}

}  // namespace veskan
