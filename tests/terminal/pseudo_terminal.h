// Runs the built veskan on a pseudo-terminal of its own, as a user at a terminal would: keys
// typed as bytes, the screen read as the bytes the program wrote, signals sent to it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veskan::testing {

/// A command line for /bin/sh, which finds the path of veskan in $0.
struct ShellScript {
  explicit ShellScript(std::string script) : text(std::move(script)) {}
  std::string text;
};

class PseudoTerminal {
 public:
  /// Starts veskan with args in folder, with exactly the environment env (TERM included);
  /// its standard error goes to a file of its own, not to the terminal.
  /// With input_from, standard input is that file (a named pipe, say) instead.
  PseudoTerminal(const std::filesystem::path& folder, const std::vector<std::string>& args,
                 const std::vector<std::string>& env, const std::string& input_from = "");
  /// The same with a shell that runs script, so that a program can follow veskan on the
  /// terminal.
  PseudoTerminal(const std::filesystem::path& folder, const ShellScript& script,
                 const std::vector<std::string>& env, const std::string& input_from = "");
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal();

  /// Sends bytes as if typed.
  void type(std::string_view bytes);
  /// Sends bytes once the line editor has the terminal (its line discipline no longer
  /// edits lines itself), so that editing keys reach the editor. The editor shows its
  /// prompt just before it takes the terminal over: wait for the prompt first.
  void typeToEditor(std::string_view bytes);
  /// Waits until the screen has shown text at least times times in all; fails the test
  /// (and returns false) when it does not within half a minute.
  bool waitFor(std::string_view text, int times = 1);
  /// Takes onto the screen all that the terminal has to show now, without waiting. A stop
  /// key typed next makes the terminal drop its output that nobody has read yet.
  void takeShown();
  /// True while the terminal's line discipline edits lines itself (canonical mode with
  /// echo), as it does before the program starts and after it has put the terminal back.
  bool terminalEditsLines() const;
  /// The terminal's modes as the program sees them.
  termios modes() const;
  /// Sets them, as a shell that takes the terminal back does.
  void setModes(const termios& modes);
  /// Gives the window a new size; the program is told by SIGWINCH.
  void resize(int rows, int columns);
  /// Sends a signal to the program.
  void signal(int number);
  /// Closes the terminal, as closing its window does: the system hangs it up.
  void hangUp();
  /// Waits until the program is stopped (by SIGSTOP, say); fails the test when it never is.
  bool waitUntilStopped();
  /// Waits for the program to end: its exit status, or 128 + the signal that ended it.
  int waitForEnd();
  /// True when the program ended through that signal.
  bool endedBy(int number) const { return signaled_ && ended_by_ == number; }
  /// The program's process id.
  pid_t pid() const { return pid_; }
  /// Everything the program wrote to the terminal.
  const std::string& screen() const { return screen_; }
  /// Everything it wrote to standard error.
  std::string errors() const;

 private:
  void start(const std::filesystem::path& folder, const std::vector<std::string>& argv,
             const std::vector<std::string>& env, const std::string& input_from);
  bool readMore(int timeout_ms);

  int master_ = -1;
  pid_t pid_ = -1;
  std::string screen_;
  std::filesystem::path error_file_;
  bool ended_ = false;
  bool signaled_ = false;
  int ended_by_ = 0;
  int status_ = -1;
};

}  // namespace veskan::testing
