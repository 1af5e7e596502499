// list, include and unpage on an arbitrary paged file, in a scratch folder. Every command
// must end with a result and leave no file open, so the next command can run.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/include_file.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "fuzz_support.h"
#include "paged/paged_file.h"
#include "platform/file_system.h"

namespace {

veskan::LineList words(std::initializer_list<std::string_view> items) {
  veskan::LineList list;
  veskan::LineList* tail = &list;
  for (const std::string_view item : items) {
    *tail = std::make_unique<veskan::LineNode>();
    (*tail)->item = veskan::convert(item);
    tail = &(*tail)->next;
  }
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  veskan::fuzz::enterEmptyScratchFolder();
  veskan::fuzz::writeFile("p.pag", {reinterpret_cast<const char*>(data), size});
  veskan::fuzz::NullConsole console;
  veskan::platform::FileSystem file_system;
  veskan::InputFile input(file_system);
  veskan::OutputFile output(file_system, console.get());
  veskan::IncludeFile include(file_system, console.get());
  veskan::PagedFile paged(console.get(), input, output, include);
  const auto args = words({"p.pag", "o.inc"});
  paged.list(2, args);
  paged.makeIncludeFile(3, args);
  paged.unpage(2, args);
  paged.computeChecksum(2, args);
  if (input.isOpen() || output.isOpen() || include.depth() != 0) std::abort();
  return 0;
}
