/*
 * Builds a cone mesh from the node's attribute values and supplies the template, panel and handles
 * through which they are edited. BuildGeometry makes the slanted side with BuildConeBody, then
 * appends the bottom cap and the two cut surfaces where they are switched on. The builders share a
 * flip flag that reverses the order of face corners, which a negative height needs because it
 * turns the shape upside down. They also place points by matching angle and height formulas, so
 * the edges of neighbouring parts coincide and can be welded at the end.
 */
#include "library/nodes/generators/NodeSurfacePolyCone.h"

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

// One pair serves all cone panels; the unnamed namespace keeps it apart from the capsule's
// variables of the same names.
std::uint8_t collapsedGroup = 0;
std::uint8_t collapsedSweep = 0;

constexpr double kPi = std::numbers::pi;

}  // namespace

NodeSurfacePolyCone* NodeSurfacePolyCone::Create(Document* document) {
  // The cast is unchecked, so it relies on kClassId being the id under which this class is
  // created.
  return static_cast<NodeSurfacePolyCone*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolyCone::New() { return new (std::nothrow) NodeSurfacePolyCone; }

bool NodeSurfacePolyCone::RegisterTemplate() {
  auto* cone = new (std::nothrow) AttributeTemplate(u"Cone", kClassId);
  if (!cone) return false;
  cone->AddAnimatedFloat(u"Radius", kRadiusId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  // Height may be negative, unlike the radius; BuildGeometry answers that with reversed faces.
  cone->AddAnimatedFloat(u"Height", kHeightId, 2.0, -10000.0, 10000.0, 0.01, 0.01);
  cone->AddAnimatedInt(u"Radius Segments", kRadiusSegmentsId, 36, 3, 100);
  cone->AddAnimatedInt(u"Height Segments", kHeightSegmentsId, 12, 1, 100);
  cone->AddAnimatedInt(u"Cap Segments", kCapSegmentsId, 1, 1, 100);
  cone->AddAnimatedBool(u"Bottom Cap", kBottomCapId, true);
  cone->AddAnimatedBool(u"Weld Seams", kWeldSeamsId, true);
  cone->AddAnimatedBool(u"Origin Center", kOriginCenterId, true);
  AddSweepRows(*cone);
  QEL::RegisterTemplate(cone);
  return true;
}

AttributeTemplate* NodeSurfacePolyCone::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeSurfacePolyCone::GetClassName() const { return u"NodeSurfacePolyCone"; }
std::int32_t NodeSurfacePolyCone::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyCone::GetIconId() const { return kIconId; }

bool NodeSurfacePolyCone::IsAttributeEnabled(std::int32_t attributeId) {
  // The cuts have no segment count of their own here, so the end angle is the last sweep row.
  return IsSweepRowEnabled(attributeId, kEndSweepAngleId);
}

bool NodeSurfacePolyCone::Init() {
  // The order follows the group numbers 1 to 4 used in BuildGeometry.
  return InitGenerator(kClassId, u"Cone",
                       {u"Main Surface", u"Cap Surface", u"Sweep Surface - Start", u"Sweep Surface - End"});
}

Dialog* NodeSurfacePolyCone::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (dialog) AddGeneratorPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolyCone::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsedGroup);
  AddEdits(dialog, group, {kRadiusId, kHeightId});
  dialog.AddSeparator(group, kSeparatorIds[0]);
  AddEdits(dialog, group, {kRadiusSegmentsId, kHeightSegmentsId, kCapSegmentsId});
  dialog.AddSeparator(group, kSeparatorIds[1]);
  AddCheckBoxes(dialog, group, {kBottomCapId, kWeldSeamsId, kOriginCenterId});
  Control* sweep = dialog.AddSection(group, kSweepSectionId, &collapsedSweep);
  AddCheckBoxes(dialog, sweep, {kEnableSweepId, kCreateSweepSurfaceId});
  AddEdits(dialog, sweep, {kStartSweepAngleId, kEndSweepAngleId}, kAngleEdit);
}

HandleList* NodeSurfacePolyCone::GetHandles(ControlView3D*) {
  return NewHandles({{kRadiusId, 0.0}, {kHeightId, 0.0}, {kOriginCenterId, 0.0}},
                    {{u"Radius", kRadiusId, 0, false, 0.0, kHandleLimit, 0},
                     {u"Height", kHeightId, 1, true, -kHandleLimit, kHandleLimit, 2}});
}

