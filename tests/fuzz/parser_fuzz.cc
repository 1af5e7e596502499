// The parser on arbitrary lines, against a plain split at codes 0 to 32, with the word list
// kept from one input to the next as the interpreter keeps it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "general/failures.h"
#include "text/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static veskan::LineList words;  // reused across inputs, as at the prompt
  const std::string text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 200));
  std::vector<std::string> expected;
  std::string word;
  for (const char c : text + ' ') {
    if (static_cast<unsigned char>(c) <= 32) {
      if (!word.empty()) expected.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  int word_count = -1;
  veskan::Line verb;
  try {
    veskan::parser(veskan::convert(text), word_count, verb, words);
  } catch (const veskan::RangeError&) {
    if (expected.size() != 1 || expected[0].size() != 200) std::abort();
    return 0;
  }
  if (word_count != static_cast<int>(expected.size())) std::abort();
  if (word_count == 0) return 0;
  std::string lowered = expected[0];
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  if (veskan::convert(verb) != lowered + " ") std::abort();
  const veskan::LineNode* node = words.get();
  for (std::size_t k = 1; k < expected.size(); ++k, node = node->next.get()) {
    if (node == nullptr || veskan::convert(node->item) != expected[k]) std::abort();
  }
  return 0;
}
