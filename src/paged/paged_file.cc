#include "paged/paged_file.h"

#include <string>

#include "paged/component_walk.h"
#include "text/join.h"

namespace veskan {

PagedFile::PagedFile(platform::Console& console, InputFile& input_file, OutputFile& output_file,
                     IncludeFile& include_file, std::optional<Pieces> pieces)
    : console_(console),
      input_file_(input_file),
      output_file_(output_file),
      include_file_(include_file),
      counter_(console),
      pieces_(pieces) {}

void PagedFile::Counter::print() {
  console_.write(" -- ");
  console_.write(count_ == SATURATED ? std::string("More Than 10000") : std::to_string(count_));
  console_.writeLine(" Lines");
  count_ = 0;
}

bool PagedFile::isBanner(const Line& line) {
  // Most lines are told apart by their first character, before any comparison.
  if (line.length < 10) return false;
  if (line.chars[0] != COLON_BANNER[0] && line.chars[0] != DASHED_BANNER[0]) return false;
  return line.view().starts_with(COLON_BANNER) || line.view().starts_with(DASHED_BANNER);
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

void PagedFile::readComponents(const Line& paged_file_name, ComponentVisitor& visitor) {
  // Text that is copied (unpage) is always read in order, line by line.
  if (const std::optional<platform::RegularFile> file = input_file_.regularFile();
      file && visitor.textSink() == nullptr) {
    const Pieces pieces = piecesForFiles();
    if (pieces.split(file->size) &&
        readComponentsInPieces(*file, pieces, paged_file_name, visitor)) {
      return;
    }
  }
  counter_.set();
  bool banner_found = false;
  while (!banner_found && !input_file_.endOfFile()) {
    input_file_.read(current_line_);
    banner_found = isBanner(current_line_);
  }
  if (!banner_found) {
    console_.writeLine(
        join({" File ", paged_file_name.view(), " does not contain any components"}));
  } else {
    // Each component: its name line, the closing banner, then text up to the next banner
    // or the end of the file.
    while (!input_file_.endOfFile()) {
      input_file_.read(current_line_);
      visitor.beginComponent(convert(componentName(current_line_.view())));
      const bool full_name_line = current_line_.length == LINE_CAPACITY;
      input_file_.read(current_line_);  // the closing banner, dropped unseen
      // A name line of exactly a Line's capacity is followed by the empty piece that ends
      // it; that piece belongs to the name line, and the closing banner comes after it.
      if (full_name_line && current_line_.length == 0) input_file_.read(current_line_);
      counter_.set();
      lines::LineSink* const sink = visitor.textSink();
      const lines::JobEnd text = sink != nullptr
                                     ? input_file_.copyLines(BANNER, current_line_, *sink)
                                     : input_file_.countLines(BANNER, current_line_);
      counter_.add(text.lines);
      if (!text.stopped) break;
      visitor.endComponent();
      counter_.print();
    }
    visitor.endOfComponents();
  }
  counter_.print();
}

bool PagedFile::readComponentsInPieces(const platform::RegularFile& file, const Pieces& pieces,
                                       const Line& paged_file_name, ComponentVisitor& visitor) {
  using Kind = WalkEvents::Kind;
  counter_.set();
  const bool walked =
      walkInPieces(file, pieces, [&](Kind kind, std::int64_t lines, std::string_view name) {
        switch (kind) {
          case Kind::NO_COMPONENTS:
            console_.writeLine(
                join({" File ", paged_file_name.view(), " does not contain any components"}));
            break;
          case Kind::BEGIN_COMPONENT:
            visitor.beginComponent(convert(name));
            break;
          case Kind::BEGIN_TEXT:
            counter_.set();
            break;
          case Kind::LINES:
            counter_.add(lines);
            break;
          case Kind::END_COMPONENT:
            visitor.endComponent();
            counter_.print();
            break;
          case Kind::END_OF_COMPONENTS:
            visitor.endOfComponents();
            break;
          case Kind::PREMATURE_END:
            throw InputFile::ReadPastEndOfFile();
        }
      });
  if (walked) counter_.print();
  return walked;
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
