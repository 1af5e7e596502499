#include <string>

#include "paged/paged_file.h"
#include "text/join.h"

namespace veskan {
namespace {

// Prints " " and the name of each component; the counter completes the line.
class ListingVisitor : public PagedFile::ComponentVisitor {
 public:
  explicit ListingVisitor(platform::Console& console) : console_(console) {}
  void beginComponent(const Line& name) override {
    console_.write(" ");
    console_.write(name.view());
  }

 private:
  platform::Console& console_;
};

// Lists like ListingVisitor and writes each name as a line of the include file.
class IncludeVisitor : public ListingVisitor {
 public:
  IncludeVisitor(platform::Console& console, OutputFile& include_file)
      : ListingVisitor(console), include_file_(include_file) {}
  void beginComponent(const Line& name) override {
    ListingVisitor::beginComponent(name);
    include_file_.write(name);
  }

 private:
  OutputFile& include_file_;
};

}  // namespace

CommandOutcome PagedFile::list(int word_count, const LineList& words) {
  constexpr std::string_view TAG = " LIST:";
  if (word_count == 1) {
    console_.writeLine(" LIST Command requires the name of a paged file");
    console_.writeLine("   Syntax: list paged_file_name");
    return CommandOutcome::MISUSE;
  }
  LeftoversClosedOnExit on_exit{*this};
  const Line& paged_file_name = words->item;
  try {
    input_file_.open(paged_file_name);
    ListingVisitor visitor(console_);
    readComponents(paged_file_name, visitor);
    input_file_.close();
    return CommandOutcome::DONE;
  } catch (const InputFile::FileNotFound&) {
    report(TAG, join({" File ", paged_file_name.view(), " not Found"}));
  } catch (const InputFile::ReadPastEndOfFile&) {
    report(TAG, join({" Premature EOF on ", paged_file_name.view()}));
  } catch (...) {
    report(TAG, " Unexpected Error");
  }
  return CommandOutcome::FAILED;
}

CommandOutcome PagedFile::makeIncludeFile(int word_count, const LineList& words) {
  constexpr std::string_view TAG = " INCLUDE:";
  if (word_count < 3) {
    console_.writeLine(" INCLUDE Command requires the name of a paged file");
    console_.writeLine("   Syntax: include paged_file_name output_include_file");
    return CommandOutcome::MISUSE;
  }
  LeftoversClosedOnExit on_exit{*this};
  const Line& paged_file_name = words->item;
  const Line& include_file_name = words->next->item;
  try {
    input_file_.open(paged_file_name);
    output_file_.open(include_file_name);
    output_file_.write(join({"-- Include file for ", paged_file_name.view()}));
    IncludeVisitor visitor(console_, output_file_);
    readComponents(paged_file_name, visitor);
    input_file_.close();
    output_file_.close();
    return CommandOutcome::DONE;
  } catch (const OutputFile::CannotCreateFile&) {
    report(TAG, join({" Cannot create ", include_file_name.view()}));
  } catch (const InputFile::FileNotFound&) {
    report(TAG, join({" File ", paged_file_name.view(), " not Found"}));
  } catch (const InputFile::ReadPastEndOfFile&) {
    report(TAG, join({" Premature EOF on ", paged_file_name.view()}));
  } catch (...) {
    report(TAG, " Unexpected Error");
  }
  return CommandOutcome::FAILED;
}

}  // namespace veskan
