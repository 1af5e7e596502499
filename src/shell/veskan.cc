#include "shell/veskan.h"

#include <optional>
#include <string>
#include <utility>

#include "platform/failure.h"
#include "platform/signals.h"
#include "text/parser.h"

namespace veskan {

Veskan::Veskan(Console& console, Cli& cli, PagedFile& paged_file, platform::Signals& signals)
    : console_(console), cli_(cli), paged_file_(paged_file), signals_(signals) {}

ExitStatus Veskan::run() {
  try {
    cli_.initialize(PROGRAM_NAME);
    if (cli_.argumentCount() == 1) return interactive();
    return oneShot();
  } catch (...) {
    // A failure outside a command's own handlers ends the program without a message.
    return takeStop() == platform::StopRequest::NONE ? ExitStatus::FAILURE
                                                     : ExitStatus::INTERRUPTED;
  }
}

ExitStatus Veskan::interactive() {
  console_.editTypedLines();
  console_.writeLine(VERSION_BANNER);
  console_.writeLine(HELP_HINT);
  for (;;) {
    try {
      // After Ctrl-C at the prompt the typed line is dropped, and the console has ended its
      // row: a fresh prompt follows.
      console_.write(PROMPT);
      console_.readLine(input_line_);
      parser(input_line_, word_count_, verb_, words_);
      if (word_count_ > 0) {
        if (isCommand("exit ", "x ")) return ExitStatus::SUCCESS;
        if (!dispatch()) console_.writeLine(std::string(INVALID_COMMAND) + convert(verb_));
      }
    } catch (const platform::EndError&) {
      // Standard input is used up: end as exit does; on a terminal, leave the line clean.
      if (console_.inputIsTerminal()) console_.writeLine("");
      return ExitStatus::SUCCESS;
    } catch (...) {
      // Every other failure in a cycle is dropped; the next cycle prompts again.
    }
    // Ctrl-C leaves a shell that someone types to running; any other stop ends it.
    const platform::StopRequest stop = takeStop();
    if (stop == platform::StopRequest::END ||
        (stop == platform::StopRequest::INTERRUPT && !console_.inputIsTerminal())) {
      return ExitStatus::INTERRUPTED;
    }
    if (stop != platform::StopRequest::NONE) signals_.goOn();
  }
}

ExitStatus Veskan::oneShot() {
  const std::size_t count = cli_.argumentCount();
  const Line typed_verb = convert(cli_.argument(1) + " ");
  verb_ = tolower(typed_verb);
  word_count_ = static_cast<int>(count - 1);
  LineList* tail = &words_;
  for (std::size_t i = 2; i < count; ++i) {
    *tail = std::make_unique<LineNode>();
    (*tail)->item = convert(cli_.argument(i));
    tail = &(*tail)->next;
  }
  if (isCommand("exit ", "x ")) return ExitStatus::SUCCESS;
  const std::optional<CommandOutcome> outcome = dispatch();
  if (takeStop() != platform::StopRequest::NONE) return ExitStatus::INTERRUPTED;
  if (!outcome) {
    console_.writeLine(std::string(INVALID_COMMAND) + convert(verb_));
    return ExitStatus::MISUSE;
  }
  return exitStatusFor(*outcome);
}

platform::StopRequest Veskan::takeStop() {
  if (platform::interruptionNoted()) {
    // While the stop is noted the console's text goes out only as far as it can at once,
    // so a full pipe cannot hold the end of the program up.
    try {
      console_.flush();
    } catch (...) {
      // What could not be written is dropped.
    }
  }
  return signals_.take();
}

std::optional<CommandOutcome> Veskan::dispatch() {
  if (isCommand("help ", "h ")) {
    help();
    return CommandOutcome::DONE;
  }
  if (isCommand("check ", "c ")) return paged_file_.computeChecksum(word_count_, words_);
  if (isCommand("include ", "i ")) return paged_file_.makeIncludeFile(word_count_, words_);
  if (isCommand("list ", "l ")) return paged_file_.list(word_count_, words_);
  if (isCommand("page ", "p ")) return paged_file_.create(word_count_, words_);
  if (isCommand("unpage ", "u ")) return paged_file_.unpage(word_count_, words_);
  return std::nullopt;
}

bool Veskan::isCommand(std::string_view long_name, std::string_view short_name) const {
  std::string_view verb = verb_.view();
  if (verb.starts_with('-')) verb.remove_prefix(1);
  return verb.starts_with(long_name) || verb.starts_with(short_name);
}

void Veskan::spacer() {
  console_.write("                  ");
}

void Veskan::help() {
  console_.writeLine(" Command Summary");
  console_.writeLine("  help or h   - this summary");
  spacer();
  console_.writeLine("Syntax: help");
  console_.writeLine("  exit or x   - exit from program");
  spacer();
  console_.writeLine("Syntax: exit");
  console_.writeLine("  include or i- list components into an include file");
  spacer();
  console_.writeLine("Syntax: include paged_file_name output_include_file");
  console_.writeLine("  list or l   - list components of paged file");
  spacer();
  console_.writeLine("Syntax: list paged_file_name");
  console_.writeLine("  page or p   - create paged file from include file");
  spacer();
  console_.writeLine("Syntax: page [@include_file_name|file_name]+ paged_file_name");
  console_.writeLine("  unpage or u - extract components from paged file");
  spacer();
  console_.writeLine("Syntax: unpage paged_file_name");
}

}  // namespace veskan
