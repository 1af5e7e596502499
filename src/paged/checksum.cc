#include <string>

#include "paged/checksum_sum.h"
#include "paged/paged_file.h"
#include "platform/failure.h"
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
    // Only codes above 32 count, and every byte that the line rules drop or read as a line
    // end is below that, so the file's raw bytes give the same sum as its lines, in order.
    std::int16_t sum = 0;
    for (auto bytes = input_file_.readRaw(); !bytes.empty(); bytes = input_file_.readRaw()) {
      sum = addToChecksum(sum, bytes);
    }
    input_file_.close();
    console_.writeLine(
        join({" Veskan Checksum (Hash) of ", name.view(), " is ", std::to_string(sum)}));
    return CommandOutcome::DONE;
  } catch (const InputFile::FileNotFound&) {
    report(TAG, join({" File ", name.view(), " not Found"}));
  } catch (...) {
    report(TAG, " Unexpected Error");
  }
  return CommandOutcome::FAILED;
}

}  // namespace veskan
