#pragma once
// What surfaces, curves and the renderer ask of a material (class ids 0x3000 under mask
// 0xF000): whether it blends, the colour that stands for it in the viewport, and what its
// programs are made of (effect file, defines, constant block, textures, environment). The
// material families answer these from their attributes; the base material is opaque, has no
// colour of its own and draws with the default effect, no constants and no textures.
#include <cstdint>

#include "library/core/Color.h"
#include "library/d3d/d3d11/D3DResourceHolder.h"
#include "library/data/BaseClass.h"

namespace QEL {

class CustomDataView;
class D3D11Engine;
class ShaderDefinition;
class ShaderProgram;

// One remembered program choice: the engine (its address and its serial, since a later
// engine may reuse the address), the pass and the view options it was made for.
struct MaterialProgramCacheEntry {
  D3D11Engine* engine = nullptr;
  std::uint64_t engineSerial = 0;
  ShaderProgram* program = nullptr;
  std::int32_t pass = 0;
  std::uint8_t flat = 0;
  std::uint8_t shadows = 0;
  std::uint8_t specular = 0;
  std::uint8_t reflections = 0;
  std::uint8_t environmentLighting = 0;
};

struct MaterialProgramCache {
  static constexpr std::int32_t kCapacity = 32;
  // More entries than this empty the cache at the next selection.
  static constexpr std::int32_t kMaximumKept = 30;
  MaterialProgramCacheEntry entries[kCapacity];
  std::int32_t count = 0;
};

class Material : public BaseClass, public D3DResourceHolder {
 public:
  static constexpr std::int32_t kClassId = 0x3000;
  static constexpr std::int32_t kClassIdMask = 0xF000;
  static constexpr const char16_t* kDefaultEffect = u"d3d11shader_material_default.fx";

  // The object as a material: null for null and for objects outside the material family.
  static Material* FromObject(BaseClass* object);

  Material() = default;
  ~Material() override;

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;

  virtual bool IsTransparent();
  // The sum of the material's two colour components; black in the base material.
  virtual Color GetDisplayColor();

  // The id of the material's GPU resources (slot 0); -1 until assigned. The base material
  // keeps no other.
  std::int32_t GetD3DResourceId(std::int32_t slot) const override;
  void SetD3DResourceId(std::int32_t slot, std::int32_t id) override;
  std::int32_t GetResourceId() const { return GetD3DResourceId(SlotMain); }
  void SetResourceId(std::int32_t id) { SetD3DResourceId(SlotMain, id); }
  // Whether the material draws a planar reflection (its texture under slot 1).
  virtual bool UsesPlanarReflection() const { return false; }
  virtual String GetEffectFileName() const { return kDefaultEffect; }
  virtual std::int32_t GetTextureCount() const { return 0; }
  // The object id of texture slot i; -1 for none.
  virtual std::int32_t GetTextureObjectId(std::int32_t) const { return -1; }
  // The object id of the material's environment node; -1 for none.
  virtual std::int32_t GetEnvironmentObjectId() const { return -1; }
  virtual std::int32_t GetConstantBlockSize() const { return 0; }
  virtual const void* GetConstantBlock() const { return nullptr; }
  virtual void FillConstantBlock() {}
  // The material's defines for the view after letting the material fill them; the material
  // keeps it. The base material has the five global defines, made once: shadows on, flat
  // shading, cube map, clip plane and environment map off, which the renderer sets per draw.
  // Null only when it cannot be made.
  virtual ShaderDefinition* GetShaderDefinition(CustomDataView* view);
  // Raised when the material's defines changed, so that its program choices are made again.
  virtual void SetDefinesChanged(std::int32_t changed) { definesChanged = changed; }
  virtual std::int32_t GetDefinesChanged() const { return definesChanged; }

  // Made on first use; null when it cannot be had.
  MaterialProgramCache* GetProgramCache();

 private:
  std::int32_t resourceId = -1;
  std::int32_t definesChanged = 0;
  MaterialProgramCache* programCache = nullptr;
  ShaderDefinition* definition = nullptr;
};

}  // namespace QEL
