/*
 * Works out how a partly typed path goes on. completeWord splits the word at its last slash, asks
 * the list callback for the entries of the folder part, keeps those that fit the rest, and returns
 * either bytes to insert or sorted choices. It reaches folders only through that callback;
 * listFolder has the matching signature and reads a real directory.
 */
#include "platform/name_completion.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace veskan::platform {
namespace {

constexpr unsigned char LAST_SEPARATOR = 32;

bool holdsSeparator(std::string_view name) {
  // The cast keeps bytes from 128 up, as in UTF-8 names, from turning negative and counting as
  // separators where char is signed.
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= LAST_SEPARATOR; });
}

}  // namespace

std::vector<FolderEntry> listFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  const std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.empty() ? "." : folder.c_str()));
  if (!dir) return entries;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    // Flag 0 follows symbolic links, so a link to a folder counts as one; a failed look leaves
    // is_folder false.
    const bool is_folder =
        ::fstatat(::dirfd(dir.get()), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
    entries.push_back({std::string(name), is_folder});
  }
  return entries;
}

Completion completeWord(std::string_view word,
                        const std::function<std::vector<FolderEntry>(const std::string&)>& list) {
  if (word.starts_with('@')) word.remove_prefix(1);
  const std::size_t slash = word.rfind('/');
  // The folder keeps its slash: "src/na" gives "src/" and "na".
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
  // common can only shrink: for "net.cc" and "net.h" it goes from 6 to 4, so the part "ne" gets
  // "t." inserted.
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

}  // namespace veskan::platform
