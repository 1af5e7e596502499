#include "paged/paged_file.h"
#include "text/join.h"

namespace veskan {
namespace {

// A name from a paged file that would write outside the working folder by its spelling: an
// absolute path, or one with ".." as a part. Such names get the new-name dialogue, as an
// unusable name does; so do names that lead out through a link (OutputFile::openBeneath).
bool leavesWorkingFolder(std::string_view name) {
  if (name.starts_with('/')) return true;
  while (!name.empty()) {
    const std::size_t slash = name.find('/');
    if (name.substr(0, slash) == "..") return true;
    if (slash == std::string_view::npos) break;
    name.remove_prefix(slash + 1);
  }
  return false;
}

// Creates a file for each component and copies the component's text into it.
class UnpageVisitor : public PagedFile::ComponentVisitor {
 public:
  UnpageVisitor(OrderedConsole& console, OutputFile& output_file)
      : console_(console), output_file_(output_file) {}

  void beginComponent(const Line& name) override {
    component_name_ = name;
    if (leavesWorkingFolder(name.view())) {
      output_file_.openUnderNewName(name.view());
    } else {
      output_file_.openBeneath(name.view());
    }
    console_.write(" Extracting ");
    console_.write(name.view());
    console_.showUnfinishedLine();
  }
  lines::LineSink* textSink() override { return &output_file_.lineSink(); }
  void endComponent() override { output_file_.close(); }
  void endOfComponents() override { output_file_.close(); }
  std::string_view refusedName() const override { return component_name_.view(); }

 private:
  Line component_name_;
  OrderedConsole& console_;
  OutputFile& output_file_;
};

}  // namespace

CommandOutcome PagedFile::unpage(int word_count, const LineList& words) {
  if (word_count == 1) {
    console_.writeLine(" UNPAGE Command requires the name of a paged file");
    console_.writeLine("   Syntax: unpage paged_file_name");
    return CommandOutcome::MISUSE;
  }
  UnpageVisitor visitor(console_, output_file_);
  return readPagedFile(" UNPAGE:", words->item, visitor);
}

}  // namespace veskan
