#pragma once
// Per engine and material class: every program variant of the class's effect compiled so far
// and the material's constant buffer; the engine's environment record (class id 0) holds the
// background program's variants. A material's own cache maps the draw situation straight to
// one of these programs.
#include <cstdint>

#include "library/core/Array.h"

struct D3D11_INPUT_ELEMENT_DESC;

namespace QEL {

class CustomDataView;
class D3D11ConstantBuffer;
class D3D11Engine;
class Material;
class ShaderDefinition;
class ShaderProgram;

class MaterialProgramRecord {
 public:
  // The five global defines the engine sets on a material's definition.
  static constexpr const char16_t* kDefineShadows = u"D3D_GLOBAL_SHADOWS";
  static constexpr const char16_t* kDefineFlatShading = u"D3D_GLOBAL_FLAT_SHADING";
  static constexpr const char16_t* kDefineCubeMap = u"D3D_GLOBAL_CUBE_MAP";
  static constexpr const char16_t* kDefineClipPlane = u"D3D_GLOBAL_CLIP_PLANE";
  static constexpr const char16_t* kDefineEnvironmentMap = u"D3D_GLOBAL_ENVIRONMENT_MAP";
  static constexpr std::int32_t kMaterialStride = 56;
  static const D3D11_INPUT_ELEMENT_DESC* GetMaterialLayout();
  static constexpr std::int32_t kMaterialLayoutCount = 5;

  // A constant buffer of that size is made when it is above 0.
  MaterialProgramRecord(D3D11Engine* engine, std::int32_t classId, std::int32_t constantBlockSize);
  MaterialProgramRecord(const MaterialProgramRecord&) = delete;
  MaterialProgramRecord& operator=(const MaterialProgramRecord&) = delete;
  ~MaterialProgramRecord();

  // The program for this pass, view and flat request, from the material's cache, from the
  // variants of the record, or compiled. May answer a program that failed.
  ShaderProgram* SelectProgram(Material* material, std::int32_t pass, CustomDataView* viewRecord, bool flat);
  // A new variant of the material's effect, kept even when it failed.
  ShaderProgram* CreateProgram(Material* material, const ShaderDefinition* defines);
  // Selects and applies the program, then binds samplers, constants, textures and the
  // environment, and uploads the draw constants.
  void ApplyMaterial(Material* material, std::int32_t pass, CustomDataView* viewRecord, bool flat);

  D3D11Engine* GetEngine() const { return engine; }
  std::int32_t GetClassId() const { return classId; }
  D3D11ConstantBuffer* GetConstants() const { return constants; }
  const ArrayPtr<ShaderProgram>& GetPrograms() const { return programs; }
  // Takes ownership.
  void AddProgram(ShaderProgram* program);
  // The first variant compiled with defines equal to these; never one without defines.
  ShaderProgram* FindProgram(const ShaderDefinition& defines) const;

 private:
  void BindTextures(Material* material, std::int32_t pass);
  void BindEnvironment(Material* material);
  void RetryFailedPrograms(Material* material);

  D3D11Engine* engine;
  std::int32_t classId;
  ArrayPtr<ShaderProgram> programs;
  D3D11ConstantBuffer* constants = nullptr;
};

// The environment background program of the pass (cube-map variant in passes 6 and 7), made on
// first use into the record; then applied with the linear wrap sampler.
void ApplyEnvironmentProgram(MaterialProgramRecord* record, std::int32_t pass);

}  // namespace QEL
