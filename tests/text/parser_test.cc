/*
 * Runs the parser on whole lines and checks the word count, the lowered verb and the linked list
 * of remaining words. The verb is counted but stored apart, so a line of n words fills n - 1
 * nodes. Nodes outlive a call, which makes the count, not the end of the list, the limit of valid
 * words.
 */
#include "text/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "general/failures.h"

namespace veskan {
namespace {

std::vector<std::string> wordsOf(const LineList& words, int count) {
  std::vector<std::string> result;
  const LineNode* node = words.get();
  // Starts at 1 to skip the verb; the list must hold at least count - 1 nodes.
  for (int i = 1; i < count; ++i, node = node->next.get()) result.push_back(convert(node->item));
  return result;
}

int nodeCount(const LineList& words) {
  int n = 0;
  for (const LineNode* node = words.get(); node != nullptr; node = node->next.get()) ++n;
  return n;
}

// Keeps the outputs between parse calls, so a test can see what a later line reuses.
struct Parsed {
  int word_count = -1;
  Line verb;
  LineList words;
  void parse(const std::string& text) { parser(convert(text), word_count, verb, words); }
};

TEST(ParserTest, LinesWithoutWords) {
  for (const std::string text : {"", "   ", "\t \x01\x1f \x20"}) {
    Parsed p;
    p.parse(text);
    EXPECT_EQ(p.word_count, 0);
    EXPECT_EQ(p.verb.length, 0);
    EXPECT_EQ(p.words, nullptr);
  }
}

TEST(ParserTest, VerbIsLoweredWithBlankAndWordsKeepCase) {
  Parsed p;
  p.parse("  LIST   Foo.Pag  ");
  EXPECT_EQ(p.word_count, 2);
  EXPECT_EQ(convert(p.verb), "list ");
  EXPECT_EQ(wordsOf(p.words, 2), std::vector<std::string>{"Foo.Pag"});
}

TEST(ParserTest, SeparatorsAreControlCodesOnly) {
  Parsed p;
  // Codes up to the blank separate words, while 0x7f and above belong to them.
  p.parse("page a,b\tc\x7f\x80\xff d\"e");
  EXPECT_EQ(p.word_count, 4);
  EXPECT_EQ(wordsOf(p.words, 4), (std::vector<std::string>{"a,b", "c\x7f\x80\xff", "d\"e"}));
  p.parse("-LIST\xC4");
  EXPECT_EQ(convert(p.verb), "-list\xC4 ");
}

TEST(ParserTest, ReusesNodesAndKeepsOneSpare) {
  Parsed p;
  p.parse("help");
  EXPECT_EQ(p.word_count, 1);
  EXPECT_EQ(p.words, nullptr);
  p.parse("page a b out");
  EXPECT_EQ(p.word_count, 4);
  // Three words follow the verb, so the fourth node is the spare.
  EXPECT_EQ(nodeCount(p.words), 4);
  const LineNode* first = p.words.get();
  p.parse("list x next");
  EXPECT_EQ(p.word_count, 3);
  EXPECT_EQ(p.words.get(), first);
  EXPECT_EQ(nodeCount(p.words), 4);
  p.parse("list x");
  EXPECT_EQ(convert(p.words->item), "x");
  // Only the first node is current here; "next" and "out" remain from earlier lines.
  EXPECT_EQ(convert(p.words->next->item), "next");
  EXPECT_EQ(convert(p.words->next->next->item), "out");
}

TEST(ParserTest, LongLinesAndTheVerbLimit) {
  Parsed p;
  p.parse("l " + std::string(198, 'w'));
  EXPECT_EQ(p.word_count, 2);
  EXPECT_EQ(p.words->item.length, 198);
  p.parse("l " + std::string(197, 'w') + " ");
  EXPECT_EQ(p.word_count, 2);
  // The blank appended to the verb takes a position: 199 letters fill all 200, and one more letter
  // throws.
  p.parse(std::string(199, 'V'));
  EXPECT_EQ(p.word_count, 1);
  EXPECT_EQ(p.verb.length, 200);
  EXPECT_EQ(p.verb.chars[198], 'v');
  EXPECT_EQ(p.verb.chars[199], ' ');
  EXPECT_THROW(p.parse(std::string(200, 'v')), RangeError);
  EXPECT_EQ(p.verb.length, 0);
}

}  // namespace
}  // namespace veskan
