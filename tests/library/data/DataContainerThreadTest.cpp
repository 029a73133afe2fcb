// Read blocks of containers that outlive their thread's thread-local objects. The program's
// allocation functions are replaced to see where one block of a size no other allocation
// here has goes; everything else passes straight to the C library.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "library/core/MemoryStream.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"

namespace {

constexpr std::int32_t kWatchedValues = 777;
std::atomic<std::size_t> watchedSize{0};
std::atomic<void*> watchedBlock{nullptr};
std::atomic<bool> watchedFreed{false};

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* memory = std::malloc(size ? size : 1);
  if (memory && size == watchedSize.load()) {
    watchedBlock = memory;
    watchedFreed = false;
  }
  return memory;
}

void operator delete(void* memory) noexcept {
  if (memory && memory == watchedBlock.load()) watchedFreed = true;
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept { operator delete(memory); }

namespace QEL {
namespace {

// Made on the thread before the container reads, so destroyed after the reader's cache of
// that thread.
struct ThreadHeldContainer {
  DataContainer container{u"held", 1};
};
thread_local ThreadHeldContainer held;

TEST(DataContainerThreads, AContainerDestroyedAfterItsThreadsCacheFreesItsBlock) {
  DataContainer source(u"source", 1);
  for (std::int32_t id = 0; id < kWatchedValues; ++id) ASSERT_TRUE(source.SetInt32(id, id));
  MemoryStream record;
  ASSERT_TRUE(source.Write(record));
  record.SetPosition(0);

  watchedSize = sizeof(Data) * static_cast<std::size_t>(kWatchedValues);
  std::thread reader([&] {
    DataContainer& container = held.container;
    ASSERT_TRUE(container.Read(record));
    EXPECT_EQ(container.GetInt32(kWatchedValues - 1), kWatchedValues - 1);
  });
  reader.join();
  watchedSize = 0;
  ASSERT_NE(watchedBlock.load(), nullptr) << "the read took one block for its values";
  EXPECT_TRUE(watchedFreed) << "the block outlived the thread";
  watchedBlock = nullptr;
}

// Blocks given back on a thread are reused by its next read and freed when it ends.
TEST(DataContainerThreads, AThreadsKeptBlocksAreFreedWhenItEnds) {
  DataContainer source(u"source", 1);
  for (std::int32_t id = 0; id < kWatchedValues; ++id) ASSERT_TRUE(source.SetInt32(id, id));
  MemoryStream record;
  ASSERT_TRUE(source.Write(record));

  watchedSize = sizeof(Data) * static_cast<std::size_t>(kWatchedValues);
  std::thread reader([&] {
    void* first = nullptr;
    for (int pass = 0; pass < 2; ++pass) {
      record.SetPosition(0);
      DataContainer container(u"read", 1);
      ASSERT_TRUE(container.Read(record));
      if (pass == 0) first = watchedBlock.load();
      EXPECT_EQ(watchedBlock.load(), first) << "the second read reuses the block";
    }
    EXPECT_FALSE(watchedFreed) << "kept for the next read";
  });
  reader.join();
  watchedSize = 0;
  ASSERT_NE(watchedBlock.load(), nullptr);
  EXPECT_TRUE(watchedFreed) << "the block outlived the thread";
  watchedBlock = nullptr;
}

}  // namespace
}  // namespace QEL
