#pragma once
// The material users create and edit (class id 0x3010): diffuse, specular, luminance and
// reflectance layers, each with its colour, intensity and optional texture, planar
// reflection, Fresnel weighting, transparency, bump and normal maps, lit also by
// environments. Six switches turn the optional layers on; its panel shows the groups of the
// layers that are on. A small gloss picture shows its specular lobe.
#include <cstdint>

#include "library/shading/Material.h"

namespace QEL {

class CustomDataSphericalHarmonics;
class DataContainer;
class Document;
class NodeEnvironment;
class Texture;

// The constant block of the universal effect: three irradiance matrices by rows, four
// colours scaled by their intensities, then the scalars.
struct MaterialConstants {
  float irradiance[3][16] = {};
  float diffuse[4] = {};
  float specular[4] = {};
  float luminance[4] = {};
  float reflectance[4] = {};
  float diffuseEnvironment = 0.0f;
  float specularExponent = 0.0f;
  float environmentMip = 0.0f;
  float planarMip = 0.0f;
  float reflectionEnvironment = 0.0f;
  float planarIntensity = 0.0f;
  float fresnelStrength = 0.0f;
  float fresnelPower = 0.0f;
  float fresnelF0 = 0.0f;
  float alphaMultiplier = 0.0f;
  float negatedBump = 0.0f;
  float negatedNormal = 0.0f;
};
static_assert(sizeof(MaterialConstants) == 304, "the universal effect reads 304 bytes at b4");

// The irradiance matrices of nine harmonics coefficients, red, green and blue, by rows;
// zero without coefficients.
void BuildIrradianceMatrices(const CustomDataSphericalHarmonics* harmonics, double matrices[3][16]);

class MaterialUniversal : public Material {
 public:
  static constexpr std::int32_t kUniversalClassId = 0x3010;
  // The group switches of the level-2 group.
  static constexpr std::int32_t kSpecularSwitchId = 0x3000;
  static constexpr std::int32_t kLuminanceSwitchId = 0x3010;
  static constexpr std::int32_t kReflectanceSwitchId = 0x3020;
  static constexpr std::int32_t kAlphaSwitchId = 0x3030;
  static constexpr std::int32_t kBumpSwitchId = 0x3040;
  static constexpr std::int32_t kNormalSwitchId = 0x3050;
  static constexpr std::int32_t kTransparentId = kAlphaSwitchId;
  // Attributes of the level-2 group.
  static constexpr std::int32_t kDiffuseColorId = 0x3100;
  static constexpr std::int32_t kTextureLinkId = 0x3110;
  static constexpr std::int32_t kDiffuseIntensityId = 0x3120;
  static constexpr std::int32_t kDiffuseEnvironmentDefaultId = 0x3180;
  static constexpr std::int32_t kDiffuseEnvironmentLinkId = 0x3190;
  static constexpr std::int32_t kDiffuseEnvironmentId = 0x31A0;
  static constexpr std::int32_t kSpecularColorId = 0x3200;
  static constexpr std::int32_t kSpecularTextureLinkId = 0x3210;
  static constexpr std::int32_t kSpecularIntensityId = 0x3220;
  static constexpr std::int32_t kSpecularGlossinessId = 0x3230;
  static constexpr std::int32_t kGlossPreviewId = 0x3240;
  static constexpr std::int32_t kLuminanceColorId = 0x3300;
  static constexpr std::int32_t kLuminanceTextureLinkId = 0x3310;
  static constexpr std::int32_t kLuminanceIntensityId = 0x3320;
  static constexpr std::int32_t kReflectanceColorId = 0x3400;
  static constexpr std::int32_t kReflectanceTextureLinkId = 0x3410;
  static constexpr std::int32_t kReflectanceIntensityId = 0x3420;
  static constexpr std::int32_t kReflectanceBlurrinessId = 0x3430;
  static constexpr std::int32_t kReflectanceAdditiveId = 0x3440;
  static constexpr std::int32_t kReflectanceAdjustedNormalId = 0x3450;
  static constexpr std::int32_t kReflectanceEnvironmentEnableId = 0x3460;
  static constexpr std::int32_t kReflectanceEnvironmentDefaultId = 0x3470;
  static constexpr std::int32_t kReflectanceEnvironmentLinkId = 0x3480;
  static constexpr std::int32_t kReflectanceEnvironmentId = 0x3490;
  static constexpr std::int32_t kPlanarEnableId = 0x3500;
  static constexpr std::int32_t kPlanarMirrorId = 0x3510;
  static constexpr std::int32_t kPlanarIntensityId = 0x3520;
  static constexpr std::int32_t kPlanarFovId = 0x3530;
  static constexpr std::int32_t kPlanarResolutionId = 0x3540;
  static constexpr std::int32_t kPlanarSamplesId = 0x3550;
  static constexpr std::int32_t kPlanarRandomizeId = 0x3560;
  static constexpr std::int32_t kFresnelStrengthId = 0x35A0;
  static constexpr std::int32_t kFresnelPowerId = 0x35B0;
  static constexpr std::int32_t kFresnelIorId = 0x35C0;
  static constexpr std::int32_t kFresnelInvertId = 0x35D0;
  static constexpr std::int32_t kAlphaTextureLinkId = 0x3600;
  static constexpr std::int32_t kAlphaMultiplierId = 0x3610;
  static constexpr std::int32_t kAlphaInvertId = 0x3620;
  static constexpr std::int32_t kBumpTextureLinkId = 0x3700;
  static constexpr std::int32_t kBumpStrengthId = 0x3710;
  static constexpr std::int32_t kNormalTextureLinkId = 0x3800;
  static constexpr std::int32_t kNormalStrengthId = 0x3810;
  static constexpr std::int32_t kLightsExclusionId = 0x39A0;
  // Panel groups in the order of the panel.
  static constexpr std::int32_t kSwitchGroupId = 0x3A00;
  static constexpr std::int32_t kDiffuseGroupId = 0x3A10;
  static constexpr std::int32_t kSpecularGroupId = 0x3A20;
  static constexpr std::int32_t kReflectanceGroupId = 0x3A30;
  static constexpr std::int32_t kLuminanceGroupId = 0x3A40;
  static constexpr std::int32_t kAlphaGroupId = 0x3A50;
  static constexpr std::int32_t kBumpGroupId = 0x3A60;
  static constexpr std::int32_t kNormalGroupId = 0x3A70;
  static constexpr std::int32_t kGlossSize = 80;
  static constexpr const char16_t* kEffect = u"d3d11shader_material_universal.fx";

