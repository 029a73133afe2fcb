#pragma once
// A texture object (class ids 0x2000 under mask 0xF000) as the renderer reads it: the
// image baked into a Bitmap, possibly DDS-backed, and the id under which the renderer
// keeps its GPU copies. The texture family of the materials gives it its procedural and
// file sources; this holds only what a GPU upload needs.
#include <cstdint>

#include "library/core/String.h"
#include "library/d3d/d3d11/D3DResourceHolder.h"
#include "library/data/BaseClass.h"

namespace QEL {

class Bitmap;

class Texture : public BaseClass, public D3DResourceHolder {
 public:
  static constexpr std::int32_t kClassId = 0x2000;
  static constexpr std::int32_t kClassIdMask = 0xF000;
  static constexpr std::int32_t kImageBitmapId = 0x2020;

  Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  ~Texture() override;

  // The object as a texture: null for null and for objects outside the texture family.
  static Texture* FromObject(BaseClass* object);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;

  void SetResourceId(std::int32_t id) { resourceId = id; }
  std::int32_t GetResourceId() const { return resourceId; }
  std::int32_t GetD3DResourceId(std::int32_t slot) const override { return slot == SlotMain ? resourceId : -1; }
  void SetD3DResourceId(std::int32_t slot, std::int32_t id) override {
    if (slot == SlotMain) resourceId = id;
  }
  // The image changed: its GPU copies are rebuilt before they are drawn again.
  virtual void OnImageChanged();
  std::int32_t GetImageChangeCount() const { return imageChanges; }

  // Takes the bitmap over; null removes the image.
  void SetImageBitmap(Bitmap* bitmap);
  Bitmap* GetImageBitmap() const { return image; }

  const String& GetTextureName() const { return name; }
  void SetTextureName(String value) { name = value; }

 private:
  Bitmap* image = nullptr;
  std::int32_t resourceId = -1;
  std::int32_t imageChanges = 0;
  String name;
};

}  // namespace QEL
