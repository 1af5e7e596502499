#include "run_veskan.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/string_vector.h"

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

// Starts a process that opens the named pipe for writing, which waits for a reader, writes
// bytes to it and ends; the caller ends it once the run is over, read or not.
pid_t feed(const fs::path& fifo, const std::string& bytes) {
  if (::mkfifo(fifo.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    std::size_t written = 0;
    while (fd >= 0 && written < bytes.size()) {
      const ssize_t now = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (now <= 0) break;
      written += static_cast<std::size_t>(now);
    }
    ::_exit(0);
  }
  if (pid < 0) throw std::runtime_error("fork failed");
  return pid;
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
  std::vector<pid_t> feeders;
  for (const auto& [name, bytes] : scenario.fifos) feeders.push_back(feed(work / name, bytes));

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
  int wait_status = 0;
  ::waitpid(pid, &wait_status, 0);
  for (const pid_t feeder : feeders) {
    ::kill(feeder, SIGKILL);
    ::waitpid(feeder, nullptr, 0);
  }
  const int status =
      WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return Outcome(readAll(out_path), readAll(error_path), status, folder);
}

}  // namespace veskan::testing
