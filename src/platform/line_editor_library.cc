/*
 * Looks up the line-editing functions at run time, so a missing library yields null instead of
 * keeping the program from starting. The function table is filled on the first request and shared
 * from then on; a failed load is remembered too. The locale choice, terminal check and stream
 * helpers do not depend on it and are built even without VESKAN_HAVE_LIBEDIT.
 */
#include "platform/line_editor_library.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#if defined(VESKAN_HAVE_LIBEDIT)
#include <dlfcn.h>

#include <optional>
#include <type_traits>
#endif

namespace veskan::platform {

#if defined(VESKAN_HAVE_LIBEDIT)
namespace {

std::optional<LineEditorLibrary> loadLineEditorLibrary() {
  void* const library = ::dlopen(VESKAN_LIBEDIT_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  LineEditorLibrary editor{};
  bool found = true;
  auto find = [&](auto& function, const char* name) {
    void* const symbol = ::dlsym(library, name);
    // One missing symbol keeps found false, whatever the later lookups give.
    found = found && symbol != nullptr;
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
  };
  find(editor.init, "el_init");
  find(editor.end, "el_end");
  find(editor.get, "el_get");
  find(editor.set, "el_set");
  find(editor.wset, "el_wset");
  find(editor.wgets, "el_wgets");
  find(editor.wline, "el_wline");
  find(editor.winsertstr, "el_winsertstr");
  find(editor.resize, "el_resize");
  find(editor.cursor, "el_cursor");
  find(editor.history_init, "history_winit");
  find(editor.history_end, "history_wend");
  find(editor.history, "history_w");
  if (!found) {
    ::dlclose(library);
    return std::nullopt;
  }
  // The library stays loaded, since closing it would leave these function pointers dangling.
  return editor;
}

}  // namespace

const LineEditorLibrary* lineEditorLibrary() {
  static const std::optional<LineEditorLibrary> loaded = loadLineEditorLibrary();
  return loaded ? &*loaded : nullptr;
}
#endif

void chooseCharacterSet() {
  std::setlocale(LC_CTYPE, "");
  // Only plain ASCII is replaced; a single-byte set such as ISO-8859-1 is kept.
  if (MB_CUR_MAX == 1 && std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "");
  }
}

bool terminalTypeKnownToBeUsable() {
  const char* type = std::getenv("TERM");
  return type != nullptr && *type != '\0' && std::strcmp(type, "dumb") != 0;
}

Stream openStream(int fd, const char* mode) {
  // The stream owns a duplicate, so closing it leaves fd open.
  const int copy = ::dup(fd);
  if (copy < 0) return {nullptr, &std::fclose};
  Stream file(::fdopen(copy, mode), &std::fclose);
  // A failed fdopen takes no ownership, so the copy would leak here.
  if (!file) ::close(copy);
  return file;
}

// The buffer must outlive the stream, as flushing and closing still write to it.
Stream openMemoryStream(char* bytes, std::size_t size) {
  return {::fmemopen(bytes, size, "w"), &std::fclose};
}

}  // namespace veskan::platform
