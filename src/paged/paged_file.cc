#include "paged/paged_file.h"

#include <string>

#include "paged/component_walk.h"
#include "text/join.h"

namespace veskan {

PagedFile::PagedFile(OrderedConsole& console, InputFile& input_file, OutputFile& output_file,
                     IncludeFile& include_file, std::optional<Stretches> stretches)
    : console_(console),
      input_file_(input_file),
      output_file_(output_file),
      include_file_(include_file),
      counter_(console),
      stretches_(stretches) {}

void PagedFile::Counter::print() {
  console_.write(" -- ");
  console_.write(count_ == SATURATED ? std::string("More Than 10000") : std::to_string(count_));
  console_.writeLine(" Lines");
  count_ = 0;
}

CommandOutcome PagedFile::readPagedFile(std::string_view tag, const Line& paged_file_name,
                                        ComponentVisitor& visitor) {
  LeftoversClosedOnExit on_exit{*this};
  try {
    input_file_.open(paged_file_name);
    visitor.start();
    readComponents(paged_file_name, visitor);
    input_file_.close();
    visitor.finish();
    return CommandOutcome::DONE;
  } catch (const OutputFile::CannotCreateFile&) {
    report(tag, join({" Cannot create ", visitor.refusedName()}));
  } catch (const InputFile::FileNotFound&) {
    report(tag, join({" File ", paged_file_name.view(), " not Found"}));
  } catch (const InputFile::ReadPastEndOfFile&) {
    report(tag, join({" Premature EOF on ", paged_file_name.view()}));
  } catch (...) {
    report(tag, " Unexpected Error");
  }
  return CommandOutcome::FAILED;
}

// Hands what the walk finds to the command's visitor and completes each report line.
class PagedFile::Findings final : public WalkListener {
 public:
  Findings(PagedFile& paged_file, const Line& paged_file_name, ComponentVisitor& visitor)
      : paged_file_(paged_file), paged_file_name_(paged_file_name), visitor_(visitor) {}

  void found(WalkEvent event, std::int64_t lines, std::string_view name) override {
    switch (event) {
      case WalkEvent::NO_COMPONENTS:
        paged_file_.console_.writeLine(
            join({" File ", paged_file_name_.view(), " does not contain any components"}));
        break;
      case WalkEvent::BEGIN_COMPONENT:
        visitor_.beginComponent(convert(name));
        break;
      case WalkEvent::BEGIN_TEXT:
        paged_file_.counter_.set();
        break;
      case WalkEvent::LINES:
        paged_file_.counter_.add(lines);
        break;
      case WalkEvent::END_COMPONENT:
        visitor_.endComponent();
        paged_file_.counter_.print();
        break;
      case WalkEvent::END_OF_COMPONENTS:
        visitor_.endOfComponents();
        break;
      case WalkEvent::PREMATURE_END:
        throw InputFile::ReadPastEndOfFile();
    }
  }
  lines::LineSink* textSink() override { return visitor_.textSink(); }

 private:
  PagedFile& paged_file_;
  const Line& paged_file_name_;
  ComponentVisitor& visitor_;
};

void PagedFile::readComponents(const Line& paged_file_name, ComponentVisitor& visitor) {
  Findings findings(*this, paged_file_name, visitor);
  counter_.set();
  // Text that is copied (unpage) is always read in order, line by line.
  const std::optional<platform::RegularFile> file = input_file_.regularFile();
  const Stretches stretches = stretchesForFiles();
  const bool in_stretches = file && visitor.textSink() == nullptr && stretches.split(file->size) &&
                            walkInStretches(*file, stretches, findings);
  if (!in_stretches) {
    lines::LineReader& reader = input_file_.reader();
    for (WalkState state = WalkState::PREAMBLE; state != WalkState::DONE;) {
      state = step(reader, state, findings, lines::LineReader::NO_PAUSE, current_line_);
    }
  }
  // The count of the last component, or of none.
  counter_.print();
}

void PagedFile::report(std::string_view tag, std::string_view message) {
  console_.write(tag);
  console_.writeLine(message);
}

void PagedFile::closeLeftovers() noexcept {
  try {
    include_file_.stop();
  } catch (...) {
    // Every level is closed on the way; a failed close leaves nothing to undo.
  }
  try {
    if (input_file_.isOpen()) input_file_.close();
  } catch (...) {
    // Closing is all that is left to do; there is nothing to report it to.
  }
  try {
    if (output_file_.isOpen()) output_file_.close();
  } catch (...) {
    // The file is closed even when its last bytes could not be written.
  }
}

}  // namespace veskan
