#pragma once
// Base of every material of a document (class ids 0x3000 under mask 0xF000). Surfaces name
// it through their material links; the renderer draws with it through an effect switched by
// its define table and fed by its constant block; the preview threads shade it on the
// processor to draw its thumbnail and its preview, a lit sphere over a checkerboard. The
// base shades as a white diffuse surface and draws with the default effect.
#include <cstdint>

#include "library/core/Color.h"
#include "library/core/String.h"
#include "library/core/Vector.h"
#include "library/d3d/d3d11/D3DResourceHolder.h"
#include "library/data/BaseClass.h"

namespace QEL {

class AttributeTemplate;
class Control;
class CustomDataView;
class D3D11Engine;
class Dialog;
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

// The point a material shades on the processor.
struct ShadingPoint {
  // Unit vector towards the eye.
  Vector V;
  Vector P;
  // The shading normal, which bump and normal maps replace in place.
  Vector N;
  // The normal before bump and normal maps.
  Vector Ng;
  // Towards increasing u and v.
  Vector T;
  Vector B;
  double u = 0.0;
  double v = 0.0;
  double w = 0.0;
};

class Material : public BaseClass, public D3DResourceHolder {
 public:
  static constexpr std::int32_t kClassId = 0x3000;
  static constexpr std::int32_t kClassIdMask = 0xF000;
  static constexpr std::int32_t kIconId = 576;
  static constexpr const char16_t* kDefaultEffect = u"d3d11shader_material_default.fx";
  // Attributes of the first level.
  static constexpr std::int32_t kThumbnailId = 0x2000;
  static constexpr std::int32_t kPreviewId = 0x2010;
  static constexpr std::int32_t kPreviewStateId = 0x2020;
  static constexpr std::int32_t kPreviewLightId = 0x2030;
  static constexpr std::int32_t kThumbnailSize = 88;
  static constexpr std::int32_t kPreviewSize = 256;
  // Preview states: new, changed since its preview, with the preview thread, up to date.
  enum PreviewState : std::int32_t { kPreviewNew = 0, kPreviewChanged = 1, kPreviewQueued = 2, kPreviewDone = 3 };
  // The change flag of materials; textures raise 8, which reaches materials as a dependency.
  static constexpr std::int32_t kChangeFlag = 16;
  static constexpr std::int32_t kTextureChangeFlag = 8;
  // Panel rows of class 0x3000's strings that every concrete panel starts with.
  static constexpr std::int32_t kNameGroupId = 0x2A00;
  static constexpr std::int32_t kPreviewGroupId = 0x2A10;
  static constexpr std::int32_t kPreviewSeparatorId = 0x2B00;

  // The object as a material: null for null and for objects outside the material family.
  static Material* FromObject(BaseClass* object);
  static BaseClass* NewObject();
  // Registers the "Material" template; false when it cannot be made.
  static bool BuildAttributeTemplate();
  // A concrete class's own template, made from the class id, the template name and a
  // container; false without it. The class's presets are applied to the container.
  bool AddClassGroup(std::int32_t classId, const char16_t* templateName);

  Material() = default;
  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;
  ~Material() override;

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  std::int32_t GetIconId() const override;

  // The "Material" group, the bitmaps and the preview state; false only when the object
  // cannot be initialised at all.
  bool Init() override;
  // An edit logs the change, marks the material changed and its programs stale and updates
  // the document.
  void OnAttributesChanged(std::int32_t attributeId) override;
  void OnAttributesRestored(std::int32_t recordKind) override;
  // A changed texture or environment changes the look, not the program.
  void OnDependencyChanged(std::int32_t changeFlags) override;
  void OnTimeChanged() override;
  void Evaluate(std::int32_t pass) override;
  void CacheValues() override;

