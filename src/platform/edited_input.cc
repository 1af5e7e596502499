#include "platform/edited_input.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/failure.h"
#include "platform/signals.h"
#include "platform/typed_text.h"

#if defined(VESKAN_HAVE_LIBEDIT)
#include <dlfcn.h>
#include <histedit.h>

#include <optional>
#include <type_traits>
#endif

namespace veskan::platform {

#if defined(VESKAN_HAVE_LIBEDIT)
namespace {

constexpr int HISTORY_SIZE = 500;

using File = std::unique_ptr<FILE, decltype(&std::fclose)>;

// The line editor's functions. The library is loaded when a terminal first asks for line
// editing, so that a run that never edits a line (a command given on the command line,
// input from a pipe or a file) does not pay for loading it and the libraries it needs: a
// third of the start-up time.
struct LineEditor {
  decltype(&::el_init) init;
  decltype(&::el_end) end;
  decltype(&::el_get) get;
  decltype(&::el_set) set;
  decltype(&::el_wset) wset;
  decltype(&::el_wgets) wgets;
  decltype(&::el_wline) wline;
  decltype(&::el_winsertstr) winsertstr;
  decltype(&::history_winit) history_init;
  decltype(&::history_wend) history_end;
  decltype(&::history_w) history;
};

std::optional<LineEditor> loadLineEditor() {
  void* const library = ::dlopen(VESKAN_LIBEDIT_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  LineEditor editor{};
  bool found = true;
  auto find = [&](auto& function, const char* name) {
    void* const symbol = ::dlsym(library, name);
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
  find(editor.history_init, "history_winit");
  find(editor.history_end, "history_wend");
  find(editor.history, "history_w");
  if (!found) {
    ::dlclose(library);
    return std::nullopt;
  }
  return editor;
}

// Loaded once and kept to the end of the run, like a library linked in; null when this
// system has no usable line editor, and plain reading serves.
const LineEditor* lineEditor() {
  static const std::optional<LineEditor> loaded = loadLineEditor();
  return loaded ? &*loaded : nullptr;
}

// The editor reads the locale's characters. UTF-8 is what terminals send, so where the
// environment names no locale with more than ASCII (C, POSIX), the editor reads UTF-8.
void chooseCharacterSet() {
  std::setlocale(LC_CTYPE, "");
  if (MB_CUR_MAX == 1 && std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "");
  }
}

bool terminalTypeKnownToBeUsable() {
  const char* type = std::getenv("TERM");
  return type != nullptr && *type != '\0' && std::strcmp(type, "dumb") != 0;
}

File openStream(int fd, const char* mode) {
  const int copy = ::dup(fd);
  if (copy < 0) return {nullptr, &std::fclose};
  File file(::fdopen(copy, mode), &std::fclose);
  if (!file) ::close(copy);
  return file;
}

}  // namespace

struct EditedInput::Editor {
  Editor(const LineEditor& functions, int input, File in_stream, File out_stream)
      : edit(functions), input_fd(input), in(std::move(in_stream)), out(std::move(out_stream)) {}
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;
  ~Editor() {
    if (line_editor != nullptr) edit.end(line_editor);
    if (history != nullptr) edit.history_end(history);
  }

  static Editor& of(EditLine* line_editor) {
    void* data = nullptr;
    lineEditor()->get(line_editor, EL_CLIENTDATA, &data);
    return *static_cast<Editor*>(data);
  }

