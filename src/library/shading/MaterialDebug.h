#pragma once
// A material that shows geometry data instead of a look (class id 0x3020): the shading
// normal, tangent, binormal, texture coordinates or a texture-coordinate checkerboard,
// chosen by its mode; any other mode shows grey.
#include <cstdint>

#include "library/shading/Material.h"

namespace QEL {

class MaterialDebug : public Material {
 public:
  static constexpr std::int32_t kDebugClassId = 0x3020;
  static constexpr std::int32_t kModeId = 0x3000;
  static constexpr std::int32_t kGroupId = 0x3A00;
  static constexpr const char16_t* kEffect = u"d3d11shader_material_debug.fx";
  enum Mode : std::int32_t { kNormal = 0, kTangent = 1, kBinormal = 2, kCoordinates = 3, kChecker = 4 };

  static BaseClass* NewObject();
  // Registers the "Material Debug" template; false when it cannot be made.
  static bool BuildAttributeTemplate();
  // A new initialised material attached to the document, not yet in its store; null when
  // the class is not registered or the material cannot be made.
  static MaterialDebug* Create(Document* document);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool Init() override;
  void CacheValues() override;
  Dialog* BuildDialog(Window* window, Control* parent) override;

  String GetEffectFileName() const override { return kEffect; }
  std::int32_t GetConstantBlockSize() const override { return sizeof(block); }
  const void* GetConstantBlock() const override { return block; }
  // The mode, 0 when it is missing or not an int32, then twelve zero bytes.
  void FillConstantBlock() override;
  Color ShadeLight(ShadingPoint& point, const Color& ambient, const Color& light, const Vector& lightVector,
                   const Vector& lightDirection) override;

  std::int32_t GetMode() const { return ReadInt(kModeId); }

 private:
  std::int32_t cachedMode = 0;
  std::int32_t block[4] = {};
};

}  // namespace QEL
