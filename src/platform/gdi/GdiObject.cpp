/*
 * Keeps the set of live objects that turns handles back into objects, and manages the pixels,
 * cairo surfaces and font faces they hold. An object can be looked up only between Register and
 * DestroyGdiObject. Surfaces and faces are made on first use and then kept.
 */
#include "platform/gdi/GdiObject.h"

#include <cairo.h>

#include <mutex>
#include <new>
#include <unordered_set>

#include "platform/gdi/FontFace.h"

namespace {

// Both outlive every static object, whose destructors may still delete GDI objects at exit.
std::mutex& RegistryMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

std::unordered_set<const GdiObject*>& Registry() {
  static auto* live = new std::unordered_set<const GdiObject*>;
  return *live;
}

}  // namespace

GdiObject::GdiObject(GdiKind kind) : kind(kind) {}

GdiObject::~GdiObject() = default;

void GdiObject::Register() {
  std::lock_guard lock(RegistryMutex());
  Registry().insert(this);
}

GdiObject* FindGdiObject(const void* handle, GdiKind kind) {
  if (handle == nullptr) return nullptr;
  std::lock_guard lock(RegistryMutex());
  // The cast reads nothing; `kind` is read only once the address is known to be live.
  auto* object = static_cast<const GdiObject*>(handle);
  if (Registry().count(object) == 0 || object->kind != kind) return nullptr;
  return const_cast<GdiObject*>(object);
}

// Leaves the set before it is freed, so no lookup can return an object already being destroyed.
void DestroyGdiObject(GdiObject* object) {
  {
    std::lock_guard lock(RegistryMutex());
    Registry().erase(object);
  }
  delete object;
}

GdiBitmap* GdiBitmap::Create(int width, int height, bool bottomUp) {
  constexpr std::size_t kMaximumBytes = std::size_t{1} << 30;
  if (width < 1 || height < 1 || width > 0x7FFF || height > 0x7FFF) return nullptr;
  // 16384 x 16384 pixels take exactly 2^30 bytes and pass; 20000 x 20000 are refused.
  std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  if (bytes > kMaximumBytes) return nullptr;
  std::unique_ptr<BYTE[]> memory(new (std::nothrow) BYTE[bytes]());
  if (!memory) return nullptr;
  auto* bitmap = new GdiBitmap(memory.get(), width, height, bottomUp ? -width * 4 : width * 4);
  bitmap->owned_ = std::move(memory);
  return bitmap;
}

// With a negative stride row 0 is the last in memory: for 10 x 3 pixels the stride is -40 and
// `pixels` is memory + 80.
GdiBitmap::GdiBitmap(BYTE* memory, int width, int height, int stride)
    : GdiObject(Kind),
      pixels(stride < 0 ? memory + static_cast<std::ptrdiff_t>(height - 1) * -stride : memory),
      width(width),
      height(height),
      stride(stride) {}

GdiBitmap::~GdiBitmap() {
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

cairo_surface_t* GdiBitmap::Surface() {
  if (surface_ == nullptr) {
    surface_ = cairo_image_surface_create_for_data(Memory(), CAIRO_FORMAT_RGB24, width, height, BottomUp() ? -stride : stride);
  }
  return surface_;
}

GdiRegion::~GdiRegion() { cairo_region_destroy(region); }

// A failed load is remembered too: later calls return null without trying again.
GdiFontFace* GdiFont::Face() {
  // A font may be selected into DCs of several threads.
  std::call_once(realised_, [this] { face_ = GdiFontFace::Get(log); });
  return face_.get();
}
