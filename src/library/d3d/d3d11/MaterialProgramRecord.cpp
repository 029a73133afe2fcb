/*
 * Picks the shader program variant for a draw, compiles it if needed, and binds it with its
 * samplers, constants, textures and environment. ApplyMaterial drives the sequence: SelectProgram
 * tries the material's cache, then the record's own variants, then a compile, and the Bind methods
 * fill the texture slots before the draw constants are uploaded. The record owns the programs,
 * while caches hold plain pointers to them, so a program must not be replaced by a new object
 * while a material may still remember it. The environment background takes a shorter path through
 * ApplyEnvironmentProgram, with its own vertex layout and no material.
 */
#include "library/d3d/d3d11/MaterialProgramRecord.h"

#include <new>

#include "library/core/ClassIds.h"
#include "library/d3d/d3d11/D3D11Buffers.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11Environment.h"
#include "library/d3d/d3d11/D3D11Sampler.h"
#include "library/d3d/d3d11/D3D11Texture.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/d3d/d3d11/ShaderDefinition.h"
#include "library/d3d/d3d11/ShaderProgram.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/DocumentInterface.h"
#include "library/shading/Material.h"
#include "platform/d3d11/D3D11.h"

namespace QEL {

namespace {

constexpr std::int32_t kTextureClass = 0x2000;
constexpr std::int32_t kTextureMask = 0xF000;
constexpr std::int32_t kEnvironmentClass = 0x1D00;
constexpr std::int32_t kEnvironmentMask = 0xFF00;
constexpr std::int32_t kMaterialUniversalClass = 0x3010;
constexpr std::int32_t kMaterialConstantsSlot = 4;
constexpr const char16_t* kEnvironmentEffect = u"d3d11shader_surface_environment.fx";

// Each float3 takes 12 bytes, so the offsets run 0, 12, 24, 36, 48, and the final float2 ends at
// 56, which is kMaterialStride. A change here must be carried into the stride, the count and the
// vertices themselves.
const D3D11_INPUT_ELEMENT_DESC kMaterialLayout[MaterialProgramRecord::kMaterialLayoutCount] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TANGENT", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 24, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"BINORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 36, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 48, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

// Position takes 12 bytes and the texture coordinate 8, giving the stride of 20 that
// ApplyEnvironmentProgram passes.
const D3D11_INPUT_ELEMENT_DESC kEnvironmentLayout[2] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

// The mask keeps the family digits and drops the rest: 0x1D05 & 0xFF00 is 0x1D00, so that id
// counts as an environment, while 0x2034 & 0xF000 is 0x2000, a texture.
bool IsKind(std::int32_t classId, std::int32_t kind, std::int32_t mask) { return (classId & mask) == kind; }

// A negative id stands for no object. A material outside a document, or a document without a
// library, also gives null, and callers fall back to a default.
BaseClass* FindDocumentObject(Material* material, std::int32_t objectId) {
  if (objectId < 0) return nullptr;
  Document* document = material->GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  return library ? library->FindObject(objectId) : nullptr;
}

// The cast gives null for an object that holds no D3D resources, so the result has to be tested
// before use.
D3DResourceHolder* HolderOf(BaseClass* object) { return dynamic_cast<D3DResourceHolder*>(object); }

// The serial is compared besides the engine pointer, so an entry recorded under an earlier serial
// of the same engine does not match.
bool SameSituation(const MaterialProgramCacheEntry& a, const MaterialProgramCacheEntry& b) {
  return a.engine == b.engine && a.engineSerial == b.engineSerial && a.pass == b.pass && a.flat == b.flat &&
         a.shadows == b.shadows && a.specular == b.specular && a.reflections == b.reflections &&
         a.environmentLighting == b.environmentLighting;
}

}  // namespace

const D3D11_INPUT_ELEMENT_DESC* MaterialProgramRecord::GetMaterialLayout() { return kMaterialLayout; }

// The buffer stays null for a size of 0 or less, or when allocation fails; ApplyMaterial then
// skips the constants.
MaterialProgramRecord::MaterialProgramRecord(D3D11Engine* engine, std::int32_t classId,
                                             std::int32_t constantBlockSize)
    : engine(engine), classId(classId) {
  if (constantBlockSize > 0) {
    constants = new (std::nothrow) D3D11ConstantBuffer(engine);
    if (constants) constants->Init(constantBlockSize);
  }
}

MaterialProgramRecord::~MaterialProgramRecord() {
  programs.Clear();
  delete constants;
}

void MaterialProgramRecord::AddProgram(ShaderProgram* program) {
  if (program && !programs.Add(program)) delete program;
}

// Linear search in the order of creation. Programs compiled without defines are passed over, so
// SelectProgram has to handle that case itself.
ShaderProgram* MaterialProgramRecord::FindProgram(const ShaderDefinition& defines) const {
  for (std::int32_t i = 0; i < programs.GetCount(); ++i) {
    const ShaderProgram* program = programs[i];
    if (program && program->GetDefines() && program->GetDefines()->Equals(defines)) return programs[i];
  }
  return nullptr;
}

// The outcome of Create is not tested: a failed program is stored like any other, so the next
// search with the same defines finds it instead of compiling again on every draw. Null comes back
// only when memory or the list fails.
ShaderProgram* MaterialProgramRecord::CreateProgram(Material* material, const ShaderDefinition* defines) {
  ShaderProgram* program = new (std::nothrow) ShaderProgram(engine);
  if (!program) return nullptr;
  program->Create(material->GetEffectFileName(), defines, kMaterialLayout, kMaterialLayoutCount, kMaterialStride,
                  true);
  if (!programs.Add(program)) {
    delete program;
    return nullptr;
  }
  return program;
}

// Compiles only the programs that are not usable, each with the defines it already had.
// SelectProgram calls this when the material reports changed defines.
void MaterialProgramRecord::RetryFailedPrograms(Material* material) {
  // In place: other materials of the class may hold these programs in their caches.
  for (std::int32_t i = 0; i < programs.GetCount(); ++i) {
    ShaderProgram* program = programs[i];
    if (!program || program->IsUsable()) continue;
    // Create gets a copy, so its input does not depend on the definition the program itself holds.
    // The copy is deleted right after the call, so Create must not keep the pointer.
    ShaderDefinition* defines = program->GetDefines() ? new (std::nothrow) ShaderDefinition(*program->GetDefines())
                                                      : nullptr;
    // Without this test a failed copy would pass null and turn the variant into one without
    // defines.
    if (program->GetDefines() && !defines) continue;
    program->Create(material->GetEffectFileName(), defines, kMaterialLayout, kMaterialLayoutCount, kMaterialStride,
                    true);
    delete defines;
  }
}

ShaderProgram* MaterialProgramRecord::SelectProgram(Material* material, std::int32_t pass, CustomDataView* view,
                                                    bool flatRequest) {
  if (!material) return nullptr;
  // The situation is the cache key: everything that may change the choice of variant has to be in
  // it, or a stale program would be returned. Without a view, all view options count as off and
  // only flatRequest can switch flat shading on.
  MaterialProgramCacheEntry situation;
  situation.engine = engine;
  situation.engineSerial = engine->GetSerial();
  situation.pass = pass;
  situation.flat = (view && view->GetShadingMode() == 1) || flatRequest;
  situation.shadows = view && view->ShowShadows();
  situation.specular = view && view->ShowSpecular();
  situation.reflections = view && view->ShowReflections();
  situation.environmentLighting = view && view->ShowEnvironmentLighting();
  const bool flat = situation.flat != 0;
  const bool shadows = situation.shadows != 0;

  MaterialProgramCache* cache = material->GetProgramCache();
  if (cache && (material->GetDefinesChanged() == 1 || cache->count > MaterialProgramCache::kMaximumKept)) {
    // Changed defines are the moment to try a failed variant again: its sources may have
    // been mended with them.
    if (material->GetDefinesChanged() == 1) RetryFailedPrograms(material);
    material->SetDefinesChanged(0);
    // Resetting the count forgets the entries without deleting programs, which belong to the
    // record.
    cache->count = 0;
  }
  if (cache) {
    for (std::int32_t i = 0; i < cache->count; ++i) {
      const MaterialProgramCacheEntry& entry = cache->entries[i];
      if (entry.program && SameSituation(entry, situation)) return entry.program;
    }
  }

  ShaderProgram* program = nullptr;
  ShaderDefinition* defines = material->GetShaderDefinition(view);
  if (!defines) {
    // FindProgram cannot match a missing definition, so a record with exactly one program reuses
    // that one.
    program = programs.GetCount() == 1 ? programs[0] : CreateProgram(material, nullptr);
  } else {
    // These values must be set before the search, since FindProgram compares the whole definition.
    // PassCubeHarmonics switches on both the cube map and the environment map, PassCubeReflection
    // only the cube map, and PassPlanarReflection only the clip plane.
    defines->SetValue(kDefineShadows, shadows);
    defines->SetValue(kDefineFlatShading, flat);
    defines->SetValue(kDefineCubeMap, pass == D3DEngine::PassCubeReflection || pass == D3DEngine::PassCubeHarmonics);
    defines->SetValue(kDefineClipPlane, pass == D3DEngine::PassPlanarReflection);
    defines->SetValue(kDefineEnvironmentMap, pass == D3DEngine::PassCubeHarmonics);
    program = FindProgram(*defines);
    if (!program) program = CreateProgram(material, defines);
  }

  // A full cache is no error: the program is still returned, but the next draw in this situation
  // searches the record again.
  if (cache && program && cache->count < MaterialProgramCache::kCapacity) {
    situation.program = program;
    cache->entries[cache->count++] = situation;
  }
  return program;
}

void MaterialProgramRecord::ApplyMaterial(Material* material, std::int32_t pass, CustomDataView* view, bool flat) {
  ShaderProgram* program = SelectProgram(material, pass, view, flat);
  if (!program) return;
  program->Apply();
  engine->BindSpecialSamplers();
  if (constants) {
    // The buffer is shared by all materials using this record, so it is refilled on each apply. A
    // material without a block leaves the previous contents in place, and the buffer is bound all
    // the same.
    if (const void* block = material->GetConstantBlock()) constants->Update(block);
    ID3D11Buffer* buffers[1] = {constants->GetBuffer()};
    if (engine->GetContext()) engine->GetContext()->PSSetConstantBuffers(kMaterialConstantsSlot, 1, buffers);
  }
  BindTextures(material, pass);
  BindEnvironment(material);
  // Comes last because binding a planar reflection texture sets constants that this upload has to
  // include.
  engine->UpdateDrawConstants();
}

void MaterialProgramRecord::BindTextures(Material* material, std::int32_t pass) {
  // While a reflection is being rendered, texture indices 7 and 8 get a black cube and a black
  // texture, whatever objects the material names there.
  const bool reflectionPass = pass == D3DEngine::PassPlanarReflection || pass == D3DEngine::PassCubeReflection ||
                              pass == D3DEngine::PassCubeHarmonics;
  const std::int32_t count = material->GetTextureCount();
  for (std::int32_t i = 0; i < count; ++i) {
    D3D11Texture* texture = nullptr;
    if (reflectionPass && i == 7) {
      texture = engine->GetBlackCube();
    } else if (reflectionPass && i == 8) {
      texture = engine->GetBlackTexture();
    } else if (BaseClass* object = FindDocumentObject(material, material->GetTextureObjectId(i))) {
      const std::int32_t objectClass = object->GetClassId();
      D3DResourceHolder* holder = HolderOf(object);
      // The class of the object decides which of its resources is sampled: a texture its main one,
      // an environment its cube, a universal material its planar reflection. Other classes leave
      // the slot at -1 and end up with the white texture.
      std::int32_t slot = -1;
      if (IsKind(objectClass, kTextureClass, kTextureMask))
        slot = D3DResourceHolder::SlotMain;
      else if (IsKind(objectClass, kEnvironmentClass, kEnvironmentMask))
        slot = D3DResourceHolder::kEnvironmentCube;
      else if (objectClass == kMaterialUniversalClass)
        slot = D3DResourceHolder::kPlanarReflection;
      if (holder && slot >= 0) {
        texture = dynamic_cast<D3D11Texture*>(engine->FindResource(holder->GetD3DResourceId(slot)));
        if (texture && objectClass == kMaterialUniversalClass) texture->SetPlanarReflectionConstants();
      }
    }
    if (!texture) texture = engine->GetWhiteTexture();
    // Texture index i goes to slot i + 1, so index 0 uses slot 1 and index 7 uses slot 8. The
    // white fallback above keeps a texture left by an earlier material from being sampled here.
    if (texture) texture->Bind(i + 1);
  }
}

void MaterialProgramRecord::BindEnvironment(Material* material) {
  D3D11Environment* environment = nullptr;
  BaseClass* node = FindDocumentObject(material, material->GetEnvironmentObjectId());
  D3DResourceHolder* holder = node ? HolderOf(node) : nullptr;
  if (holder) {
    // The holder stores only the id of a resource list. If that id leads to no list, a new one is
    // registered and its id written back, so the next call finds it.
    D3DResourceList* list = FindD3DResources(holder->GetD3DResourceId(D3DResourceHolder::kEnvironment));
    if (!list) {
      list = RegisterD3DResourceList();
      if (list) holder->SetD3DResourceId(D3DResourceHolder::kEnvironment, list->GetResourceId());
    }
    if (list) {
      // One list can serve several engines, so the environment is looked up by engine id. A new
      // one is rebuilt in full; an existing one only has its harmonics updated, and only while it
      // is marked dirty.
      environment = dynamic_cast<D3D11Environment*>(list->FindForEngine(engine->GetEngineId()));
      if (!environment) {
        environment = new (std::nothrow) D3D11Environment(engine, node);
        if (environment) {
          environment->Rebuild(node->GetDocument());
          list->Add(environment);
        }
      } else if (environment->IsDirty()) {
        environment->UpdateHarmonics(node->GetDocument());
        environment->SetDirty(false);
      }
    }
  }
  // Reached without an environment when the material names none, the object holds no resources, or
  // something could not be allocated.
  if (!environment) environment = engine->GetDefaultEnvironment();
  if (environment) environment->Bind(D3D11Environment::kIrradianceSlot);
}

void ApplyEnvironmentProgram(MaterialProgramRecord* record, std::int32_t pass) {
  if (!record) return;
  D3D11Engine* engine = record->GetEngine();
  ShaderDefinition defines;
  // This is the only define set here, so the variants differ just in whether the cube map is on.
  defines.SetDefine(MaterialProgramRecord::kDefineCubeMap,
                    pass == D3DEngine::PassCubeReflection || pass == D3DEngine::PassCubeHarmonics);
  ShaderProgram* program = record->FindProgram(defines);
  if (!program) {
    program = new (std::nothrow) ShaderProgram(engine);
    if (!program) return;
    program->Create(kEnvironmentEffect, &defines, kEnvironmentLayout, 2, 20, true);
    record->AddProgram(program);
  }
  program->Apply();
  if (D3D11Sampler* sampler = engine->GetSampler(0)) sampler->Bind();
}

}  // namespace QEL
