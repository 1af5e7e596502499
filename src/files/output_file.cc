/*
 * Creates an output file, attaches it to the ordered console, which carries its lines, and
 * detaches it at close. Both ways of opening go through create, whose platform failures become
 * this class's own or start the dialogue for another name.
 */
#include "files/output_file.h"

#include <string>

#include "lines/line_ends.h"
#include "platform/failure.h"

namespace veskan {

OutputFile::OutputFile(platform::FileSystem& file_system, OrderedConsole& console)
    : file_system_(file_system), console_(console) {}

OutputFile::~OutputFile() {
  // The console keeps a pointer to file_, so the attachment must end before that member is
  // destroyed; bytes not yet handed over are dropped, unlike in close.
  if (isOpen()) console_.release();
}

void OutputFile::create(std::string_view name, Where where) {
  if (isOpen()) throw platform::StatusError();
  file_ = where == Where::BENEATH ? file_system_.createBeneath(name) : file_system_.create(name);
  console_.attach(file_system_, file_);
}

void OutputFile::open(std::string_view name) {
  openOrAsk(name, Where::ANYWHERE);
}

void OutputFile::openBeneath(std::string_view name) {
  openOrAsk(name, Where::BENEATH);
}

void OutputFile::openOrAsk(std::string_view name, Where where) {
  try {
    create(name, where);
  } catch (const platform::StatusError&) {
    throw FileAlreadyOpen();
  } catch (const platform::UseError&) {
    throw CannotCreateFile();
  } catch (const platform::NameError&) {
    openUnderNewName(name);
  }
}

void OutputFile::openUnderNewName(std::string_view refused_name) {
  if (isOpen()) throw FileAlreadyOpen();
  console_.writeLine(std::string(" Cannot create ").append(refused_name));
  Line answer;
  for (;;) {
    console_.write(" Enter New File Name: ");
    console_.console().readAnswer(answer, ANSWER_CAPACITY);
    // Only an unusable name asks again; a UseError leaves the dialogue untranslated, even when
    // openOrAsk started it.
    try {
      create(answer.view());
      return;
    } catch (const platform::NameError&) {
      console_.writeLine(std::string(" Cannot create ").append(answer.view()));
    }
  }
}

void OutputFile::close() {
  if (!isOpen()) throw FileNotOpen();
  // The file is closed whatever happens to its last bytes.
  struct CloseOnExit {
    OutputFile& output;
    ~CloseOnExit() {
      // Release may still give back room through file_, so it comes before the close.
      output.console_.release();
      output.file_.close();
    }
  } close_on_exit{*this};
  console_.detach();
  // Closed here to see the error, which the guard's close would discard; this DiskFull names no
  // part.
  if (const int error = file_.close(); error != 0) throw DiskFull();
}

void OutputFile::write(const Line& line) {
  if (!isOpen()) throw FileNotOpen();
  lines::writeLine(console_.fileBytes(), line.view());
}

void OutputFile::startPart(std::string_view name) {
  if (!isOpen()) throw FileNotOpen();
  console_.startPart(name);
}

void OutputFile::settle() {
  console_.settle();
}

}  // namespace veskan
