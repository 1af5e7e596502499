// What the fuzz targets share: a scratch folder that the process works in, and a console
// that reads nothing and writes to /dev/null.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "console/console.h"
#include "files/ordered_console.h"
#include "platform/descriptor.h"

namespace veskan::fuzz {

/// Makes a fresh scratch folder the working folder, once per process, and empties it.
inline void enterEmptyScratchFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "veskan-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return std::filesystem::path(pattern);
  }();
  std::filesystem::current_path(folder);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::filesystem::remove_all(entry.path());
  }
}

inline void writeFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// A console on /dev/null for both directions.
class NullConsole {
 public:
  NullConsole()
      : input_(::open("/dev/null", O_RDONLY)),
        output_(::open("/dev/null", O_WRONLY)),
        console_(input_.get(), output_.get()) {}
  /// The console as the file modules write to it.
  OrderedConsole& get() { return ordered_; }

 private:
  platform::Descriptor input_;
  platform::Descriptor output_;
  Console console_;
  OrderedConsole ordered_{console_};
};

}  // namespace veskan::fuzz
