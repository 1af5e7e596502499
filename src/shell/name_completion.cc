/*
 * Works out what Tab adds to the text before the cursor. completeTyped cuts off the last word and
 * gives it, with the real folder lister, to completeWord, which keeps the listed names that fit
 * and answers with text to insert, a sorted list of choices, or neither.
 */
#include "shell/name_completion.h"

#include <algorithm>

#include "files/include_file.h"
#include "text/separator.h"
#include "text/typed_text.h"

namespace veskan {
namespace {

using platform::FolderEntry;

bool holdsSeparator(std::string_view name) {
  return std::any_of(name.begin(), name.end(), isSeparator);
}

// The start that all the names share, in whole characters as the line editor takes them,
// so that Tab never inserts part of one (the first byte of two different characters).
std::string commonStart(const std::vector<FolderEntry>& names) {
  // names must not be empty. Each pass cuts common at its first difference from the next name:
  // "main.cc" and "map.h" leave "ma".
  std::wstring common = typedChars(names[0].name);
  for (const FolderEntry& entry : names) {
    const std::wstring chars = typedChars(entry.name);
    common.erase(std::mismatch(common.begin(), common.end(), chars.begin(), chars.end()).first,
                 common.end());
  }
  // Characters made from bytes always give those bytes back.
  return typedBytes(common).value_or(std::string());
}

}  // namespace

Completion completeWord(std::string_view word, const FolderLister& list) {
  if (word.starts_with(IncludeFile::REFERENCE_MARK)) word.remove_prefix(1);
  const std::size_t slash = word.rfind('/');
  // "@src/ma" gives folder "src/" and part "ma"; without a slash the folder is empty.
  const std::string folder(word.substr(0, slash == std::string_view::npos ? 0 : slash + 1));
  const std::string_view part = word.substr(folder.size());

  std::vector<FolderEntry> fits;
  for (FolderEntry& entry : list(folder)) {
    if (!entry.name.starts_with(part) || holdsSeparator(entry.name)) continue;
    if (entry.name.starts_with('.') && !part.starts_with('.')) continue;
    fits.push_back(std::move(entry));
  }
  Completion completion;
  if (fits.empty()) return completion;
  if (fits.size() == 1) {
    completion.insert = fits[0].name.substr(part.size()) + (fits[0].is_folder ? "/" : " ");
    return completion;
  }
  const std::string common = commonStart(fits);
  // If part stops inside a character, common can be shorter than part; this test then keeps substr
  // from throwing, and the choices are listed.
  if (common.size() > part.size()) {
    completion.insert = common.substr(part.size());
    return completion;
  }
  for (const FolderEntry& entry : fits) {
    completion.choices.push_back(entry.name + (entry.is_folder ? "/" : ""));
  }
  std::sort(completion.choices.begin(), completion.choices.end());
  return completion;
}

Completion completeTyped(std::string_view typed) {
  const auto separator = std::find_if(typed.rbegin(), typed.rend(), isSeparator);
  // In "list src/ma" the last separator has index 4, so the distance is 5 and "src/ma" remains;
  // without a separator it is 0.
  return completeWord(typed.substr(static_cast<std::size_t>(typed.rend() - separator)),
                      platform::listFolder);
}

}  // namespace veskan
