/*
 * Cuts a line with one cursor that only moves forward: leading separators are skipped, the first
 * run of other characters becomes the verb, and each later run is copied through a scratch line
 * into the next node of the list. Both scanning steps stop at the end of the line, so trailing
 * separators never give an empty word.
 */
#include "text/parser.h"

#include <utility>

#include "general/failures.h"
#include "text/separator.h"

namespace veskan {
namespace {

// The cursor shared by the two scanning steps of one parser call.
class Cursor {
 public:
  explicit Cursor(const Line& input_line) : line_(input_line) {}

  bool atEnd() const { return position_ >= line_.length; }

  void skipSpaces() {
    while (!atEnd() && isSeparator(at(position_))) ++position_;
  }

  /// Copies the run of word characters at the cursor into w.
  void extract(Line& w) {
    std::int16_t counter = 0;
    while (!atEnd() && !isSeparator(at(position_))) {
      w.chars[static_cast<std::size_t>(counter++)] = at(position_++);
    }
    w.length = counter;
  }

 private:
  char at(int position) const { return line_.chars[static_cast<std::size_t>(position)]; }

  const Line& line_;
  int position_ = 0;
};

}  // namespace

void parser(const Line& input_line, int& word_count, Line& verb, LineList& words) {
  verb.length = 0;
  int count = 0;
  Cursor cursor(input_line);

  cursor.skipSpaces();
  if (cursor.atEnd()) {
    word_count = 0;
    return;
  }

  Line scratch_verb;
  cursor.extract(scratch_verb);
  if (scratch_verb.length >= LINE_CAPACITY) throw RangeError();
  scratch_verb.chars[static_cast<std::size_t>(scratch_verb.length++)] = ' ';
  verb = tolower(std::as_const(scratch_verb));
  count = 1;

  LineNode* receiving = words.get();
  Line scratch_word;
  while (!cursor.atEnd()) {
    cursor.skipSpaces();
    if (cursor.atEnd()) break;
    cursor.extract(scratch_word);
    if (!words) {
      words = std::make_unique<LineNode>();
      receiving = words.get();
    }
    receiving->item = scratch_word;
    ++count;
    // Nodes are added only where the chain ends. For "page a b" and an empty list, the nodes hold
    // a, b and a spare, and word_count is 3.
    if (!receiving->next) receiving->next = std::make_unique<LineNode>();
    receiving = receiving->next.get();
  }
  word_count = count;
}

}  // namespace veskan
