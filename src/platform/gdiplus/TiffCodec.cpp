/*
 * Converts between TIFF data in memory and images of 0xAARRGGBB words. Decode and Encode each
 * describe their buffer in a MemoryFile and pass its address to TIFFClientOpen, after which
 * libtiff does its file access by calling back into the procs below. Decoding reads the caller's
 * bytes in place, while encoding grows the output vector. The MemoryFile must stay alive until
 * TIFFClose returns, because libtiff holds only its address.
 */
#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "platform/gdiplus/Codec.h"

namespace {

// libtiff reads and writes through these callbacks over memory, so no temporary file is
// needed in either direction.
struct MemoryFile {
  const std::uint8_t* bytes = nullptr;
  // Null while decoding. When set, it replaces `bytes` as the storage and permits writes and seeks
  // past the end.
  std::vector<std::uint8_t>* output = nullptr;
  std::uint64_t size = 0;
  std::uint64_t position = 0;
};

tsize_t ReadProc(thandle_t handle, tdata_t buffer, tsize_t count) {
  auto* file = static_cast<MemoryFile*>(handle);
  // The early return also keeps the subtraction below from wrapping. A read that crosses the end
  // is cut short: with size 100 and position 90, a request for 20 copies 10.
  if (count <= 0 || file->position >= file->size) return 0;
  std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), file->size - file->position);
  // Looked up on each call, because a resize in WriteProc can move the vector's storage.
  const std::uint8_t* source = file->output ? file->output->data() : file->bytes;
  std::memcpy(buffer, source + file->position, n);
  file->position += n;
  return static_cast<tsize_t>(n);
}

tsize_t WriteProc(thandle_t handle, tdata_t buffer, tsize_t count) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (!file->output || count < 0) return 0;
  std::uint64_t end = file->position + static_cast<std::uint64_t>(count);
  // Grows only when the write passes the end, so going back to patch earlier bytes keeps the
  // length. With 12 bytes stored, writing 8 at position 10 resizes to 18.
  if (end > file->output->size()) file->output->resize(end);
  std::memcpy(file->output->data() + file->position, buffer, static_cast<std::size_t>(count));
  file->position = end;
  file->size = std::max(file->size, end);
  return count;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  std::uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->position : file->size;
  std::uint64_t target = base + offset;
  // A writer may move past the end, and the resize in the next WriteProc fills the gap with zeros.
  // A reader gets the error value and keeps its position.
  if (!file->output && target > file->size) return static_cast<toff_t>(-1);
  file->position = target;
  return target;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->size; }
// Returning 0 declines memory mapping, which leaves libtiff to fetch the data through ReadProc.
int MapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
void UnmapProc(thandle_t, tdata_t, toff_t) {}

void Silent(const char*, const char*, va_list) {}

bool Matches(const std::uint8_t* bytes, std::size_t size) {
  return size >= 4 && ((bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42 && bytes[3] == 0) ||
                       (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 42));
}

bool Decode(const std::uint8_t* bytes, std::size_t size, DecodedImage& image) {
  // libtiff keeps these handlers process-wide, so they stay installed after the return.
  TIFFSetErrorHandler(Silent);
  TIFFSetWarningHandler(Silent);
  MemoryFile file;
  file.bytes = bytes;
  file.size = size;
  TIFF* tiff = TIFFClientOpen("memory", "rm", &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                              UnmapProc);
  if (!tiff) return false;
  std::uint32_t width = 0, height = 0;
  bool ok = TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) &&
            DataCanFill(width, height, size, kDeflatePixelsPerByte);
  // The dimensions come from the file, so they are checked against its size before the pixels are
  // allocated.
  if (ok) {
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    try {
      image.pixels.resize(static_cast<std::size_t>(width) * height);
    } catch (...) {
      // The handle is a plain C resource with no destructor, so it is closed by hand before the
      // exception travels on.
      TIFFClose(tiff);
      throw;
    }
    // Stopping on an error makes strips and tiles that are cut short fail the image.
    ok = TIFFReadRGBAImageOriented(tiff, width, height, image.pixels.data(), ORIENTATION_TOPLEFT, 1) != 0;
  }
  TIFFClose(tiff);
  if (!ok) return false;
  // libtiff packs R in the lowest byte; the image words are 0xAARRGGBB.
  for (std::uint32_t& p : image.pixels) p = (p & 0xFF00FF00u) | (p & 0xFF) << 16 | ((p >> 16) & 0xFF);
  return true;
}

bool Encode(const DecodedImage& image, int, std::vector<std::uint8_t>& output) {
  TIFFSetErrorHandler(Silent);
  TIFFSetWarningHandler(Silent);
  output.clear();
  MemoryFile file;
  file.output = &output;
  TIFF* tiff = TIFFClientOpen("memory", "w", &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                              UnmapProc);
  if (!tiff) return false;
  std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
  // The chain stops at the first refused tag. The strip size comes last because libtiff derives it
  // from the width and sample layout set before it.
  bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.width)) &&
            TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.height)) &&
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4) && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) &&
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra) &&
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
            TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * 4);
  for (int y = 0; ok && y < image.height; ++y) {
    const std::uint32_t* source = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
    for (int x = 0; x < image.width; ++x) {
      // Samples go out in R, G, B, A order: the word 0x80112233 becomes the bytes 11 22 33 80.
      row[x * 4 + 0] = (source[x] >> 16) & 0xFF;
      row[x * 4 + 1] = (source[x] >> 8) & 0xFF;
      row[x * 4 + 2] = source[x] & 0xFF;
      row[x * 4 + 3] = source[x] >> 24;
    }
    ok = TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
  }
  // Closing flushes pending strip data and the directory through WriteProc, so `output` is
  // complete only after this call.
  TIFFClose(tiff);
  return ok;
}

}  // namespace

const ImageCodec TiffCodec = {Matches, Decode, Encode};
