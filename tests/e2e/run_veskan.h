// Runs the built veskan in a fresh temporary folder with given files, arguments and
// standard input, and gives back its standard output, standard error, exit status and folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "confinement.h"

namespace veskan::testing {

using Files = std::vector<std::pair<std::string, std::string>>;
using Args = std::vector<std::string>;

struct Scenario {
  Files files{};                       ///< created before the run, folders as needed
  std::vector<std::string> folders{};  ///< empty folders created before the run
  Files links{};                       ///< symbolic links to create: name, then target
  /// Named pipes made before the run; each, once veskan has opened it and waits for its
  /// bytes, gets them all (no more than a pipe holds) and its end, so that the first read
  /// always waits. In the order given.
  Files fifos{};
  /// Files beside the working folder, which reaches them as ../beside/NAME; every case
  /// checks that they are left as they were and that nothing appears beside them.
  Files beside{};
  Args args{};                       ///< no arguments: interactive mode
  std::string input{};               ///< standard input
  bool input_closed = false;         ///< start with standard input closed instead
  bool output_closed = false;        ///< start with standard output closed: nothing captured
  bool error_closed = false;         ///< start with standard error closed
  std::string output_to{};           ///< write standard output here instead of capturing it
  std::string output_appended_to{};  ///< append standard output to this file of the folder
  Confinement confinement{};         ///< the user, limits and file systems of the run
};

class Outcome {
 public:
  Outcome(std::string output_bytes, std::string error_bytes, int exit_status,
          std::filesystem::path folder)
      : output(std::move(output_bytes)),
        error(std::move(error_bytes)),
        status(exit_status),
        folder_(std::move(folder)) {}
  Outcome(Outcome&&) = default;
  Outcome(const Outcome&) = delete;
  ~Outcome();

  /// The bytes of a file in the run's folder; nullopt when there is no such file.
  std::optional<std::string> file(const std::string& name) const;
  /// Every regular file beside the working folder (Scenario::beside) with its bytes.
  Files besideFiles() const;
  const std::filesystem::path& folder() const { return folder_; }

  std::string output;
  std::string error;  ///< standard error; empty when it started closed
  int status;

 private:
  std::filesystem::path folder_;
};

/// Runs veskan to its end; a run longer than a minute is killed.
Outcome run(const Scenario& scenario);

/// The bytes of a file; empty when there is none.
std::string readFile(const std::filesystem::path& path);

/// Writes bytes to a file, creating its folders.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

/// The start of every interactive session, up to the first prompt.
inline const std::string START = "VESKAN, Tavix Version 1.1\nType 'h' for Help\nVESKAN> ";
inline const std::string PROMPT = "VESKAN> ";

}  // namespace veskan::testing
