// Classes that own a descriptor, a buffer, a mapping or a thread: moved only where they implement
// the move, and then the move hands the resource over whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "console/console.h"
#include "editor/edited_input.h"
#include "files/buffer_writer.h"
#include "files/include_file.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "files/text_input.h"
#include "lines/line_reader.h"
#include "pipeline/jobs.h"
#include "pipeline/mutex.h"
#include "platform/descriptor.h"
#include "platform/failure.h"
#include "platform/file_system.h"
#include "platform/memory.h"
#include "platform/signals.h"
#include "platform/terminal_signals.h"

namespace veskan {
namespace {

template <typename T>
constexpr bool NEITHER_COPIED_NOR_MOVED =
    !std::is_copy_constructible_v<T> && !std::is_copy_assignable_v<T> &&
    !std::is_move_constructible_v<T> && !std::is_move_assignable_v<T>;

template <typename T>
constexpr bool MOVED_ONLY =
    !std::is_copy_constructible_v<T> && !std::is_copy_assignable_v<T> &&
    std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>;

// Every class that owns a descriptor, a buffer, a mapping or a thread.
static_assert(NEITHER_COPIED_NOR_MOVED<lines::LineReader>);
static_assert(NEITHER_COPIED_NOR_MOVED<TextInput>);
static_assert(NEITHER_COPIED_NOR_MOVED<InputFile>);
static_assert(NEITHER_COPIED_NOR_MOVED<IncludeFile>);
static_assert(NEITHER_COPIED_NOR_MOVED<OutputFile>);
static_assert(NEITHER_COPIED_NOR_MOVED<BufferWriter>);
static_assert(NEITHER_COPIED_NOR_MOVED<Console>);
static_assert(NEITHER_COPIED_NOR_MOVED<platform::FileSystem>);
static_assert(NEITHER_COPIED_NOR_MOVED<Jobs>);
static_assert(NEITHER_COPIED_NOR_MOVED<Mutex>);
static_assert(NEITHER_COPIED_NOR_MOVED<MutexLock>);
static_assert(NEITHER_COPIED_NOR_MOVED<Condition>);
static_assert(NEITHER_COPIED_NOR_MOVED<platform::Signals>);
static_assert(NEITHER_COPIED_NOR_MOVED<EditedInput>);
static_assert(NEITHER_COPIED_NOR_MOVED<platform::TerminalSignals>);
static_assert(NEITHER_COPIED_NOR_MOVED<platform::TerminalSignals::Held>);
// These implement the move, tested below.
static_assert(MOVED_ONLY<platform::Descriptor>);
static_assert(MOVED_ONLY<platform::OpenFile>);
static_assert(MOVED_ONLY<platform::StackMapping>);

bool isOpenDescriptor(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

TEST(ResourcesTest, AMovedDescriptorIsClosedOnceByItsNewOwner) {
  platform::Descriptor first(::open("/dev/null", O_RDONLY));
  const int fd = first.get();
  platform::Descriptor second(std::move(first));
  // The moved-from state is what is tested here.
  EXPECT_FALSE(first.valid());  // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
  EXPECT_EQ(second.get(), fd);
  platform::Descriptor third(::open("/dev/null", O_RDONLY));
  const int replaced = third.get();
  third = std::move(second);
  EXPECT_FALSE(isOpenDescriptor(replaced));  // the descriptor it held is closed
  EXPECT_EQ(third.get(), fd);
  EXPECT_TRUE(isOpenDescriptor(fd));
  EXPECT_EQ(third.close(), 0);
  EXPECT_FALSE(isOpenDescriptor(fd));
}

TEST(ResourcesTest, AMovedOpenFileKeepsItsPlaceInTheTableOfOpenFiles) {
  char pattern[] = "/tmp/veskan-resources-XXXXXX";
  const int made = ::mkstemp(pattern);
  ASSERT_GE(made, 0);
  ::close(made);
  platform::FileSystem file_system;
  platform::OpenFile moved;
  {
    platform::OpenFile writing = file_system.create(pattern);
    moved = std::move(writing);
  }  // the moved-from file goes away and must not withdraw the entry
  EXPECT_TRUE(moved.isOpen());
  EXPECT_THROW(file_system.openForReading(pattern), platform::UseError);
  EXPECT_EQ(moved.close(), 0);
  EXPECT_NO_THROW(file_system.openForReading(pattern));
  ::unlink(pattern);
}

// Whether the page that holds address is mapped.
bool isMapped(void* address) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  char* const start =
      static_cast<char*>(address) - reinterpret_cast<std::uintptr_t>(address) % page;
  unsigned char resident = 0;
  return ::mincore(start, 1, &resident) == 0;
}

TEST(ResourcesTest, AMovedStackMappingIsUnmappedOnceByItsNewOwner) {
  void* base = nullptr;
  {
    platform::StackMapping first(std::size_t{64} << 10);
    base = first.base();
    platform::StackMapping second(std::move(first));
    EXPECT_EQ(second.base(), base);
    static_cast<char*>(second.base())[second.size() - 1] = 1;  // its whole size is usable
    platform::StackMapping third(4096);
    void* const replaced = third.base();
    third = std::move(second);
    EXPECT_FALSE(isMapped(replaced));  // the stack it held is unmapped
    EXPECT_TRUE(isMapped(base));
  }
  EXPECT_FALSE(isMapped(base));
}

}  // namespace
}  // namespace veskan
