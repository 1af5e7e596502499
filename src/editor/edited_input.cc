#include "editor/edited_input.h"

#include <termios.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/descriptor.h"
#include "platform/failure.h"
#include "platform/line_editor_library.h"
#include "platform/signals.h"
#include "platform/terminal_modes.h"
#include "platform/terminal_signals.h"
#include "text/typed_text.h"

#if defined(VESKAN_HAVE_LIBEDIT)
#include <optional>
#endif

namespace veskan {

#if defined(VESKAN_HAVE_LIBEDIT)
namespace {

using platform::Interrupted;
using platform::TerminalSignal;
using platform::TerminalSignals;
using File = platform::Stream;
using LineEditor = platform::LineEditorLibrary;

constexpr int HISTORY_SIZE = 500;

// Keys that the editor is handed by the program itself, never typed: the decoder turns
// every character from U+0080 to U+009F (the C1 controls) into stand-ins, so none of these
// reaches the editor from the keyboard.
constexpr wchar_t MOVE_TO_START_KEY = 0x9C;  // the cursor to the start, with the old width
constexpr wchar_t REDRAW_KEY = 0x9D;         // the line drawn afresh at the new width
constexpr wchar_t MOVE_TO_END_KEY = 0x9E;    // the cursor after the line, before it is left

}  // namespace

struct EditedInput::Editor {
  Editor(const LineEditor& functions, int input, File in_stream, File out_stream)
      : edit(functions), input_fd(input), in(std::move(in_stream)), out(std::move(out_stream)) {}
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;
  ~Editor() {
    if (line_editor != nullptr) {
      // The editor would put the terminal back with the input typed ahead discarded, which
      // the shell that reads next would never see: it is told to keep off the terminal,
      // and the modes found at the start are put back once the output has gone out.
      edit.set(line_editor, EL_EDITMODE, 0);
      edit.end(line_editor);
    }
    putModes(found_modes);
    for (HistoryW* const kept : {commands, answers}) {
      if (kept != nullptr) edit.history_end(kept);
    }
  }

  static Editor& of(EditLine* line_editor) {
    void* data = nullptr;
    platform::lineEditorLibrary()->get(line_editor, EL_CLIENTDATA, &data);
    return *static_cast<Editor*>(data);
  }

