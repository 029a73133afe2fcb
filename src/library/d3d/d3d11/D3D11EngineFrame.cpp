/*
 * Keeps the engine's per-frame state in CPU memory and brings a document's lights, textures,
 * materials and environments in step with the resources held under this engine's id. The update
 * methods walk the class library, pick objects by class id, fetch or register each object's
 * resource list and replace or rebuild what is missing or dirty. UpdateLights refills the light
 * table and UploadLights then sends it and stores the light count in the constant block, so both
 * belong before UpdateDrawConstants, which uploads that block. The camera setters do not touch the
 * block: view and projection must be written into it separately before a draw.
 */
#include <cmath>
#include <cstring>
#include <new>

#include "library/core/BoundingBox.h"
#include "library/d3d/d3d11/D3D11Buffers.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11Environment.h"
#include "library/d3d/d3d11/D3D11Light.h"
#include "library/d3d/d3d11/D3D11Material.h"
#include "library/d3d/d3d11/D3D11ShadowArray.h"
#include "library/d3d/d3d11/D3D11Texture.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/d3d/d3d11/D3DResourceHolder.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/nodes/Node.h"
#include "library/shading/Material.h"
#include "platform/d3d11/D3D11.h"

namespace QEL {

namespace {

// Class ids are compared after masking: 0x1D05 & 0xFF00 gives 0x1D00, an environment, while
// textures and materials use the wider 0xF000 mask, so 0x3010 counts as 0x3000.
constexpr std::int32_t kLightClass = 0x1300;
constexpr std::int32_t kEnvironmentClass = 0x1D00;
constexpr std::int32_t kFamilyMask = 0xFF00;
constexpr std::int32_t kTextureClass = 0x2000;
constexpr std::int32_t kMaterialClass = 0x3000;
constexpr std::int32_t kKindMask = 0xF000;
constexpr std::int32_t kMaterialUniversalClass = 0x3010;

// The ids belong to different containers: this one is looked up in an object's attributes, the
// light ids in its level 2 attributes, and the counts and resolutions in the document's
// attributes.
constexpr std::int32_t kVisibleInEditorId = 0x2110;
constexpr std::int32_t kLightTypeId = 0x3000;
constexpr std::int32_t kLightColorId = 0x3010;
constexpr std::int32_t kLightIntensityId = 0x3110;
constexpr std::int32_t kPlanarCountId = 0x1900;
constexpr std::int32_t kPlanarResolutionId = 0x1910;
constexpr std::int32_t kCubeCountId = 0x1920;
constexpr std::int32_t kCubeResolutionId = 0x1930;

// The axis views put their eye a thousand units out along the axis and must still show
// every object of a scene tens of thousands of units deep on either side of it; the float
// depth buffer keeps overlapping faces a hundredth of a unit apart in order over this span.
constexpr double kOrthoNear = -100000.0;
constexpr double kOrthoFar = 100000.0;

// Document render settings: the default when absent, the range otherwise.
std::int32_t DocumentInt(Document* document, std::int32_t id, std::int32_t fallback, std::int32_t low,
                         std::int32_t high) {
  // A value of another kind counts as absent, because GetInt32 is called only after the kind
  // check. The fallback is returned as given, without clamping. With the range 1 to 64, a stored 0
  // gives 1 and a stored 100 gives 64.
  DataContainer* attributes = document ? document->GetAttributes() : nullptr;
  const Data* value = attributes ? attributes->Find(id) : nullptr;
  if (!value || value->GetKind() != DataKindInt32) return fallback;
  const std::int32_t v = attributes->GetInt32(id);
  return v < low ? low : (v > high ? high : v);
}

// Accepts a null container and answers null for a value of the wrong kind, so callers can test the
// result once before they use the typed getter.
const Data* FindOfKind(const DataContainer* container, std::int32_t id, std::int32_t kind) {
  const Data* value = container ? container->Find(id) : nullptr;
  return value && value->GetKind() == kind ? value : nullptr;
}

bool IsFamily(BaseClass* object, std::int32_t family, std::int32_t mask) {
  return object && (object->GetClassId() & mask) == family;
}

// The object's list under its id in that slot, registered (and the id handed to the object)
// when it has none.
D3DResourceList* FindOrRegister(D3DResourceHolder* holder, std::int32_t slot) {
  // A null holder is accepted, which lets callers pass the result of a dynamic_cast straight in.
  // One list serves all engines; FindForEngine later picks the entry of one of them.
  if (!holder) return nullptr;
  if (D3DResourceList* list = FindD3DResources(holder->GetD3DResourceId(slot))) return list;
  D3DResourceList* list = RegisterD3DResourceList();
  if (list) holder->SetD3DResourceId(slot, list->GetResourceId());
  return list;
}

// Replaces a missing or dirty resource of this engine by a new one made and rebuilt.
template <typename Make>
D3DResource* Refresh(D3DResourceList* list, std::int32_t engineId, Document* document, Make make) {
  // The old resource is removed before the new one is made, so pointers to it must not be kept
  // across this call. If making fails, the list is left without an entry for this engine and the
  // next pass tries again. The rebuild comes before Add, so the list receives a resource that has
  // already been built.
  D3DResource* resource = list->FindForEngine(engineId);
  if (resource && !resource->IsDirty()) return resource;
  list->DeleteForEngine(engineId);
  resource = make();
  if (!resource) return nullptr;
  resource->Rebuild(document);
  list->Add(resource);
  return resource;
}

// Made when missing, rebuilt in place when dirty.
template <typename Make>
void RefreshInPlace(D3DResourceList* list, std::int32_t engineId, Document* document, Make make) {
  // Unlike Refresh, a dirty resource stays the same object, so pointers to it remain valid. The
  // flag is cleared after the rebuild, so that the next pass finds the resource current.
  D3DResource* resource = list->FindForEngine(engineId);
  if (!resource) {
    resource = make();
    if (!resource) return;
    resource->Rebuild(document);
    list->Add(resource);
  } else if (resource->IsDirty()) {
    resource->Rebuild(document);
    resource->SetDirty(false);
  }
}

void SetFloat3(float* out, double x, double y, double z) {
  out[0] = static_cast<float>(x);
  out[1] = static_cast<float>(y);
  out[2] = static_cast<float>(z);
}

}  // namespace

// Keeps the double matrix and a float copy together; setting one without the other would let
// GetViewMatrix and GetFloatView disagree.
bool D3D11Engine::SetViewMatrix(const Matrix& view) {
  viewMatrix = view;
  floatView = FloatMatrix::FromMatrix(view);
  return true;
}

bool D3D11Engine::SetProjectionMatrix(const Matrix& projection) {
  projectionMatrix = projection;
  floatProjection = FloatMatrix::FromMatrix(projection);
  return true;
}

bool D3D11Engine::SetViewProjection(const Matrix& view, const Matrix& projection) {
  SetViewMatrix(view);
  return SetProjectionMatrix(projection);
}

bool D3D11Engine::SetOrthoCamera(const Vector& eye, const Vector& direction, const Vector& up, double width,
                                 double height) {
  // Removes from up its part along the view direction, which must have unit length for this to
  // leave a right angle. With direction (0,0,1) and up (0,1,1), along is 1 and the rest is
  // (0,1,0).
  const double along = direction.x * up.x + direction.y * up.y + direction.z * up.z;
  double ux = up.x - along * direction.x;
  double uy = up.y - along * direction.y;
  double uz = up.z - along * direction.z;
  const double length = std::sqrt(ux * ux + uy * uy + uz * uz);
  if (length != 0.0) {
    ux /= length;
    uy /= length;
    uz /= length;
  } else {
    // Up was parallel to the direction or zero. The axis stays zero instead of being divided by a
    // zero length, which would put NaN into the view matrix.
    ux = uy = uz = 0.0;
  }
  Matrix rotation;
  // The first row is up cross direction, the camera's right axis: up (0,1,0) and direction (0,0,1)
  // give (1,0,0). The rows are right, up and direction, so a world point comes out as distances
  // along these axes.
  rotation.m[0][0] = uy * direction.z - uz * direction.y;
  rotation.m[0][1] = uz * direction.x - ux * direction.z;
  rotation.m[0][2] = ux * direction.y - uy * direction.x;
  rotation.m[1][0] = ux;
  rotation.m[1][1] = uy;
  rotation.m[1][2] = uz;
  rotation.m[2][0] = direction.x;
  rotation.m[2][1] = direction.y;
  rotation.m[2][2] = direction.z;
  rotation.m[3][3] = 1.0;
  Matrix translation = Matrix::Identity();
  translation.m[0][3] = -eye.x;
  translation.m[1][3] = -eye.y;
  translation.m[2][3] = -eye.z;
  Matrix view;
  // Points are column vectors, so the right-hand factor acts first: the eye is moved to the
  // origin, then the axes are turned. The reverse order would shift by the eye's world coordinates
  // along camera axes.
  MultiplyMatrix(view, rotation, translation);
  Matrix projection;
  // The near distance is negative, so the range begins behind the eye. With the eye 1000 units
  // before the origin, depths from -101000 to 99000 along the direction are covered.
  projection.SetOrthographic(kOrthoNear, kOrthoFar, width, height);
  return SetViewProjection(view, projection);
}

bool D3D11Engine::SetWorldMatrix(const Matrix& world) {
  floatWorld = FloatMatrix::FromMatrix(world);
  return true;
}

void D3D11Engine::WriteConstants(std::int32_t offset, const void* data, std::int32_t size) {
  // A write that would pass either end of the block is dropped whole, without a report, and so is
  // one from a null source.
  if (offset < 0 || size < 0 || offset + size > GlobalConstantBlock::kSize || !data) return;
  std::memcpy(constantBlock + offset, data, static_cast<std::size_t>(size));
}

void D3D11Engine::WriteConstantMatrix(std::int32_t offset, const FloatMatrix& matrix) {
  // The elements go in exactly as FloatMatrix stores them; no transposing happens here.
  WriteConstants(offset, matrix.m, sizeof(matrix.m));
}

void D3D11Engine::WriteConstantVector(std::int32_t offset, float x, float y, float z, float w) {
  const float values[4] = {x, y, z, w};
  WriteConstants(offset, values, sizeof(values));
}

std::int32_t D3D11Engine::GetLightCount() const {
  std::int32_t count = 0;
  // The count has no member of its own; the block is its single home. It is copied out because the
  // block is an array of bytes, which should not be read through an integer pointer.
  std::memcpy(&count, constantBlock + GlobalConstantBlock::kLightCount, sizeof(count));
  return count;
}

void D3D11Engine::SetLightCount(std::int32_t count) {
  WriteConstants(GlobalConstantBlock::kLightCount, &count, sizeof(count));
}

bool D3D11Engine::UpdateDrawConstants() {
  WriteConstantMatrix(GlobalConstantBlock::kWorld, floatWorld);
  FloatMatrix projection;
  FloatMatrix view;
  // Projection and view are read back from the block, not from floatProjection and floatView, so
  // the combined matrix matches whatever a view last wrote there, even if the setters were given
  // something else.
  std::memcpy(projection.m, constantBlock + GlobalConstantBlock::kProjection, sizeof(projection.m));
  std::memcpy(view.m, constantBlock + GlobalConstantBlock::kView, sizeof(view.m));
  // The product is projection times view times world, so a vertex passes through world first and
  // projection last.
  const FloatMatrix combined = FloatMatrix::Multiply(FloatMatrix::Multiply(projection, view), floatWorld);
  WriteConstantMatrix(GlobalConstantBlock::kCombined, combined);
  // Both floats go in with one write, so the line width lands four bytes after the point size. The
  // two entries must stay neighbours in the block.
  const float settings[2] = {static_cast<float>(pointSize), static_cast<float>(lineWidth)};
  WriteConstants(GlobalConstantBlock::kPointSize, settings, sizeof(settings));
  const float intensity = static_cast<float>(reflectionIntensity);
  WriteConstants(GlobalConstantBlock::kReflectionIntensity, &intensity, sizeof(intensity));
  return globalConstants ? globalConstants->Update(constantBlock) : false;
}

bool D3D11Engine::IsNodeInFrustum(const Matrix& frustum, Node* node) const {
  // An invalid clip box rejects every node, as does a node whose own box is invalid; neither has
  // usable corners.
  if (!node || !clipBox.valid) return false;
  const BoundingBox box = node->GetCachedBounds();
  if (!box.valid) return false;
  Matrix toClip;
  // The caller's frustum matrix must lead from world space to clip space, since the node's world
  // matrix is applied before it.
  MultiplyMatrix(toClip, frustum, node->GetWorldMatrix());
  // Each clip-volume plane is tested on the homogeneous corners (x >= min w, x <= max w, and
  // so on), which needs no division by w: a box is outside only when all eight corners lie
  // beyond the same plane, touching counts as inside.
  bool outside[6] = {true, true, true, true, true, true};
  // The bits of the corner number choose maximum or minimum for x, y and z: corner 5, binary 101,
  // takes maximum x, minimum y and maximum z.
  for (std::int32_t corner = 0; corner < 8; ++corner) {
    const Vector point{(corner & 1) ? box.maximum.x : box.minimum.x, (corner & 2) ? box.maximum.y : box.minimum.y,
                       (corner & 4) ? box.maximum.z : box.minimum.z, 1.0};
    Vector clip;
    Matrix::TransformVector(clip, toClip, point);
    const double coordinates[3] = {clip.x, clip.y, clip.z};
    const double minimum[3] = {clipBox.minimum.x, clipBox.minimum.y, clipBox.minimum.z};
    const double maximum[3] = {clipBox.maximum.x, clipBox.maximum.y, clipBox.maximum.z};
    for (std::int32_t axis = 0; axis < 3; ++axis) {
      // One corner on the inner side of a plane is enough to clear that plane's flag. With limits
      // -1 and 1, w 2 and x -3, the lower test fails (-3 < -2) and the upper one passes (-3 <= 2),
      // so just the upper flag is cleared.
      if (coordinates[axis] >= minimum[axis] * clip.w) outside[2 * axis] = false;
      if (coordinates[axis] <= maximum[axis] * clip.w) outside[2 * axis + 1] = false;
    }
  }
  for (bool beyond : outside)
    if (beyond) return false;
  // The answer leans towards visible: a box near a corner of the volume can lie outside it without
  // being wholly beyond one single plane, and still passes.
  return true;
}

// The colour is kept in three places: the inherited double colour, the float copy and record 0.
// Diffuse and specular are zeroed so that this record adds ambient light alone. The graphics card
// sees it after UploadLights.
bool D3D11Engine::SetAmbient(const Color& color) {
  ambientColor = color;
  SetFloat3(ambientFloat, color.red, color.green, color.blue);
  D3D11LightData& record = lightTable[0];
  record.type = D3D11LightData::TypeAmbient;
  SetFloat3(record.ambient, color.red, color.green, color.blue);
  SetFloat3(record.diffuse, 0.0, 0.0, 0.0);
  SetFloat3(record.specular, 0.0, 0.0, 0.0);
  record.shadowKind = D3D11LightData::ShadowNone;
  record.shadowIndex = 0;
  lightInUse[0] = 1;
  return true;
}

bool D3D11Engine::SetDirectionalLight(std::int32_t index, const Vector& direction, const Color& color) {
  // Record 0 is the ambient light: only 0-14 name the fifteen scene records.
  if (index < 0 || index > kLightRecordCount - 2) return false;
  // Shares records 1 and up with UpdateLights, which clears their flags and fills them from the
  // start, so a light set here does not last beyond the next UpdateLights.
  D3D11LightData& record = lightTable[index + 1];
  record.type = D3D11LightData::TypeDirectional;
  SetFloat3(record.ambient, 0.0, 0.0, 0.0);
  SetFloat3(record.diffuse, color.red, color.green, color.blue);
  SetFloat3(record.specular, color.red, color.green, color.blue);
  SetFloat3(record.position, 0.0, 0.0, 0.0);
  SetFloat3(record.direction, direction.x, direction.y, direction.z);
  record.shadowKind = D3D11LightData::ShadowNone;
  record.shadowIndex = 0;
  lightInUse[index + 1] = 1;
  return true;
}

bool D3D11Engine::ClearLights() {
  // Only the flags are reset. The records keep their old contents until they are overwritten, so a
  // record means something only while its flag is set.
  std::memset(lightInUse, 0, sizeof(lightInUse));
  return true;
}

bool D3D11Engine::UploadLights() {
  // Counts the flags set, ambient included: an ambient record and three lights give 4. It is not
  // the highest record number, so it spans the used records only when they follow each other from
  // 0, as UpdateLights leaves them.
  std::int32_t count = 0;
  for (std::uint8_t used : lightInUse)
    if (used == 1) ++count;
  // This changes the CPU block only; the count reaches the shaders with the next
  // UpdateDrawConstants.
  SetLightCount(count);
  // The whole table is sent, unused records too. Direct3D copies the data during the call, so the
  // table may be changed straight afterwards.
  if (context && lightBuffer && lightBuffer->GetBuffer())
    context->UpdateSubresource(lightBuffer->GetBuffer(), 0, nullptr, lightTable, 0, 0);
  return true;
}

void D3D11Engine::BindFrameBlocks() {
  if (!context) return;
  // A missing buffer is bound as null, which empties the slot instead of leaving an earlier
  // binding in place.
  ID3D11Buffer* globals = globalConstants ? globalConstants->GetBuffer() : nullptr;
  context->VSSetConstantBuffers(0, 1, &globals);
  context->GSSetConstantBuffers(0, 1, &globals);
  context->PSSetConstantBuffers(0, 1, &globals);
  ID3D11Buffer* patterns = samplePatterns ? samplePatterns->GetBuffer() : nullptr;
  context->PSSetConstantBuffers(1, 1, &patterns);
  ID3D11ShaderResourceView* lights = lightBuffer ? lightBuffer->GetShaderResourceView() : nullptr;
  context->VSSetShaderResources(0, 1, &lights);
  context->PSSetShaderResources(0, 1, &lights);
}

bool D3D11Engine::UpdateLights(Document* document, D3DView*, bool selectedOnly) {
  if (context) {
    // Empties pixel-shader resource slots 12 and 13, so that textures bound there for reading are
    // free to be rendered into; Direct3D 11 does not keep a resource bound for both at once.
    ID3D11ShaderResourceView* none[2] = {nullptr, nullptr};
    context->PSSetShaderResources(12, 2, none);
  }
  ClearLights();
  const std::int32_t planarMaximum = DocumentInt(document, kPlanarCountId, 8, 1, 64);
  const std::int32_t cubeMaximum = DocumentInt(document, kCubeCountId, 4, 1, 16);
  // Record 0 is left for the ambient sum, which is known only after the loop.
  std::int32_t recordIndex = 1;
  std::int32_t planar = 0;
  std::int32_t cube = 0;
  double ambient[3] = {0.0, 0.0, 0.0};

  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  const std::int32_t count = library ? library->GetObjectCount() : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    BaseClass* object = library->GetObject(i);
    if (!IsFamily(object, kLightClass, kFamilyMask)) continue;
    // A light without the visibility flag, or with one of another kind, is skipped just like a
    // hidden one.
    const Data* visible = FindOfKind(object->GetAttributes(), kVisibleInEditorId, DataKindBool);
    if (!visible || !object->GetAttributes()->GetBool(kVisibleInEditorId)) continue;
    Node* node = dynamic_cast<Node*>(object);
    if (selectedOnly && !(node && node->IsSelected())) continue;
    DataContainer* settings = object->GetLevel2Attributes();
    const Data* type = FindOfKind(settings, kLightTypeId, DataKindInt32);
    // Type 0, a missing type and missing settings all lead to the ambient branch, where absent
    // colour or intensity adds nothing.
    if (type && settings->GetInt32(kLightTypeId) != 0) {
      D3DResourceList* list = FindOrRegister(dynamic_cast<D3DResourceHolder*>(object), D3DResourceHolder::SlotMain);
      if (!list) continue;
      D3D11Light* light = dynamic_cast<D3D11Light*>(Refresh(
          list, engineId, document, [&]() -> D3DResource* { return new (std::nothrow) D3D11Light(this, object); }));
      if (!light) continue;
      // The slots granted this frame follow from what the light asks for, not from last
      // frame's grant: a light refused a slot gets one back when one frees.
      D3D11LightData& record = light->GetRecord();
      // This is a reference to the light's own record, so the grant below is stored in the light
      // as well as in the table copy. The copy must therefore come after the grant.
      const std::int32_t requested = light->GetRequestedShadowKind();
      record.shadowKind = D3D11LightData::ShadowNone;
      record.shadowIndex = 0;
      // Slots go out in library order. With a maximum of 8, the first eight planar requests get
      // indices 0 to 7 and the ninth light is lit without a shadow.
      if (requested == D3D11LightData::ShadowPlanar && planar < planarMaximum) {
        record.shadowKind = requested;
        record.shadowIndex = planar++;
      } else if (requested == D3D11LightData::ShadowCube && cube < cubeMaximum) {
        record.shadowKind = requested;
        record.shadowIndex = cube++;
      }
      // Scene lights beyond the fifteenth get no record, though their resources are still kept up
      // to date.
      if (recordIndex < kLightRecordCount) {
        lightTable[recordIndex] = record;
        lightInUse[recordIndex] = 1;
        ++recordIndex;
      }
    } else {
      const Data* colorValue = FindOfKind(settings, kLightColorId, DataKindColor);
      const Color color = colorValue ? settings->GetColor(kLightColorId) : Color{0.0, 0.0, 0.0, 1.0};
      const Data* intensityValue = FindOfKind(settings, kLightIntensityId, DataKindFloat64);
      const double intensity = intensityValue ? settings->GetFloat64(kLightIntensityId) : 0.0;
      ambient[0] += color.red * intensity;
      ambient[1] += color.green * intensity;
      ambient[2] += color.blue * intensity;
    }
  }
  // Clamping waits until the sum is complete, so a negative intensity can take light away: 0.7 and
  // -0.3 give 0.4, while 0.7 and 0.6 end at 1.
  for (double& channel : ambient) channel = channel < 0.0 ? 0.0 : (channel > 1.0 ? 1.0 : channel);
  // Called even when the scene has no ambient light, because ClearLights dropped the flag of
  // record 0.
  SetAmbient(Color{ambient[0], ambient[1], ambient[2], 1.0});
  // The arrays hold the maps granted this frame.
  if (planarShadows) planarShadows->Update(DocumentInt(document, kPlanarResolutionId, 4, 0, 6), planar);
  // The arrays are updated after the loop because the granted counts are final only then.
  if (cubeShadows) cubeShadows->Update(DocumentInt(document, kCubeResolutionId, 3, 0, 5), cube);
  return true;
}

