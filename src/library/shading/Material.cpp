/*
 * Implements the base material: its attribute groups, the change flags that lead to a GPU refresh,
 * its lazily made shader data, and a software-shaded preview sphere. Edits, restores, time and
 * dependency changes only raise flags; Evaluate later turns them into one refresh of the preview
 * state and the GPU resource. Preview pixels go through ShadeLight and use the light switch that
 * CacheValues stored, so CacheValues has to run before them. The Read functions serve values from
 * the second-level group.
 */
#include "library/shading/Material.h"

#include <cmath>
#include <new>
#include <numbers>

#include "library/core/ClassIds.h"
#include "library/core/ManagerEvent.h"
#include "library/core/ProgramServices.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/d3d/d3d11/MaterialProgramRecord.h"
#include "library/d3d/d3d11/ShaderDefinition.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/Preset.h"
#include "library/gui/Dialog.h"
#include "library/image/Bitmap.h"

namespace QEL {

namespace {

constexpr std::int32_t kEventModifier = 5;

Bitmap* ClearedBitmap(std::int32_t size) { return Bitmap::CreateNew(RGBA8, size, size); }

// A missing group, a missing value and a value of another kind all give null, so callers need a
// single fallback.
const Data* ValueOfKind(const DataContainer* group, std::int32_t id, std::int32_t kind) {
  const Data* value = group ? group->Find(id) : nullptr;
  return value && value->GetKind() == kind ? value : nullptr;
}

double Length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

Vector Normalized3(const Vector& v) {
  const double length = Length3(v);
  return length == 0.0 ? Vector{} : Vector{v.x / length, v.y / length, v.z / length, 0.0};
}

}  // namespace

// The class id is compared under the mask before the downcast; null and foreign objects both give
// null.
Material* Material::FromObject(BaseClass* object) {
  return object && IsClassIdOfKind(object->GetClassId(), kClassId, kClassIdMask) ? static_cast<Material*>(object)
                                                                                 : nullptr;
}

BaseClass* Material::NewObject() { return new (std::nothrow) Material; }

// Init builds the attribute group from this template; if it finds none, it starts from a bare
// container without the light switch.
bool Material::BuildAttributeTemplate() {
  auto* material = new (std::nothrow) AttributeTemplate(u"Material", kClassId);
  if (!material) return false;
  material->AddBool(kPreviewLightId, true);
  RegisterTemplate(material);
  return true;
}

AttributeTemplate* Material::GetTemplate() { return FindTemplate(kClassId); }

Material::~Material() {
  ReleaseD3DResources(resourceId);
  delete programCache;
  delete definition;
}

String Material::GetClassName() const { return u"Material"; }
std::int32_t Material::GetClassId() const { return kClassId; }
std::int32_t Material::GetClassIdMask() const { return kClassIdMask; }
std::int32_t Material::GetClassLevel() const { return ClassLevel::First; }
std::int32_t Material::GetIconId() const { return kIconId; }

bool Material::Init() {
  if (!BaseClass::Init()) return false;
  AttributeTemplate* own = GetTemplate();
  DataContainer* group = own ? own->CreateContainer() : new (std::nothrow) DataContainer(String(), kClassId);
  if (!group) return false;
  if (!GetAttributeTree()->SetContainer(ClassLevel::First, group)) return false;
  // Presets are applied before the bitmaps and the preview state, so that the fresh values set
  // below are the ones that remain.
  ApplyClassPresets(kClassId, u"Material", own, group);
  group->SetBitmap(kThumbnailId, ClearedBitmap(kThumbnailSize));
  group->SetBitmap(kPreviewId, ClearedBitmap(kPreviewSize));
  group->SetPersistent(kPreviewId, false);
  group->SetInt32(kPreviewStateId, kPreviewNew);
  return true;
}

// Fills the second-level group, which the Read functions look in. Without a template the group
// starts bare, and they return their fallbacks until values are set.
bool Material::AddClassGroup(std::int32_t classId, const char16_t* templateName) {
  AttributeTemplate* own = FindTemplate(classId);
  DataContainer* group = own ? own->CreateContainer() : new (std::nothrow) DataContainer(String(), classId);
  if (!group || !GetAttributeTree()->SetContainer(ClassLevel::Second, group)) return false;
  ApplyClassPresets(classId, String(templateName), own, group);
  return true;
}

void Material::OnAttributesChanged(std::int32_t attributeId) {
  ManagerEvent* log = Services().GetEventLog();
  const std::int32_t serial =
      log ? log->AddEvent(kEventModifier, 0, u"Material", u"OnMaterialUpdated", String::FromIntDefault(attributeId))
          : 0;
  EventTimer timer(serial);
  // Only flags are raised here; the refresh waits for Evaluate, so several edits in a row cost
  // one.
  SetChangeFlags(kChangeFlag);
  SetDefinesChanged(1);
  Document* document = GetDocument();
  if (ClassLibrary* library = document ? document->GetClassLibrary() : nullptr) library->Update();
  if (log) timer.Stop();
}

// The history restores attribute snapshots with kind 0: an undone edit changes the look as
// much as the edit did.
void Material::OnAttributesRestored(std::int32_t) {
  SetChangeFlags(kChangeFlag);
  SetDefinesChanged(1);
}

void Material::OnDependencyChanged(std::int32_t changeFlags) {
  // Unlike an edit, this leaves the defines flag alone.
  if (changeFlags != 0) SetChangeFlags(kChangeFlag);
}

void Material::OnTimeChanged() {
  SetChangeFlags(kChangeFlag);
  SetDefinesChanged(1);
}

void Material::Evaluate(std::int32_t pass) {
  // Work is done in pass 2 only, and only with a flag raised. The flags are cleared at once, so a
  // second evaluation without a new change does nothing.
  if (pass != 2 || !HasChangeFlags(kChangeFlag | kTextureChangeFlag)) return;
  ClearChangeFlags();
  if (DataContainer* group = GetAttributes()) group->SetInt32(kPreviewStateId, kPreviewChanged);
  SetResourcesDirty();
}

// Saves RenderPreviewPixel a lookup for each pixel. A missing value counts as off, although the
// template's default is on.
void Material::CacheValues() {
  const Data* value = ValueOfKind(GetAttributes(), kPreviewLightId, DataKindBool);
  previewLight = value && value->GetBool();
}

// Only the main slot holds a resource: other slots read as -1, and writes to them are dropped.
std::int32_t Material::GetD3DResourceId(std::int32_t slot) const { return slot == SlotMain ? resourceId : -1; }

void Material::SetD3DResourceId(std::int32_t slot, std::int32_t id) {
  if (slot == SlotMain) resourceId = id;
}

void Material::SetResourcesDirty() { SetD3DResourcesDirty(resourceId, true); }

// The defaults are set once. Later calls return the same definition untouched, so defines changed
// since then are kept. The material owns it; null when out of memory.
ShaderDefinition* Material::BuildDefaultDefines() {
  if (definition) return definition;
  definition = new (std::nothrow) ShaderDefinition;
  if (!definition) return nullptr;
  definition->SetDefine(MaterialProgramRecord::kDefineShadows, true);
  definition->SetDefine(MaterialProgramRecord::kDefineFlatShading, false);
  definition->SetDefine(MaterialProgramRecord::kDefineCubeMap, false);
  definition->SetDefine(MaterialProgramRecord::kDefineClipPlane, false);
  definition->SetDefine(MaterialProgramRecord::kDefineEnvironmentMap, false);
  return definition;
}

ShaderDefinition* Material::GetShaderDefinition(CustomDataView* view) {
  FillShaderDefines(view);
  return definition;
}

// Made on first use and owned by the material. After a failed allocation the next call tries
// again.
MaterialProgramCache* Material::GetProgramCache() {
  if (!programCache) programCache = new (std::nothrow) MaterialProgramCache;
  return programCache;
}

// The sums are not clamped: ambient 0.3 and diffuse 0.9 give 1.2. Alpha comes from the ambient
// colour alone.
Color Material::GetBaseColor(double) {
  const Color a = GetAmbientColor(), d = GetDiffuseColor();
  return Color{a.red + d.red, a.green + d.green, a.blue + d.blue, a.alpha};
}

// Plain Lambert shading: the light scaled by the cosine between the normal and l, the unit vector
// towards the light. Ambient is not used, and a surface facing away is opaque black.
Color Material::ShadeLight(ShadingPoint& point, const Color&, const Color& light, const Vector&,
                           const Vector& l) {
  const double d = point.N.x * l.x + point.N.y * l.y + point.N.z * l.z;
  if (d > 0.0) return Color{light.red * d, light.green * d, light.blue * d, 1.0};
  return Color{0.0, 0.0, 0.0, 1.0};
}

// Shades one pixel of a sphere in front of a chequered board. The image spans 0 to 1 in x and y,
// and pw and ph shift the sphere's centre from 0.5.
Color Material::RenderPreviewPixel(double x, double y, double pw, double ph) {
  const Vector lightVector{1.0, -1.5, 2.0, 0.0};
  // The squared length of lightVector is 1 + 2.25 + 4 = 7.25. lightDirection is that vector
  // reversed and normalised, so it points to the light.
  const double lightLength = std::sqrt(7.25);
  const Vector lightDirection{-1.0 / lightLength, 1.5 / lightLength, -2.0 / lightLength, 0.0};
  // Widened from float, so not exactly 0.4 and 0.7; writing them as double literals would shift
  // the shades slightly.
  const double a = static_cast<double>(0.4f), c = static_cast<double>(0.7f);
  const Color ambient{a, a, a, 1.0};
  const Color light = previewLight ? Color{c, c, c, 1.0} : Color{0.0, 0.0, 0.0, 1.0};

  // Sixteen squares to a side, dark where column plus row is odd: x = 0.1, y = 0 lies in column 1,
  // row 0 and gets 0.4.
  const double k = std::trunc(16.0 * x) + std::trunc(16.0 * y);
  const double g = std::fmod(k, 2.0) != 0.0 ? 0.4 : 0.6;
  const Color background{g, g, g, 1.0};

  const double dx = x - 0.5 - pw, dy = y - 0.5 - ph;
  const double r2 = dx * dx + dy * dy;
  // 0.2025 is the square of the radius 0.45. Leaving at equality keeps the root below positive, so
  // z is negative and neither normalisation meets a zero length.
  if (r2 >= 0.2025) return background;

  ShadingPoint point;
  // The viewer looks from negative z, and y is turned over so that a smaller image y lies higher
  // on the sphere.
  point.P = Vector{dx, -dy, -std::sqrt(0.2025 - r2), 0.0};
  const Vector& n = point.N = Normalized3(point.P);
  const Vector h = Normalized3(Vector{n.x, 0.0, n.z, 0.0});
  // Across the visible half u runs from 1 at the left edge through 1.5 in the middle to 2 at the
  // right; v runs from 0 at the top to 1 at the bottom.
  point.u = (std::numbers::pi - std::atan2(h.z, -h.x)) / std::numbers::pi;
  point.v = 0.5 - 0.5 * n.y;
  point.w = 0.0;
  const Vector b{h.x * n.y, std::fabs(n.y) - 1.0, h.z * n.y, 0.0};
  point.B = b;
  // The cross product of B and N. At the sphere's centre N is (0, 0, -1) and B is (0, -1, 0),
  // which gives T = (1, 0, 0).
  point.T = Vector{b.y * n.z - b.z * n.y, b.z * n.x - b.x * n.z, b.x * n.y - b.y * n.x, 0.0};
  point.V = Vector{0.0, 0.0, -1.0, 0.0};
  point.Ng = n;

  const Color s = ShadeLight(point, ambient, light, lightVector, lightDirection);
  // Blends the shade over the board by its alpha: red 1.0 with alpha 0.25 over 0.6 gives 0.25 +
  // 0.45 = 0.7. The pixel itself is opaque.
  return Color{s.red * s.alpha + background.red * (1.0 - s.alpha),
               s.green * s.alpha + background.green * (1.0 - s.alpha),
               s.blue * s.alpha + background.blue * (1.0 - s.alpha), 1.0};
}

// A material without a document or class library counts as not selected.
bool Material::IsSelected() {
  Document* document = GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  return library && library->IsSelected(ClassLibrary::kSelectionMaterials, this);
}

std::int32_t Material::GetPreviewState() const {
  const Data* value = ValueOfKind(GetAttributes(), kPreviewStateId, DataKindInt32);
  return value ? value->GetInt32() : 0;
}

void Material::AddNameAndPreviewGroups(Dialog& dialog, Control* parent) {
  dialog.SetData(GetAttributes(), GetTemplate(), kClassId);
  Control* name = dialog.AddGroup(parent, kNameGroupId, Dialog::kGroupOuter);
  // SetData chooses where the controls added after it find their values. The name is kept in the
  // attribute tree, not in the group, hence the switch here and back again.
  dialog.SetData(GetAttributeTree(), nullptr, kClassId);
  dialog.AddEdit(name, kNameId, Dialog::kEditPlain, 0, true, false);
  dialog.SetData(GetAttributes(), GetTemplate(), kClassId);
  Control* preview = dialog.AddGroup(parent, kPreviewGroupId, Dialog::kGroupOuter);
  dialog.AddImage(preview, kPreviewId);
  dialog.AddSeparator(preview, kPreviewSeparatorId);
  dialog.AddCheckBox(preview, kPreviewLightId);
}

bool Material::ReadBool(std::int32_t id, bool fallback) const {
  const Data* value = ValueOfKind(GetLevel2Attributes(), id, DataKindBool);
  return value ? value->GetBool() : fallback;
}

std::int32_t Material::ReadInt(std::int32_t id, std::int32_t fallback) const {
  const Data* value = ValueOfKind(GetLevel2Attributes(), id, DataKindInt32);
  return value ? value->GetInt32() : fallback;
}

// Nothing is converted: an integer stored under the id gives the fallback, not its value as a
// double.
double Material::ReadFloat(std::int32_t id, double fallback) const {
  const Data* value = ValueOfKind(GetLevel2Attributes(), id, DataKindFloat64);
  return value ? value->GetFloat64() : fallback;
}

Color Material::ReadColor(std::int32_t id, const Color& fallback) const {
  const Data* value = ValueOfKind(GetLevel2Attributes(), id, DataKindColor);
  // The colour is held by pointer, so a value of the right kind can still lack one; the fallback
  // covers that too.
  return value && value->GetColor() ? *value->GetColor() : fallback;
}

}  // namespace QEL
