// The places where a command waits, each with what it shows when a stop ends that wait:
// one table that the pipe tests and the terminal tests both run, so that a terminal is seen
// to give the same bytes as a pipe. A stop ends the command through its ordinary failure
// report, and nothing is written or shown after it.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace veskan::testing {

/// How a test sees that the command waits.
enum class Until {
  FIFO_OPEN,    ///< veskan sleeps in the open of the FIFO for writing, which has no reader
  FIFO_WRITER,  ///< veskan holds the FIFO open for reading and polls for a writer
  FED_TAKEN,    ///< veskan has taken every byte fed into the FIFO and polls it for more
  FILE_HOLDS,   ///< a file holds given bytes, and veskan then polls the FIFO for more
  OPENED,       ///< veskan holds a file open, and then polls the FIFO for more
  FIFO_FULL,    ///< the FIFO that veskan writes to is full
  SHOWN,        ///< veskan has shown a text, written just before its wait
};

struct StopWait {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files{};  ///< regular files made first
  bool fifo_held = false;  ///< the test holds the FIFO "f" open both ways; else no other end
  std::string fed{};       ///< bytes written into the held FIFO first
  std::vector<std::string> words{};  ///< the command; the shell is given them joined by blanks
  Until until = Until::FIFO_OPEN;
  std::string until_file{};  ///< FILE_HOLDS, OPENED: the file
  std::string until_text{};  ///< FILE_HOLDS: its bytes; SHOWN: the text
  std::string output{};      ///< what a pipe shows after the command line, report included
  std::vector<std::pair<std::string, std::string>> after{};  ///< files left with these bytes
};

/// Every wait, each in a folder of its own with a FIFO named "f".
const std::vector<StopWait>& stopWaits();

/// The folder of one wait: its files and its FIFO made, the FIFO held and fed as it says.
class StopFolder {
 public:
  StopFolder(const std::filesystem::path& folder, const StopWait& wait);
  StopFolder(const StopFolder&) = delete;
  StopFolder& operator=(const StopFolder&) = delete;
  ~StopFolder();

  /// Waits for the wait's condition, but for SHOWN, which the terminal or pipe shows and
  /// its test waits for itself. Fails the test when it never comes.
  bool waitUntilReady(int pid) const;
  /// Expects the files the wait leaves.
  void expectFilesLeft() const;

 private:
  std::filesystem::path folder_;
  const StopWait& wait_;
  int held_ = -1;
};

/// The stops a user gives: the signal, and the key that sends it at a terminal (none: sent).
struct StopSignal {
  std::string name;
  int signal;
  std::string key;
};
const std::vector<StopSignal>& stopSignals();

}  // namespace veskan::testing
