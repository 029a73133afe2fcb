#pragma once
// The image-codec subset of the GDI+ flat interface: decoding by content from a stream,
// pixel access in 0xAARRGGBB, and encoders found by MIME type.
#include "platform/win32/Com.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Types.h"

enum GpStatus : int {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  GdiplusNotInitialized = 18,
};

using REAL = float;
using ARGB = DWORD;
using PixelFormat = INT;
using ULONG_PTR = std::uintptr_t;

constexpr PixelFormat PixelFormat32bppARGB = 0x26200A;

struct GpImage;
struct GpBitmap;

struct GdiplusStartupInput {
  UINT32 GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput {
  void* NotificationHook = nullptr;
  void* NotificationUnhook = nullptr;
};

GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

struct ImageCodecInfo {
  CLSID Clsid;
  GUID FormatID;
  const WCHAR* CodecName;
  const WCHAR* DllName;
  const WCHAR* FormatDescription;
  const WCHAR* FilenameExtension;
  const WCHAR* MimeType;
  DWORD Flags;
  DWORD Version;
  DWORD SigCount;
  DWORD SigSize;
  const BYTE* SigPattern;
  const BYTE* SigMask;
};

constexpr ULONG EncoderParameterValueTypeLong = 4;

struct EncoderParameter {
  GUID Guid;
  ULONG NumberOfValues;
  ULONG Type;
  void* Value;
};

struct EncoderParameters {
  UINT Count;
  EncoderParameter Parameter[1];
};

// {1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}: the JPEG quality, one long of 0 to 100.
extern const GUID EncoderQuality;

// A GpBitmap is a GpImage, as in GDI+; the casts are the caller's.
GpStatus GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap);
GpStatus GdipGetImageDimension(GpImage* image, REAL* width, REAL* height);
GpStatus GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color);
GpStatus GdipBitmapSetPixel(GpBitmap* bitmap, INT x, INT y, ARGB color);
struct GpRect {
  INT X, Y, Width, Height;
};

constexpr UINT ImageLockModeRead = 0x1;
constexpr UINT ImageLockModeWrite = 0x2;
// Scan0 and Stride name the caller's rows: read locks fill them, write locks take them
// back on unlock.
constexpr UINT ImageLockModeUserInputBuf = 0x4;

struct BitmapData {
  UINT Width;
  UINT Height;
  INT Stride;
  ::PixelFormat PixelFormat;
  void* Scan0;
  std::uintptr_t Reserved;
};

// Rows of 32-bit ARGB pixels for reading or writing in one go; only that pixel format.
GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format, BitmapData* data);
GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* data);

GpStatus GdipGetImageEncodersSize(UINT* count, UINT* size);
GpStatus GdipGetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders);
// The file is written beside the target and renamed over it only when complete.
GpStatus GdipSaveImageToFile(GpImage* image, const WCHAR* path, const CLSID* encoder,
                             const EncoderParameters* parameters);
GpStatus GdipDisposeImage(GpImage* image);
void* GdipAlloc(std::size_t size);
void GdipFree(void* memory);
