#include "shell/name_completion.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace veskan {

using platform::Completion;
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

TEST(NameCompletionTest, TheEmptyWordListsTheVisibleNames) {
  const Completion completion = completeWord("", list);
  EXPECT_EQ(completion.insert, "");
  EXPECT_EQ(completion.choices,
            (std::vector<std::string>{"cat1.txt", "cat2.txt", "more.inc", "myfile.txt", "sub/"}));
}

}  // namespace
}  // namespace veskan
