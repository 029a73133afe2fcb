/*
 * Checks global memory blocks and the `IStream` built on one. The stream works directly on the
 * block's memory, grows it when needed and owns it once created with the delete flag.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/Memory.h"

TEST(Memory, GlobalBlocksLockAndFree) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 16u);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[15], 0);
  EXPECT_FALSE(GlobalUnlock(block));  // the last unlock reports the block unlocked
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GlobalFree(block), nullptr);
  // A pointer that never came from `GlobalAlloc` must be recognised: locking gives null, and
  // freeing hands the same pointer back as the sign of failure.
  int notABlock = 0;
  EXPECT_EQ(GlobalLock(&notABlock), nullptr);
  EXPECT_EQ(GlobalFree(&notABlock), &notABlock);
}

TEST(Memory, StreamReadsWritesAndSeeksWithinItsBlock) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
  std::memcpy(GlobalLock(block), "abcd", 4);
  GlobalUnlock(block);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
  char buffer[8] = {};
  ULONG read = 0;
  EXPECT_EQ(stream->Read(buffer, 8, &read), S_FALSE);  // a short read is not an error
  EXPECT_EQ(read, 4u);
  EXPECT_STREQ(buffer, "abcd");
  LARGE_INTEGER move{};
  move.QuadPart = 2;
  ULONGLONG position = 0;
  EXPECT_EQ(stream->Seek(move, STREAM_SEEK_SET, &position), S_OK);
  // Writing three bytes at offset 2 of a four-byte block extends it to five, `abXYZ`, which the
  // seek to the end confirms.
  EXPECT_EQ(stream->Write("XYZ", 3, nullptr), S_OK);
  move.QuadPart = 0;
  EXPECT_EQ(stream->Seek(move, STREAM_SEEK_END, &position), S_OK);
  EXPECT_EQ(position, 5u);
  // Six back from the end at 5 would be -1, before the start.
  move.QuadPart = -6;
  EXPECT_EQ(stream->Seek(move, STREAM_SEEK_END, &position), E_INVALIDARG);
  IUnknown* unknown = nullptr;
  EXPECT_EQ(stream->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // The query added a reference, so one remains for `stream`.
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(stream->Release(), 0u);  // frees the block as well
}
