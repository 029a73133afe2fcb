/*
 * Builds a capsule as a polygon mesh from the node's attribute values, and supplies the attribute
 * template, panel rows and view handles used to edit them. BuildGeometry reads the values once,
 * calls BuildCapsuleBody for the turned surface and, when the sweep and its surfaces are switched
 * on, BuildCapsuleSweepCap once for each cut. Both builders take their points from Profile, so the
 * outer edge of a cut falls on the body's edge column. FinishMesh comes last, because the parts
 * have to be joined before points can be welded across them.
 */
#include "library/nodes/generators/NodeSurfacePolyCapsule.h"

#include <cmath>
#include <new>
#include <numbers>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/gui/Dialog.h"
#include "library/nodes/generators/GeneratorEvent.h"
#include "library/nodes/generators/GeneratorMesh.h"

namespace QEL {

namespace {

// Handed to the dialog by address. There is one pair for the whole program, so all capsule panels
// share it.
std::uint8_t collapsedGroup = 0;
std::uint8_t collapsedSweep = 0;

constexpr double kPi = std::numbers::pi;

// One point of the profile drawn towards its arc's centre by s (1 on the profile, 0 on the
// axis): radial distance, height above the bottom pole, and the radial distance over the
// radius for the caps' texture.
struct ProfilePoint {
  double rho;
  double y;
  double k;
};

// Points run from p = 0 at the bottom pole to p = 2 * nc + nh at the top pole; nc and nh must be
// at least 1, as both are divisors. With nc = 8, nh = 4 and r, b and s all 1, p = 8 gives rho 1
// and y 1, p = 10 gives y 1.5, p = 12 gives y 2, and p = 20 gives rho 0 and y 3.
ProfilePoint Profile(std::int32_t p, double r, double b, std::int32_t nh, std::int32_t nc, double s) {
  const double e = (kPi / 2) / nc;
  const std::int32_t top = nc + nh;
  if (p <= nc) {
    const double k = std::sin(p * e);
    return {k * r * s, r - std::cos(p * e) * r * s, k};
  }
  // Here s scales the radius but not the height, so at s = 0 the straight part keeps its length on
  // the axis, while each arc shrinks to one point at its centre.
  if (p < top) return {r * s, r + static_cast<double>(p - nc) / nh * b, 1.0};
  // q counts back from the top pole, so the upper arc mirrors the lower one and meets the straight
  // part at q = nc.
  const std::int32_t q = 2 * nc + nh - p;
  const double k = std::sin(q * e);
  return {k * r * s, r + b + std::cos(q * e) * r * s, k};
}

// The height texture coordinate: the whole capsule spans 0..2r + b.
double HeightCoordinate(double y, double total) { return total != 0.0 ? 1.0 - y / total : 0.5; }

}  // namespace

NodeSurfacePolyCapsule* NodeSurfacePolyCapsule::Create(Document* document) {
  return static_cast<NodeSurfacePolyCapsule*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolyCapsule::New() { return new (std::nothrow) NodeSurfacePolyCapsule; }

// Returns false only when the template can't be allocated. The segment minimums matter because the
// builders and Profile divide by these counts.
bool NodeSurfacePolyCapsule::RegisterTemplate() {
  auto* capsule = new (std::nothrow) AttributeTemplate(u"Capsule", kClassId);
  if (!capsule) return false;
  capsule->AddAnimatedFloat(u"Radius", kRadiusId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  capsule->AddAnimatedFloat(u"Height", kHeightId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  capsule->AddAnimatedInt(u"Rotation Segments", kRotationSegmentsId, 16, 3, 100);
  capsule->AddAnimatedInt(u"Height Segments", kHeightSegmentsId, 4, 1, 100);
  capsule->AddAnimatedInt(u"Cap Segments", kCapSegmentsId, 8, 1, 100);
  capsule->AddAnimatedBool(u"Weld Seams", kWeldSeamsId, true);
  capsule->AddAnimatedBool(u"Origin Center", kOriginCenterId, true);
  AddSweepRows(*capsule);
  capsule->AddAnimatedInt(u"Sweep Caps Segments", kSweepCapsSegmentsId, 1, 1, 100);
  // The qualifier is needed: inside the class the plain name finds the member function, which
  // takes no parameters.
  QEL::RegisterTemplate(capsule);
  return true;
}

AttributeTemplate* NodeSurfacePolyCapsule::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeSurfacePolyCapsule::GetClassName() const { return u"NodeSurfacePolyCapsule"; }
std::int32_t NodeSurfacePolyCapsule::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyCapsule::GetIconId() const { return kIconId; }

bool NodeSurfacePolyCapsule::IsAttributeEnabled(std::int32_t attributeId) {
  return IsSweepRowEnabled(attributeId, kSweepCapsSegmentsId);
}

bool NodeSurfacePolyCapsule::Init() {
  // The names stand in the order of the group numbers BuildGeometry gives out: 1 for the body, 2
  // for the start cut, 3 for the end cut.
  return InitGenerator(kClassId, u"Capsule", {u"Main Surface", u"Sweep Surface - Start", u"Sweep Surface - End"});
}

Dialog* NodeSurfacePolyCapsule::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (dialog) AddGeneratorPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolyCapsule::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsedGroup);
  AddEdits(dialog, group, {kRadiusId, kHeightId});
  dialog.AddSeparator(group, kSeparatorIds[0]);
  AddEdits(dialog, group, {kRotationSegmentsId, kHeightSegmentsId, kCapSegmentsId});
  dialog.AddSeparator(group, kSeparatorIds[1]);
  AddCheckBoxes(dialog, group, {kWeldSeamsId, kOriginCenterId});
  Control* sweep = dialog.AddSection(group, kSweepSectionId, &collapsedSweep);
  AddCheckBoxes(dialog, sweep, {kEnableSweepId, kCreateSweepSurfaceId});
  AddEdits(dialog, sweep, {kStartSweepAngleId, kEndSweepAngleId}, kAngleEdit);
  AddEdits(dialog, sweep, {kSweepCapsSegmentsId});
}

HandleList* NodeSurfacePolyCapsule::GetHandles(ControlView3D*) {
  return NewHandles({{kRadiusId, 0.0}, {kHeightId, 0.0}, {kOriginCenterId, 0.0}},
                    {{u"Radius", kRadiusId, 0, false, 0.0, kHandleLimit, 0},
                     {u"Height", kHeightId, 1, false, 0.0, kHandleLimit, 2}});
}

// Lays out one column of profile points per rotation step, bottom to top, and joins neighbouring
// columns. On a full turn the last column lies on the first but stays separate, because its u is 0
// where the first has 1. With nr = 16, nh = 4 and nc = 8 that makes 17 * 21 = 357 points and 16 *
// 20 = 320 faces.
CustomDataSurfacePoly* NodeSurfacePolyCapsule::BuildCapsuleBody(double r, double b, double startAngle,
                                                                double endAngle, std::int32_t nr, std::int32_t nh,
                                                                std::int32_t nc, bool originCenter, bool weld) {
  const std::int32_t segments = nh + 2 * nc;
  const std::int32_t column = segments + 1;
  const double total = 2 * r + b;
  // Profile measures height from the bottom pole, so taking off half the total centres the shape:
  // with r = 1 and b = 1 it runs from -1.5 to 1.5.
  const double lower = originCenter ? total / 2 : 0.0;
  GeneratorMesh body((nr + 1) * column, nr * segments);
  if (!body.IsValid()) return nullptr;
  for (std::int32_t i = 0; i <= nr; ++i) {
    const double angle = (startAngle + i * (endAngle - startAngle) / nr) * kPi / 180;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (std::int32_t p = 0; p <= segments; ++p) {
      const ProfilePoint point = Profile(p, r, b, nh, nc, 1.0);
      // z is negated, so 90 degrees points along -z. BuildCapsuleSweepCap must use the same sign,
      // or its outline would leave the body's cut.
      body.SetPoint(i * column + p, point.rho * c, point.y - lower, -point.rho * s,
                    1.0 - static_cast<double>(i) / nr, HeightCoordinate(point.y, total));
    }
  }
  for (std::int32_t l = 0; l < segments; ++l) {
    for (std::int32_t m = 0; m < nr; ++m) {
      const std::int32_t v = m * column + l;
      const std::int32_t next = v + column;
      // The rows at the poles are triangles, written as quads with the last index repeated, since
      // all columns meet in one place there. The pole corner is v in the first row and v + 1 in
      // the last.
      if (l == 0) {
        body.SetFace(l * nr + m, v, v + 1, next + 1, next + 1);
      } else if (l == segments - 1) {
        body.SetFace(l * nr + m, next, v, v + 1, v + 1);
      } else {
        body.SetFace(l * nr + m, next, v, v + 1, next + 1);
      }
    }
  }
  CustomDataSurfacePoly* mesh = body.Take();
  if (weld) mesh->WeldVertices(kWeldTolerance, true);
  return mesh;
}

// Draws the profile in ns + 1 sizes, from the axis at j = 0 to the full outline at j = ns, and
// joins each size to the next one out.
CustomDataSurfacePoly* NodeSurfacePolyCapsule::BuildCapsuleSweepCap(double r, double b, double angleDegrees,
                                                                    std::int32_t nh, std::int32_t nc, std::int32_t ns,
                                                                    bool mirror, bool originCenter, bool weld) {
  const std::int32_t segments = nh + 2 * nc;
  const std::int32_t column = segments + 1;
  const double total = 2 * r + b;
  const double lower = originCenter ? total / 2 : 0.0;
  const double angle = angleDegrees * kPi / 180;
  const double c = std::cos(angle);
  const double sn = std::sin(angle);
  GeneratorMesh cap((ns + 1) * column, ns * segments);
  if (!cap.IsValid()) return nullptr;
  for (std::int32_t j = 0; j <= ns; ++j) {
    const double s = static_cast<double>(j) / ns;
    for (std::int32_t p = 0; p <= segments; ++p) {
      const ProfilePoint point = Profile(p, r, b, nh, nc, s);
      const double u = 0.5 + 0.5 * s * point.k;
      cap.SetPoint(j * column + p, point.rho * c, point.y - lower, -point.rho * sn, mirror ? 1.0 - u : u,
                   HeightCoordinate(point.y, total));
    }
  }
  for (std::int32_t j = 0; j < ns; ++j) {
    for (std::int32_t p = 0; p < segments; ++p) {
      const std::int32_t v = j * column + p;
      const std::int32_t out = v + column;
      const std::int32_t f = j * segments + p;
      // In the innermost ring v and v + 1 coincide along the arcs, so a triangle fills the gap;
      // along the straight part they differ in height and a quad is needed. With nh = 4 and nc = 8
      // the arcs are p = 0 to 7 and p = 12 to 19.
      const bool arc = p < nc || p > nh + nc - 1;
      if (j == 0 && arc) {
        if (mirror) {
          cap.SetFace(f, out + 1, out, v, v);
        } else {
          cap.SetFace(f, v, out, out + 1, out + 1);
        }
      } else if (mirror) {
        cap.SetFace(f, out, v, v + 1, out + 1);
      } else {
        cap.SetFace(f, v, out, out + 1, v + 1);
      }
    }
  }
  CustomDataSurfacePoly* mesh = cap.Take();
  if (weld) mesh->WeldVertices(kWeldTolerance, true);
  return mesh;
}

CustomData* NodeSurfacePolyCapsule::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Capsule", GetName());
  const GeneratorValues values = ReadValues(kClassId);
  const double radius = values.GetFloat(kRadiusId);
  const double height = values.GetFloat(kHeightId);
  const std::int32_t nr = values.GetCount(kRotationSegmentsId);
  const std::int32_t nh = values.GetCount(kHeightSegmentsId);
  const std::int32_t nc = values.GetCount(kCapSegmentsId);
  const bool centred = values.GetBool(kOriginCenterId);
  const bool sweep = values.GetBool(kEnableSweepId);
  const double start = sweep ? values.GetFloat(kStartSweepAngleId) : 0.0;
  const double end = sweep ? values.GetFloat(kEndSweepAngleId) : 360.0;

  const bool seams = values.GetBool(kWeldSeamsId);
  // The builders weld their own part only when the seams stay open; otherwise the weld is left
  // until all parts are joined.
  CustomDataSurfacePoly* mesh = BuildCapsuleBody(radius, height, start, end, nr, nh, nc, centred, !seams);
  if (!mesh) return nullptr;
  SetShadingGroup(*mesh, 1);
  if (sweep && values.GetBool(kCreateSweepSurfaceId)) {
    const std::int32_t ns = values.GetCount(kSweepCapsSegmentsId);
    // The cuts face opposite ways, so only the start is mirrored. Each cap then runs along its
    // outer edge against the direction of the body's faces, which keeps the winding consistent.
    AppendPart(*mesh, BuildCapsuleSweepCap(radius, height, start, nh, nc, ns, true, centred, !seams), 2);
    AppendPart(*mesh, BuildCapsuleSweepCap(radius, height, end, nh, nc, ns, false, centred, !seams), 3);
  }
  FinishMesh(*mesh, seams);
  return mesh;
}

}  // namespace QEL
