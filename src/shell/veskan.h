// The command interpreter: an interactive shell when started without arguments, otherwise
// one command taken from the arguments. It prints only the banner, the prompt and the
// invalid-command line; every other message comes from the commands.
#pragma once

#include <optional>
#include <string_view>

#include "cli/cli.h"
#include "console/console.h"
#include "paged/paged_file.h"
#include "platform/signals.h"
#include "shell/exit_status.h"
#include "text/line.h"

namespace veskan {

inline constexpr std::string_view VERSION_BANNER = "VESKAN, Tavix Version 1.1";
inline constexpr std::string_view PROGRAM_NAME = "VESKAN";
inline constexpr std::string_view HELP_HINT = "Type 'h' for Help";
inline constexpr std::string_view PROMPT = "VESKAN> ";
inline constexpr std::string_view INVALID_COMMAND = " Invalid Command: ";

class Veskan {
 public:
  Veskan(Console& console, Cli& cli, PagedFile& paged_file, platform::Signals& signals);

  /// Runs the program to its end and gives its exit status. Ctrl-C ends the command in
  /// progress, or the line being typed, and a shell read from a terminal goes on; any other
  /// stop request, and Ctrl-C elsewhere, end the program once its files are closed.
  ExitStatus run();

 private:
  ExitStatus interactive();
  ExitStatus oneShot();
  /// Runs the command that the verb names and tells how it ended; nothing when the verb
  /// names no command.
  std::optional<CommandOutcome> dispatch();
  /// Takes the stop request noted since the last take, the console's text handed over
  /// first as far as it goes without waiting.
  platform::StopRequest takeStop();
  /// True when the verb, less one leading hyphen, is the long or the short name.
  bool isCommand(std::string_view long_name, std::string_view short_name) const;
  void help();
  void spacer();

  Console& console_;
  Cli& cli_;
  PagedFile& paged_file_;
  platform::Signals& signals_;
  Line input_line_;
  int word_count_ = 0;
  Line verb_;
  LineList words_;
};

}  // namespace veskan
