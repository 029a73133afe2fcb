/*
 * Makes the mesh of a cylinder, cone or swept wedge from the node's attributes, and supplies the
 * template, panel and handles that edit them. BuildGeometry reads the values, builds the side and
 * then appends each requested cap and cut as a part with its own shading group. The part builders
 * are static and see only their arguments, so height, origin, angles and segment counts must agree
 * between the calls for the borders to meet. Welding across parts comes last, once all of them are
 * in place.
 */
#include "library/nodes/generators/NodeSurfacePolyCylinder.h"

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

// The dialog gets the addresses of these two flags, so the panels of all cylinders share them and
// they must outlive each panel.
std::uint8_t collapsedGroup = 0;
std::uint8_t collapsedSweep = 0;

constexpr double kPi = std::numbers::pi;

}  // namespace

NodeSurfacePolyCylinder* NodeSurfacePolyCylinder::Create(Document* document) {
  return static_cast<NodeSurfacePolyCylinder*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolyCylinder::New() { return new (std::nothrow) NodeSurfacePolyCylinder; }

bool NodeSurfacePolyCylinder::RegisterTemplate() {
  auto* cylinder = new (std::nothrow) AttributeTemplate(u"Cylinder", kClassId);
  if (!cylinder) return false;
  cylinder->AddAnimatedFloat(u"Radius - Top", kRadiusTopId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  cylinder->AddAnimatedFloat(u"Radius - Bottom", kRadiusBottomId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  // Height may go below zero, and BuildGeometry turns its sign into the flip of each part. The
  // radii stop at zero, which draws that end to a point.
  cylinder->AddAnimatedFloat(u"Height", kHeightId, 2.0, -10000.0, 10000.0, 0.01, 0.01);
  cylinder->AddAnimatedInt(u"Radius Segments", kRadiusSegmentsId, 18, 3, 100);
  cylinder->AddAnimatedInt(u"Height Segments", kHeightSegmentsId, 1, 1, 100);
  cylinder->AddAnimatedInt(u"Cap Segments", kCapSegmentsId, 1, 1, 100);
  cylinder->AddAnimatedBool(u"Top Cap", kTopCapId, true);
  cylinder->AddAnimatedBool(u"Bottom Cap", kBottomCapId, true);
  cylinder->AddAnimatedBool(u"Weld Seams", kWeldSeamsId, true);
  cylinder->AddAnimatedBool(u"Origin Center", kOriginCenterId, true);
  AddSweepRows(*cylinder);
  QEL::RegisterTemplate(cylinder);
  return true;
}

AttributeTemplate* NodeSurfacePolyCylinder::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeSurfacePolyCylinder::GetClassName() const { return u"NodeSurfacePolyCylinder"; }
std::int32_t NodeSurfacePolyCylinder::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyCylinder::GetIconId() const { return kIconId; }

bool NodeSurfacePolyCylinder::IsAttributeEnabled(std::int32_t attributeId) {
  return IsSweepRowEnabled(attributeId, kEndSweepAngleId);
}

bool NodeSurfacePolyCylinder::Init() {
  // The order of these names follows the shading groups in BuildGeometry: the main surface is 1,
  // the end sweep surface 5.
  return InitGenerator(kClassId, u"Cylinder",
                       {u"Main Surface", u"Top Surface", u"Bottom Surface", u"Sweep Surface - Start",
                        u"Sweep Surface - End"});
}

Dialog* NodeSurfacePolyCylinder::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (dialog) AddGeneratorPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolyCylinder::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsedGroup);
  AddEdits(dialog, group, {kRadiusTopId, kRadiusBottomId, kHeightId});
  dialog.AddSeparator(group, kSeparatorIds[0]);
  AddEdits(dialog, group, {kRadiusSegmentsId, kHeightSegmentsId, kCapSegmentsId});
  dialog.AddSeparator(group, kSeparatorIds[1]);
  AddCheckBoxes(dialog, group, {kTopCapId, kBottomCapId, kWeldSeamsId, kOriginCenterId});
  Control* sweep = dialog.AddSection(group, kSweepSectionId, &collapsedSweep);
  AddCheckBoxes(dialog, sweep, {kEnableSweepId, kCreateSweepSurfaceId});
  AddEdits(dialog, sweep, {kStartSweepAngleId, kEndSweepAngleId}, kAngleEdit);
}

HandleList* NodeSurfacePolyCylinder::GetHandles(ControlView3D*) {
  return NewHandles({{kRadiusTopId, 0.0}, {kRadiusBottomId, 0.0}, {kHeightId, 0.0}, {kOriginCenterId, 0.0}},
                    {{u"Radius", kRadiusTopId, 0, false, 0.0, kHandleLimit, 0},
                     {u"", kRadiusBottomId, 0, false, 0.0, kHandleLimit, 0},
                     {u"Height", kHeightId, 1, true, -kHandleLimit, kHandleLimit, 2}});
}

// Lays out nh + 1 rows of nr + 1 points from top to bottom and joins neighbouring rows with quads.
// The last point of a row is separate from the first even in a full turn, so that the texture can
// run from 0 to 1; 18 segments give 19 points, 20 degrees apart.
CustomDataSurfacePoly* NodeSurfacePolyCylinder::BuildCylinderBody(double radiusTop, double radiusBottom, double height,
                                                                  double startAngle, double endAngle,
                                                                  std::int32_t nr, std::int32_t nh, bool flip,
                                                                  bool originCenter, bool weld) {
  const double a0 = startAngle * 2 * kPi / 360;
  const double dA = (endAngle - startAngle) * 2 * kPi / (nr * 360.0);
  // Without lift the rows run from height / 2 down to -height / 2. With the origin at the base, a
  // height of 2 gives a lift of 1 and rows from y = 2 to y = 0, the same levels BuildGeometry
  // gives the caps.
  const double lift = originCenter ? 0.0 : height / 2;
  const std::int32_t row = nr + 1;
  GeneratorMesh body(row * (nh + 1), nr * nh);
  if (!body.IsValid()) return nullptr;
  for (std::int32_t j = 0; j <= nh; ++j) {
    const double t = static_cast<double>(j) / nh;
    const double radius = radiusTop + (radiusBottom - radiusTop) * t;
    // A zero radius puts a whole row on the axis. Each of its points gets the flag, so it makes no
    // difference which one a weld keeps.
    const bool sharp = (j == 0 && radiusTop == 0.0) || (j == nh && radiusBottom == 0.0);
    for (std::int32_t k = 0; k <= nr; ++k) {
      const double a = a0 + k * dA;
      body.SetPoint(j * row + k, std::cos(a) * radius, (0.5 - t) * height + lift, std::sin(a) * radius,
                    static_cast<double>(k) / nr, t);
      if (sharp) body.SetVertexFlags(j * row + k, MeshFlags::kSharp);
    }
  }
  for (std::int32_t j = 0; j < nh; ++j) {
    for (std::int32_t k = 0; k < nr; ++k) {
      const std::int32_t v = j * row + k;
      if (flip) {
        body.SetFace(j * nr + k, v, v + 1, v + row + 1, v + row);
      } else {
        body.SetFace(j * nr + k, v + 1, v, v + row, v + row + 1);
      }
    }
  }
  CustomDataSurfacePoly* mesh = body.Take();
  if (!weld) return mesh;
  // The weld has to come first: a quad at a zero-radius row has four different indices until the
  // points of that row are merged.
  mesh->WeldVertices(kWeldTolerance, true);
  mesh->FixDegenerateQuads();
  return mesh;
}

// Places ns rings from the rim inwards and one point in the centre. Quads join the rings and
// triangles join the last ring to the centre: nr = 18 and ns = 2 make 39 points, 18 quads and 18
// triangles.
CustomDataSurfacePoly* NodeSurfacePolyCylinder::BuildCylinderCap(double radius, double y, double startAngle,
                                                                 double endAngle, std::int32_t nr, std::int32_t ns,
                                                                 bool flip) {
  const double a0 = startAngle * 2 * kPi / 360;
  const double dA = (endAngle - startAngle) * 2 * kPi / (nr * 360.0);
  const std::int32_t row = nr + 1;
  GeneratorMesh cap(ns * row + 1, nr * ns);
  if (!cap.IsValid()) return nullptr;
  for (std::int32_t r = 0; r < ns; ++r) {
    const double s = 1.0 - static_cast<double>(r) / ns;
    for (std::int32_t k = 0; k <= nr; ++k) {
      const double a = a0 + k * dA;
      const double x = std::cos(a) * s * radius;
      const double z = std::sin(a) * s * radius;
      const double v = GeneratorMesh::MapToUnit(z, radius);
      // Turning v over together with the winding shows the texture the same way round on both caps
      // when each is seen from outside.
      cap.SetPoint(r * row + k, x, y, z, GeneratorMesh::MapToUnit(x, radius), flip ? 1.0 - v : v);
    }
  }
  const std::int32_t centre = ns * row;
  cap.SetPoint(centre, 0.0, y, 0.0, 0.5, 0.5);
  for (std::int32_t k = 0; k < nr; ++k) {
    for (std::int32_t r = 0; r + 1 < ns; ++r) {
      const std::int32_t v = r * row + k;
      if (flip) {
        cap.SetFace(k * ns + r, v, v + 1, v + row + 1, v + row);
      } else {
        cap.SetFace(k * ns + r, v + 1, v, v + row, v + row + 1);
      }
    }
    // The last ring has no ring inside it, so its faces are triangles, stored as quads that name
    // the final corner twice.
    const std::int32_t i = (ns - 1) * row + k;
    if (flip) {
      cap.SetFace(k * ns + ns - 1, centre, i, i + 1, i + 1);
    } else {
      cap.SetFace(k * ns + ns - 1, centre, i + 1, i, i);
    }
  }
  return cap.Take();
}

// Spans a flat grid at one angle from the side (t = 0) to the axis (t = 1). The radius is
// interpolated over the height as in BuildCylinderBody, so with the same nh the outer column lies
// on the border of the side.
CustomDataSurfacePoly* NodeSurfacePolyCylinder::BuildCylinderSweepSurface(double radiusTop, double radiusBottom,
                                                                          double height, double angle,
                                                                          std::int32_t nh, std::int32_t ns, bool flip,
                                                                          bool originCenter) {
  const double a = angle * 2 * kPi / 360;
  const double lift = originCenter ? 0.0 : height / 2;
  const std::int32_t column = nh + 1;
  GeneratorMesh cut(column * (ns + 1), nh * ns);
  if (!cut.IsValid()) return nullptr;
  for (std::int32_t j = 0; j <= ns; ++j) {
    const double t = static_cast<double>(j) / ns;
    for (std::int32_t k = 0; k <= nh; ++k) {
      const double d = static_cast<double>(k) / nh;
      const double radius = (1.0 - t) * (radiusTop + (radiusBottom - radiusTop) * d);
      // Each cut uses half of the texture: with flip u runs from 0 to 0.5, without it from 1 to
      // 0.5, and the two halves meet at the axis.
      cut.SetPoint(j * column + k, std::cos(a) * radius, (0.5 - d) * height + lift, std::sin(a) * radius,
                   flip ? t / 2 : 1.0 - t / 2, d);
    }
  }
  for (std::int32_t k = 0; k < nh; ++k) {
    for (std::int32_t j = 0; j < ns; ++j) {
      const std::int32_t v = j * column + k;
      if (flip) {
        cut.SetFace(k * ns + j, v, v + 1, v + column + 1, v + column);
      } else {
        cut.SetFace(k * ns + j, v + 1, v, v + column, v + column + 1);
      }
    }
  }
  return cut.Take();
}

CustomData* NodeSurfacePolyCylinder::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Cylinder", GetName());
  const GeneratorValues values = ReadValues(kClassId);
  const double top = values.GetFloat(kRadiusTopId);
  const double bottom = values.GetFloat(kRadiusBottomId);
  const double height = values.GetFloat(kHeightId);
  const std::int32_t nr = values.GetCount(kRadiusSegmentsId);
  const std::int32_t nh = values.GetCount(kHeightSegmentsId);
  const std::int32_t ns = values.GetCount(kCapSegmentsId);
  const bool centred = values.GetBool(kOriginCenterId);
  const bool sweep = values.GetBool(kEnableSweepId);
  const double start = sweep ? values.GetFloat(kStartSweepAngleId) : 0.0;
  const double end = sweep ? values.GetFloat(kEndSweepAngleId) : 360.0;
  const bool negative = height < 0;

  const bool seams = values.GetBool(kWeldSeamsId);
  // The side is welded here only if the seams stay open. Otherwise the weld is left to FinishMesh,
  // which then joins side, caps and cuts in one pass.
  CustomDataSurfacePoly* mesh = BuildCylinderBody(top, bottom, height, start, end, nr, nh, negative, centred, !seams);
  if (!mesh) return nullptr;
  SetShadingGroup(*mesh, 1);
  // The caps face opposite ways and so take opposite flips, which a negative height exchanges.
  if (values.GetBool(kTopCapId))
    AppendPart(*mesh, BuildCylinderCap(top, centred ? height / 2 : height, start, end, nr, ns, !negative), 2);
  if (values.GetBool(kBottomCapId))
    AppendPart(*mesh, BuildCylinderCap(bottom, centred ? -height / 2 : 0.0, start, end, nr, ns, negative), 3);
  if (sweep && values.GetBool(kCreateSweepSurfaceId)) {
    // The two cuts look away from each other, hence the reversed flip on the second.
    AppendPart(*mesh, BuildCylinderSweepSurface(top, bottom, height, start, nh, ns, negative, centred), 4);
    AppendPart(*mesh, BuildCylinderSweepSurface(top, bottom, height, end, nh, ns, !negative, centred), 5);
  }
  FinishMesh(*mesh, seams);
  return mesh;
}

}  // namespace QEL
