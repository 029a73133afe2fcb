#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/vfw/MjpegEncoder.h"
#include "platform/win32/ui/ChoiceBox.h"
#include "platform/vfw/Vfw.h"
#include "platform/win32/Files.h"

// One AVI file is written front to back: room for the headers, the `movi` list growing as frames come,
// then on the last release the `idx1` index and the headers with their final counts and sizes.

namespace {

constexpr FOURCC kRiff = MakeFourCC('R', 'I', 'F', 'F');
constexpr FOURCC kList = MakeFourCC('L', 'I', 'S', 'T');
constexpr FOURCC kAvi = MakeFourCC('A', 'V', 'I', ' ');
constexpr FOURCC kHeaderList = MakeFourCC('h', 'd', 'r', 'l');
constexpr FOURCC kMainHeader = MakeFourCC('a', 'v', 'i', 'h');
constexpr FOURCC kStreamList = MakeFourCC('s', 't', 'r', 'l');
constexpr FOURCC kStreamHeader = MakeFourCC('s', 't', 'r', 'h');
constexpr FOURCC kStreamFormat = MakeFourCC('s', 't', 'r', 'f');
constexpr FOURCC kMovie = MakeFourCC('m', 'o', 'v', 'i');
constexpr FOURCC kIndex = MakeFourCC('i', 'd', 'x', '1');
constexpr FOURCC kRawFrame = MakeFourCC('0', '0', 'd', 'b');
constexpr FOURCC kCompressedFrame = MakeFourCC('0', '0', 'd', 'c');
constexpr DWORD kHasIndex = 0x10;
constexpr DWORD kIsInterleaved = 0x100;

constexpr std::size_t kMainHeaderSize = 56;
constexpr std::size_t kStreamHeaderSize = 56;
constexpr std::size_t kFormatSize = 40;
// RIFF header, hdrl list, avih, strl list, strh, strf.
constexpr long kHeaderBytes = 12 + 12 + 8 + kMainHeaderSize + 12 + 8 + kStreamHeaderSize + 8 + kFormatSize;
constexpr long kMovieListOffset = kHeaderBytes;
// RIFF sizes are 32-bit; staying below 2 GiB keeps every reader's signed offsets valid.
constexpr long long kFileLimit = 0x7FFFFFFFll;
constexpr int kLargestSide = 32768;
constexpr int kJpegQuality = 90;

std::atomic<int> initCount{0};
std::vector<FOURCC> queuedAnswers;

struct IndexEntry {
  FOURCC id;
  DWORD flags;
  DWORD offset;
  DWORD size;
};

class Bytes {
 public:
  void Word32(DWORD value) {
    for (int i = 0; i < 4; ++i) data_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  void Word16(WORD value) {
    data_.push_back(static_cast<std::uint8_t>(value));
    data_.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  const std::vector<std::uint8_t>& Data() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
};

}  // namespace

struct IAVIStream {
  IAVIFile* file = nullptr;
  IAVIStream* source = nullptr;
  AVISTREAMINFOW info{};
  FOURCC handler = comptypeDIB;
  int references = 1;
};

struct IAVIFile {
  FILE* handle = nullptr;
  bool writable = false;
  bool failed = false;
  int references = 1;
  IAVIStream* stream = nullptr;
  AVISTREAMINFOW info{};
  BITMAPINFOHEADER format{};
  bool hasFormat = false;
  FOURCC handler = comptypeDIB;
  long long end = kMovieListOffset + 12;
  DWORD largestChunk = 0;
  std::vector<IndexEntry> index;

  bool Write(const void* data, std::size_t size) {
    if (failed || std::fwrite(data, 1, size, handle) != size) failed = true;
    return !failed;
  }
  bool WriteAt(long long offset, const void* data, std::size_t size) {
    if (failed || _fseeki64(handle, offset, SEEK_SET) != 0) failed = true;
    return Write(data, size);
  }

