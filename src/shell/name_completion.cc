#include "shell/name_completion.h"

#include <algorithm>

#include "files/include_file.h"
#include "text/separator.h"

namespace veskan {
namespace {

using platform::Completion;
using platform::FolderEntry;

bool holdsSeparator(std::string_view name) {
  return std::any_of(name.begin(), name.end(), isSeparator);
}

}  // namespace

Completion completeWord(std::string_view word, const FolderLister& list) {
  if (word.starts_with(IncludeFile::REFERENCE_MARK)) word.remove_prefix(1);
  const std::size_t slash = word.rfind('/');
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
  std::size_t common = fits[0].name.size();
  for (const FolderEntry& entry : fits) {
    const auto [differs, unused] = std::mismatch(
        fits[0].name.begin(), fits[0].name.begin() + static_cast<std::ptrdiff_t>(common),
        entry.name.begin(), entry.name.end());
    common = static_cast<std::size_t>(differs - fits[0].name.begin());
  }
  if (common > part.size()) {
    completion.insert = fits[0].name.substr(part.size(), common - part.size());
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
  return completeWord(typed.substr(static_cast<std::size_t>(typed.rend() - separator)),
                      platform::listFolder);
}

}  // namespace veskan
