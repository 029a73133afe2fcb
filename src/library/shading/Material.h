#pragma once
// What surfaces and curves ask of a material (class ids 0x3000 under mask 0xF000): whether
// it blends, and the colour that stands for it in the viewport. The material families
// answer these from their attributes; the base material is opaque and has no colour of
// its own.
#include <cstdint>

#include "library/core/Color.h"
#include "library/data/BaseClass.h"

namespace QEL {

class Material : public BaseClass {
 public:
  static constexpr std::int32_t kClassId = 0x3000;
  static constexpr std::int32_t kClassIdMask = 0xF000;

  // The object as a material: null for null and for objects outside the material family.
  static Material* FromObject(BaseClass* object);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;

  virtual bool IsTransparent();
  // The sum of the material's two colour components; black in the base material.
  virtual Color GetDisplayColor();
};

}  // namespace QEL
