#include "application/ApplicationIcon.h"

#include <memory>

#include "application/ResourcePackage.h"
#include "library/core/MemoryStream.h"
#include "library/image/Bitmap.h"

namespace QEL {

HICON CreateApplicationIcon(const ResourcePackage& resources) {
  const ResourceEntry* entry = resources.FindEntry(kApplicationIconEntry);
  if (!entry || entry->data.GetCount() == 0) return nullptr;
  MemoryStream stream;
  if (!stream.Write(entry->data.GetItems(), entry->data.GetCount())) return nullptr;
  std::unique_ptr<Bitmap> image(Bitmap::LoadWithGdiplus(stream));
  if (!image || image->GetType() != RGBA8) return nullptr;
  // RGBA8 words are 0xAARRGGBB with straight alpha, which is the icon's colour image byte for byte.
  return CreateIcon(nullptr, image->GetWidth(), image->GetHeight(), 1, 32, nullptr, image->GetPixels());
}

}  // namespace QEL
