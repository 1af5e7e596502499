/*
 * Puts a run of veskan under limits the kernel itself enforces, by changing the process that is
 * about to become veskan. whyUnavailable tells beforehand whether this machine can do it, trying
 * the doubtful steps in forked children and keeping each answer. prepare then sets up the folder
 * from the parent, and confine changes the child before its exec; user, mounts, limits, processor
 * set, syscall filter and signal handling all last through exec. Steps that need root come before
 * the change of user, and a failed check ends the process with status 125.
 */
#include "confinement.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

namespace veskan::testing {
namespace fs = std::filesystem;

namespace {

constexpr uid_t USER = 65534;

// _exit, not exit: a forked child holds copies of the parent's static objects, and exit would run
// their destructors, among them the one that deletes the copied veskan.
[[noreturn]] void fail() {
  ::_exit(125);
}

void check(bool ok) {
  if (!ok) fail();
}

// Looks at the effective user, so the answer turns false once confine has changed the user.
bool root() {
  return ::geteuid() == 0;
}

// The opens of the given kind fail with error_number. veskan opens every named file with
// O_NOCTTY; the loader and the runtimes do not, so the program starts as usual and only its
// own opens fail.
void failOpens(int error_number, Confinement::Opens which) {
  constexpr auto NOCTTY = static_cast<std::uint32_t>(O_NOCTTY);
  constexpr auto CREAT = static_cast<std::uint32_t>(O_CREAT);
  // An open fails when its flags, cut down to mask, equal value. ALL looks at O_NOCTTY alone;
  // READING also needs O_CREAT to be clear, and CREATING needs it set.
  const std::uint32_t mask = which == Confinement::Opens::ALL ? NOCTTY : NOCTTY | CREAT;
  const std::uint32_t value = which == Confinement::Opens::CREATING ? NOCTTY | CREAT : NOCTTY;
  const auto fail = SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error_number) & 0xffff);
  // The low half of an argument, where the flags are.
  auto arg = [](std::size_t k) {
    return static_cast<std::uint32_t>(offsetof(struct seccomp_data, args) +
                                      k * sizeof(std::uint64_t));
  };
  // Jumps count the instructions to skip. openat skips one, to load its third argument, then jumps
  // over the load for open; open skips two, to load its second. Any other call skips six and lands
  // on the final ALLOW. Adding or removing an instruction means recounting these distances.
  sock_filter program[] = {
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 1, 0),
#if defined(SYS_open)
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_open, 2, 6),
#else
    BPF_STMT(BPF_JMP | BPF_JA, 6),
#endif
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg(2)),  // the flags of openat
    BPF_STMT(BPF_JMP | BPF_JA, 1),
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg(1)),  // the flags of open
    BPF_STMT(BPF_ALU | BPF_AND | BPF_K, mask),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, fail),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
  // Without this the kernel refuses a filter from a process that lacks CAP_SYS_ADMIN, as the child
  // does after the change of user.
  check(::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0);
  check(::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0);
}

