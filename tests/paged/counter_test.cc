#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/file_fixture.h"
#include "paged/paged_file.h"

namespace veskan {
namespace {

using CounterTest = FileFixture;

// The report text after a set and some increments, and the restart at every print.
TEST_F(CounterTest, PrintsTheCountAndRestarts) {
  struct Case {
    int increments;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {0, " -- 0 Lines\n"},
      {1, " -- 1 Lines\n"},
      {137, " -- 137 Lines\n"},
      {10000, " -- 10000 Lines\n"},
      {10001, " -- More Than 10000 Lines\n"},
      {40000, " -- More Than 10000 Lines\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.increments);
    setInput("");
    PagedFile::Counter counter(ordered());
    counter.set();
    for (int i = 0; i < c.increments; ++i) counter.increment();
    counter.print();
    counter.print();  // a print restarts the count
    EXPECT_EQ(consoleOutput(), c.printed + " -- 0 Lines\n");
  }
}

// Adding many lines at once counts as that many increments, saturation included.
TEST_F(CounterTest, AddingIsIncrementingThatManyTimes) {
  for (const long lines : {0L, 1L, 9999L, 10000L, 10001L, 100000L, 5000000000L}) {
    SCOPED_TRACE(lines);
    setInput("");
    PagedFile::Counter counter(ordered());
    counter.set();
    counter.add(lines / 2);
    counter.add(lines - lines / 2);
    counter.print();
    const std::string expected =
        lines > 10000 ? " -- More Than 10000 Lines\n" : " -- " + std::to_string(lines) + " Lines\n";
    EXPECT_EQ(consoleOutput(), expected);
  }
}

}  // namespace
}  // namespace veskan
