/*
 * Grows a malloc'd buffer as values are written, reads them back, and packs or unpacks whole
 * contents through zlib. Write, Read, Skip and SetPosition share one position and keep 0 <=
 * position <= size <= capacity, so size - position is the count still readable. Compress and
 * Decompress build their result in a separate block and hand it to Adopt, which rewinds to 0; a
 * stream can therefore be its own source.
 */
#include "library/core/MemoryStream.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace QEL {

namespace {

constexpr std::int64_t kBlockHeader = 8;
constexpr std::int64_t kFirstCapacity = 256;
// Deflate cannot expand more than 1032 to 1 (a 258-byte match coded in two bits); a raw size
// beyond that for the bytes at hand is a damaged header, refused before anything is allocated.
constexpr std::int64_t kMaxInflateRatio = 1032;
// Added to the ratio limit so that short blocks pass: 20 compressed bytes may claim up to 20 *
// 1032 + 1024 = 21664 raw bytes.
constexpr std::int64_t kInflateSlack = 1024;

}  // namespace

MemoryStream::~MemoryStream() { std::free(data); }

MemoryStream* MemoryStream::CreateOver(std::uint8_t* buffer, std::int64_t bufferSize) {
  MemoryStream* stream = new (std::nothrow) MemoryStream;
  // When the object cannot be allocated, the buffer is not taken over and stays with the caller.
  if (stream) stream->Adopt(buffer, bufferSize);
  return stream;
}

void MemoryStream::Destroy() { delete this; }

bool MemoryStream::Write(const void* bytes, std::int64_t length) {
  if (length < 0) return false;
  if (length == 0) return true;
  // Grows also when the write would fill the buffer exactly. With capacity 256 and position 254, 4
  // bytes reach 258 and the new capacity is (256 + 4) * 3 / 2 = 390; a first write of 300 bytes
  // gets 316.
  if (position + length >= capacity) {
    if (position + length >= kMaxCapacity) return false;
    std::int64_t grown = capacity == 0 ? (length + 16 > kFirstCapacity ? length + 16 : kFirstCapacity)
                                       : (capacity + length) * 3 / 2;
    if (grown > kMaxCapacity) grown = kMaxCapacity;
    auto* buffer = static_cast<std::uint8_t*>(std::realloc(data, static_cast<std::size_t>(grown)));
    // A failed realloc leaves the old block alive, so data is replaced only after this test.
    if (!buffer) return false;
    data = buffer;
    capacity = grown;
  }
  std::memcpy(data + position, bytes, static_cast<std::size_t>(length));
  position += length;
  // After a step back the write overwrites: 3 bytes at position 4 of 10 leave size at 10.
  if (position > size) size = position;
  return true;
}

bool MemoryStream::Read(void* bytes, std::int64_t length) {
  if (length < 0 || length > size - position) return false;
  if (length > 0) std::memcpy(bytes, data + position, static_cast<std::size_t>(length));
  position += length;
  return true;
}

bool MemoryStream::ReadBool(bool& value) {
  std::uint8_t byte = 0;
  if (!ReadUInt8(byte)) return false;
  value = byte != 0;
  return true;
}

bool MemoryStream::Compress(const MemoryStream& source) {
  std::int64_t rawSize = source.size;
  if (rawSize > kMaxCapacity) return false;
  std::int64_t bound = static_cast<std::int64_t>(static_cast<double>(rawSize) * 1.01) + 256;
  auto* buffer = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(bound + kBlockHeader)));
  if (!buffer) return false;

  z_stream zip{};
  if (deflateInit(&zip, Z_DEFAULT_COMPRESSION) != Z_OK) {
    std::free(buffer);
    return false;
  }
  // An empty source may have no buffer; the output block then serves as a non-null pointer, from
  // which avail_in 0 reads nothing.
  zip.next_in = const_cast<Bytef*>(source.data ? source.data : buffer);
  zip.avail_in = static_cast<uInt>(rawSize);
  zip.next_out = buffer + kBlockHeader;
  zip.avail_out = static_cast<uInt>(bound);
  int status = deflate(&zip, Z_FINISH);
  std::int64_t compressed = static_cast<std::int64_t>(zip.total_out);
  deflateEnd(&zip);
  if (status != Z_STREAM_END) {
    std::free(buffer);
    return false;
  }

  std::memcpy(buffer, &rawSize, sizeof rawSize);
  std::int64_t blockSize = compressed + kBlockHeader;
  // Compressed into the bound and trimmed afterwards: one pass, and the block keeps no slack.
  auto* trimmed = static_cast<std::uint8_t*>(std::realloc(buffer, static_cast<std::size_t>(blockSize)));
  // Freed only now because source may be this stream, whose bytes deflate needed until it
  // finished.
  std::free(data);
  Adopt(trimmed ? trimmed : buffer, blockSize);
  return true;
}

bool MemoryStream::Decompress(const MemoryStream& source) {
  if (source.size <= kBlockHeader) return false;
  std::int64_t rawSize = 0;
  std::memcpy(&rawSize, source.data, sizeof rawSize);
  std::int64_t zipped = source.size - kBlockHeader;

  std::uint8_t* buffer = nullptr;
  bool ok = rawSize >= 0 && rawSize <= kMaxCapacity && rawSize <= zipped * kMaxInflateRatio + kInflateSlack;
  if (ok) {
    // One spare byte, so that data longer than the stored size is seen rather than cut off.
    buffer = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(rawSize) + 1));
    ok = buffer != nullptr;
  }
  if (ok) {
    uLongf inflated = static_cast<uLongf>(rawSize) + 1;
    // Content longer than the stored size either fills the spare byte or runs out of room, and
    // shorter content gives a smaller count; both fail here.
    ok = uncompress(buffer, &inflated, source.data + kBlockHeader, static_cast<uLong>(zipped)) == Z_OK &&
         inflated == static_cast<uLongf>(rawSize);
  }
  if (&source != this) Clear();
  if (!ok) {
    std::free(buffer);
    Clear();
    return false;
  }
  // Already null unless the stream was its own source, in which case this frees the compressed
  // block.
  std::free(data);
  Adopt(buffer, rawSize);
  return true;
}

void MemoryStream::Clear() {
  std::free(data);
  data = nullptr;
  capacity = 0;
  size = 0;
  position = 0;
}

void MemoryStream::SetPosition(std::int64_t newPosition) {
  position = newPosition < 0 ? 0 : (newPosition > size ? size : newPosition);
}

bool MemoryStream::Skip(std::int64_t count) {
  if (count < 0 || count > size - position) return false;
  position += count;
  return true;
}

void MemoryStream::Adopt(std::uint8_t* buffer, std::int64_t bufferSize) {
  data = buffer;
  capacity = bufferSize;
  size = bufferSize;
  position = 0;
}

}  // namespace QEL
