// Opens of a name that must stay beneath a folder: a name that leads out of it, by "..",
// from "/", or through a symbolic link at any level, the last name included, fails with
// EXDEV. Links that stay beneath the folder are followed.
#pragma once

#include <sys/types.h>

#include <string>

namespace veskan::platform {

/// The kernel's own check: openat2 with RESOLVE_BENEATH. A descriptor, or -1 with errno;
/// ENOSYS (or EPERM under some syscall filters) where the kernel or the emulator lacks it.
int openBeneathByKernel(int folder, const std::string& name, int flags, mode_t mode);

/// The same check walked by hand: one folder at a time from folder with openat and
/// O_NOFOLLOW, each link read and resolved in place. Gives what openBeneathByKernel gives.
int openBeneathByWalk(int folder, const std::string& name, int flags, mode_t mode);

}  // namespace veskan::platform
