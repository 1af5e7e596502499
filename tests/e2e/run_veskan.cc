#include "run_veskan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/string_vector.h"
#include "support/waits.h"

namespace veskan::testing {
namespace fs = std::filesystem;

namespace {

// In blocks, which an unoptimised test build reads many times faster than byte by byte.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  char block[65536];
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    bytes.append(block, static_cast<std::size_t>(in.gcount()));
  }
  return bytes;
}

// Once veskan has opened the named pipe and sleeps in its poll for the pipe's bytes, writes
// them all and closes the pipe: veskan's first read of it always waits. Gives up when veskan
// ends first, leaving its wait status in ended.
void feedWhenWaitedFor(pid_t pid, const fs::path& fifo, const std::string& bytes,
                       std::optional<int>& ended) {
  constexpr auto LOOK_AGAIN = std::chrono::milliseconds(1);
  while (!ended) {
    int wait_status = 0;
    if (::waitpid(pid, &wait_status, WNOHANG) == pid) {
      ended = wait_status;
      return;
    }
    // Without a reader the open fails (ENXIO): veskan sleeps in a poll for something else.
    const int fd =
        isSleepingIn(pid, POLL_CALL) ? ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd >= 0) {
      // The pipe takes it all at once, its reader asleep.
      const bool whole =
          ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
      ::close(fd);
      if (!whole) throw std::runtime_error("more bytes than a pipe holds: " + fifo.string());
      return;
    }
    std::this_thread::sleep_for(LOOK_AGAIN);
  }
}

fs::path makeFolder() {
  std::string pattern = (fs::temp_directory_path() / "veskan-e2e-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace

std::string readFile(const fs::path& path) {
  return readAll(path);
}

void writeFile(const fs::path& path, const std::string& bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

Outcome::~Outcome() {
  std::error_code ignored;
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

std::optional<std::string> Outcome::file(const std::string& name) const {
  const fs::path path = folder_ / "work" / name;
  if (!fs::is_regular_file(path)) return std::nullopt;
  return readAll(path);
}

Files Outcome::besideFiles() const {
  Files files;
  const fs::path beside = folder_ / "beside";
  std::error_code none;  // no folder beside: no files
  for (const auto& entry : fs::recursive_directory_iterator(beside, none)) {
    if (entry.is_regular_file()) {
      files.emplace_back(fs::relative(entry.path(), beside).string(), readAll(entry.path()));
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

Outcome run(const Scenario& scenario) {
  const fs::path folder = makeFolder();
  const fs::path work = folder / "work";
  fs::create_directories(work);
  for (const auto& [name, bytes] : scenario.files) writeFile(work / name, bytes);
  for (const auto& name : scenario.folders) fs::create_directories(work / name);
  for (const auto& [name, target] : scenario.links) fs::create_symlink(target, work / name);
  for (const auto& [name, bytes] : scenario.beside) writeFile(folder / "beside" / name, bytes);
  writeFile(folder / "stdin", scenario.input);
  prepare(scenario.confinement, folder, work);
  for (const auto& [name, bytes] : scenario.fifos) {
    if (::mkfifo((work / name).c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
  }

  const test::StringVector argv(program(scenario.confinement), scenario.args);

  const std::string in_path = (folder / "stdin").string();
  const std::string out_path = (folder / "stdout").string();
  const std::string error_path = (folder / "stderr").string();
  const std::string appended_path = (work / scenario.output_appended_to).string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(in_path.c_str(), O_RDONLY);
    const std::string& out_name = scenario.output_to.empty() ? out_path : scenario.output_to;
    const int out = scenario.output_appended_to.empty()
                        ? ::open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                        : ::open(appended_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int error = ::open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || error < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(error, 2) < 0) {
      ::_exit(127);
    }
    // veskan starts with its three standard descriptors and none of the test runner's.
    ::close_range(3, ~0U, 0);
    confine(scenario.confinement, work);
    if (::chdir(work.c_str()) != 0) ::_exit(127);
    if (scenario.input_closed) ::close(0);
    if (scenario.output_closed) ::close(1);
    if (scenario.error_closed) ::close(2);
    ::alarm(60);
    ::execv(argv.front(), argv.data());
    ::_exit(127);
  }
  std::optional<int> ended;
  for (const auto& [name, bytes] : scenario.fifos)
    feedWhenWaitedFor(pid, work / name, bytes, ended);
  int wait_status = ended.value_or(0);
  if (!ended) ::waitpid(pid, &wait_status, 0);
  const int status =
      WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return Outcome(readAll(out_path), readAll(error_path), status, folder);
}

}  // namespace veskan::testing
