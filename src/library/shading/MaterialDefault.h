#pragma once
// The material every new document makes for itself (class id 0x3021): one colour, which
// the renderer draws surfaces naming no material with, in their node colour, and which
// previews as a diffuse surface.
#include <cstdint>

#include "library/shading/Material.h"

namespace QEL {

class MaterialDefault : public Material {
 public:
  static constexpr std::int32_t kDefaultClassId = 0x3021;
  static constexpr std::int32_t kColorId = 0x3000;

  static BaseClass* NewObject();
  // Registers the "Material Default" template; false when it cannot be made.
  static bool BuildAttributeTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool Init() override;
  void CacheValues() override;

  String GetEffectFileName() const override { return kDefaultEffect; }
  std::int32_t GetConstantBlockSize() const override { return sizeof(block); }
  const void* GetConstantBlock() const override { return block; }
  // From "Color", opaque red when it is missing or not a colour.
  void FillConstantBlock() override;
  // Rows: the colour with r, g, b times 0.2, as it is, times 0.5; alpha as it is.
  void SetColorConstants(const Color& color) override;
  Color ShadeLight(ShadingPoint& point, const Color& ambient, const Color& light, const Vector& lightVector,
                   const Vector& lightDirection) override;

  Color GetColor() const;

 private:
  Color cachedColor{1.0, 0.0, 0.0, 1.0};
  float block[12] = {};
};

}  // namespace QEL