// Works down from the apex row at j = 0 to the rim at j = nh. Each row has nr + 1 points, so that
// the first and last can share a place on a full turn and still differ in u. With nr = 36 and nh =
// 12 that makes 37 * 13 = 481 points and 36 * 12 = 432 faces.
CustomDataSurfacePoly* NodeSurfacePolyCone::BuildConeBody(double radius, double height, double startAngle,
                                                          double endAngle, std::int32_t nr, std::int32_t nh, bool flip,
                                                          bool originCenter, bool weld) {
  const double a0 = startAngle * 2 * kPi / 360;
  // The step between points in radians: a full turn with nr = 36 gives pi / 18, which is 10
  // degrees.
  const double dA = (endAngle - startAngle) * 2 * kPi / (nr * 360.0);
  // The height term in the loop runs from height / 2 at the apex to -height / 2 at the rim. The
  // lift shifts that to height and 0, so a cone of height 2 spans 0 to 2 instead of -1 to 1.
  const double lift = originCenter ? 0.0 : height / 2;
  const std::int32_t row = nr + 1;
  GeneratorMesh body(row * (nh + 1), nr * nh);
  if (!body.IsValid()) return nullptr;
  for (std::int32_t j = 0; j <= nh; ++j) {
    const double t = static_cast<double>(j) / nh;
    const bool apex = j == 0;
    for (std::int32_t k = 0; k <= nr; ++k) {
      // At the apex t is 0, so the half step leaves the point on the axis, and its visible effect
      // is in u. With nr = 36 the first tip gets u = 0.5 / 36, midway between the rim values 0 and
      // 1 / 36 of its triangle.
      const double a = a0 + k * dA + (apex ? dA / 2 : 0.0);
      const double u = static_cast<double>(k) / nr + (apex ? 0.5 / nr : 0.0);
      body.SetPoint(j * row + k, std::cos(a) * radius * t, (0.5 - t) * height + lift, std::sin(a) * radius * t, u, t);
      // k alone is the point index here because the apex row is stored first.
      if (apex) body.SetVertexFlags(k, MeshFlags::kSharp);
    }
  }
  for (std::int32_t j = 0; j < nh; ++j) {
    for (std::int32_t k = 0; k < nr; ++k) {
      const std::int32_t v = j * row + k;
      // Each apex triangle uses one tip and two points of the row below, with the last index
      // repeated to fill the fourth corner.
      if (j == 0) {
        if (flip) {
          body.SetFace(k, v, v + row + 1, v + row, v + row);
        } else {
          body.SetFace(k, v, v + row, v + row + 1, v + row + 1);
        }
      } else if (flip) {
        body.SetFace(j * nr + k, v, v + 1, v + row + 1, v + row);
      } else {
        body.SetFace(j * nr + k, v + 1, v, v + row, v + row + 1);
      }
    }
  }
  CustomDataSurfacePoly* mesh = body.Take();
  if (weld) mesh->WeldVertices(kWeldTolerance, true);
  return mesh;
}

// Goes inward in ns rings, from the rim at s = 1 to s = 1 / ns, and ends in a single centre point
// instead of a ring of coinciding ones. With nr = 36 and ns = 1 there are 38 points and 36
// triangles. The result is not welded here, so on a full turn the first and last point of each
// ring stay separate.
CustomDataSurfacePoly* NodeSurfacePolyCone::BuildConeCap(double radius, double height, double startAngle,
                                                         double endAngle, std::int32_t nr, std::int32_t ns, bool flip,
                                                         bool originCenter) {
  const double a0 = startAngle * 2 * kPi / 360;
  const double dA = (endAngle - startAngle) * 2 * kPi / (nr * 360.0);
  const double y = originCenter ? -height / 2 : 0.0;
  const std::int32_t row = nr + 1;
  GeneratorMesh cap(ns * row + 1, nr * ns);
  if (!cap.IsValid()) return nullptr;
  for (std::int32_t r = 0; r < ns; ++r) {
    const double s = 1.0 - static_cast<double>(r) / ns;
    for (std::int32_t k = 0; k <= nr; ++k) {
      const double a = a0 + k * dA;
      const double x = std::cos(a) * s * radius;
      const double z = std::sin(a) * s * radius;
      cap.SetPoint(r * row + k, x, y, z, GeneratorMesh::MapToUnit(x, radius), GeneratorMesh::MapToUnit(z, radius));
    }
  }
  const std::int32_t centre = ns * row;
  cap.SetPoint(centre, 0.0, y, 0.0, 0.5, 0.5);
  for (std::int32_t k = 0; k < nr; ++k) {
    // Quads join one ring to the next, so with ns = 1 this loop does nothing and the cap is just
    // the fan around the centre. Faces are numbered sector by sector, the fan triangle being the
    // last of its sector.
    for (std::int32_t r = 0; r + 1 < ns; ++r) {
      const std::int32_t v = r * row + k;
      if (flip) {
        cap.SetFace(k * ns + r, v, v + 1, v + row + 1, v + row);
      } else {
        cap.SetFace(k * ns + r, v + 1, v, v + row, v + row + 1);
      }
    }
    const std::int32_t i = (ns - 1) * row + k;
    // Along the rim these faces run against the direction of the body's bottom row for the same
    // flip, so both parts need the same flag to be wound consistently.
    if (flip) {
      cap.SetFace(k * ns + ns - 1, centre, i, i + 1, i + 1);
    } else {
      cap.SetFace(k * ns + ns - 1, centre, i + 1, i, i);
    }
  }
  return cap.Take();
}

