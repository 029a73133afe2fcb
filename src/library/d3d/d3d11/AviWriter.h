#pragma once
// Writes the frames of an offline render into one AVI file: the user picks the storage in the video
// layer's options box, and every frame goes in as a key frame at 30 frames per second.
#include <cstdint>

#include "library/core/String.h"
#include "platform/vfw/Vfw.h"

namespace QEL {

class Bitmap;

class AviWriter {
 public:
  AviWriter() = default;
  ~AviWriter();
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // False with an English message in `error` when any step fails; what was opened before the failure
  // stays until the next Open, Close or the writer's end.
  bool Open(HWND owner, const String& path, std::int32_t width, std::int32_t height, String& error);
  // Takes bitmaps of pixel type 5 (4 bytes a pixel) of the opened size; false, with no message, when
  // nothing is open or the frame cannot be written.
  bool WriteFrame(const Bitmap& bitmap);
  bool Close();

  static std::int32_t GetStride(std::int32_t width) { return ((width * 24 + 31) / 32) * 4; }

 private:
  void Release();

  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  PAVISTREAM compressedStream = nullptr;
  std::int32_t nextFrame = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  // Each AVIFileInit of the writer is matched by exactly one AVIFileExit.
  bool initialised = false;
};

}  // namespace QEL
