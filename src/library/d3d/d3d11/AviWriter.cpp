/*
 * Writes bitmaps as frames of an AVI file through Video for Windows. Open builds a chain of file,
 * raw stream and compressed stream, with the user choosing the compressor, and sets the frame
 * format. WriteFrame then converts each bitmap to a bottom-up 24-bit image and appends it to the
 * compressed stream. Release takes the chain down and is shared by Open, Close and the destructor.
 */
#include "library/d3d/d3d11/AviWriter.h"

#include <cstring>
#include <vector>

#include "library/image/Bitmap.h"

namespace QEL {

namespace {

// The comparison in Open passes only when the high word of the reported version is at least
// 0x010A.
constexpr DWORD kOldestVersion = 0x0109FFFF;
constexpr std::int32_t kFrameRate = 30;

String OpenErrorText(HRESULT result) {
  switch (result) {
    case REGDB_E_CLASSNOTREG: return u"This AVI file format class is not register.";
    case AVIERR_BADFORMAT:
      return u"The file couldn't be read, indicating a corrupt file or an unrecognized format.";
    case AVIERR_MEMORY: return u"The file could not be opened because of insufficient memory.";
    case AVIERR_FILEREAD: return u"A disk error occurred while reading the file.";
    case AVIERR_FILEOPEN: return u"A disk error occurred while opening the file.";
    default: return u"An unrecognized error.";
  }
}

String CompressedStreamErrorText(HRESULT result) {
  String text = u"AVI Compressed Stream creation failed.";
  switch (result) {
    case AVIERR_UNSUPPORTED:
      return text + u" Compression is not supported for this type of data. This error might be returned if you "
                    u"try to compress data that is not audio or video.";
    case AVIERR_MEMORY: return text + u" There is not enough memory to complete the operation.";
    case AVIERR_NOCOMPRESSOR: return text + u" A suitable compressor cannot be found.";
    default: return text;
  }
}

}  // namespace

AviWriter::~AviWriter() { Close(); }

// Streams are released before their file, and AVIFileExit comes last because the library must stay
// initialised while its objects are let go. Cleared pointers and the flag make a repeated call
// harmless.
void AviWriter::Release() {
  if (stream) AVIStreamRelease(stream);
  if (compressedStream) AVIStreamRelease(compressedStream);
  if (file) AVIFileRelease(file);
  stream = nullptr;
  compressedStream = nullptr;
  file = nullptr;
  if (initialised) AVIFileExit();
  initialised = false;
}

bool AviWriter::Open(HWND owner, const String& path, std::int32_t frameWidth, std::int32_t frameHeight,
                     String& error) {
  // Drops whatever an earlier Open left behind, so a writer can be opened again for another file.
  Release();
  if (VideoForWindowsVersion() <= kOldestVersion) {
    error = u"Version of Video for Windows too old. Version 1.1 is required";
    return false;
  }
  AVIFileInit();
  // Set before the first step that can fail, so that Release balances the initialisation after any
  // early return.
  initialised = true;
  width = frameWidth;
  height = frameHeight;
  // OF_CREATE empties a file that already exists at this path.
  HRESULT result = AVIFileOpenW(&file, reinterpret_cast<LPCWSTR>(path.GetText()), OF_WRITE | OF_CREATE, nullptr);
  if (FAILED(result)) {
    error = OpenErrorText(result);
    return false;
  }

  AVISTREAMINFOW info{};
  info.fccType = streamtypeVIDEO;
  // The rate divided by the scale gives frames per second, 30 / 1, so frame 90 is shown at 3
  // seconds.
  info.dwScale = 1;
  info.dwRate = kFrameRate;
  // Four bytes a pixel is an upper bound for the padded 24-bit rows: 1920 x 1080 suggests 8294400
  // bytes, while a frame takes 6220800.
  info.dwSuggestedBufferSize = static_cast<DWORD>(frameWidth) * static_cast<DWORD>(frameHeight) * 4;
  info.rcFrame = {0, 0, frameWidth, frameHeight};
  result = AVIFileCreateStreamW(file, &stream, &info);
  if (FAILED(result)) {
    error = u"AVI Stream creation failed.";
    if (result == AVIERR_READONLY) error = error + u" The file was read only.";
    return false;
  }

  AVICOMPRESSOPTIONS options{};
  LPAVICOMPRESSOPTIONS optionList[1] = {&options};
  // This shows a modal dialog owned by the given window. Cancelling it also returns false, so the
  // user's refusal ends in the same message as a failure.
  if (!AVISaveOptions(owner, 0, 1, &stream, optionList)) {
    AVISaveOptionsFree(1, optionList);
    error = u"Failed to get codec information.";
    return false;
  }
  result = AVIMakeCompressedStream(&compressedStream, stream, &options, nullptr);
  if (FAILED(result)) {
    error = CompressedStreamErrorText(result);
    return false;
  }
  if (FAILED(AVISaveOptionsFree(1, optionList))) {
    error = u"Error releasing memory";
    return false;
  }

  BITMAPINFOHEADER format{};
  format.biSize = sizeof(BITMAPINFOHEADER);
  format.biWidth = frameWidth;
  // A positive height means the bottom row comes first, which is why WriteFrame flips the rows.
  format.biHeight = frameHeight;
  format.biPlanes = 1;
  format.biBitCount = 24;
  format.biCompression = BI_RGB;
  // Rows are padded to 4 bytes: a width of 5 needs 15 bytes and takes 16.
  format.biSizeImage = static_cast<DWORD>(frameHeight) * static_cast<DWORD>(GetStride(frameWidth));
  if (FAILED(AVIStreamSetFormat(compressedStream, 0, &format, sizeof(format)))) {
    error = u"AVI Compressed Stream format setting failed.";
    return false;
  }
  nextFrame = 0;
  return true;
}

bool AviWriter::WriteFrame(const Bitmap& bitmap) {
  if (!compressedStream) return false;
  // A frame of another size or pixel type would be read past its rows.
  if (bitmap.GetType() != 5 || bitmap.GetWidth() != width ||
      bitmap.GetHeight() != height || !bitmap.GetPixels())
    return false;
  std::int32_t stride = GetStride(width);
  // Zero filling gives the padding at the end of each row a defined value.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(height) * stride, 0);
  const std::uint8_t* pixels = bitmap.GetPixels();
  for (std::int32_t row = 0; row < height; ++row) {
    // The source is top-down without row padding; at height 3, target row 0 reads source row 2.
    const std::uint8_t* source = pixels + static_cast<std::size_t>(height - 1 - row) * width * 4;
    std::uint8_t* target = buffer.data() + static_cast<std::size_t>(row) * stride;
    // Copies the first three bytes in their order and drops the fourth.
    for (std::int32_t x = 0; x < width; ++x) std::memcpy(target + x * 3, source + x * 4, 3);
  }
  HRESULT result = AVIStreamWrite(compressedStream, nextFrame, 1, buffer.data(), static_cast<LONG>(buffer.size()),
                                  AVIIF_KEYFRAME, nullptr, nullptr);
  if (result < 0) return false;
  // Advances only after a successful write, so a failed frame leaves no gap in the numbering.
  ++nextFrame;
  return true;
}

bool AviWriter::Close() {
  Release();
  return true;
}

}  // namespace QEL