bool D3D11Engine::UpdateTextures(Document* document, D3DView*) {
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  const std::int32_t count = library ? library->GetObjectCount() : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    BaseClass* object = library->GetObject(i);
    if (!IsFamily(object, kTextureClass, kKindMask)) continue;
    D3DResourceList* list = FindOrRegister(dynamic_cast<D3DResourceHolder*>(object), D3DResourceHolder::SlotMain);
    if (!list) continue;
    // The result is not needed: a texture that could not be made is tried again on the next pass.
    Refresh(list, engineId, document,
            [&]() -> D3DResource* { return new (std::nothrow) D3D11Texture(this, object); });
  }
  return true;
}

bool D3D11Engine::UpdateMaterials(Document* document, D3DView*) {
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  const std::int32_t count = library ? library->GetObjectCount() : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    Material* material = Material::FromObject(library->GetObject(i));
    if (!material || !IsFamily(material, kMaterialClass, kKindMask)) continue;
    // Runs on every pass, before the dirty test, so the material's constants follow its settings
    // even when its resource is kept.
    material->FillConstantBlock();
    // Read before FindOrRegister, which may give the material a new id; afterwards the old one
    // could not be recovered.
    const std::int32_t oldId = material->GetResourceId();
    D3DResourceList* list = FindOrRegister(material, D3DResourceHolder::SlotMain);
    if (!list) continue;
    D3DResource* current = list->FindForEngine(engineId);
    // Repeats the test inside Refresh so that the id exchange below happens only along with a new
    // resource.
    if (!current || current->IsDirty()) {
      Refresh(list, engineId, document,
              [&]() -> D3DResource* { return new (std::nothrow) D3D11Material(this, material); });
      // Surfaces remember materials by id. If the old list was gone and the material moved from id
      // 12 to 40, those still naming 12 are switched to 40. An old id of -1 means there was none
      // to replace.
      if (oldId != -1 && oldId != material->GetResourceId()) ReplaceMaterialId(oldId, material->GetResourceId());
    }
    if (material->GetClassId() == kMaterialUniversalClass && material->UsesPlanarReflection()) {
      // The reflection target has its own slot and its own list, so replacing the material's main
      // resource leaves it untouched.
      D3DResourceList* planar = FindOrRegister(material, D3DResourceHolder::kPlanarReflection);
      if (planar)
        RefreshInPlace(planar, engineId, document, [&]() -> D3DResource* {
          return new (std::nothrow) D3D11Texture(this, material, D3D11Texture::FlagRenderTarget);
        });
    }
  }
  return true;
}