  // Reads the next typed character; 1, or 0 at the end of input, or -1 with errno set.
  static int readChar(EditLine* line_editor, wchar_t* c) {
    Editor& editor = of(line_editor);
    while (editor.typed.empty()) {
      if (editor.input_ended) return 0;
      try {
        waitForInput(editor.input_fd);
      } catch (const Interrupted&) {
        errno = EINTR;
        return -1;
      }
      char byte = 0;
      const ssize_t n = ::read(editor.input_fd, &byte, 1);
      if (n < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      if (n == 0) {
        editor.input_ended = true;
        editor.decoder.finish(editor.typed);
      } else {
        editor.decoder.add(byte, editor.typed);
      }
    }
    *c = editor.typed.front();
    editor.typed.erase(0, 1);
    return 1;
  }

  static wchar_t* prompt(EditLine* line_editor) { return of(line_editor).shown_prompt.data(); }

  static unsigned char complete(EditLine* line_editor, int /*key*/) {
    Editor& editor = of(line_editor);
    const LineInfoW* line = editor.edit.wline(line_editor);
    const std::wstring_view before(line->buffer,
                                   static_cast<std::size_t>(line->cursor - line->buffer));
    const std::optional<std::string> typed = typedBytes(before);
    if (!typed) return CC_REFRESH_BEEP;
    const Completion completion = editor.completer(*typed);
    if (!completion.insert.empty()) {
      editor.edit.winsertstr(line_editor, typedChars(completion.insert).c_str());
      return CC_REFRESH;
    }
    if (completion.choices.empty()) return CC_REFRESH_BEEP;
    std::string shown = "\n";
    for (const std::string& choice : completion.choices) (shown += choice) += "  ";
    shown += '\n';
    std::fwrite(shown.data(), 1, shown.size(), editor.out.get());
    std::fflush(editor.out.get());
    return CC_REDISPLAY;
  }

  const LineEditor& edit;
  Completer completer;
  int input_fd;
  File in;
  File out;
  std::array<char, 256> error_bytes{};
  File errors{nullptr, &std::fclose};
  EditLine* line_editor = nullptr;
  HistoryW* history = nullptr;
  TypedDecoder decoder;
  std::wstring typed;  // characters read and not yet taken by the editor
  bool input_ended = false;
  std::wstring shown_prompt;
};

std::unique_ptr<EditedInput> EditedInput::open(int input_fd, int output_fd, std::string& prompt,
                                               Completer complete) {
  if (!terminalTypeKnownToBeUsable()) return nullptr;
  const LineEditor* const edit = lineEditor();
  if (edit == nullptr) return nullptr;
  chooseCharacterSet();
  File in = openStream(input_fd, "r");
  File out = openStream(output_fd, "w");
  if (!in || !out) return nullptr;
  auto editor = std::make_unique<Editor>(*edit, input_fd, std::move(in), std::move(out));
  editor->completer = std::move(complete);
  // What the editor has to say about the terminal is caught here: a message means that it
  // does not know the terminal type, and plain reading serves instead, silently.
  editor->errors.reset(::fmemopen(editor->error_bytes.data(), editor->error_bytes.size(), "w"));
  if (!editor->errors) return nullptr;
  editor->line_editor =
      edit->init("veskan", editor->in.get(), editor->out.get(), editor->errors.get());
  if (editor->line_editor == nullptr) return nullptr;
  std::fflush(editor->errors.get());
  if (std::ftell(editor->errors.get()) != 0) return nullptr;
  editor->history = edit->history_init();
  if (editor->history == nullptr) return nullptr;
  HistEventW event;
  edit->history(editor->history, &event, H_SETSIZE, HISTORY_SIZE);

  EditLine* const line_editor = editor->line_editor;
  edit->wset(line_editor, EL_EDITOR, L"emacs");
  edit->wset(line_editor, EL_SIGNAL, 0);
  edit->set(line_editor, EL_CLIENTDATA, editor.get());
  edit->wset(line_editor, EL_PROMPT, &Editor::prompt);
  edit->wset(line_editor, EL_GETCFN, &Editor::readChar);
  edit->wset(line_editor, EL_HIST, edit->history, editor->history);
  edit->wset(line_editor, EL_ADDFN, L"veskan-complete", L"Complete a file name", &Editor::complete);
  edit->wset(line_editor, EL_BIND, L"^I", L"veskan-complete", nullptr);
  return std::make_unique<EditedInput>(std::move(editor), prompt);
}

EditedInput::EditedInput(std::unique_ptr<Editor> editor, std::string& prompt)
    : editor_(std::move(editor)), prompt_(prompt) {}

EditedInput::~EditedInput() = default;

std::size_t EditedInput::readSome(char* buffer, std::size_t capacity) {
  while (pending_.empty()) {
    editor_->shown_prompt = typedChars(std::exchange(prompt_, std::string()));
    int count = 0;
    const wchar_t* line = editor_->edit.wgets(editor_->line_editor, &count);
    if (line == nullptr || count <= 0) {
      if (count == 0) return 0;
      if (errno != EINTR) throw DeviceError(errno);
      throwIfInterrupted();
      continue;
    }
    const std::wstring_view typed(line, static_cast<std::size_t>(count));
    const std::wstring_view entry = typed.substr(0, typed.find(L'\n'));
    if (!entry.empty() && entry.find(L'\0') == std::wstring_view::npos) {
      HistEventW event;
      editor_->edit.history(editor_->history, &event, H_ENTER, std::wstring(entry).c_str());
    }
    std::optional<std::string> bytes = typedBytes(typed);
    if (!bytes) {
      // Never reached with characters the editor read itself; refused rather than changed.
      static constexpr std::string_view REFUSED =
          " Line not taken: it holds a character that cannot be passed on\n";
      std::fwrite(REFUSED.data(), 1, REFUSED.size(), editor_->out.get());
      std::fflush(editor_->out.get());
      continue;
    }
    pending_ = std::move(*bytes);
    if (!pending_.ends_with('\n')) pending_ += '\n';
  }
  const std::size_t n = std::min(capacity, pending_.size());
  std::memcpy(buffer, pending_.data(), n);
  pending_.erase(0, n);
  return n;
}

#else

struct EditedInput::Editor {};

std::unique_ptr<EditedInput> EditedInput::open(int, int, std::string&, Completer) {
  return nullptr;
}

EditedInput::EditedInput(std::unique_ptr<Editor> editor, std::string& prompt)
    : editor_(std::move(editor)), prompt_(prompt) {}

EditedInput::~EditedInput() = default;

std::size_t EditedInput::readSome(char*, std::size_t) {
  return 0;
}

#endif

}  // namespace veskan::platform
