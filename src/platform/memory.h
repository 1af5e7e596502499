// The process's address space as the work sees it: the heap's rules, whether room is at hand,
// and the mappings that serve as thread stacks. Under a limit of the address space
// (RLIMIT_AS) every mapping counts, the ones that reserve and the ones that are used.
#pragma once

#include <cstddef>

namespace veskan::platform {

/// Sets the heap's rules once at start-up, so that what a command takes does not depend on
/// what ran before it or on which thread asks: one heap for every thread (a thread's own
/// would reserve 64 MiB of address space), and a fixed size from which blocks are mapped
/// apart and given back whole when freed (the heap would otherwise raise it after the first).
void fixHeapRules();

/// True when bytes of address space can be mapped now (nothing stays mapped).
bool roomFor(std::size_t bytes);

/// A thread's stack, mapped by this program with a guard page below it and given back when
/// it goes, so that a thread's end leaves nothing of it behind.
class StackMapping {
 public:
  /// Maps size bytes of stack; std::bad_alloc when the system refuses.
  explicit StackMapping(std::size_t size);
  StackMapping(const StackMapping&) = delete;
  StackMapping& operator=(const StackMapping&) = delete;
  StackMapping(StackMapping&& other) noexcept;
  StackMapping& operator=(StackMapping&& other) noexcept;
  ~StackMapping();

  /// The lowest byte of the stack, above the guard page.
  void* base() const;
  std::size_t size() const { return size_; }

 private:
  void release() noexcept;

  void* mapping_ = nullptr;  // the guard page, then the stack
  std::size_t guard_ = 0;
  std::size_t size_ = 0;
};

}  // namespace veskan::platform
