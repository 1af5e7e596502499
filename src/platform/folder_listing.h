// The entries of a folder, for file-name completion at the prompt.
#pragma once

#include <string>
#include <vector>

namespace veskan::platform {

struct FolderEntry {
  std::string name;
  bool is_folder = false;
};

/// The entries of a folder ("" is the working folder), "." and ".." left out; empty when it
/// cannot be read.
std::vector<FolderEntry> listFolder(const std::string& folder);

}  // namespace veskan::platform
