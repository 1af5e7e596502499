// Reads include files: one file name per line, empty lines and lines that begin with a
// hyphen skipped, and a line that begins with an at-sign naming a further include file that
// is read in full at that point. At most 40 include files are open at once.
#pragma once

#include <array>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "files/ordered_console.h"
#include "files/text_input.h"
#include "platform/file_system.h"
#include "text/line.h"

namespace veskan {

class IncludeFile {
 public:
  struct FileNotFound : std::runtime_error {
    FileNotFound() : std::runtime_error("include file not found") {}
  };
  struct NestingLevelExceeded : std::runtime_error {
    NestingLevelExceeded() : std::runtime_error("nesting level exceeded") {}
  };
  struct IncludeFileEmpty : std::runtime_error {
    IncludeFileEmpty() : std::runtime_error("include file empty") {}
  };
  /// Never raised here; the type exists for callers to name.
  struct FileNotOpen : std::runtime_error {
    FileNotOpen() : std::runtime_error("include file not open") {}
  };
  /// Never raised here; the type exists for callers to name.
  struct ReadPastEndOfFile : std::runtime_error {
    ReadPastEndOfFile() : std::runtime_error("include read past end of file") {}
  };

  /// The most include files open at once, the outermost included.
  static constexpr int MAX_LEVELS = 40;

  /// The first character of a word or a line that names an include file.
  static constexpr char REFERENCE_MARK = '@';

  /// What a line of an include file is.
  enum class LineKind { SKIPPED, REFERENCE, NAME };
  /// Empty lines and comments are skipped, an at-sign begins a reference, anything else
  /// is a file name.
  static LineKind kindOf(const Line& line) {
    if (line.length == 0 || line.chars[0] == '-') return LineKind::SKIPPED;
    return line.chars[0] == REFERENCE_MARK ? LineKind::REFERENCE : LineKind::NAME;
  }
  /// The file name that a reference names: all but its first character.
  static std::string_view referencedName(const Line& reference) {
    return reference.view().substr(reference.length > 0 ? 1 : 0);
  }

  IncludeFile(platform::FileSystem& file_system, OrderedConsole& console);
  IncludeFile(const IncludeFile&) = delete;
  IncludeFile& operator=(const IncludeFile&) = delete;
  IncludeFile(IncludeFile&&) = delete;
  IncludeFile& operator=(IncludeFile&&) = delete;

  /// Opens the file named by the reference less its first character as the new innermost
  /// level. Prints a message and throws FileNotFound when it cannot be opened;
  /// NestingLevelExceeded when 40 levels are open.
  void open(const Line& reference);
  void open(std::string_view reference) { open(convert(reference)); }
  /// Delivers the next file name into name; IncludeFileEmpty when none is left.
  void read(Line& name);
  /// Closes every open level, innermost first.
  void stop();
  int depth() const { return depth_; }

 private:
  void close();

  platform::FileSystem& file_system_;
  OrderedConsole& console_;
  // Each level is made when it is first opened, and kept for later include arguments.
  std::array<std::unique_ptr<TextInput>, MAX_LEVELS> levels_;
  int depth_ = 0;
};

}  // namespace veskan
