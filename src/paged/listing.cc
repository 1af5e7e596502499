#include "paged/paged_file.h"
#include "text/join.h"

namespace veskan {
namespace {

// Prints " " and the name of each component; the counter completes the line.
class ListingVisitor : public PagedFile::ComponentVisitor {
 public:
  explicit ListingVisitor(OrderedConsole& console) : console_(console) {}
  void beginComponent(const Line& name) override {
    console_.write(" ");
    console_.write(name.view());
  }

 private:
  OrderedConsole& console_;
};

// Lists like ListingVisitor and writes an include file: a comment line naming the paged
// file, then each component name as a line.
class IncludeVisitor : public ListingVisitor {
 public:
  IncludeVisitor(OrderedConsole& console, OutputFile& output_file, const Line& paged_file_name,
                 const Line& include_file_name)
      : ListingVisitor(console),
        output_file_(output_file),
        paged_file_name_(paged_file_name),
        include_file_name_(include_file_name) {}

  void start() override {
    output_file_.open(include_file_name_);
    // One part: its lines are held across the listing's console lines and written a few
    // hundred at a time.
    output_file_.startPart(include_file_name_.view());
    output_file_.write(join({"-- Include file for ", paged_file_name_.view()}));
  }
  void beginComponent(const Line& name) override {
    ListingVisitor::beginComponent(name);
    output_file_.write(name);
  }
  void finish() override { output_file_.close(); }
  std::string_view refusedName() const override { return include_file_name_.view(); }

 private:
  OutputFile& output_file_;
  // Refers into the command's word list, which must outlive the visitor.
  const Line& paged_file_name_;
  const Line& include_file_name_;
};

}  // namespace

CommandOutcome PagedFile::list(int word_count, const LineList& words) {
  if (word_count == 1) {
    console_.writeLine(" LIST Command requires the name of a paged file");
    console_.writeLine("   Syntax: list paged_file_name");
    return CommandOutcome::MISUSE;
  }
  ListingVisitor visitor(console_);
  return readPagedFile(" LIST:", words->item, visitor);
}

CommandOutcome PagedFile::makeIncludeFile(int word_count, const LineList& words) {
  // The verb counts too, so 3 guarantees that words->next exists; further words are ignored.
  if (word_count < 3) {
    console_.writeLine(" INCLUDE Command requires the name of a paged file");
    console_.writeLine("   Syntax: include paged_file_name output_include_file");
    return CommandOutcome::MISUSE;
  }
  IncludeVisitor visitor(console_, output_file_, words->item, words->next->item);
  return readPagedFile(" INCLUDE:", words->item, visitor);
}

}  // namespace veskan
