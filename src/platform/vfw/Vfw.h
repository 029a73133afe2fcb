#pragma once
// The AVIFile subset the system writes its videos with: one file, one video stream of 24-bit DIB
// frames, stored uncompressed or as MJPEG. Files are RIFF AVI of our own making, below 2 GiB, with the
// main and stream headers, the `movi` list and an `idx1` index, so common players read them.
#include "platform/gdi/Gdi.h"
#include "platform/win32/Types.h"
#include "platform/win32/ui/User.h"

using FOURCC = DWORD;
using LPVOID = void*;
using LPLONG = LONG*;

constexpr FOURCC MakeFourCC(char a, char b, char c, char d) {
  return static_cast<FOURCC>(static_cast<unsigned char>(a)) | (static_cast<FOURCC>(static_cast<unsigned char>(b)) << 8) |
         (static_cast<FOURCC>(static_cast<unsigned char>(c)) << 16) |
         (static_cast<FOURCC>(static_cast<unsigned char>(d)) << 24);
}
constexpr FOURCC streamtypeVIDEO = MakeFourCC('v', 'i', 'd', 's');
constexpr FOURCC comptypeDIB = MakeFourCC('D', 'I', 'B', ' ');
constexpr FOURCC comptypeMJPG = MakeFourCC('M', 'J', 'P', 'G');

constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_WRITE = 0x0001;
constexpr UINT OF_READWRITE = 0x0002;
constexpr UINT OF_CREATE = 0x1000;

constexpr DWORD AVIIF_KEYFRAME = 0x00000010;

constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT AVIERR_UNSUPPORTED = static_cast<HRESULT>(0x80044065u);
constexpr HRESULT AVIERR_BADFORMAT = static_cast<HRESULT>(0x80044066u);
constexpr HRESULT AVIERR_MEMORY = static_cast<HRESULT>(0x80044067u);
constexpr HRESULT AVIERR_BADPARAM = static_cast<HRESULT>(0x8004406Au);
constexpr HRESULT AVIERR_FILEWRITE = static_cast<HRESULT>(0x8004406Cu);
constexpr HRESULT AVIERR_FILEREAD = static_cast<HRESULT>(0x8004406Du);
constexpr HRESULT AVIERR_FILEOPEN = static_cast<HRESULT>(0x8004406Fu);
constexpr HRESULT AVIERR_READONLY = static_cast<HRESULT>(0x80044074u);
constexpr HRESULT AVIERR_NOCOMPRESSOR = static_cast<HRESULT>(0x80044071u);

struct AVISTREAMINFOW {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwCaps;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwScale;
  DWORD dwRate;
  DWORD dwStart;
  DWORD dwLength;
  DWORD dwInitialFrames;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  RECT rcFrame;
  DWORD dwEditCount;
  DWORD dwFormatChangeCount;
  WCHAR szName[64];
};

struct AVICOMPRESSOPTIONS {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwKeyFrameEvery;
  DWORD dwQuality;
  DWORD dwBytesPerSecond;
  DWORD dwFlags;
  LPVOID lpFormat;
  DWORD cbFormat;
  LPVOID lpParms;
  DWORD cbParms;
  DWORD dwInterleaveEvery;
};
using LPAVICOMPRESSOPTIONS = AVICOMPRESSOPTIONS*;

struct IAVIFile;
struct IAVIStream;
using PAVIFILE = IAVIFile*;
using PAVISTREAM = IAVIStream*;

// 0x010A0000: version 1.10.
DWORD VideoForWindowsVersion();

// Init and Exit count: files open only between an Init and its Exit, and an Exit without an Init does
// nothing.
void AVIFileInit();
void AVIFileExit();

HRESULT AVIFileOpenW(PAVIFILE* file, LPCWSTR path, UINT mode, CLSID* handler);
// The file is finished (sizes patched, index written) and closed when it and all its streams are
// released.
ULONG AVIFileRelease(PAVIFILE file);
HRESULT AVIFileCreateStreamW(PAVIFILE file, PAVISTREAM* stream, AVISTREAMINFOW* info);

// Offers "Uncompressed" and "MJPEG" in a modal box; FALSE when cancelled.
BOOL AVISaveOptions(HWND owner, UINT flags, int streamCount, PAVISTREAM* streams, LPAVICOMPRESSOPTIONS* options);
HRESULT AVISaveOptionsFree(int streamCount, LPAVICOMPRESSOPTIONS* options);
HRESULT AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source, AVICOMPRESSOPTIONS* options,
                                CLSID* handler);

// Accepts 40-byte BITMAPINFOHEADER formats of 24 bits per pixel, BI_RGB, bottom-up.
HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG formatSize);
HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize, DWORD flags,
                       LPLONG samplesWritten, LPLONG bytesWritten);
ULONG AVIStreamRelease(PAVISTREAM stream);

// For tests: the next AVISaveOptions answers with this handler (comptypeDIB or comptypeMJPG, 0 cancels)
// instead of showing its box.
void AVISaveOptionsQueueAnswer(FOURCC handler);
void AVISaveOptionsClearAnswers();
