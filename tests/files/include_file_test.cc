/*
 * Checks how a tree of include files is flattened into one list of names. Each test fills the
 * scratch folder, makes it the working directory and lets names() collect what a reference gives,
 * with the exception that ended it as the last entry. The tests then compare the nesting depth or
 * the console text.
 */
#include "files/include_file.h"

#include <string>
#include <vector>

#include "file_fixture.h"

namespace veskan {
namespace {

class IncludeFileTest : public FileFixture {
 protected:
  // Every name the include tree gives, then the exception that ended it.
  std::vector<std::string> names(IncludeFile& include, const std::string& reference) {
    std::vector<std::string> result;
    Line name;
    try {
      include.open(reference);
      // Only an exception leaves this loop, so even a tree read to its end adds a marker.
      for (;;) {
        include.read(name);
        result.push_back(convert(name));
      }
    } catch (const IncludeFile::IncludeFileEmpty&) {
      result.emplace_back("<empty>");
    } catch (const IncludeFile::NestingLevelExceeded&) {
      result.emplace_back("<nesting>");
    } catch (const IncludeFile::FileNotFound&) {
      result.emplace_back("<not found>");
    }
    return result;
  }
};

using Names = std::vector<std::string>;

TEST_F(IncludeFileTest, NestedReferencesAreReadInPlace) {
  ASSERT_EQ(::chdir(folder_.c_str()), 0);
  // Blank lines and lines starting with a hyphen give no name. The literal is split because the e
  // of "empty" would otherwise count as another hex digit of the escape.
  write("outer",
        "-- comment\n\none\n@inner\n two\r\n-x\n@\x1a"
        "empty\nthree");
  write("inner", "in1\n@empty\nin2\n");
  write("empty", "");
  IncludeFile include(file_system_, ordered());
  EXPECT_EQ(names(include, "@outer"), (Names{"one", "in1", "in2", " two", "three", "<empty>"}));
  EXPECT_EQ(include.depth(), 0);
  include.stop();
  EXPECT_EQ(names(include, "@empty"), Names{"<empty>"});
  EXPECT_EQ(consoleOutput(), "");
}

TEST_F(IncludeFileTest, MissingFilesPrintTheReferenceAsWritten) {
  ASSERT_EQ(::chdir(folder_.c_str()), 0);
  write("outer", "one\n@nested/missing.inc\ntwo\n");
  IncludeFile include(file_system_, ordered());
  EXPECT_EQ(names(include, "@outer"), (Names{"one", "<not found>"}));
  // The file holding the bad reference stays open until stop().
  EXPECT_EQ(include.depth(), 1);
  include.stop();
  EXPECT_EQ(include.depth(), 0);
  EXPECT_EQ(names(include, "@"), Names{"<not found>"});
  EXPECT_EQ(include.depth(), 0);
  // The first character is dropped unchecked, so X works like @.
  EXPECT_EQ(names(include, "Xouter"), (Names{"one", "<not found>"}));
  include.stop();
  EXPECT_EQ(consoleOutput(),
            "Include File @nested/missing.inc not Found\nInclude File @ not Found\n"
            "Include File @nested/missing.inc not Found\n");
}

TEST_F(IncludeFileTest, RefusedFilesPrintTheUnexpectedErrorLine) {
  ASSERT_EQ(::chdir(folder_.c_str()), 0);
  std::filesystem::create_directory(path("dir"));
  IncludeFile include(file_system_, ordered());
  EXPECT_EQ(names(include, "@dir"), Names{"<not found>"});
  EXPECT_EQ(consoleOutput(), "Unexpected error with Include File @dir\n");
}

TEST_F(IncludeFileTest, SelfReferenceNestsFortyDeep) {
  ASSERT_EQ(::chdir(folder_.c_str()), 0);
  write("self", "name\n@self\n");
  IncludeFile include(file_system_, ordered());
  const Names got = names(include, "@self");
  // Each of the forty levels gives "name" once before it refers to itself; the marker is the 41st
  // entry.
  EXPECT_EQ(got.size(), 41u);
  EXPECT_EQ(got.back(), "<nesting>");
  EXPECT_EQ(include.depth(), IncludeFile::MAX_LEVELS);
  EXPECT_THROW(include.open("@self"), IncludeFile::NestingLevelExceeded);
  include.stop();
  EXPECT_EQ(include.depth(), 0);
  EXPECT_EQ(names(include, "@self").size(), 41u);
  include.stop();
}

}  // namespace
}  // namespace veskan
