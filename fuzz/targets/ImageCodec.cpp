/*
 * Decodes the input with GDI+ and deletes the bitmap. The static initialiser starts GDI+ once, and
 * later inputs reuse it.
 */
#include "fuzz/FuzzInput.h"
#include "library/image/Bitmap.h"
#include "platform/gdiplus/Gdiplus.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = [] {
    GdiplusStartupInput input;
    ULONG_PTR token = 0;
    return GdiplusStartup(&token, &input, nullptr) == Ok;
  }();
  (void)started;
  QEL::MemoryStream stream;
  QEL::fuzz::Fill(stream, data, size);
  delete QEL::Bitmap::LoadWithGdiplus(stream);
  return 0;
}
