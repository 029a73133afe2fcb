#include "library/shading/Texture.h"

#include "library/core/ClassIds.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/image/Bitmap.h"

namespace QEL {

Texture::~Texture() {
  ReleaseD3DResources(resourceId);
  delete image;
}

Texture* Texture::FromObject(BaseClass* object) {
  return object && IsClassIdOfKind(object->GetClassId(), kClassId, kClassIdMask) ? static_cast<Texture*>(object)
                                                                                 : nullptr;
}

String Texture::GetClassName() const { return u"Texture"; }
std::int32_t Texture::GetClassId() const { return kClassId; }
std::int32_t Texture::GetClassIdMask() const { return kClassIdMask; }
void Texture::OnImageChanged() { ++imageChanges; }

void Texture::SetImageBitmap(Bitmap* bitmap) {
  if (bitmap == image) return;
  delete image;
  image = bitmap;
  OnImageChanged();
}

}  // namespace QEL
