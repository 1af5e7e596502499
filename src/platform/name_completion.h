// File-name completion for the line editor. Only names that VESKAN reads back as one word
// are offered: a name holding a separator (a character with code 0 to 32) cannot be typed
// as a word at the prompt, so it is left out rather than escaped in a way VESKAN would not
// undo. A leading '@' (an include argument) is kept.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace veskan::platform {

struct FolderEntry {
  std::string name;
  bool is_folder = false;
};

/// The entries of a folder ("" is the working folder), "." and ".." left out; empty when it
/// cannot be read.
std::vector<FolderEntry> listFolder(const std::string& folder);

struct Completion {
  std::string insert;                ///< the bytes to add after the word
  std::vector<std::string> choices;  ///< when nothing can be added: the names that fit
};

/// How word, the text typed since the last separator, goes on. One name that fits is
/// completed with '/' when it is a folder and a blank otherwise; several give their common
/// start, or the list of them when that adds nothing. Names starting with '.' fit only a
/// word whose last part starts with '.'.
Completion completeWord(std::string_view word,
                        const std::function<std::vector<FolderEntry>(const std::string&)>& list);

}  // namespace veskan::platform
