/*
 * Cuts the stored tail into arguments in one pass with a two-state scan, then hands out copies by
 * index.
 */
#include "cli/cli.h"

#include "text/separator.h"

namespace veskan {

void Cli::initialize(std::string_view program_name) {
  addArgument(program_name);
  State state = State::LOOKING_FOR_TOKEN;
  bool quoted = false;
  std::size_t start = 0;
  const std::string_view tail = tail_;
  for (std::size_t p = 0; p < tail.size(); ++p) {
    const char c = tail[p];
    if (state == State::LOOKING_FOR_TOKEN) {
      if (isSeparator(c)) continue;
      state = State::IN_TOKEN;
      quoted = c == '"';
      start = p;
    } else if (!quoted) {
      if (isSeparator(c)) {
        addArgument(tail.substr(start, p - start));
        state = State::LOOKING_FOR_TOKEN;
      }
    } else if (c == '"') {
      // The closing quote ends the token by itself: in a "b c"d, start is 2 and p is 6, so five
      // characters are taken and d begins a new token.
      addArgument(tail.substr(start, p - start + 1));
      state = State::LOOKING_FOR_TOKEN;
    }
  }
  // A last token with no separator after it, or with an unclosed quote, is added here.
  if (state == State::IN_TOKEN) addArgument(tail.substr(start));
}

std::string Cli::argument(std::size_t i) const {
  if (i >= argumentCount()) throw InvalidIndex();
  try {
    return findArgument(i);
  } catch (...) {
    throw UnexpectedError();
  }
}

}  // namespace veskan
