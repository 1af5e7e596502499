#include "case_table.h"

#include <gtest/gtest.h>

namespace veskan::testing {

const std::string HELP =
    " Command Summary\n"
    "  help or h   - this summary\n"
    "                  Syntax: help\n"
    "  exit or x   - exit from program\n"
    "                  Syntax: exit\n"
    "  include or i- list components into an include file\n"
    "                  Syntax: include paged_file_name output_include_file\n"
    "  list or l   - list components of paged file\n"
    "                  Syntax: list paged_file_name\n"
    "  page or p   - create paged file from include file\n"
    "                  Syntax: page [@include_file_name|file_name]+ paged_file_name\n"
    "  unpage or u - extract components from paged file\n"
    "                  Syntax: unpage paged_file_name\n";

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = run(c.scenario);
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_EQ(outcome.status, c.status);
    for (const auto& [name, bytes] : c.expected_files) {
      const auto actual = outcome.file(name);
      EXPECT_TRUE(actual.has_value()) << name << " is missing";
      if (actual) {
        EXPECT_EQ(*actual, bytes) << name;
      }
    }
    for (const auto& name : c.absent) EXPECT_FALSE(outcome.file(name).has_value()) << name;
  }
}

}  // namespace veskan::testing
