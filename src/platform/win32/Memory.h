#pragma once
// Movable global memory blocks, as the clipboard and the image codecs exchange them,
// and COM streams over them.
#include "platform/win32/Com.h"
#include "platform/win32/Types.h"

using HGLOBAL = HANDLE;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
void* GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
std::size_t GlobalSize(HGLOBAL memory);
// Returns null on success, the block on failure, as Windows does.
HGLOBAL GlobalFree(HGLOBAL memory);

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

// The sequential-stream subset the codecs read and write through.
struct IStream : IUnknown {
  virtual HRESULT Read(void* buffer, ULONG bytes, ULONG* read) = 0;
  virtual HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) = 0;
  virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULONGLONG* position) = 0;

 protected:
  ~IStream() = default;
};

extern const IID IID_IStream;

// A stream over a global block; deleteOnRelease frees the block with the last Release.
HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, IStream** stream);
