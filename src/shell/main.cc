// Start-up: builds the console, the file system and one instance of each module, wires them
// together and runs the interpreter.
#include <cstddef>

#include "cli/cli.h"
#include "console/console.h"
#include "files/include_file.h"
#include "files/input_file.h"
#include "files/ordered_console.h"
#include "files/output_file.h"
#include "paged/paged_file.h"
#include "platform/command_tail.h"
#include "platform/file_system.h"
#include "platform/memory.h"
#include "platform/signals.h"
#include "platform/standard_streams.h"
#include "shell/name_completion.h"
#include "shell/veskan.h"

namespace {

// The C++ runtime makes its store for the exceptions thrown when memory runs out before main
// starts; with less address space than this at hand there, that store may be missing, and
// the first such throw would abort the program.
constexpr std::size_t ROOM_TO_START = std::size_t{256} << 10;

}  // namespace

int main(int argc, char** argv) {
  using namespace veskan;
  platform::fixHeapRules();
  // Too little memory to start: the program ends at once, with nothing written.
  if (!platform::roomFor(ROOM_TO_START)) return static_cast<int>(ExitStatus::FAILURE);
  platform::openClosedStandardStreams();
  platform::Signals signals;
  int status = static_cast<int>(ExitStatus::FAILURE);
  int lost_output = 0;  // the errno with which standard output failed; 0 while it did not
  try {
    Console console(0, 1, completeTyped);
    ExitStatus ran = ExitStatus::FAILURE;
    {
      platform::FileSystem file_system;
      // The console's own files are open: a command may not create them or read its output.
      file_system.holdStandardStream(0, /*writing=*/false);
      file_system.holdStandardStream(1, /*writing=*/true);
      Cli cli(platform::commandTail(argc, argv));
      // The file commands write to the console in order with the output file's bytes.
      OrderedConsole ordered_console(console);
      InputFile input_file(file_system, &ordered_console);
      OutputFile output_file(file_system, ordered_console);
      IncludeFile include_file(file_system, ordered_console);
      PagedFile paged_file(ordered_console, input_file, output_file, include_file);
      Veskan veskan(console, cli, paged_file, signals);
      ran = veskan.run();
    }
    try {
      console.flush();
      status = static_cast<int>(ran);
    } catch (...) {
      // The last output could not be written: that is a failure too.
    }
    // Every write of standard output is over: a failure of any of them, even one dropped
    // during the session, is said once.
    lost_output = console.outputError();
  } catch (...) {
    // Start-up failed.
  }
  if (lost_output != 0) platform::reportWriteError(lost_output);
  if (status == static_cast<int>(ExitStatus::INTERRUPTED)) {
    // Every file is closed by now: end as the signal that asked for it would have.
    signals.endAsSignalled();
    status = signals.signalledStatus();
  }
  return status;
}
