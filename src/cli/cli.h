// Turns the program's command tail into numbered arguments: argument 0 is the program name,
// the others are the tail's tokens. Tokens are separated by characters of code 32 or less; a
// token that starts with a double quote runs to the next double quote, both quotes kept.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace veskan {

class Cli {
 public:
  struct InvalidIndex : std::out_of_range {
    InvalidIndex() : std::out_of_range("invalid argument index") {}
  };
  struct UnexpectedError : std::runtime_error {
    UnexpectedError() : std::runtime_error("unexpected error") {}
  };

  /// tail is the command tail as the platform gives it.
  explicit Cli(std::string tail) : tail_(std::move(tail)) {}

  /// Appends program_name as argument 0, then each token of the tail. Called once.
  void initialize(std::string_view program_name);

  /// The number of arguments, argument 0 included.
  std::size_t argumentCount() const { return arguments_.size(); }

  /// A copy of argument i; throws InvalidIndex when i is not below argumentCount().
  std::string argument(std::size_t i) const;

 private:
  enum class State { LOOKING_FOR_TOKEN, IN_TOKEN };

  void addArgument(std::string_view text) { arguments_.emplace_back(text); }
  const std::string& findArgument(std::size_t i) const { return arguments_.at(i); }

  std::string tail_;
  std::vector<std::string> arguments_;
};

}  // namespace veskan
