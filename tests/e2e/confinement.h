// What a run may be confined to, so that the system's own refusals reach veskan: an
// ordinary user, permission bits, limits of open files, of file size and of address space,
// small or read-only file systems of its own, and opens that the kernel refuses with a given
// errno.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace veskan::testing {

/// A tmpfs mounted over a folder of the run, in a mount namespace of the run's own.
struct Mount {
  std::string folder;                                        ///< created before the run
  std::string options{};                                     ///< tmpfs options: size=, nr_inodes=
  std::vector<std::pair<std::string, std::string>> files{};  ///< written into it
  std::vector<std::string> immutable{};  ///< files or folders in it made immutable
  bool read_only = false;                ///< mounted read-only once its files are written
};

struct Confinement {
  bool as_user = false;  ///< run as an ordinary user (uid and gid 65534) when started as root
  std::vector<std::pair<std::string, unsigned>> modes{};  ///< permission bits set before the run
  unsigned open_files = 0;                                ///< limit of open files; 0: unchanged
  unsigned processes = 0;      ///< limit of the user's processes and threads; 0: unchanged
  bool one_processor = false;  ///< run on the first processor it may use, alone
  std::vector<Mount> mounts{};
  int failed_opens = 0;  ///< errno with which veskan's opens of named files fail
  enum class Opens { ALL, READING, CREATING } which_opens = Opens::ALL;  ///< which of them
  /// The largest file it may write (RLIMIT_FSIZE); SIGXFSZ at its default then, which ends it
  /// at a write past the limit, or ignored, which makes that write fail.
  rlim_t file_size = RLIM_INFINITY;
  bool file_size_signal_ignored = false;
  rlim_t address_space = RLIM_INFINITY;  ///< the limit of its address space (RLIMIT_AS)
};

/// The veskan to start: the built one, or for an ordinary user a copy that the user can
/// reach wherever the build is.
std::string program(const Confinement& confinement);

/// Why this machine cannot give the confinement; empty when it can.
std::string whyUnavailable(const Confinement& confinement);

/// In the parent, before the run: permission bits, and the folder handed to the user.
void prepare(const Confinement& confinement, const std::filesystem::path& folder,
             const std::filesystem::path& work);

/// In the child, before it starts veskan in work; ends the child with status 125 when a
/// step fails.
void confine(const Confinement& confinement, const std::filesystem::path& work);

}  // namespace veskan::testing
