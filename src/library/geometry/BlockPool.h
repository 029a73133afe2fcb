#pragma once
// Memory for ray-acceleration builds: a pool of 2 MiB blocks, 64-byte aligned and zeroed,
// recycled through a free list, and a per-build allocator that hands them out in 64 KiB
// chunks. Both are shared by the builder's worker threads and guard their lists with a
// spin lock whose bit 1 tells the holder that another thread waits.
#include <cstdint>

#include "library/core/Array.h"
#include "platform/win32/Types.h"

namespace QEL {

class BlockPool {
 public:
  static constexpr std::int64_t kBlockSize = 2097152;
  static constexpr std::int64_t kRawSize = 2097220;

  BlockPool() = default;
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  ~BlockPool() { FreeAll(); }

  // Room for 1024 free-list entries.
  bool Reserve();
  // The last released block, else a fresh one; null when memory runs out.
  std::uint8_t* AllocBlock();
  void ReleaseBlock(std::uint8_t* block);
  // Frees every block of the free list.
  void FreeAll();
  std::int32_t GetFreeCount() const { return freeBlocks.GetCount(); }

 private:
  volatile LONG lockWord = 0;
  Array<std::uint8_t*> freeBlocks;
};

class BlockAllocator {
 public:
  static constexpr std::int64_t kChunkSize = 65536;

  explicit BlockAllocator(BlockPool* pool) : pool(pool) {}
  BlockAllocator(const BlockAllocator&) = delete;
  BlockAllocator& operator=(const BlockAllocator&) = delete;
  ~BlockAllocator() { Release(); }

  // The next 64 KiB of the current block, taking a new block when it is used up.
  void* AllocChunk();
  // Gives every block taken back to the pool's free list.
  void Release();
  std::int32_t GetBlockCount() const { return blocks.GetCount(); }

 private:
  BlockPool* pool;
  volatile LONG lockWord = 0;
  std::uint8_t* current = nullptr;
  std::int64_t used = 0;
  std::int64_t blockSize = 0;
  Array<std::uint8_t*> blocks;
};

// The pool and allocator of one accelerator.
struct AccelMemory {
  BlockPool pool;
  BlockAllocator allocator{&pool};

  ~AccelMemory() { allocator.Release(); }
};

}  // namespace QEL
