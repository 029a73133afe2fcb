/*
 * Turns 32-bit icon pixels into images kept in one list, and hands out the address of each image
 * as its HICON. A handle is compared with the addresses in the list and never followed, so one
 * that was made elsewhere or is already destroyed matches nothing. The list owns the images, and
 * the mutex is held whenever it is read or changed.
 */
#include "platform/win32/ui/Icon.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/ui/Backend.h"
#include "platform/win32/ui/WindowState.h"

using namespace WindowLayer;

namespace {

struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;  // 0xAARRGGBB rows, top row first
};

std::mutex iconsLock;
std::vector<std::unique_ptr<IconImage>> icons;

HICON HandleOf(const IconImage* image) { return reinterpret_cast<HICON>(const_cast<IconImage*>(image)); }

}  // namespace

HICON CreateIcon(HINSTANCE, int width, int height, BYTE planes, BYTE bitsPerPixel, const BYTE* andBits,
                 const BYTE* xorBits) {
  if (width <= 0 || height <= 0 || width > 1024 || height > 1024 || planes != 1 || bitsPerPixel != 32 || !xorBits)
    return nullptr;
  auto image = std::make_unique<IconImage>();
  image->width = width;
  image->height = height;
  image->argb.resize(static_cast<std::size_t>(width) * height);
  bool anyAlpha = false;
  for (std::size_t i = 0; i < image->argb.size(); ++i) {
    const BYTE* bgra = xorBits + 4 * i;
    image->argb[i] = static_cast<std::uint32_t>(bgra[3]) << 24 | static_cast<std::uint32_t>(bgra[2]) << 16 |
                     static_cast<std::uint32_t>(bgra[1]) << 8 | bgra[0];
    anyAlpha |= bgra[3] != 0;
  }
  // With no alpha at all the icon would be invisible, so the AND mask decides: a set bit leaves
  // the pixel transparent, and without a mask every pixel becomes opaque.
  if (!anyAlpha) {
    // Mask rows are padded to 16-bit words: a width of 17 gives (17 + 15) / 16 * 2 = 4 bytes.
    const std::size_t row = static_cast<std::size_t>((width + 15) / 16 * 2);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
        const bool transparent = andBits && (andBits[y * row + x / 8] >> (7 - x % 8) & 1);
        if (!transparent) image->argb[static_cast<std::size_t>(y) * width + x] |= 0xFF000000u;
      }
    }
  }
  std::lock_guard<std::mutex> hold(iconsLock);
  icons.push_back(std::move(image));
  return HandleOf(icons.back().get());
}

BOOL DestroyIcon(HICON icon) {
  std::lock_guard<std::mutex> hold(iconsLock);
  auto found =
      std::find_if(icons.begin(), icons.end(), [icon](const auto& image) { return HandleOf(image.get()) == icon; });
  if (found == icons.end()) return FALSE;
  icons.erase(found);
  return TRUE;
}

void WindowLayer::ShowWindowIcon(UiWindow* window) {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
  {
    std::lock_guard<std::mutex> hold(iconsLock);
    for (const auto& image : icons) {
      if (HandleOf(image.get()) != window->bigIcon) continue;
      width = image->width;
      height = image->height;
      argb = image->argb;
    }
  }
  // The lock is released by now, so the backend gets a copy; with no match it gets size 0 by 0 and
  // no pixels.
  Ui().backend->SetNativeIcon(window, width, height, argb);
}
