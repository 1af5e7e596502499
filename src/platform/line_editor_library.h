// The line editor's library (libedit), loaded when a terminal first asks for line editing,
// so that a run that never edits a line (a command given on the command line, input from a
// pipe or a file) does not pay for loading it and the libraries it needs: a third of the
// start-up time. Also the few system facts the editor needs: the terminal type, the
// locale's characters, and standard streams of its own.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

#if defined(VESKAN_HAVE_LIBEDIT)
#include <histedit.h>
#endif

namespace veskan::platform {

#if defined(VESKAN_HAVE_LIBEDIT)
/// The library's functions that the editor calls.
struct LineEditorLibrary {
  decltype(&::el_init) init;
  decltype(&::el_end) end;
  decltype(&::el_get) get;
  decltype(&::el_set) set;
  decltype(&::el_wset) wset;
  decltype(&::el_wgets) wgets;
  decltype(&::el_wline) wline;
  decltype(&::el_winsertstr) winsertstr;
  decltype(&::el_resize) resize;
  decltype(&::el_cursor) cursor;
  decltype(&::history_winit) history_init;
  decltype(&::history_wend) history_end;
  decltype(&::history_w) history;
};

/// Loaded once and kept to the end of the run, like a library linked in; null when this
/// system has no usable line editor.
const LineEditorLibrary* lineEditorLibrary();
#endif

/// The editor reads the locale's characters. UTF-8 is what terminals send, so where the
/// environment names no locale with more than ASCII (C, POSIX), the editor reads UTF-8.
void chooseCharacterSet();
/// False when TERM is unset, empty or dumb.
bool terminalTypeKnownToBeUsable();

using Stream = std::unique_ptr<FILE, decltype(&std::fclose)>;
/// A stream of its own on a copy of fd; null when none can be had.
Stream openStream(int fd, const char* mode);
/// A stream that writes into the size bytes at bytes, and no further; null when none can be
/// had.
Stream openMemoryStream(char* bytes, std::size_t size);

}  // namespace veskan::platform
