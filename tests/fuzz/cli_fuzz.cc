// The command-tail splitter on arbitrary tails: tokens are never empty, a quoted token keeps
// its opening quote, and joining the tokens loses only separators.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/cli.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string tail(reinterpret_cast<const char*>(data), size);
  veskan::Cli cli(tail);
  cli.initialize("VESKAN");
  if (cli.argumentCount() < 1 || cli.argument(0) != "VESKAN") std::abort();
  std::string joined;
  for (std::size_t i = 1; i < cli.argumentCount(); ++i) {
    const std::string argument = cli.argument(i);
    if (argument.empty()) std::abort();
    joined += argument;
  }
  std::string kept;
  bool quoted = false;
  bool in_token = false;
  for (const char c : tail) {
    const bool separator = static_cast<unsigned char>(c) <= 32;
    if (!in_token) {
      if (separator) continue;
      in_token = true;
      quoted = c == '"';
      kept += c;
    } else if (quoted) {
      kept += c;
      if (c == '"') in_token = false;
    } else if (separator) {
      in_token = false;
    } else {
      kept += c;
    }
  }
  if (joined != kept) std::abort();
  try {
    (void)cli.argument(cli.argumentCount());
    std::abort();
  } catch (const veskan::Cli::InvalidIndex&) {
  }
  return 0;
}
