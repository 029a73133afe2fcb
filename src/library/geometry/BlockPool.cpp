/*
 * AllocChunk advances an offset through the current block and turns to the pool only when that
 * runs out; the pool tries its free list before the heap. The allocator's lock is taken first and
 * the pool's inside it, and the pool never calls back, so the order stays fixed.
 */
#include "library/geometry/BlockPool.h"

#include <cstdlib>
#include <cstring>

#include "library/core/SpinLockGuard.h"

namespace QEL {

namespace {

// The distance stored in the 4 bytes before the block leads back to the pointer calloc returned,
// which free requires.
void FreeBlock(std::uint8_t* block) {
  std::int32_t offset = 0;
  std::memcpy(&offset, block - 4, 4);
  std::free(block - offset);
}

}  // namespace

bool BlockPool::Reserve() {
  SpinLockGuard::AcquireSignalling(&lockWord);
  SpinLockGuard guard(&lockWord);
  return freeBlocks.Reserve(1024);
}

std::uint8_t* BlockPool::AllocBlock() {
  {
    SpinLockGuard::AcquireSignalling(&lockWord);
    SpinLockGuard guard(&lockWord);
    const std::int32_t count = freeBlocks.GetCount();
    if (count > 0) {
      std::uint8_t* block = freeBlocks[count - 1];
      freeBlocks.RemoveAt(count - 1);
      return block;
    }
  }
  auto* raw = static_cast<std::uint8_t*>(std::calloc(1, kRawSize));
  if (!raw) return nullptr;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
  // Leaves at least 4 bytes for the distance: a start 48 past a 64-byte boundary gives offset 16,
  // one on the boundary gives 64. The largest possible offset, 68, is the slack in kRawSize.
  const std::uintptr_t aligned = (start + 4 + 64) & ~static_cast<std::uintptr_t>(63);
  const std::int32_t offset = static_cast<std::int32_t>(aligned - start);
  std::memcpy(raw + offset - 4, &offset, 4);
  return raw + offset;
}

void BlockPool::ReleaseBlock(std::uint8_t* block) {
  if (!block) return;
  SpinLockGuard::AcquireSignalling(&lockWord);
  SpinLockGuard guard(&lockWord);
  if (!freeBlocks.Add(block)) FreeBlock(block);
}

void BlockPool::FreeAll() {
  SpinLockGuard::AcquireSignalling(&lockWord);
  SpinLockGuard guard(&lockWord);
  for (std::int32_t i = 0; i < freeBlocks.GetCount(); ++i) {
    if (freeBlocks[i]) FreeBlock(freeBlocks[i]);
  }
  freeBlocks.Clear();
}

void* BlockAllocator::AllocChunk() {
  SpinLockGuard::AcquireSignalling(&lockWord);
  SpinLockGuard guard(&lockWord);
  const std::int64_t start = used;
  used += kChunkSize;
  // A block holds 32 chunks, so the 33rd call takes a new one. On failure the old offset is
  // restored and a later call can try again.
  if (!current || used > blockSize) {
    std::uint8_t* block = pool ? pool->AllocBlock() : nullptr;
    if (!block) {
      used = start;
      return nullptr;
    }
    if (!blocks.Add(block)) {
      pool->ReleaseBlock(block);
      used = start;
      return nullptr;
    }
    current = block;
    blockSize = BlockPool::kBlockSize;
    used = kChunkSize;
    return block;
  }
  return current + start;
}

// Takes no lock, so no thread may still be allocating.
void BlockAllocator::Release() {
  for (std::int32_t i = 0; i < blocks.GetCount(); ++i) {
    if (pool) pool->ReleaseBlock(blocks[i]);
  }
  blocks.Clear();
  current = nullptr;
  used = 0;
  blockSize = 0;
}

}  // namespace QEL
