/*
 * Backs HGLOBAL handles with a small heap header that points to a separately allocated byte
 * buffer, and provides an IStream that works directly on such a block. The stream shares the block
 * instead of copying it, so its writes show up through GlobalLock and GlobalSize. A Write that
 * grows the block may move the bytes, which invalidates pointers obtained earlier from GlobalLock;
 * the lock count does not prevent this. Nothing here synchronizes threads.
 */
#include "platform/win32/Memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/win32/ComObject.h"

namespace {

struct GlobalBlock {
  static constexpr std::uint32_t kMagic = 0x474C424Bu;  // tells a block from a stray pointer
  std::uint32_t magic = kMagic;
  int locks = 0;
  std::size_t size = 0;
  unsigned char* bytes = nullptr;
};

GlobalBlock* Block(HGLOBAL memory) {
  auto* block = static_cast<GlobalBlock*>(memory);
  return block && block->magic == GlobalBlock::kMagic ? block : nullptr;
}

class HGlobalStream final : public Win32Layer::ComObject<IStream> {
 public:
  HGlobalStream(GlobalBlock* block, bool deleteOnRelease) : block(block), deleteOnRelease(deleteOnRelease) {}

  ~HGlobalStream() override {
    // With deleteOnRelease the stream owns the block; otherwise the caller must keep it alive
    // longer than the stream and free it.
    if (deleteOnRelease) GlobalFree(block);
  }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    return Answer(static_cast<IStream*>(this), riid, object, {&IID_IUnknown, &IID_IStream});
  }

  HRESULT Read(void* buffer, ULONG bytes, ULONG* read) override {
    // Seek may leave the position past the end, where the unsigned subtraction would wrap to a
    // huge count.
    std::size_t available = position < block->size ? block->size - position : 0;
    std::size_t count = bytes < available ? bytes : available;
    if (count) std::memcpy(buffer, block->bytes + position, count);
    position += count;
    if (read) *read = static_cast<ULONG>(count);
    // A short read still delivers its bytes: at position 8 of 10, a request for 4 copies 2 and
    // returns S_FALSE.
    return count == bytes ? S_OK : S_FALSE;
  }

  HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) override {
    std::size_t end = position + bytes;
    if (end > block->size) {
      auto* grown = static_cast<unsigned char*>(std::realloc(block->bytes, end));
      // A failed realloc leaves the old buffer intact, so block and position are still consistent
      // on this return.
      if (!grown) return E_OUTOFMEMORY;
      block->bytes = grown;
      block->size = end;
    }
    std::memcpy(block->bytes + position, buffer, bytes);
    position = end;
    if (written) *written = bytes;
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULONGLONG* newPosition) override {
    LONGLONG base = origin == STREAM_SEEK_SET   ? 0
                    : origin == STREAM_SEEK_CUR ? static_cast<LONGLONG>(position)
                    : origin == STREAM_SEEK_END ? static_cast<LONGLONG>(block->size)
                                                : -1;
    // An unknown origin arrives as -1 and is refused together with targets before the start.
    // Targets past the end are accepted, and the block does not grow until a Write.
    if (base < 0 || base + move.QuadPart < 0) return E_INVALIDARG;
    position = static_cast<std::size_t>(base + move.QuadPart);
    if (newPosition) *newPosition = position;
    return S_OK;
  }

 private:
  GlobalBlock* block;
  bool deleteOnRelease;
  std::size_t position = 0;
};

}  // namespace

const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
  auto* block = new (std::nothrow) GlobalBlock;
  if (!block) return nullptr;
  block->size = bytes;
  // malloc(0) may return null, which would look like a failed allocation.
  block->bytes = static_cast<unsigned char*>(std::malloc(bytes ? bytes : 1));
  if (!block->bytes) {
    delete block;
    return nullptr;
  }
  if (flags & GMEM_ZEROINIT) std::memset(block->bytes, 0, bytes);
  return block;
}

void* GlobalLock(HGLOBAL memory) {
  GlobalBlock* block = Block(memory);
  if (!block) return nullptr;
  ++block->locks;
  return block->bytes;
}

BOOL GlobalUnlock(HGLOBAL memory) {
  GlobalBlock* block = Block(memory);
  if (!block || block->locks == 0) return FALSE;
  // TRUE means that locks remain, so the last unlock returns FALSE: after two locks, the results
  // are TRUE and then FALSE.
  return --block->locks > 0;
}

std::size_t GlobalSize(HGLOBAL memory) {
  GlobalBlock* block = Block(memory);
  return block ? block->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
  GlobalBlock* block = Block(memory);
  if (!block) return memory;
  block->magic = 0;
  std::free(block->bytes);
  delete block;
  return nullptr;
}

HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  // Without a block from the caller, the stream starts on an empty one that Write extends.
  if (!memory) memory = GlobalAlloc(GMEM_MOVEABLE, 0);
  GlobalBlock* block = Block(memory);
  if (!block) return E_INVALIDARG;
  *stream = new (std::nothrow) HGlobalStream(block, deleteOnRelease != FALSE);
  return *stream ? S_OK : E_OUTOFMEMORY;
}
