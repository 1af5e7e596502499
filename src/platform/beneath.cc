#include "platform/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "platform/descriptor.h"

namespace veskan::platform {
namespace {

// The kernel's own limit of links in one name; one more is ELOOP, as in the kernel's walk.
constexpr int MOST_LINKS = 40;

int failWith(int error_number) {
  errno = error_number;
  return -1;
}

// The target of the link part in folder; false, errno set, when part is no link.
bool readLink(int folder, const std::string& part, std::string& target) {
  std::array<char, PATH_MAX> buffer{};
  const ssize_t length = ::readlinkat(folder, part.c_str(), buffer.data(), buffer.size());
  if (length < 0) return false;
  if (static_cast<std::size_t>(length) == buffer.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  target.assign(buffer.data(), static_cast<std::size_t>(length));
  return true;
}

}  // namespace

int openBeneathByKernel(int folder, const std::string& name, int flags, mode_t mode) {
#if defined(SYS_openat2)
  open_how how{};
  how.flags = static_cast<unsigned int>(flags);
  how.mode = (flags & O_CREAT) != 0 ? mode : 0;
  how.resolve = RESOLVE_BENEATH;
  return static_cast<int>(::syscall(SYS_openat2, folder, name.c_str(), &how, sizeof how));
#else
  (void)folder, (void)name, (void)flags, (void)mode;
  return failWith(ENOSYS);
#endif
}

int openBeneathByWalk(int folder, const std::string& name, int flags, mode_t mode) {
  // The folders entered below folder, the deepest last: ".." leaves it, and ".." with none
  // entered would leave folder itself.
  std::vector<Descriptor> entered;
  const auto here = [&] { return entered.empty() ? folder : entered.back().get(); };
  std::string rest = name;
  std::size_t at = 0;
  int links = 0;
  if (rest.starts_with('/')) return failWith(EXDEV);
  for (;;) {
    at = rest.find_first_not_of('/', at);
    // Nothing after the last slash: the name ends at a folder, which cannot be written.
    if (at == std::string::npos) return ::openat(here(), ".", flags, mode);
    const std::size_t end = std::min(rest.find('/', at), rest.size());
    const std::string part = rest.substr(at, end - at);
    // A folder is wanted where more follows, or a slash does.
    const bool folder_wanted = end < rest.size();
    const bool last = rest.find_first_not_of('/', end) == std::string::npos;
    at = end;
    if (part == ".") continue;
    if (part == "..") {
      if (entered.empty()) return failWith(EXDEV);
      entered.pop_back();
      continue;
    }
    // As the kernel does, a file is never created under a name that ends in a slash, and
    // the last name before it is not looked up.
    if (last && folder_wanted && (flags & O_CREAT) != 0) return failWith(EISDIR);
    int error = 0;
    if (folder_wanted) {
      const int fd = ::openat(here(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) {
        entered.emplace_back(fd);
        continue;
      }
      // A link opened with O_PATH and O_NOFOLLOW is the link itself, no folder.
      if (errno != ENOTDIR) return -1;
      error = errno;
    } else {
      const int fd = ::openat(here(), part.c_str(), flags | O_NOFOLLOW, mode);
      if (fd >= 0 || errno != ELOOP) return fd;
      error = errno;
    }
    std::string target;
    if (!readLink(here(), part, target)) return failWith(error);
    if (++links > MOST_LINKS) return failWith(ELOOP);
    if (target.empty()) return failWith(ENOENT);
    if (target.starts_with('/')) return failWith(EXDEV);
    // The link's target takes its place, read from the folder that holds the link.
    target.append(rest, at);
    rest = std::move(target);
    at = 0;
  }
}

}  // namespace veskan::platform