  // The factory of class id 0x3010; null when allocation fails.
  static BaseClass* NewObject();
  // Registers the "Material Universal" template; false when it cannot be made.
  static bool BuildAttributeTemplate();
  static AttributeTemplate* GetTemplate();
  // A new initialised material attached to the document, not yet in its store; null when
  // the class is not registered or the material cannot be made.
  static MaterialUniversal* Create(Document* document);

  // "Reflectance Planar Samples" as stored, neither clamped nor made a side; 0 when the
  // group holds no such value or holds another kind.
  static std::int32_t GetPlanarReflectionSamples(const DataContainer* group);

  MaterialUniversal() = default;
  ~MaterialUniversal() override;

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  // The template's group, the gloss picture and the ten links, each without a target.
  bool Init() override;
  // A changed material redraws its gloss picture and its planar reflection.
  void Evaluate(std::int32_t pass) override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  bool IsAttributeVisible(std::int32_t attributeId) override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  void OnAttributesChanged(std::int32_t attributeId) override;

  // Links the texture of the object id as the diffuse texture; false without the link.
  bool SetTexture(std::int32_t textureObjectId);
  void AssignTexture(std::int32_t textureObjectId) override { SetTexture(textureObjectId); }

  // The alpha switch.
  bool UsesAlpha() override;
  // NeedsPlanarReflection.
  bool UsesPlanarReflection() const override { return NeedsPlanarReflection(); }
  // Slot 1 holds the planar reflection's texture.
  std::int32_t GetD3DResourceId(std::int32_t slot) const override;
  void SetD3DResourceId(std::int32_t slot, std::int32_t id) override;
  void SetPlanarResourceId(std::int32_t id) { planarResourceId = id; }
  std::int32_t GetPlanarResourceId() const { return planarResourceId; }
  virtual void SetPlanarResourcesDirty();

