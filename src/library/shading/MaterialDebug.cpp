/*
 * Turns geometry data into colours. BuildAttributeTemplate registers the single mode attribute and
 * Init adds the matching group. The mode then travels two ways: FillConstantBlock reads it
 * straight from the attributes for the effect, while CacheValues copies it for ShadeLight.
 * CacheValues therefore has to run after an edit and before the preview is shaded. ShadeLight
 * ignores the lights.
 */
#include "library/shading/MaterialDebug.h"

#include <cmath>
#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassRegistry.h"
#include "library/gui/Dialog.h"

namespace QEL {

namespace {

// Maps each component from -1..1 to 0..1 so that negative directions stay visible: (0, 0, -1)
// becomes (0.5, 0.5, 0).
Color Encoded(const Vector& v) { return Color{v.x * 0.5 + 0.5, v.y * 0.5 + 0.5, v.z * 0.5 + 0.5, 1.0}; }

}  // namespace

BaseClass* MaterialDebug::NewObject() { return new (std::nothrow) MaterialDebug; }

bool MaterialDebug::BuildAttributeTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Material Debug", kDebugClassId);
  if (!own) return false;
  own->AddAnimatedInt(u"Mode", kModeId, kNormal, kNormal, kChecker);
  RegisterTemplate(own);
  return true;
}

MaterialDebug* MaterialDebug::Create(Document* document) {
  return static_cast<MaterialDebug*>(CreateObjectOfExactClass(document, kDebugClassId));
}

String MaterialDebug::GetClassName() const { return u"MaterialDebug"; }
std::int32_t MaterialDebug::GetClassId() const { return kDebugClassId; }
std::int32_t MaterialDebug::GetClassIdMask() const { return 0xFFFF; }
std::int32_t MaterialDebug::GetClassLevel() const { return ClassLevel::Second; }

bool MaterialDebug::Init() { return Material::Init() && AddClassGroup(kDebugClassId, u"Material Debug"); }

void MaterialDebug::CacheValues() {
  Material::CacheValues();
  cachedMode = GetMode();
}

void MaterialDebug::FillConstantBlock() {
  // Read afresh, not from cachedMode, so the block does not depend on CacheValues having run.
  block[0] = GetMode();
  block[1] = block[2] = block[3] = 0;
}

Color MaterialDebug::ShadeLight(ShadingPoint& point, const Color&, const Color&, const Vector&, const Vector&) {
  switch (cachedMode) {
    case kNormal: return Encoded(point.N);
    case kTangent: return Encoded(point.T);
    case kBinormal: return Encoded(point.B);
    case kCoordinates: return Color{point.u, point.v, point.w, 1.0};
    case kChecker: {
      // Sixteen cells per unit of u and v: u = 0.1 gives trunc(1.6) = 1 and v = 0.2 gives
      // trunc(3.2) = 3, both odd, so the point is light.
      const double a = std::fmod(std::trunc(16.0 * point.u), 2.0);
      const double b = std::fmod(std::trunc(16.0 * point.v), 2.0);
      return a == b ? Color{0.7, 0.7, 0.7, 1.0} : Color{0.3, 0.3, 0.3, 1.0};
    }
    default: return Color{0.5, 0.5, 0.5, 1.0};
  }
}

Dialog* MaterialDebug::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddNameAndPreviewGroups(*dialog, parent);
  dialog->SetData(GetLevel2Attributes(), FindTemplate(kDebugClassId), kDebugClassId);
  Control* group = dialog->AddGroup(parent, kGroupId, Dialog::kGroupOuter);
  dialog->AddCombo(group, kModeId);
  return dialog;
}

}  // namespace QEL
