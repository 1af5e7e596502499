// A list of strings as execv and execve want them: pointers to the strings, ending in a null
// pointer. Built before fork, so that the child allocates nothing.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace veskan::test {

class StringVector {
 public:
  explicit StringVector(std::vector<std::string> strings) : strings_(std::move(strings)) {
    pointers_.reserve(strings_.size() + 1);
    for (std::string& s : strings_) pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
  }
  /// program, then args: a command line for execv.
  StringVector(std::string program, const std::vector<std::string>& args)
      : StringVector(withProgram(std::move(program), args)) {}
  // The pointers point into strings_: neither may be copied or moved apart.
  StringVector(const StringVector&) = delete;
  StringVector& operator=(const StringVector&) = delete;

  char* const* data() const { return pointers_.data(); }
  const char* front() const { return pointers_.front(); }

 private:
  static std::vector<std::string> withProgram(std::string program,
                                              const std::vector<std::string>& args) {
    std::vector<std::string> all{std::move(program)};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }

  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

}  // namespace veskan::test
