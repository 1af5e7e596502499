/*
 * Prints the checksum of a named file, summed in stretches where its size allows and otherwise
 * through the open input file, and turns what is thrown on the way into a report and a FAILED
 * outcome.
 */
#include <optional>
#include <string>

#include "files/stretch_sum.h"
#include "paged/paged_file.h"
#include "text/join.h"

namespace veskan {
namespace {

constexpr std::string_view TAG = " CHECK:";

}  // namespace

CommandOutcome PagedFile::computeChecksum(int word_count, const LineList& words) {
  if (word_count == 1) {
    console_.writeLine(" CHECK Command requires the name of a file");
    return CommandOutcome::MISUSE;
  }
  LeftoversClosedOnExit on_exit{*this};
  const Line& name = words->item;
  try {
    input_file_.open(name);
    const std::optional<platform::RegularFile> file = input_file_.regularFile();
    const Stretches stretches = stretchesForFiles();
    std::optional<std::int16_t> sum;
    if (file && stretches.split(file->size)) sum = sumInStretches(*file, stretches);
    // The sum is still empty here when the input is no regular file or split() turns its size
    // down.
    if (!sum) sum = input_file_.sumCharacters(current_line_);
    input_file_.close();
    console_.writeLine(
        join({" Veskan Checksum (Hash) of ", name.view(), " is ", std::to_string(*sum)}));
    return CommandOutcome::DONE;
  } catch (const InputFile::FileNotFound&) {
    report(TAG, join({" File ", name.view(), " not Found"}));
  } catch (...) {
    // Failures of summing, closing or printing the result all end here.
    report(TAG, " Unexpected Error");
  }
  return CommandOutcome::FAILED;
}

}  // namespace veskan
