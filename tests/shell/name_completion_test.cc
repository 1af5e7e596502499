#include "shell/name_completion.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/character_set.h"

namespace veskan {

using platform::FolderEntry;
namespace {

// A folder tree held in memory: folder name ("" for the working folder) to entries.
const std::map<std::string, std::vector<FolderEntry>> TREE = {
    {"",
     {{"more.inc", false},
      {"my docs", false},
      {"myfile.txt", false},
      {"cat1.txt", false},
      {"cat2.txt", false},
      {"sub", true},
      {".hidden", false},
      {"tab\there", false}}},
    {"sub/", {{"inner.txt", false}, {"deeper", true}}},
    {"accents/",
     {{"réa.txt", false}, {"rèb.txt", false}, {"résumé1.txt", false}, {"résumé2.txt", false}}},
    {"kanji/", {{"日記.txt", false}, {"本.txt", false}, {"日記帳.txt", false}}},
    // Bytes that begin no character: a lead byte cut short, and one that is never UTF-8.
    {"cut/", {{"\xc3(1", false}, {"\xc3\xa9-2", false}}},
    {"bytes/", {{"x\xff-a", false}, {"x\xff-b", false}}},
};

std::vector<FolderEntry> list(const std::string& folder) {
  const auto found = TREE.find(folder);
  return found == TREE.end() ? std::vector<FolderEntry>{} : found->second;
}

TEST(NameCompletionTest, Words) {
  struct Case {
    std::string word;
    std::string insert;
    std::vector<std::string> choices;
  };
  const Case cases[] = {
      {"mo", "re.inc ", {}},    // one name: completed with a blank
      {"@mo", "re.inc ", {}},   // the at-sign of an include argument stays
      {"my", "file.txt ", {}},  // a name with a blank is never offered
      {"ta", "", {}},           // nor one with a tab
      {"su", "b/", {}},         // a folder: a slash and no blank
      {"sub/", "", {"deeper/", "inner.txt"}},
      {"@sub/i", "nner.txt ", {}},
      {"ca", "t", {}},                        // several: their common start
      {"cat", "", {"cat1.txt", "cat2.txt"}},  // and then the list
      {".h", "idden ", {}},                   // hidden names only when asked for
      {"x", "", {}},
      {"nowhere/", "", {}},
  };
  for (const Case& c : cases) {
    const Completion completion = completeWord(c.word, list);
    EXPECT_EQ(completion.insert, c.insert) << c.word;
    EXPECT_EQ(completion.choices, c.choices) << c.word;
  }
}

// The common start ends between whole characters: never the first byte of two different
// characters, which on its own would be no character at all.
TEST(NameCompletionTest, CommonStartsAreWholeCharacters) {
  const test::CharacterSet utf8("C.UTF-8");
  ASSERT_TRUE(utf8.usable());
  struct Case {
    std::string word;
    std::string insert;
    std::size_t choices;
  };
  const Case cases[] = {
      {"accents/r", "", 4},       // é and è share their first byte
      {"accents/ré", "", 3},      // what is typed is the common start
      {"accents/rés", "umé", 0},  // a character of two bytes ends it
      {"kanji/", "", 3},          // 日 and 本 share their first byte
      {"kanji/日", "記", 0},      // all three bytes of 記
      {"@kanji/日", "記", 0},     // the same for an include argument
      {"cut/", "", 2},            // \xc3 alone is not the é of another name
      {"bytes/x", "\xff-", 0},    // a byte of its own is whole
  };
  for (const Case& c : cases) {
    const Completion completion = completeWord(c.word, list);
    EXPECT_EQ(completion.insert, c.insert) << c.word;
    EXPECT_EQ(completion.choices.size(), c.choices) << c.word;
  }
}

TEST(NameCompletionTest, TheEmptyWordListsTheVisibleNames) {
  const Completion completion = completeWord("", list);
  EXPECT_EQ(completion.insert, "");
  EXPECT_EQ(completion.choices,
            (std::vector<std::string>{"cat1.txt", "cat2.txt", "more.inc", "myfile.txt", "sub/"}));
}

}  // namespace
}  // namespace veskan
