// The paged file's format, the rules that page writes by and that the walk reads by. A
// paged file is a sequence of components. Each is a banner line "--::::::::::", a name
// line "--" + name, the banner again, and then the component's lines unchanged. Readers
// also take "::::::::::" as a banner, a name line without "--", text after a banner's
// prefix and any text before the first banner.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lines/line_reader.h"
#include "text/join.h"
#include "text/line.h"

namespace veskan {

/// The shortest line that can be a banner: the shorter banner form.
inline constexpr std::size_t SHORTEST_BANNER = std::min(COLON_BANNER.size(), DASHED_BANNER.size());

/// True when the line begins with COLON_BANNER or DASHED_BANNER.
inline bool isBanner(const Line& line) {
  // Most lines are told apart by their length or first character, before any comparison.
  if (line.length < static_cast<int>(SHORTEST_BANNER)) return false;
  if (line.chars[0] != COLON_BANNER[0] && line.chars[0] != DASHED_BANNER[0]) return false;
  return line.view().starts_with(COLON_BANNER) || line.view().starts_with(DASHED_BANNER);
}

/// The first characters of a banner, which the fast forms look for.
inline constexpr char BANNER_FIRSTS[] = {COLON_BANNER[0], DASHED_BANNER[0]};
/// The line that ends a component's text, and the preamble: a banner.
inline constexpr lines::Stop BANNER_STOP{{BANNER_FIRSTS, sizeof BANNER_FIRSTS}, &isBanner};

/// What stands before the component's name on the name line that page writes.
inline constexpr std::string_view NAME_PREFIX = "--";
/// The longest component name whose name line still fits a Line.
inline constexpr int MAX_COMPONENT_NAME = LINE_CAPACITY - static_cast<int>(NAME_PREFIX.size());
/// The name line that page writes for a component.
inline std::string nameLine(std::string_view name) {
  return join({NAME_PREFIX, name});
}
/// The component name on a name line: the text after a leading NAME_PREFIX, or the whole line.
constexpr std::string_view componentName(std::string_view name_line) {
  return name_line.starts_with(NAME_PREFIX) ? name_line.substr(NAME_PREFIX.size()) : name_line;
}

/// What a reading of a paged file finds, in file order.
enum class WalkEvent : unsigned char {
  NO_COMPONENTS,      ///< the end came before any banner
  BEGIN_COMPONENT,    ///< a name line, with the component's name
  BEGIN_TEXT,         ///< the header has been read; the count starts
  LINES,              ///< text lines counted (or copied)
  END_COMPONENT,      ///< a banner has ended the component
  END_OF_COMPONENTS,  ///< the end of a file that holds components
  PREMATURE_END,      ///< the file ended after a name line
};

/// The preamble: the text before the first banner is read as a component's text is, to the
/// first banner, and dropped. What an event found in a component's text stands for when that
/// text is the preamble: its lines and the banner that ends it stand for nothing, the end of
/// the file for the end of a file without components. Only LINES leaves the text going on.
constexpr std::optional<WalkEvent> inPreamble(WalkEvent in_text) {
  switch (in_text) {
    case WalkEvent::LINES:
    case WalkEvent::END_COMPONENT:
      return std::nullopt;
    case WalkEvent::END_OF_COMPONENTS:
      return WalkEvent::NO_COMPONENTS;
    default:
      return in_text;  // found outside a text only
  }
}

}  // namespace veskan
