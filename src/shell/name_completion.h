// File-name completion at the prompt. Only names that VESKAN reads back as one word are
// offered: a name holding a separator cannot be typed as a word at the prompt, so it is
// left out rather than escaped in a way VESKAN would not undo. A leading '@' (an include
// argument) is kept.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/edited_input.h"
#include "platform/folder_listing.h"

namespace veskan {

using FolderLister = std::function<std::vector<platform::FolderEntry>(const std::string&)>;

/// How word, the text typed since the last separator, goes on. One name that fits is
/// completed with '/' when it is a folder and a blank otherwise; several give their common
/// start, or the list of them when that adds nothing. Names starting with '.' fit only a
/// word whose last part starts with '.'. The common start ends between whole characters of
/// the current locale as the line editor decodes them (typed_text.h): where the editor reads
/// UTF-8, the C and POSIX locales included, a character of several bytes is never split; a
/// byte that begins no character is one of its own.
Completion completeWord(std::string_view word, const FolderLister& list);

/// Completes the last word of typed, the bytes before the cursor, from the file system.
Completion completeTyped(std::string_view typed);

}  // namespace veskan
