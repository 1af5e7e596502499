// The include reader on arbitrary include trees: the input is cut at each byte 0xFE into
// the files f0, f1, ... of a scratch folder, and f0 is read to its end. Whatever happens,
// stop leaves no level open.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/include_file.h"
#include "fuzz_support.h"
#include "platform/file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  veskan::fuzz::enterEmptyScratchFolder();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  for (int file = 0; file < 8; ++file) {
    const std::size_t cut = std::min(input.find('\xFE', start), input.size());
    veskan::fuzz::writeFile("f" + std::to_string(file), input.substr(start, cut - start));
    if (cut == input.size()) break;
    start = cut + 1;
  }
  veskan::fuzz::NullConsole console;
  veskan::platform::FileSystem file_system;
  veskan::IncludeFile include(file_system, console.get());
  veskan::Line name;
  int names = 0;
  try {
    include.open("@f0");
    for (;;) {
      include.read(name);
      if (name.length == 0 || name.chars[0] == '-' || name.chars[0] == '@') std::abort();
      if (++names > 100000) break;
    }
  } catch (const veskan::IncludeFile::IncludeFileEmpty&) {
    if (include.depth() != 0) std::abort();
  } catch (const veskan::IncludeFile::NestingLevelExceeded&) {
    if (include.depth() != veskan::IncludeFile::MAX_LEVELS) std::abort();
  } catch (const veskan::IncludeFile::FileNotFound&) {
  }
  include.stop();
  if (include.depth() != 0) std::abort();
  return 0;
}
