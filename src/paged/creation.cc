#include <exception>
#include <string>

#include "files/stretch_copy.h"
#include "general/failures.h"
#include "paged/paged_file.h"
#include "platform/signals.h"
#include "text/join.h"

namespace veskan {
namespace {

constexpr std::string_view TAG = " PAGE:";
// The smallest component whose copy has room set aside in the paged file before it.
constexpr std::uint64_t ROOM_SET_ASIDE_FROM = std::uint64_t{1} << 20;

bool isIncludeArgument(const Line& word) {
  return word.length > 0 && word.chars[0] == IncludeFile::REFERENCE_MARK;
}

}  // namespace

void PagedFile::addComponent(const Line& name) {
  input_file_.open(name);
  // Refused before the header is written, so the paged file holds no half header.
  if (name.length > MAX_COMPONENT_NAME) throw RangeError();
  output_file_.startPart(name.view());
  output_file_.write(DASHED_BANNER);
  output_file_.write(nameLine(name.view()));
  output_file_.write(DASHED_BANNER);
  console_.write(" Adding ");
  console_.write(name.view());
  console_.showUnfinishedLine();
  counter_.set();
  counter_.add(copyComponent());
  counter_.print();
  input_file_.close();
}

std::int64_t PagedFile::copyComponent() {
  if (const std::optional<platform::RegularFile> file = input_file_.regularFile()) {
    // A large component's bytes come out about as many as they went in, a carriage return
    // for each line more: room for them set aside at once is quicker to fill than blocks
    // found for each write.
    if (file->size >= ROOM_SET_ASIDE_FROM) console_.expectFileBytes(file->size + file->size / 32);
    if (page_stretches_.split(file->size)) {
      if (const std::optional<std::int64_t> lines =
              copyInStretches(*file, page_stretches_, console_)) {
        return *lines;
      }
    }
  }
  return input_file_.copyLines({}, current_line_, output_file_.lineSink()).lines;
}

// The paged file's bytes are settled at the start and the end of each include argument, and
// before each report, so that a failed write is always reported by the argument whose
// component it struck, as if every component had been written at once.
bool PagedFile::addIncludedComponents(const Line& reference, Line& component_name) {
  // A failure of the components before ends the whole command, not this argument.
  output_file_.settle();
  include_file_.open(reference);  // a failure here ends the whole command
  bool reported = false;
  try {
    try {
      for (;;) {
        include_file_.read(component_name);
        addComponent(component_name);
      }
    } catch (const IncludeFile::IncludeFileEmpty&) {
    } catch (const IncludeFile::ReadPastEndOfFile&) {
    } catch (const IncludeFile::NestingLevelExceeded&) {
    }
    output_file_.settle();
  } catch (...) {
    // A stop is no failure of this include argument: it ends the whole command, whatever
    // form it took on the way (a write cut short shows as DiskFull).
    if (platform::interruptionNoted()) throw;
    reportIncludedFailure(component_name);
    reported = true;
  }
  include_file_.stop();
  return reported;
}

void PagedFile::reportIncludedFailure(const Line& component_name) {
  std::exception_ptr failure = std::current_exception();
  if (input_file_.isOpen()) input_file_.close();
  try {
    // Bytes of an earlier component that cannot be written fail first.
    output_file_.settle();
  } catch (...) {
    failure = std::current_exception();
  }
  // A full disk names the component whose byte it struck; anything else the one at hand.
  std::string name(component_name.view());
  try {
    std::rethrow_exception(failure);
  } catch (const InputFile::FileNotFound&) {
    console_.writeLine(join({" File ", name, " not Found"}));
    return;
  } catch (const OutputFile::DiskFull& full) {
    if (!full.part.empty()) name = full.part;
  } catch (...) {
    // Any other failure is the component's at hand.
  }
  console_.writeLine(join({" Unexpected Error During Processing ", "of Component File ", name}));
}

CommandOutcome PagedFile::create(int word_count, const LineList& words) {
  if (word_count < 3) {
    console_.writeLine(" PAGE Command requires the name of the paged file and include file");
    console_.writeLine("   Syntax: page [@include_file_name|file_name]+ paged_file_name");
    return CommandOutcome::MISUSE;
  }
  LeftoversClosedOnExit on_exit{*this};
  page_stretches_ = stretchesForFiles();
  const LineNode* node = words.get();
  for (int i = 0; i < word_count - 2; ++i) node = node->next.get();
  const Line paged_file_name = node->item;
  Line component_name;  // the last name an include file gave, empty until then
  bool reported = false;
  try {
    output_file_.open(paged_file_name);
    node = words.get();
    for (int i = 0; i < word_count - 2; ++i, node = node->next.get()) {
      if (isIncludeArgument(node->item)) {
        reported |= addIncludedComponents(node->item, component_name);
      } else {
        addComponent(node->item);
      }
    }
    output_file_.close();
    return reported ? CommandOutcome::FAILED : CommandOutcome::DONE;
  } catch (const OutputFile::CannotCreateFile&) {
    report(TAG, join({" Cannot create ", paged_file_name.view()}));
  } catch (const IncludeFile::FileNotFound&) {
    report(TAG, " Cannot open include file");
  } catch (...) {
    // Held bytes that cannot be written take back the text after their component first.
    try {
      output_file_.settle();
    } catch (...) {
      // The report is the same whatever failed.
    }
    report(TAG, " Unexpected Error");
  }
  return CommandOutcome::FAILED;
}

}  // namespace veskan