bool D3D11Engine::UpdateEnvironments(Document* document, D3DView*) {
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  const std::int32_t count = library ? library->GetObjectCount() : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    BaseClass* object = library->GetObject(i);
    if (!IsFamily(object, kEnvironmentClass, kFamilyMask)) continue;
    D3DResourceHolder* holder = dynamic_cast<D3DResourceHolder*>(object);
    // Each environment owns two resources: the image, replaced when dirty, and the cube, rebuilt
    // in place. A failure to register one does not keep the other from being updated.
    if (D3DResourceList* image = FindOrRegister(holder, D3DResourceHolder::kEnvironmentImage))
      Refresh(image, engineId, document,
              [&]() -> D3DResource* { return new (std::nothrow) D3D11Texture(this, object); });
    if (D3DResourceList* cubeList = FindOrRegister(holder, D3DResourceHolder::kEnvironmentCube))
      RefreshInPlace(cubeList, engineId, document, [&]() -> D3DResource* {
        return new (std::nothrow) D3D11Texture(this, object, D3D11Texture::FlagCube);
      });
  }
  return true;
}

void D3D11Engine::ReplaceMaterialId(std::int32_t oldId, std::int32_t newId) {
  // Begin and end must enclose the whole visit, so no early return may be added between them.
  BeginMaterialIdReplace();
  struct Replace {
    std::int32_t engineId, oldId, newId;
  } replace{engineId, oldId, newId};
  // The callback captures nothing and receives the ids through the context pointer. It skips other
  // engines' resources and anything that is not a surface.
  VisitD3DResources(
      [](D3DResource& resource, void* context) {
        const Replace& r = *static_cast<const Replace*>(context);
        if (resource.GetEngineId() == r.engineId && resource.GetKind() == D3DResource::KindSurface)
          resource.ReplaceMaterialId(r.oldId, r.newId);
      },
      &replace);
  EndMaterialIdReplace();
}

void D3D11Engine::GetSchemeColorFloat(std::int32_t key, float out[4]) {
  const Color color = GetD3D11EngineSettings().GetSchemeColor(key);
  out[0] = static_cast<float>(color.red);
  out[1] = static_cast<float>(color.green);
  out[2] = static_cast<float>(color.blue);
  out[3] = static_cast<float>(color.alpha);
}

void D3D11Engine::GetSchemeColorFloatVariant(std::int32_t key, bool dim, bool bright, float out[4]) {
  GetSchemeColorFloat(key, out);
  // The scheme's own alpha is discarded here, whatever it was.
  out[3] = dim ? 0.5f : 1.0f;
  if (!bright) return;
  // The lift applies to the colour and not to alpha: red 0.9 becomes 1.15 and is clamped to 1,
  // green 0.5 becomes 0.75. Without bright, the early return leaves the scheme's values unclamped.
  for (std::int32_t i = 0; i < 3; ++i) out[i] += 0.25f;
  for (std::int32_t i = 0; i < 4; ++i) out[i] = out[i] < 0.0f ? 0.0f : (out[i] > 1.0f ? 1.0f : out[i]);
}

}  // namespace QEL
