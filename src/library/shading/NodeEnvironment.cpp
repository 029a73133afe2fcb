#include "library/shading/NodeEnvironment.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "library/core/ClassIds.h"
#include "library/core/Rect.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/image/Bitmap.h"

namespace QEL {

NodeEnvironment::NodeEnvironment(std::int32_t classId) : classId(classId) {}

NodeEnvironment::~NodeEnvironment() {
  for (std::int32_t id : resourceIds) ReleaseD3DResources(id);
  delete harmonics;
  delete image;
  delete strip;
}

NodeEnvironment* NodeEnvironment::FromObject(BaseClass* object) {
  return object && IsClassIdOfKind(object->GetClassId(), kClassId, kClassIdMask)
             ? static_cast<NodeEnvironment*>(object)
             : nullptr;
}

String NodeEnvironment::GetClassName() const { return u"NodeEnvironment"; }
std::int32_t NodeEnvironment::GetClassId() const { return classId; }
std::int32_t NodeEnvironment::GetClassIdMask() const { return kClassIdMask; }

std::int32_t NodeEnvironment::GetD3DResourceId(std::int32_t slot) const {
  return slot >= 0 && slot < 3 ? resourceIds[slot] : -1;
}

void NodeEnvironment::SetD3DResourceId(std::int32_t slot, std::int32_t id) {
  if (slot >= 0 && slot < 3) resourceIds[slot] = id;
}

void NodeEnvironment::SetHarmonics(const CustomDataSphericalHarmonics* coefficients) {
  delete harmonics;
  harmonics = nullptr;
  if (!coefficients) return;
  harmonics = new CustomDataSphericalHarmonics;
  harmonics->CopyFrom(*coefficients);
}

void NodeEnvironment::SetImage(Bitmap* bitmap) {
  if (bitmap == image) return;
  delete image;
  image = bitmap;
}

void NodeEnvironment::SetStrip(Bitmap* bitmap) {
  if (bitmap == strip) return;
  delete strip;
  strip = bitmap;
}

Vector NodeEnvironment::DirectionOf(double u, double v) {
  // The angles of the harmonics projection, so that its basis and these samples agree.
  const double phi = 1.5 * std::numbers::pi - 2.0 * std::numbers::pi * u;
  const double theta = std::numbers::pi * v;
  const double s = std::sin(theta);
  return Vector{-std::cos(phi) * s, -std::cos(theta), std::sin(phi) * s, 0.0};
}

Color NodeEnvironment::SampleEnvironment(double u, double v, double, double, bool) {
  Color c{0.0, 0.0, 0.0, 1.0};
  if (image && image->GetWidth() > 0 && image->GetHeight() > 0) {
    image->Sample(c, PointFloat{u, v}, 0);
    return c;
  }
  return SampleStrip(DirectionOf(u, v));
}

Color NodeEnvironment::SampleStrip(const Vector& d) const {
  Color c{0.0, 0.0, 0.0, 1.0};
  if (!strip) return c;
  const std::int32_t side = strip->GetWidth();
  if (side <= 0 || strip->GetHeight() < 6 * side) return c;
  const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
  std::int32_t face = 0;
  double sc = 0.0, tc = 0.0, ma = 1.0;
  // Face axes of a Direct3D cube, so that the strip reads as the GPU samples it.
  if (ax >= ay && ax >= az) {
    face = d.x >= 0.0 ? 0 : 1;
    ma = ax;
    sc = d.x >= 0.0 ? -d.z : d.z;
    tc = -d.y;
  } else if (ay >= az) {
    face = d.y >= 0.0 ? 2 : 3;
    ma = ay;
    sc = d.x;
    tc = d.y >= 0.0 ? d.z : -d.z;
  } else {
    face = d.z >= 0.0 ? 4 : 5;
    ma = az;
    sc = d.z >= 0.0 ? d.x : -d.x;
    tc = -d.y;
  }
  if (ma <= 0.0) return c;
  const double s = (sc / ma + 1.0) * 0.5, t = (tc / ma + 1.0) * 0.5;
  const std::int32_t x = std::clamp(static_cast<std::int32_t>(s * side), 0, side - 1);
  const std::int32_t y = std::clamp(static_cast<std::int32_t>(t * side), 0, side - 1);
  strip->GetPixel(c, PointInt{x, face * side + y});
  return c;
}

String NodeEnvironmentProbe::GetClassName() const { return u"NodeEnvironmentProbe"; }

NodeEnvironmentProbe::~NodeEnvironmentProbe() { delete renderedStrip; }

bool NodeEnvironmentProbe::IsExcluded(const Node* node) const {
  for (std::int32_t i = 0; i < exclusions.GetCount(); ++i) {
    if (exclusions[i] == node) return true;
  }
  return false;
}

void NodeEnvironmentProbe::TakeRenderedStrip(Bitmap* bitmap) {
  if (bitmap == renderedStrip) return;
  delete renderedStrip;
  renderedStrip = bitmap;
}

}  // namespace QEL