  // Makes the object the material's diffuse texture where the material has one.
  virtual void AssignTexture(std::int32_t) {}
  // The id of the material's GPU resources (slot 0); -1 until assigned. The base material
  // keeps no other.
  std::int32_t GetD3DResourceId(std::int32_t slot) const override;
  void SetD3DResourceId(std::int32_t slot, std::int32_t id) override;
  std::int32_t GetResourceId() const { return GetD3DResourceId(SlotMain); }
  void SetResourceId(std::int32_t id) { SetD3DResourceId(SlotMain, id); }
  // Every GPU resource of the material is rebuilt before it is drawn again.
  virtual void SetResourcesDirty();
  // The renderer keeps one program record and one constant buffer per value.
  virtual std::int32_t GetShaderClassId() const { return GetClassId(); }
  virtual String GetEffectFileName() const { return kDefaultEffect; }
  virtual std::int32_t GetTextureCount() const { return 0; }
  // The object id of texture slot i; -1 for none.
  virtual std::int32_t GetTextureObjectId(std::int32_t) const { return -1; }
  // The object id of the environment node that lights the material diffusely; -1 for none.
  virtual std::int32_t GetEnvironmentObjectId() const { return -1; }
  virtual std::int32_t GetConstantBlockSize() const { return 0; }
  virtual const void* GetConstantBlock() const { return nullptr; }
  virtual void FillConstantBlock() {}
  // The material's defines for the view after letting the material fill them; the material
  // keeps it. The five global defines come first; the renderer sets them per draw. Null only
  // when it cannot be made.
  virtual ShaderDefinition* GetShaderDefinition(CustomDataView* view);
  // The five global defines, made once.
  ShaderDefinition* BuildDefaultDefines();
  virtual void FillShaderDefines(CustomDataView*) { BuildDefaultDefines(); }
  // 1 tells the renderer to forget the programs it chose for the material.
  virtual void SetDefinesChanged(std::int32_t changed) { definesChanged = changed; }
  virtual std::int32_t GetDefinesChanged() const { return definesChanged; }
  // Made on first use; null when it cannot be had.
  MaterialProgramCache* GetProgramCache();

  // The material's colour where a single colour stands for it.
  virtual Color GetBaseColor(double u);
  // The colour of the point under one light, the light direction pointing from the point to
  // the light. Runs on preview threads after CacheValues.
  virtual Color ShadeLight(ShadingPoint& point, const Color& ambient, const Color& light, const Vector& lightVector,
                           const Vector& lightDirection);
  // One pixel of the preview, x and y from 0 at the top left to 1.
  virtual Color RenderPreviewPixel(double x, double y, double pixelWidth, double pixelHeight);
  // The colour the node colour of a drawn surface puts into the material's constants; only
  // the default material takes it.
  virtual void SetColorConstants(const Color&) {}
  virtual std::int32_t GetAmbientTextureId() const { return -1; }
  virtual std::int32_t GetDiffuseTextureId() const { return -1; }
  virtual std::int32_t GetSpecularTextureId() const { return -1; }
  virtual Color GetAmbientColor() { return Color{0.2, 0.2, 0.2, 1.0}; }
  virtual Color GetDiffuseColor() { return Color{1.0, 1.0, 1.0, 1.0}; }
  virtual Color GetSpecularColor() { return Color{1.0, 1.0, 1.0, 1.0}; }
  virtual double GetSpecularIntensity() { return 0.5; }
  virtual double GetSpecularExponent() { return 13.5; }
  // Whether the material is in the document's material selection.
  virtual bool IsSelected();
  virtual bool UsesAlpha() { return false; }
  // Whether the material draws a planar reflection (its texture under slot 1).
  virtual bool UsesPlanarReflection() const { return false; }

  std::int32_t GetPreviewState() const;
  bool GetPreviewLight() const { return previewLight; }
  static AttributeTemplate* GetTemplate();

 protected:
  // The name and preview groups every concrete panel starts with.
  void AddNameAndPreviewGroups(Dialog& dialog, Control* parent);
  // The level-2 value as its kind, the default when missing or of another kind.
  bool ReadBool(std::int32_t id, bool fallback = false) const;
  std::int32_t ReadInt(std::int32_t id, std::int32_t fallback = 0) const;
  double ReadFloat(std::int32_t id, double fallback = 0.0) const;
  Color ReadColor(std::int32_t id, const Color& fallback) const;

 private:
  std::int32_t resourceId = -1;
  ShaderDefinition* definition = nullptr;
  std::int32_t definesChanged = 1;
  MaterialProgramCache* programCache = nullptr;
  bool previewLight = false;
};

}  // namespace QEL
