/*
 * Limits the heap, probes for address space and owns thread stacks through direct system calls.
 * Guard page and stack form one mapping, and a null mapping_ marks an object that owns nothing,
 * which release() leaves alone.
 */
#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <utility>

namespace veskan::platform {
namespace {

// The heap's own default, kept fixed.
constexpr int MAPPED_APART_FROM = 128 * 1024;

std::size_t pageSize() {
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

}  // namespace

void fixHeapRules() {
  ::mallopt(M_ARENA_MAX, 1);
  ::mallopt(M_MMAP_THRESHOLD, MAPPED_APART_FROM);
}

bool roomFor(std::size_t bytes) {
  // PROT_NONE with MAP_NORESERVE takes address space without committing memory; mmap refuses a
  // length of zero, so roomFor(0) is false.
  void* const probe =
      ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return false;
  ::munmap(probe, bytes);
  return true;
}

StackMapping::StackMapping(std::size_t size) : guard_(pageSize()), size_(size) {
  void* const mapping = ::mmap(nullptr, guard_ + size_, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  mapping_ = mapping;
  if (::mprotect(mapping_, guard_, PROT_NONE) != 0) {
    // A constructor that throws gets no destructor call, so the mapping is given back here.
    release();
    throw std::bad_alloc();
  }
}

StackMapping::StackMapping(StackMapping&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)), guard_(other.guard_), size_(other.size_) {}

StackMapping& StackMapping::operator=(StackMapping&& other) noexcept {
  if (this != &other) {
    // Must run before guard_ and size_ change, as their sum is the length unmapped.
    release();
    mapping_ = std::exchange(other.mapping_, nullptr);
    guard_ = other.guard_;
    size_ = other.size_;
  }
  return *this;
}

StackMapping::~StackMapping() {
  release();
}

void* StackMapping::base() const {
  // With 4096-byte pages, the stack starts 4096 bytes into the mapping.
  return static_cast<char*>(mapping_) + guard_;
}

void StackMapping::release() noexcept {
  if (mapping_ != nullptr) ::munmap(mapping_, guard_ + size_);
  mapping_ = nullptr;
}

}  // namespace veskan::platform
