/*
 * Shades with one colour, the only attribute it adds to the base. The colour takes two paths:
 * FillConstantBlock turns it into three shader rows through SetColorConstants, and CacheValues
 * copies it for ShadeLight, which shows the colour of the last CacheValues. SetColorConstants also
 * accepts a colour from outside, which stays in the block until the next fill.
 */
#include "library/shading/MaterialDefault.h"

#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"

namespace QEL {

namespace {

constexpr Color kRed{1.0, 0.0, 0.0, 1.0};

}  // namespace

BaseClass* MaterialDefault::NewObject() { return new (std::nothrow) MaterialDefault; }

bool MaterialDefault::BuildAttributeTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Material Default", kDefaultClassId);
  if (!own) return false;
  own->AddAnimatedColor(u"Color", kColorId, kRed);
  RegisterTemplate(own);
  return true;
}

String MaterialDefault::GetClassName() const { return u"MaterialDefault"; }
std::int32_t MaterialDefault::GetClassId() const { return kDefaultClassId; }
std::int32_t MaterialDefault::GetClassIdMask() const { return 0xFFFF; }
std::int32_t MaterialDefault::GetClassLevel() const { return ClassLevel::Second; }

bool MaterialDefault::Init() { return Material::Init() && AddClassGroup(kDefaultClassId, u"Material Default"); }

Color MaterialDefault::GetColor() const { return ReadColor(kColorId, kRed); }

void MaterialDefault::CacheValues() {
  Material::CacheValues();
  cachedColor = GetColor();
}

void MaterialDefault::FillConstantBlock() { SetColorConstants(GetColor()); }

void MaterialDefault::SetColorConstants(const Color& c) {
  // One factor per row, applied to red, green and blue only: a red of 0.8 is stored as 0.16, 0.8
  // and 0.4.
  const double scales[3] = {0.2, 1.0, 0.5};
  for (std::int32_t row = 0; row < 3; ++row) {
    block[4 * row] = static_cast<float>(c.red * scales[row]);
    block[4 * row + 1] = static_cast<float>(c.green * scales[row]);
    block[4 * row + 2] = static_cast<float>(c.blue * scales[row]);
    block[4 * row + 3] = static_cast<float>(c.alpha);
  }
}

Color MaterialDefault::ShadeLight(ShadingPoint& point, const Color&, const Color& light, const Vector&,
                                  const Vector& l) {
  const double d = point.N.x * l.x + point.N.y * l.y + point.N.z * l.z;
  // A light on or behind the horizon of the surface adds nothing; a negative cosine would
  // otherwise subtract light.
  if (d <= 0.0) return Color{0.0, 0.0, 0.0, 1.0};
  return Color{cachedColor.red * light.red * d, cachedColor.green * light.green * d,
               cachedColor.blue * light.blue * d, cachedColor.alpha};
}

}  // namespace QEL