// Spans the cut with columns that go from the slanted edge at j = 0 to the axis at j = ns. Point k
// = 0 of each column lies at the apex, because w scales the distance from the axis.
CustomDataSurfacePoly* NodeSurfacePolyCone::BuildConeSweepSurface(double radius, double height, double angle,
                                                                  std::int32_t nh, std::int32_t ns, bool flip,
                                                                  bool originCenter) {
  const double a = angle * 2 * kPi / 360;
  const double lift = originCenter ? 0.0 : height / 2;
  const std::int32_t column = nh + 1;
  GeneratorMesh cut(column * (ns + 1), nh * ns);
  if (!cut.IsValid()) return nullptr;
  for (std::int32_t j = 0; j <= ns; ++j) {
    const double m = (1.0 - static_cast<double>(j) / ns) * radius;
    for (std::int32_t k = 0; k <= nh; ++k) {
      const double w = static_cast<double>(k) / nh;
      const double u = GeneratorMesh::MapToUnit(w * m, radius);
      cut.SetPoint(j * column + k, std::cos(a) * w * m, (0.5 - w) * height + lift, std::sin(a) * w * m,
                   flip ? 1.0 - u : u, w);
    }
  }
  for (std::int32_t k = 0; k < nh; ++k) {
    for (std::int32_t j = 0; j < ns; ++j) {
      const std::int32_t v = j * column + k;
      // The flag reverses the corners here and mirrors u above, so a texture reads the same way
      // round from either face.
      if (flip) {
        cut.SetFace(k * ns + j, v, v + 1, v + column + 1, v + column);
      } else {
        cut.SetFace(k * ns + j, v + column, v + column + 1, v + 1, v);
      }
    }
  }
  return cut.Take();
}

CustomData* NodeSurfacePolyCone::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Cone", GetName());
  const GeneratorValues values = ReadValues(kClassId);
  const double radius = values.GetFloat(kRadiusId);
  const double height = values.GetFloat(kHeightId);
  const std::int32_t nr = values.GetCount(kRadiusSegmentsId);
  const std::int32_t nh = values.GetCount(kHeightSegmentsId);
  const std::int32_t ns = values.GetCount(kCapSegmentsId);
  const bool centred = values.GetBool(kOriginCenterId);
  const bool sweep = values.GetBool(kEnableSweepId);
  // Stored angles are ignored while the sweep is off, and the side makes one full turn.
  const double start = sweep ? values.GetFloat(kStartSweepAngleId) : 0.0;
  const double end = sweep ? values.GetFloat(kEndSweepAngleId) : 360.0;
  const bool negative = height < 0;

  const bool seams = values.GetBool(kWeldSeamsId);
  CustomDataSurfacePoly* mesh = BuildConeBody(radius, height, start, end, nr, nh, negative, centred, !seams);
  if (!mesh) return nullptr;
  SetShadingGroup(*mesh, 1);
  // The group numbers stay fixed when a part is left out: without a bottom cap the cuts are still
  // 3 and 4, as the surface names expect.
  if (values.GetBool(kBottomCapId))
    AppendPart(*mesh, BuildConeCap(radius, height, start, end, nr, ns, negative, centred), 2);
  if (sweep && values.GetBool(kCreateSweepSurfaceId)) {
    // The two cuts look in opposite directions, hence the opposite flags; a negative height swaps
    // both. They take their segment count from the same attribute as the bottom cap.
    AppendPart(*mesh, BuildConeSweepSurface(radius, height, start, nh, ns, negative, centred), 3);
    AppendPart(*mesh, BuildConeSweepSurface(radius, height, end, nh, ns, !negative, centred), 4);
  }
  FinishMesh(*mesh, seams);
  return mesh;
}

}  // namespace QEL
