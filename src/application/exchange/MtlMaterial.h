#pragma once
// One material of an MTL library as it is read, and the universal material it becomes.
#include <cstdint>

#include "library/core/Color.h"
#include "library/core/String.h"

namespace QEL {

class BaseClass;
class Document;

struct MtlMaterial {
  // The format's defaults are single-precision values widened.
  static constexpr double kAmbient = static_cast<double>(0.2f);
  static constexpr double kDiffuse = static_cast<double>(0.8f);

  String name;
  Color ambient{kAmbient, kAmbient, kAmbient, 1.0};
  Color diffuse{kDiffuse, kDiffuse, kDiffuse, 1.0};
  Color specular{1.0, 1.0, 1.0, 1.0};
  double shininess = 4.0;
  double transparency = 0.0;
  std::int32_t illumination = 2;
  // As written in the library, folder separators made '/'.
  String diffuseMap;
  String bumpMap;

  // "Specular Glossiness" of a shininess: the cube root of (shininess - 1) / 100, truncated
  // to two decimals.
  static double GlossinessOf(double shininess);
  // A universal material of the record in the document, its maps resolved against the
  // library's folder; false, making nothing, when a material of that name exists.
  bool CreateMaterial(Document* document, const String& folder) const;
};

// The document's bitmap texture of the image at that resolved path, or a new one loading it;
// null when none can be made.
BaseClass* GetOrCreateBitmapTexture(Document* document, const String& path);

}  // namespace QEL
