// Splits one input line into a lower-cased verb and the argument words that follow it.
#pragma once

#include "text/line.h"

namespace veskan {

/// Splits input_line at separators (codes 0 to 32) into words. word_count becomes the number
/// of words, the verb included (0 for a line without words). verb becomes the first word
/// lower-cased with one blank appended. The first word_count - 1 nodes of words receive the
/// argument words; existing nodes are reused and one spare node is kept after the last word.
/// Throws RangeError for a verb of 200 characters, which cannot take its blank.
void parser(const Line& input_line, int& word_count, Line& verb, LineList& words);

}  // namespace veskan