  String GetEffectFileName() const override { return kEffect; }
  std::int32_t GetConstantBlockSize() const override { return sizeof(constants); }
  const void* GetConstantBlock() const override { return &constants; }
  // The block of the universal effect from the attributes and the diffuse environment.
  void FillConstantBlock() override;
  const MaterialConstants& GetMaterialConstants() const { return constants; }
  // The five global defines, then the nineteen of the layers, set from the attributes and the
  // view's display options.
  void FillShaderDefines(CustomDataView* view) override;
  // Texture channels 0-6, the reflection environment (7) and the material's planar
  // reflection (8); -1 for none.
  std::int32_t GetTextureCount() const override { return 9; }
  std::int32_t GetTextureObjectId(std::int32_t channel) const override;
  std::int32_t GetEnvironmentObjectId() const override;
  // Blur levels of the reflections' mip chains.
  double GetEnvironmentMipLevel() const;
  double GetPlanarMipLevel() const;
  // The reflectance layer and its planar reflection are on with some intensity.
  bool NeedsPlanarReflection() const;

  // Processor shading, after CacheValues.
  void CacheValues() override;
  Color ShadeLight(ShadingPoint& point, const Color& ambient, const Color& light, const Vector& lightVector,
                   const Vector& lightDirection) override;
  // 1 without the alpha layer; the multiplier times the alpha texture's coverage, inverted
  // by "Alpha Invert" as the effect does.
  virtual double GetAlpha(ShadingPoint& point);
  virtual void ApplyBumpAndNormal(ShadingPoint& point);
  virtual Color ShadeReflectance(ShadingPoint& point, double* diffuseScale);
  virtual Color ShadeDiffuse(ShadingPoint& point, const Color& light, const Vector& lightVector,
                             const Vector& lightDirection);
  virtual Color ShadeSpecular(ShadingPoint& point, const Color& light, const Vector& lightVector,
                              const Vector& lightDirection);
  virtual Color ShadeLuminance(ShadingPoint& point);
  Color GetBaseColor(double u) override;
  std::int32_t GetAmbientTextureId() const override { return GetTextureObjectId(0); }
  std::int32_t GetDiffuseTextureId() const override { return GetTextureObjectId(0); }
  std::int32_t GetSpecularTextureId() const override { return GetTextureObjectId(1); }
  Color GetAmbientColor() override { return GetDiffuseColor(); }
  Color GetDiffuseColor() override;
  Color GetSpecularColor() override;
  double GetSpecularIntensity() override;
  double GetSpecularExponent() override;

  // The document's active environment while the default switch is on, else the link's
  // target; null for none.
  NodeEnvironment* GetDiffuseEnvironment() const;
  NodeEnvironment* GetReflectionEnvironment() const;
  // Redraws the specular lobe into the gloss picture.
  void DrawGlossPreview();

 private:
  bool GroupBool(std::int32_t id) const;
  NodeEnvironment* EnvironmentOf(std::int32_t defaultId, std::int32_t linkId) const;

  // The attribute values processor shading reads.
  struct Cached {
    bool specular = false, luminance = false, reflectance = false, alpha = false, bump = false, normal = false;
    Color diffuseColor, specularColor, luminanceColor, reflectanceColor;
    Texture* diffuseTexture = nullptr;
    Texture* specularTexture = nullptr;
    Texture* luminanceTexture = nullptr;
    Texture* reflectanceTexture = nullptr;
    Texture* alphaTexture = nullptr;
    Texture* bumpTexture = nullptr;
    Texture* normalTexture = nullptr;
    double irradiance[3][16] = {};
    double diffuseEnvironment = 0.0, glossiness = 0.0, blurriness = 0.0, reflectionEnvironmentIntensity = 0.0;
    bool additive = false, adjustedNormal = false, environmentEnable = false;
    NodeEnvironment* reflectionEnvironment = nullptr;
    double fresnelStrength = 0.0, fresnelPower = 0.0, fresnelIor = 0.0;
    bool fresnelInvert = false;
    double alphaMultiplier = 0.0;
    bool alphaInvert = false;
    double bumpStrength = 0.0, normalStrength = 0.0;
  };

  double GroupFloat(std::int32_t id) const;
  Color GroupColor(std::int32_t id) const;
  Color ScaledColor(std::int32_t colorId, std::int32_t intensityId) const;
  std::int32_t LinkTarget(std::int32_t linkId) const;
  Texture* LinkedTexture(std::int32_t linkId) const;

  std::int32_t planarResourceId = -1;
  MaterialConstants constants;
  Cached cached;
};

}  // namespace QEL
