// Sets LC_CTYPE for the life of the object and puts the old setting back, for tests whose
// characters depend on the locale.
#pragma once

#include <clocale>
#include <string>

namespace veskan::test {

class CharacterSet {
 public:
  explicit CharacterSet(const char* name) : before_(std::setlocale(LC_CTYPE, nullptr)) {
    usable_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  CharacterSet(const CharacterSet&) = delete;
  CharacterSet& operator=(const CharacterSet&) = delete;
  ~CharacterSet() { std::setlocale(LC_CTYPE, before_.c_str()); }

  /// False when the locale is not installed; LC_CTYPE is then unchanged.
  bool usable() const { return usable_; }

 private:
  std::string before_;
  bool usable_ = false;
};

}  // namespace veskan::test
