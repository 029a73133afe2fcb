/*
 * Loads the picture of a bitmap texture and keeps its path, width and height in the texture's
 * attribute group, trying the path as a file first and then among the resources.
 */
#include "library/shading/TextureKinds.h"

#include "library/data/DataContainer.h"
#include "library/image/Bitmap.h"
#include "library/shading/ShadingGroups.h"

namespace QEL {

namespace {

// The part after the last backslash or slash; the whole path without one.
String FileNameOf(const String& path) {
  std::int32_t start = 0;
  for (std::int32_t i = 0; i < path.GetLength(); ++i) {
    if (path[i] == u'\\' || path[i] == u'/') start = i + 1;
  }
  return path.Mid(start, path.GetLength() - start);
}

}  // namespace

bool InitTextureGroup(Texture& texture, std::int32_t classId) {
  return texture.Texture::Init() && AddSecondLevelGroup(texture, classId);
}

bool TextureBitmap::LoadImage(String path, bool rename) {
  DataContainer* group = GetLevel2Attributes();
  if (!group) return false;
  // Cleared before the load, so that a failure leaves the new path with size 0 and no image
  // instead of the previous picture's data.
  group->SetInt32(kImageWidthId, 0);
  group->SetInt32(kImageHeightId, 0);
  SetImageBitmap(nullptr);
  group->SetString(kFileId, path);
  if (rename) SetName(String(u"Bitmap \"") + FileNameOf(path) + String(u"\""));
  Bitmap* image = Bitmap::LoadFromFile(path);
  if (!image) image = Bitmap::LoadFromResources(path);
  if (!image) return false;
  group->SetInt32(kImageWidthId, image->GetWidth());
  group->SetInt32(kImageHeightId, image->GetHeight());
  SetImageBitmap(image);
  return true;
}

}  // namespace QEL