void writeAll(const fs::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  check(fd >= 0);
  // A short write counts as a failure too, so a tmpfs too small for its files ends the child
  // instead of starting veskan on cut-off ones.
  check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

void makeImmutable(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  check(fd >= 0);
  int flags = 0;
  check(::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0);
  // Adds to the flags just read, since FS_IOC_SETFLAGS replaces the whole set.
  flags |= FS_IMMUTABLE_FL;
  check(::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  ::close(fd);
}

void mountAll(const std::vector<Mount>& mounts, const fs::path& work) {
  check(::unshare(CLONE_NEWNS) == 0);
  // A new namespace may still share mount events with the one it was copied from; made private,
  // the tmpfs mounts below stay invisible to the rest of the system.
  check(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0);
  for (const Mount& m : mounts) {
    const fs::path where = work / m.folder;
    // Mode 0777 lets the ordinary user write into a mount that root owns. Options "size=64k"
    // become "size=64k,mode=0777".
    const std::string options = m.options.empty() ? "mode=0777" : m.options + ",mode=0777";
    check(::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0);
    // Files first, then the immutable flag, then read-only: an immutable folder takes no new
    // files, and a read-only mount takes neither files nor flags.
    for (const auto& [name, bytes] : m.files) writeAll(where / name, bytes);
    for (const auto& name : m.immutable) makeImmutable(where / name);
    if (m.read_only) {
      check(::mount(nullptr, where.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0);
    }
  }
}

// Whether a child can make a mount namespace with a tmpfs in it, written and then made
// read-only; with immutable, also a file in it made immutable, which tmpfs keeps from
// Linux 6.0 on (before, FS_IOC_SETFLAGS fails there with ENOTTY).
bool canMount(bool immutable) {
  std::string folder = (fs::temp_directory_path() / "veskan-mount-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The empty folder name mounts the tmpfs on the temporary folder itself. The parent, outside
    // the child's namespace, still sees that folder empty and can remove it.
    Mount probe{.folder = "", .files = {{"f", ""}}, .read_only = true};
    if (immutable) probe.immutable = {"f"};
    mountAll({probe}, folder);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::rmdir(folder.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A copy of veskan in a folder of its own that every user may read, removed at the end.
class ReachableCopy {
 public:
  ReachableCopy() {
    std::string pattern = (fs::temp_directory_path() / "veskan-bin-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    // mkdtemp makes the folder with mode 0700, which would shut the ordinary user out.
    fs::permissions(folder_, fs::perms(0755));
    fs::copy_file(VESKAN_BINARY, folder_ / "veskan");
    fs::permissions(folder_ / "veskan", fs::perms(0755));
  }
  ReachableCopy(const ReachableCopy&) = delete;
  ReachableCopy& operator=(const ReachableCopy&) = delete;
  ~ReachableCopy() {
    std::error_code ignored;
    // folder_ stays empty when mkdtemp failed, and then there is nothing to remove.
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }
  std::string path() const { return (folder_ / "veskan").string(); }

 private:
  fs::path folder_;
};

// Whether the ordinary user can start veskan at all.
bool userCanRun(const std::string& path) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0) ::_exit(1);
    // Groups before user: after setuid the process no longer has the privilege to change them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(USER) != 0 || ::setuid(USER) != 0) ::_exit(1);
    std::string help = "help";
    std::string name = path;
    char* argv[] = {name.data(), help.data(), nullptr};
    ::execv(argv[0], argv);
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string program([[maybe_unused]] const Confinement& c) {
#if !defined(VESKAN_EMULATED)  // the emulator's starter names the built binary itself
  if (c.as_user && root()) {
    // Made on the first call and shared by later runs; removed when the test program exits.
    static const ReachableCopy copy;
    return copy.path();
  }
#endif
  return VESKAN_BINARY;
}

std::string whyUnavailable(const Confinement& c) {
  if (c.as_user && root()) {
    // program(c) runs here in the parent, before userCanRun forks, so the copy belongs to the
    // parent and outlives the probe. Being static, the probe runs once.
    static const bool can_run = userCanRun(program(c));
    if (!can_run) return "the ordinary user (uid 65534) cannot start " + program(c);
  }
  if (!c.mounts.empty() && !root()) return "a mount namespace with a tmpfs needs root";
  if (!c.mounts.empty()) {
    static const bool can_mount = canMount(false);
    if (!can_mount) return "this machine refuses a tmpfs in a mount namespace";
  }
  const bool immutable = std::any_of(c.mounts.begin(), c.mounts.end(),
                                     [](const Mount& m) { return !m.immutable.empty(); });
  // Asked after the plain mount probe, so a refusal here is down to the immutable flag and not to
  // mounting.
  if (immutable) {
    static const bool can_make_immutable = canMount(true);
    if (!can_make_immutable) return "no immutable file on tmpfs here (none before Linux 6.0)";
  }
#if defined(VESKAN_SANITIZED) && !defined(VESKAN_THREAD_SANITIZED)
  // The thread sanitizer's runtime opens nothing while veskan runs: the limit holds there.
  if (c.open_files != 0) return "the address sanitizer's runtime needs descriptors of its own";
#endif
#if defined(VESKAN_SANITIZED)
  if (c.processes != 0) return "the sanitizers' runtimes start threads of their own";
  if (c.address_space != RLIM_INFINITY) {
    return "the sanitizers' runtimes reserve far more address space than any limit here";
  }
#endif
#if defined(VESKAN_EMULATED)
  if (c.processes != 0) return "the emulator starts threads of its own";
  if (c.address_space != RLIM_INFINITY) return "the emulator reserves address space of its own";
  if (c.failed_opens != 0) return "the emulator does not pass a syscall filter on to veskan";
  if (c.open_files != 0) return "the emulator holds descriptors of its own";
#endif
  return "";
}

void prepare(const Confinement& c, const fs::path& folder, const fs::path& work) {
  for (const auto& [name, mode] : c.modes) fs::permissions(work / name, fs::perms(mode));
  if (!c.as_user || !root()) return;
  // The iterator below leaves out the folder itself. lchown changes a link and not its target, so
  // a link to /dev/full leaves the device's owner alone.
  check(::lchown(folder.c_str(), USER, USER) == 0);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    check(::lchown(entry.path().c_str(), USER, USER) == 0);
  }
}

void confine(const Confinement& c, const fs::path& work) {
  // While still root, and before the limits and the filter, which therefore do not touch the files
  // written into the mounts.
  if (!c.mounts.empty()) mountAll(c.mounts, work);
  if (c.as_user && root()) {
    check(::setgroups(0, nullptr) == 0);
    check(::setgid(USER) == 0);
    check(::setuid(USER) == 0);
  }
  if (c.open_files != 0) {
    // Soft and hard limit are both set, so an ordinary user cannot raise it again.
    const rlimit limit{c.open_files, c.open_files};
    check(::setrlimit(RLIMIT_NOFILE, &limit) == 0);
  }
  if (c.one_processor) {
    cpu_set_t set;
    CPU_ZERO(&set);
    check(::sched_getaffinity(0, sizeof set, &set) == 0);
    // With processors 2 and 3 allowed, this stops at 2. Processor 0 may be outside the allowed
    // set, so it is not assumed.
    std::size_t first = 0;
    while (!CPU_ISSET(first, &set)) ++first;
    CPU_ZERO(&set);
    CPU_SET(first, &set);
    check(::sched_setaffinity(0, sizeof set, &set) == 0);
  }
  // After the change of user, whose processes it counts (root's are never limited).
  if (c.processes != 0) {
    const rlimit limit{c.processes, c.processes};
    check(::setrlimit(RLIMIT_NPROC, &limit) == 0);
  }
  if (c.failed_opens != 0) failOpens(c.failed_opens, c.which_opens);
  if (c.file_size != RLIM_INFINITY) {
    const rlimit limit{c.file_size, c.file_size};
    check(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
    // Set in both cases, because an ignored signal stays ignored through exec and the child may
    // have inherited that.
    check(::signal(SIGXFSZ, c.file_size_signal_ignored ? SIG_IGN : SIG_DFL) != SIG_ERR);
  }
  // Last: the steps before it take memory of their own.
  if (c.address_space != RLIM_INFINITY) {
    const rlimit limit{c.address_space, c.address_space};
    check(::setrlimit(RLIMIT_AS, &limit) == 0);
  }
}

}  // namespace veskan::testing