  HRESULT AppendFrame(FOURCC id, const std::uint8_t* data, std::size_t size, DWORD flags) {
    std::size_t padded = size + (size & 1);
    long long indexBytes = 8 + 16 * static_cast<long long>(index.size() + 1);
    if (end + 8 + static_cast<long long>(padded) + indexBytes > kFileLimit) return AVIERR_FILEWRITE;
    std::uint8_t header[8];
    Bytes chunk;
    chunk.Word32(id);
    chunk.Word32(static_cast<DWORD>(size));
    std::memcpy(header, chunk.Data().data(), 8);
    static constexpr std::uint8_t kPad = 0;
    if (!WriteAt(end, header, 8) || !Write(data, size) || (size & 1 && !Write(&kPad, 1))) return AVIERR_FILEWRITE;
    // Index offsets count from the `movi` type word.
    index.push_back({id, flags, static_cast<DWORD>(end - (kMovieListOffset + 8)), static_cast<DWORD>(size)});
    end += 8 + static_cast<long long>(padded);
    if (size > largestChunk) largestChunk = static_cast<DWORD>(size);
    return AVIERR_OK;
  }

  void Finish() {
    if (!writable || failed) return;
    Bytes tail;
    tail.Word32(kIndex);
    tail.Word32(static_cast<DWORD>(16 * index.size()));
    for (const IndexEntry& entry : index) {
      tail.Word32(entry.id);
      tail.Word32(entry.flags);
      tail.Word32(entry.offset);
      tail.Word32(entry.size);
    }
    if (!WriteAt(end, tail.Data().data(), tail.Data().size())) return;
    long long fileEnd = end + static_cast<long long>(tail.Data().size());

    DWORD frames = static_cast<DWORD>(index.size());
    DWORD width = static_cast<DWORD>(format.biWidth), height = static_cast<DWORD>(format.biHeight);
    DWORD rate = info.dwRate ? info.dwRate : 30, scale = info.dwScale ? info.dwScale : 1;
    DWORD buffer = std::max(info.dwSuggestedBufferSize, largestChunk);
    Bytes head;
    head.Word32(kRiff);
    head.Word32(static_cast<DWORD>(fileEnd - 8));
    head.Word32(kAvi);
    head.Word32(kList);
    head.Word32(static_cast<DWORD>(4 + 8 + kMainHeaderSize + 12 + 8 + kStreamHeaderSize + 8 + kFormatSize));
    head.Word32(kHeaderList);
    head.Word32(kMainHeader);
    head.Word32(kMainHeaderSize);
    head.Word32(static_cast<DWORD>(1000000ull * scale / rate));
    head.Word32(static_cast<DWORD>(std::min<unsigned long long>(0xFFFFFFFFull, 1ull * buffer * rate / scale)));
    head.Word32(0);
    head.Word32(kHasIndex | kIsInterleaved);
    head.Word32(frames);
    head.Word32(0);
    head.Word32(1);
    head.Word32(buffer);
    head.Word32(width);
    head.Word32(height);
    for (int i = 0; i < 4; ++i) head.Word32(0);
    head.Word32(kList);
    head.Word32(static_cast<DWORD>(4 + 8 + kStreamHeaderSize + 8 + kFormatSize));
    head.Word32(kStreamList);
    head.Word32(kStreamHeader);
    head.Word32(kStreamHeaderSize);
    head.Word32(streamtypeVIDEO);
    head.Word32(handler);
    head.Word32(0);
    head.Word16(info.wPriority);
    head.Word16(info.wLanguage);
    head.Word32(0);
    head.Word32(scale);
    head.Word32(rate);
    head.Word32(info.dwStart);
    head.Word32(frames);
    head.Word32(buffer);
    head.Word32(0xFFFFFFFFu);
    head.Word32(0);
    head.Word16(static_cast<WORD>(info.rcFrame.left));
    head.Word16(static_cast<WORD>(info.rcFrame.top));
    head.Word16(static_cast<WORD>(info.rcFrame.right));
    head.Word16(static_cast<WORD>(info.rcFrame.bottom));
    head.Word32(kStreamFormat);
    head.Word32(kFormatSize);
    head.Word32(40);
    head.Word32(width);
    head.Word32(height);
    head.Word16(1);
    head.Word16(24);
    head.Word32(handler == comptypeMJPG ? comptypeMJPG : BI_RGB);
    head.Word32(handler == comptypeMJPG ? width * height * 3 : format.biSizeImage);
    for (int i = 0; i < 4; ++i) head.Word32(0);
    head.Word32(kList);
    head.Word32(static_cast<DWORD>(end - (kMovieListOffset + 8)));
    head.Word32(kMovie);
    WriteAt(0, head.Data().data(), head.Data().size());
  }
};

namespace {

ULONG ReleaseFile(IAVIFile* file) {
  if (--file->references > 0) return static_cast<ULONG>(file->references);
  file->Finish();
  std::fclose(file->handle);
  delete file;
  return 0;
}

int Stride(const BITMAPINFOHEADER& format) { return ((format.biWidth * 24 + 31) / 32) * 4; }

}  // namespace

DWORD VideoForWindowsVersion() { return 0x010A0000; }

void AVIFileInit() { ++initCount; }

void AVIFileExit() {
  int count = initCount.load();
  while (count > 0 && !initCount.compare_exchange_weak(count, count - 1)) {
  }
}

HRESULT AVIFileOpenW(PAVIFILE* file, LPCWSTR path, UINT mode, CLSID*) {
  if (!file) return AVIERR_BADPARAM;
  *file = nullptr;
  if (initCount.load() <= 0) return REGDB_E_CLASSNOTREG;
  if (!path || !*path) return AVIERR_FILEOPEN;
  bool writable = (mode & (OF_WRITE | OF_READWRITE)) != 0;
  if (writable && !(mode & OF_CREATE)) return AVIERR_UNSUPPORTED;
  FILE* handle = nullptr;
  if (_wfopen_s(&handle, path, reinterpret_cast<LPCWSTR>(writable ? u"w+b" : u"rb")) != 0 || !handle)
    return AVIERR_FILEOPEN;
  auto* opened = new IAVIFile;
  opened->handle = handle;
  opened->writable = writable;
  if (writable) {
    // Room for the headers and the `movi` list header, written for real when the file is finished.
    std::vector<std::uint8_t> zeros(kMovieListOffset + 12, 0);
    if (!opened->Write(zeros.data(), zeros.size())) {
      std::fclose(handle);
      delete opened;
      return AVIERR_FILEOPEN;
    }
  }
  *file = opened;
  return AVIERR_OK;
}

ULONG AVIFileRelease(PAVIFILE file) { return file ? ReleaseFile(file) : 0; }

HRESULT AVIFileCreateStreamW(PAVIFILE file, PAVISTREAM* stream, AVISTREAMINFOW* info) {
  if (!stream) return AVIERR_BADPARAM;
  *stream = nullptr;
  if (!file || !info) return AVIERR_BADPARAM;
  if (!file->writable) return AVIERR_READONLY;
  if (info->fccType != streamtypeVIDEO) return AVIERR_UNSUPPORTED;
  // One video stream a file: the index and headers are written for exactly one.
  if (file->stream) return AVIERR_UNSUPPORTED;
  auto* created = new IAVIStream;
  created->file = file;
  created->info = *info;
  file->stream = created;
  file->info = *info;
  ++file->references;
  *stream = created;
  return AVIERR_OK;
}

BOOL AVISaveOptions(HWND owner, UINT, int streamCount, PAVISTREAM* streams, LPAVICOMPRESSOPTIONS* options) {
  if (streamCount < 1 || !streams || !options || !options[0]) return FALSE;
  FOURCC chosen;
  if (!queuedAnswers.empty()) {
    chosen = queuedAnswers.front();
    queuedAnswers.erase(queuedAnswers.begin());
  } else {
    int choice = ChoiceBoxW(owner, reinterpret_cast<LPCWSTR>(u"Store the video frames:"),
                            reinterpret_cast<LPCWSTR>(u"Video Compression"), {u"Uncompressed", u"MJPEG"}, 0);
    chosen = choice == 0 ? comptypeDIB : choice == 1 ? comptypeMJPG : 0;
  }
  if (!chosen) return FALSE;
  AVICOMPRESSOPTIONS& picked = *options[0];
  picked.fccType = streamtypeVIDEO;
  picked.fccHandler = chosen;
  picked.dwKeyFrameEvery = 1;
  picked.dwQuality = kJpegQuality * 100;
  return TRUE;
}

HRESULT AVISaveOptionsFree(int, LPAVICOMPRESSOPTIONS*) { return AVIERR_OK; }

HRESULT AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source, AVICOMPRESSOPTIONS* options, CLSID*) {
  if (!compressed) return AVIERR_BADPARAM;
  *compressed = nullptr;
  if (!source || !options) return AVIERR_BADPARAM;
  if (source->source) return AVIERR_UNSUPPORTED;
  FOURCC handler = options->fccHandler ? options->fccHandler : comptypeDIB;
  if (handler != comptypeDIB && handler != comptypeMJPG) return AVIERR_NOCOMPRESSOR;
  auto* made = new IAVIStream;
  made->file = source->file;
  made->source = source;
  made->info = source->info;
  made->handler = handler;
  ++source->references;
  *compressed = made;
  return AVIERR_OK;
}

HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG formatSize) {
  if (!stream || !format || formatSize < static_cast<LONG>(sizeof(BITMAPINFOHEADER))) return AVIERR_BADPARAM;
  IAVIFile* file = stream->file;
  if (position != 0 || !file->index.empty()) return AVIERR_UNSUPPORTED;
  BITMAPINFOHEADER header;
  std::memcpy(&header, format, sizeof(header));
  if (header.biSize != 40 || header.biPlanes != 1 || header.biBitCount != 24 || header.biCompression != BI_RGB ||
      header.biWidth <= 0 || header.biHeight <= 0 || header.biWidth > kLargestSide || header.biHeight > kLargestSide)
    return AVIERR_BADFORMAT;
  header.biSizeImage = static_cast<DWORD>(Stride(header)) * static_cast<DWORD>(header.biHeight);
  file->format = header;
  file->hasFormat = true;
  file->handler = stream->handler;
  return AVIERR_OK;
}

HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize, DWORD flags,
                       LPLONG samplesWritten, LPLONG bytesWritten) {
  if (samplesWritten) *samplesWritten = 0;
  if (bytesWritten) *bytesWritten = 0;
  if (!stream || !buffer || samples != 1) return AVIERR_BADPARAM;
  IAVIFile* file = stream->file;
  if (!file->hasFormat || stream->handler != file->handler) return AVIERR_BADFORMAT;
  // Frames are appended in order; there is no rewriting of earlier ones.
  if (start != static_cast<LONG>(file->index.size())) return AVIERR_UNSUPPORTED;
  const BITMAPINFOHEADER& format = file->format;
  if (bufferSize < 0 || static_cast<DWORD>(bufferSize) != format.biSizeImage) return AVIERR_BADPARAM;
  const auto* pixels = static_cast<const std::uint8_t*>(buffer);
  HRESULT result;
  if (stream->handler == comptypeMJPG) {
    std::vector<std::uint8_t> jpeg = EncodeJpegFrame(pixels, format.biWidth, format.biHeight, Stride(format), kJpegQuality);
    if (jpeg.empty()) return AVIERR_MEMORY;
    result = file->AppendFrame(kCompressedFrame, jpeg.data(), jpeg.size(), flags & AVIIF_KEYFRAME);
    if (bytesWritten && result == AVIERR_OK) *bytesWritten = static_cast<LONG>(jpeg.size());
  } else {
    result = file->AppendFrame(kRawFrame, pixels, static_cast<std::size_t>(bufferSize), flags & AVIIF_KEYFRAME);
    if (bytesWritten && result == AVIERR_OK) *bytesWritten = bufferSize;
  }
  if (result == AVIERR_OK && samplesWritten) *samplesWritten = 1;
  return result;
}

ULONG AVIStreamRelease(PAVISTREAM stream) {
  if (!stream) return 0;
  if (--stream->references > 0) return static_cast<ULONG>(stream->references);
  if (stream->source) {
    AVIStreamRelease(stream->source);
  } else {
    stream->file->stream = nullptr;
    ReleaseFile(stream->file);
  }
  delete stream;
  return 0;
}

void AVISaveOptionsQueueAnswer(FOURCC handler) { queuedAnswers.push_back(handler); }

void AVISaveOptionsClearAnswers() { queuedAnswers.clear(); }
