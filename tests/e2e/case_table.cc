/*
 * Runs table-driven end-to-end cases: each scenario is run once, then its output, error text,
 * status and files are compared with what the case states. runCases checks the named files itself,
 * and expectNothingElseChanged covers the rest of the working folder. The checks do not stop at a
 * mismatch, so one run can report several failures, each under its case's name.
 */
#include "case_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace veskan::testing {

// The exact text that Veskan::help() prints, including the blanks that spacer() writes before each
// syntax line; a change to one needs the same change to the other.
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

namespace {

// The relative name of every regular file below folder. Links are left out: the files they
// lead to inside the folder are counted under their own names.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
  // Only the keys matter: the values stay empty, and the contents are read later through
  // Outcome::file.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::error_code unreadable;  // a link that leads nowhere, or round in a loop
    if (entry.is_symlink(unreadable) || !entry.is_regular_file(unreadable)) continue;
    files[std::filesystem::relative(entry.path(), folder).string()] = "";
  }
  return files;
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Fails for every file that changed or appeared although the case did not expect it to.
void expectNothingElseChanged(const Case& c, const Outcome& outcome) {
  // Names in may_change may differ freely; those in expected_files are exempt here because
  // runCases compares their bytes.
  std::vector<std::string> allowed = c.may_change;
  for (const auto& [name, bytes] : c.expected_files) allowed.push_back(name);
  std::map<std::string, std::string> before;
  for (const auto& [name, bytes] : c.scenario.files) before[name] = bytes;
  // Finds files that appeared or changed. A file the case wants absent is not exempt, so it is
  // also reported here if it appears.
  for (const auto& [name, unused] : snapshot(outcome.folder() / "work")) {
    if (listed(allowed, name)) continue;
    const auto it = before.find(name);
    if (it == before.end()) {
      ADD_FAILURE() << name << " appeared";
    } else {
      EXPECT_EQ(outcome.file(name), it->second) << name << " changed";
    }
  }
  // The walk above sees only files that still exist, so a deleted input has to be looked for by
  // name, unless the case allows or demands its absence.
  for (const auto& [name, bytes] : before) {
    if (!listed(allowed, name) && !listed(c.absent, name)) {
      EXPECT_TRUE(outcome.file(name).has_value()) << name << " disappeared";
    }
  }
}

}  // namespace

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = run(c.scenario);
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.status, c.status);
    for (const auto& [name, bytes] : c.expected_files) {
      const auto actual = outcome.file(name);
      EXPECT_TRUE(actual.has_value()) << name << " is missing";
      // A missing file has already been reported, and the guard keeps the empty optional from
      // being dereferenced.
      if (actual) {
        EXPECT_EQ(*actual, bytes) << name;
      }
    }
    for (const auto& name : c.absent) EXPECT_FALSE(outcome.file(name).has_value()) << name;
    expectNothingElseChanged(c, outcome);
    // The case is const, so a copy is sorted; the order in which a case lists these files then
    // does not matter.
    Files beside = c.scenario.beside;
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(outcome.besideFiles(), beside) << "the files beside the working folder";
  }
}

}  // namespace veskan::testing