  // Reads the next typed character; 1, or 0 at the end of input, or -1 with errno set.
  static int readChar(EditLine* line_editor, wchar_t* c) {
    Editor& editor = of(line_editor);
    // The editor has the terminal in its own modes by the first key of a line.
    if (!editor.editing_modes) editor.editing_modes = platform::terminalModes(editor.input_fd);
    while (editor.typed.empty()) {
      if (std::exchange(editor.leaving, false)) {
        errno = EINTR;
        return -1;
      }
      if (editor.input_ended) return 0;
      bool signalled = false;
      {
        const TerminalSignals::Held held;
        try {
          signalled =
              platform::waitForInputOr(editor.input_fd, editor.terminal_signals.descriptor());
        } catch (const Interrupted&) {
          // The line is left with the cursor after it (a long line fills several rows).
          editor.leaving = true;
          editor.typed += MOVE_TO_END_KEY;
          break;
        }
        if (signalled) {
          editor.follow(editor.terminal_signals.take());
          continue;
        }
      }
      char byte = 0;
      const long n = platform::readOnce(editor.input_fd, &byte, 1);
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

  // Sets the terminal's modes, once the output has gone out; nothing when none are known.
  void putModes(const std::optional<termios>& modes) const {
    if (modes) platform::setTerminalModes(input_fd, *modes);
  }

  // What the terminal said while the editor waited; called with its signals held.
  void follow(TerminalSignal signal) {
    switch (signal) {
      case TerminalSignal::NONE:
        return;
      case TerminalSignal::RESIZED: {
        // The rows of the line are known at the old width only: the cursor goes to the
        // start with it, and comes back where it was once the line is drawn anew.
        const LineInfoW* line = edit.wline(line_editor);
        cursor_to_restore = static_cast<int>(line->cursor - line->buffer);
        typed += MOVE_TO_START_KEY;
        typed += REDRAW_KEY;
        return;
      }
      case TerminalSignal::SUSPENDED:
        // Stopped, the program leaves the terminal as it found it to the shell.
        putModes(found_modes);
        terminal_signals.stopHere();
        [[fallthrough]];
      case TerminalSignal::CONTINUED:
        // The shell that resumed the program has the terminal in its own modes, and the
        // line's row is gone or written over: the editor's modes come back, the line is
        // drawn again where the cursor is.
        putModes(editing_modes);
        cursor_to_restore.reset();
        typed += REDRAW_KEY;
        return;
    }
  }

  // Draws the prompt and line afresh from the start of the cursor's row, at the width the
  // terminal has now, with everything below cleared.
  static unsigned char redraw(EditLine* line_editor, int /*key*/) {
    Editor& editor = of(line_editor);
    std::fputc('\r', editor.out.get());
    std::fputs(editor.clear_to_end.c_str(), editor.out.get());
    std::fflush(editor.out.get());
    editor.edit.resize(line_editor);
    if (const std::optional<int> at = std::exchange(editor.cursor_to_restore, std::nullopt)) {
      editor.edit.cursor(line_editor, *at);
    }
    return CC_REDISPLAY;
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
  HistoryW* commands = nullptr;
  HistoryW* answers = nullptr;
  TypedDecoder decoder;
  std::wstring typed;  // characters read and not yet taken by the editor
  bool input_ended = false;
  bool leaving = false;  // a stop ends the line once the cursor is after it
  std::wstring shown_prompt;
  TerminalSignals terminal_signals;
  std::optional<termios> found_modes;    // the terminal's modes before the editor came
  std::optional<termios> editing_modes;  // the editor's modes for the current line
  std::optional<int> cursor_to_restore;  // where the cursor goes once the line is redrawn
  std::string clear_to_end;              // the terminal's code that clears to its end
};

std::unique_ptr<EditedInput> EditedInput::open(int input_fd, int output_fd, std::string& prompt,
                                               Completer complete) {
  if (!platform::terminalTypeKnownToBeUsable()) return nullptr;
  const LineEditor* const edit = platform::lineEditorLibrary();
  if (edit == nullptr) return nullptr;
  platform::chooseCharacterSet();
  File in = platform::openStream(input_fd, "r");
  File out = platform::openStream(output_fd, "w");
  if (!in || !out) return nullptr;
  auto editor = std::make_unique<Editor>(*edit, input_fd, std::move(in), std::move(out));
  editor->completer = std::move(complete);
  editor->found_modes = platform::terminalModes(input_fd);
  // What the editor has to say about the terminal is caught here: a message means that it
  // does not know the terminal type, and plain reading serves instead, silently.
  editor->errors =
      platform::openMemoryStream(editor->error_bytes.data(), editor->error_bytes.size());
  if (!editor->errors) return nullptr;
  editor->line_editor =
      edit->init("veskan", editor->in.get(), editor->out.get(), editor->errors.get());
  if (editor->line_editor == nullptr) return nullptr;
  std::fflush(editor->errors.get());
  if (std::ftell(editor->errors.get()) != 0) return nullptr;
  for (HistoryW** const history : {&editor->commands, &editor->answers}) {
    *history = edit->history_init();
    if (*history == nullptr) return nullptr;
    HistEventW event;
    edit->history(*history, &event, H_SETSIZE, HISTORY_SIZE);
  }

  EditLine* const line_editor = editor->line_editor;
  edit->wset(line_editor, EL_EDITOR, L"emacs");
  // The program's own handlers stay in place: the editor learns of the terminal's signals
  // from readChar, which takes them while it waits.
  edit->wset(line_editor, EL_SIGNAL, 0);
  // The terminal hands on carriage return and line feed as they are typed (Enter ends the
  // line either way), so that the one quoted with Ctrl-V is the one inserted.
  edit->wset(line_editor, EL_SETTY, L"-d", L"-icrnl", L"-inlcr", nullptr);
  edit->set(line_editor, EL_CLIENTDATA, editor.get());
  edit->wset(line_editor, EL_PROMPT, &Editor::prompt);
  edit->wset(line_editor, EL_GETCFN, &Editor::readChar);
  edit->wset(line_editor, EL_HIST, edit->history, editor->commands);
  edit->wset(line_editor, EL_ADDFN, L"veskan-complete", L"Complete a file name", &Editor::complete);
  edit->wset(line_editor, EL_BIND, L"^I", L"veskan-complete", nullptr);
  edit->wset(line_editor, EL_ADDFN, L"veskan-redraw", L"Redraw the line", &Editor::redraw);
  const std::array<std::pair<wchar_t, const wchar_t*>, 3> own_keys = {{
      {MOVE_TO_START_KEY, L"ed-move-to-beg"},
      {REDRAW_KEY, L"veskan-redraw"},
      {MOVE_TO_END_KEY, L"ed-move-to-end"},
  }};
  for (const auto& [key, function] : own_keys) {
    const std::array<wchar_t, 2> name = {key, L'\0'};
    edit->wset(line_editor, EL_BIND, name.data(), function, nullptr);
  }
  // The codes that terminals send for Home, End, Delete and Ctrl with an arrow, whatever
  // the terminal type says of them: a terminal inside another (tmux, screen) or the
  // console sends some that its entry does not name, and these would be typed in instead.
  const std::array<std::pair<const wchar_t*, const wchar_t*>, 11> terminal_keys = {{
      {L"\\e[1~", L"ed-move-to-beg"},
      {L"\\e[7~", L"ed-move-to-beg"},
      {L"\\e[H", L"ed-move-to-beg"},
      {L"\\eOH", L"ed-move-to-beg"},
      {L"\\e[4~", L"ed-move-to-end"},
      {L"\\e[8~", L"ed-move-to-end"},
      {L"\\e[F", L"ed-move-to-end"},
      {L"\\eOF", L"ed-move-to-end"},
      {L"\\e[3~", L"ed-delete-next-char"},
      {L"\\e[1;5D", L"ed-prev-word"},
      {L"\\e[1;5C", L"em-next-word"},
  }};
  for (const auto& [keys, function] : terminal_keys) {
    edit->wset(line_editor, EL_BIND, keys, function, nullptr);
  }
  const char* clear_to_end = nullptr;
  if (edit->get(line_editor, EL_GETTC, "cd", &clear_to_end, nullptr) == 0 &&
      clear_to_end != nullptr) {
    editor->clear_to_end = clear_to_end;
  }
  return std::make_unique<EditedInput>(std::move(editor), prompt);
}

EditedInput::EditedInput(std::unique_ptr<Editor> editor, std::string& prompt)
    : editor_(std::move(editor)), prompt_(prompt) {}

EditedInput::~EditedInput() = default;

std::size_t EditedInput::readSome(char* buffer, std::size_t capacity) {
  while (pending_.empty()) {
    editor_->shown_prompt = typedChars(std::exchange(prompt_, std::string()));
    HistoryW* const history = history_ == History::ANSWERS ? editor_->answers : editor_->commands;
    editor_->edit.wset(editor_->line_editor, EL_HIST, editor_->edit.history, history);
    editor_->editing_modes.reset();
    editor_->leaving = false;
    int count = 0;
    const wchar_t* line = editor_->edit.wgets(editor_->line_editor, &count);
    if (line == nullptr || count <= 0) {
      if (count == 0) return 0;
      if (errno != EINTR) throw platform::DeviceError(errno);
      platform::throwIfInterrupted();
      continue;
    }
    const std::wstring_view typed(line, static_cast<std::size_t>(count));
    const std::wstring_view entry = typed.substr(0, typed.find(L'\n'));
    if (!entry.empty() && entry.find(L'\0') == std::wstring_view::npos) {
      HistEventW event;
      editor_->edit.history(history, &event, H_ENTER, std::wstring(entry).c_str());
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

}  // namespace veskan
