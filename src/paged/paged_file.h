// The paged-file commands: checksum, listing, include-file generation, paged-file creation
// and unpaging, with the line counter that completes their report lines. The format they
// write and read is paged/paged_format.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "files/include_file.h"
#include "files/input_file.h"
#include "files/ordered_console.h"
#include "files/output_file.h"
#include "files/stretches.h"
#include "lines/line_reader.h"
#include "lines/line_sink.h"
#include "paged/command_outcome.h"
#include "paged/paged_format.h"
#include "text/line.h"

namespace veskan {

class PagedFile {
 public:
  /// A large regular file is read in stretches on several threads as stretches says; without
  /// stretches, as the build and the processors allow (Stretches::usual).
  PagedFile(OrderedConsole& console, InputFile& input_file, OutputFile& output_file,
            IncludeFile& include_file, std::optional<Stretches> stretches = std::nullopt);

  // Each command takes the number of words on its line, the verb included, and the word
  // list whose first word_count - 1 nodes hold its argument words. Each reports its own
  // failures on the console.

  /// check file: prints a blank-insensitive checksum of the file.
  CommandOutcome computeChecksum(int word_count, const LineList& words);
  /// list paged_file: prints each component's name and line count.
  CommandOutcome list(int word_count, const LineList& words);
  /// include paged_file include_file: writes an include file naming the components.
  CommandOutcome makeIncludeFile(int word_count, const LineList& words);
  /// page [@include_file|file]+ paged_file: builds a paged file.
  CommandOutcome create(int word_count, const LineList& words);
  /// unpage paged_file: recreates every component as a file of its own.
  CommandOutcome unpage(int word_count, const LineList& words);

  /// Counts the text lines of one component and completes its report line.
  class Counter {
   public:
    explicit Counter(OrderedConsole& console) : console_(console) {}
    void set() { count_ = 0; }
    /// Counts one line; any count above 10000 is held as SATURATED.
    void increment() { add(1); }
    /// Counts lines lines at once, as that many increments would.
    void add(std::int64_t lines) {
      count_ = static_cast<std::int16_t>(std::min<std::int64_t>(SATURATED, count_ + lines));
    }
    /// Writes " -- ", the count and " Lines" as the end of a line, then restarts the count.
    void print();

   private:
    static constexpr std::int16_t SATURATED = 10001;
    OrderedConsole& console_;
    std::int16_t count_ = 0;
  };

  /// Receives what readComponents finds in a paged file.
  class ComponentVisitor {
   public:
    virtual ~ComponentVisitor() = default;
    /// The paged file is open and nothing has been read yet.
    virtual void start() {}
    /// A name line has been read; the component's text follows.
    virtual void beginComponent(const Line& name) = 0;
    /// Where the component's text lines are copied; none: they are only counted.
    virtual lines::LineSink* textSink() { return nullptr; }
    /// A banner has ended the component, before its count is printed.
    virtual void endComponent() {}
    /// The end of a paged file that holds components, before the last count is printed.
    virtual void endOfComponents() {}
    /// The paged file has been read to its end and closed.
    virtual void finish() {}
    /// The name that a " Cannot create " report shows.
    virtual std::string_view refusedName() const { return {}; }
  };

  /// True when the line begins with COLON_BANNER or DASHED_BANNER.
  static bool isBanner(const Line& line) { return veskan::isBanner(line); }

 private:
  /// Runs a command that reads a paged file: opens it, hands what it holds to visitor,
  /// closes it, and reports every failure after tag.
  CommandOutcome readPagedFile(std::string_view tag, const Line& paged_file_name,
                               ComponentVisitor& visitor);
  /// Walks the open input file by the paged-file reading rules (paged/component_walk.h),
  /// counting each component's text lines; prints the no-components line when it finds no
  /// banner. A large regular file whose text is only counted is walked in stretches.
  void readComponents(const Line& paged_file_name, ComponentVisitor& visitor);
  class Findings;
  /// How large regular files are split among threads, decided when a command needs it.
  Stretches stretchesForFiles() const { return stretches_ ? *stretches_ : Stretches::usual(); }
  /// Copies one component file into the open paged file with its header.
  void addComponent(const Line& name);
  /// Copies the open component file's lines into the paged file, a large regular file in
  /// stretches on several threads; gives their number.
  std::int64_t copyComponent();
  /// Adds the components that an include argument names, up to the first failure, which
  /// it reports; true when it reported one. component_name keeps the last name read.
  bool addIncludedComponents(const Line& reference, Line& component_name);
  /// Prints a failure report: the command's tag, then the message as a line.
  /// Reports the failure being handled in an include argument, or the failure of bytes held
  /// from an earlier component of it, which comes first.
  void reportIncludedFailure(const Line& component_name);
  void report(std::string_view tag, std::string_view message);
  /// Closes whatever a command left open.
  void closeLeftovers() noexcept;

  /// Each command holds one, so that no file stays open after it, whatever way it ends.
  struct LeftoversClosedOnExit {
    PagedFile& paged_file;
    ~LeftoversClosedOnExit() { paged_file.closeLeftovers(); }
  };

  OrderedConsole& console_;
  InputFile& input_file_;
  OutputFile& output_file_;
  IncludeFile& include_file_;
  Counter counter_;
  Line current_line_;
  std::optional<Stretches> stretches_;
  Stretches page_stretches_;  // how the page command under way splits its components
};

}  // namespace veskan
