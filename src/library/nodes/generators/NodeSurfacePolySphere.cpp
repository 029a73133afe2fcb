/*
 * Builds a sphere from rings of points between two poles, either closed or swept between two
 * angles with a half-disc closing each end. BuildGeometry reads the attributes, has
 * BuildSphereBody make the surface and, for a sweep with surfaces turned on, appends two
 * BuildSphereSweepCap parts. Body and caps divide the arc from pole to pole by the same vertical
 * count, so their edge points coincide. FinishMesh runs last, on the joined mesh.
 */
#include "library/nodes/generators/NodeSurfacePolySphere.h"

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

// Handed to the panel by address, so the panels of all sphere nodes share these fold states.
std::uint8_t collapsedGroup = 0;
std::uint8_t collapsedSweep = 0;

constexpr double kPi = std::numbers::pi;

}  // namespace

NodeSurfacePolySphere* NodeSurfacePolySphere::Create(Document* document) {
  return static_cast<NodeSurfacePolySphere*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolySphere::New() { return new (std::nothrow) NodeSurfacePolySphere; }

bool NodeSurfacePolySphere::RegisterTemplate() {
  auto* sphere = new (std::nothrow) AttributeTemplate(u"Sphere", kClassId);
  if (!sphere) return false;
  sphere->AddAnimatedFloat(u"Radius", kRadiusId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  // BuildSphereBody treats the first and the last row of faces separately and so needs at least
  // two rows; the minimum of 3 keeps them apart.
  sphere->AddAnimatedInt(u"Vertical Segments", kVerticalSegmentsId, 20, 3, 100);
  sphere->AddAnimatedInt(u"Horizontal Segments", kHorizontalSegmentsId, 20, 3, 100);
  sphere->AddAnimatedBool(u"Weld Seams", kWeldSeamsId, true);
  AddSweepRows(*sphere);
  sphere->AddAnimatedInt(u"Sweep Caps Segments", kSweepCapsSegmentsId, 1, 1, 100);
  QEL::RegisterTemplate(sphere);
  return true;
}

AttributeTemplate* NodeSurfacePolySphere::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeSurfacePolySphere::GetClassName() const { return u"NodeSurfacePolySphere"; }
std::int32_t NodeSurfacePolySphere::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolySphere::GetIconId() const { return kIconId; }

bool NodeSurfacePolySphere::IsAttributeEnabled(std::int32_t attributeId) {
  return IsSweepRowEnabled(attributeId, kSweepCapsSegmentsId);
}

bool NodeSurfacePolySphere::Init() {
  // The names are in the order of the shading group numbers BuildGeometry uses: 1 for the body, 2
  // for the start cap, 3 for the end cap.
  return InitGenerator(kClassId, u"Sphere", {u"Main Surface", u"Sweep Surface - Start", u"Sweep Surface - End"});
}

Dialog* NodeSurfacePolySphere::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (dialog) AddGeneratorPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolySphere::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsedGroup);
  AddEdits(dialog, group, {kRadiusId, kVerticalSegmentsId, kHorizontalSegmentsId});
  dialog.AddCheckBox(group, kWeldSeamsId);
  Control* sweep = dialog.AddSection(group, kSweepSectionId, &collapsedSweep);
  AddCheckBoxes(dialog, sweep, {kEnableSweepId, kCreateSweepSurfaceId});
  AddEdits(dialog, sweep, {kStartSweepAngleId, kEndSweepAngleId}, kAngleEdit);
  AddEdits(dialog, sweep, {kSweepCapsSegmentsId});
}

HandleList* NodeSurfacePolySphere::GetHandles(ControlView3D*) {
  return NewHandles({{kRadiusId, 0.0}}, {{u"Radius", kRadiusId, 0, false, 0.0, kHandleLimit, 0}});
}

CustomDataSurfacePoly* NodeSurfacePolySphere::BuildSphereBody(double radius, double startAngle, double endAngle,
                                                              std::int32_t nh, std::int32_t nv, bool sweep,
                                                              bool weld) {
  // Without a sweep the angles passed in are ignored and the body runs the full 360 degrees; with
  // nh = 20 each column then spans 18 degrees.
  const double start = sweep ? startAngle : 0.0;
  const double end = sweep ? endAngle : 360.0;
  const double dTheta = (end - start) * kPi / 180.0 / nh;
  const double dPhi = kPi / nv;
  GeneratorMesh body((nh + 1) * (nv + 1), nh * nv);
  if (!body.IsValid()) return nullptr;
  // Half a column in u. Each pole is a row of nh + 1 points in one place, and the shift centres
  // the tip of a triangle over its edge: with nh = 20 the first triangle has its tip at u = 0.025
  // above an edge from 0 to 0.05.
  const double tip = 0.5 / nh;
  for (std::int32_t j = 0; j <= nv; ++j) {
    const double phi = j * dPhi;
    const double ring = std::sin(phi) * radius;
    const double y = std::cos(phi) * radius;
    const bool pole = j == 0 || j == nv;
    for (std::int32_t k = 0; k <= nh; ++k) {
      const double theta = start * kPi / 180.0 + k * dTheta;
      const double u = static_cast<double>(k) / nh + (pole ? tip : 0.0);
      body.SetPoint(j * (nh + 1) + k, std::cos(theta) * ring, y, std::sin(theta) * ring, u,
                    static_cast<double>(j) / nv);
    }
  }
  const std::int32_t row = nh + 1;
  for (std::int32_t j = 0; j < nv; ++j) {
    for (std::int32_t k = 0; k < nh; ++k) {
      const std::int32_t v = j * row + k;
      if (j == 0) {
        // The rows at the poles are triangles, stored as quads whose last corner is repeated. At
        // the top the tip is v in the pole row; at the bottom it is v + row.
        body.SetFace(j * nh + k, v, v + row, v + row + 1, v + row + 1);
      } else if (j == nv - 1) {
        body.SetFace(j * nh + k, v + 1, v, v + row, v + row);
      } else {
        body.SetFace(j * nh + k, v + 1, v, v + row, v + row + 1);
      }
    }
  }
  CustomDataSurfacePoly* mesh = body.Take();
  // Merges the coincident points of each pole and, on a full turn, the closing column with the
  // first. BuildGeometry asks for it only when Weld Seams is off.
  if (weld) mesh->WeldVertices(kWeldTolerance, true);
  return mesh;
}

CustomDataSurfacePoly* NodeSurfacePolySphere::BuildSphereSweepCap(double radius, double angle, std::int32_t nv,
                                                                  std::int32_t ns, bool isEnd) {
  const double a = angle * kPi / 180.0;
  const std::int32_t row = nv + 1;
  // There are ns arcs of nv + 1 points, shrinking towards one shared centre point, which is the
  // extra one in the count.
  GeneratorMesh cap(ns * row + 1, nv * ns);
  if (!cap.IsValid()) return nullptr;
  for (std::int32_t r = 0; r < ns; ++r) {
    // The outer arc has t = 1 and matches the edge of the body; with ns = 4 the next arcs lie at
    // 0.75, 0.5 and 0.25. Zero is left to the centre point.
    const double t = 1.0 - static_cast<double>(r) / ns;
    for (std::int32_t k = 0; k <= nv; ++k) {
      const double phi = k * kPi / nv;
      const double u = 0.5 + 0.5 * t * std::sin(phi);
      // The end cap mirrors u, just as its faces below use the opposite corner order, since the
      // two caps face opposite ways along the sweep.
      cap.SetPoint(r * row + k, std::cos(a) * std::sin(phi) * radius * t, std::cos(phi) * radius * t,
                   std::sin(a) * std::sin(phi) * radius * t, isEnd ? 1.0 - u : u, 0.5 - 0.5 * t * std::cos(phi));
    }
  }
  const std::int32_t centre = ns * row;
  cap.SetPoint(centre, 0.0, 0.0, 0.0, 0.5, 0.5);
  for (std::int32_t k = 0; k < nv; ++k) {
    // Faces are numbered sector by sector, the quads first and the triangle at the centre last.
    // With ns = 3, sector k = 2 has quads 6 and 7 and triangle 8; with ns = 1 there are only
    // triangles.
    for (std::int32_t r = 0; r + 1 < ns; ++r) {
      const std::int32_t v = r * row + k;
      if (isEnd) {
        cap.SetFace(k * ns + r, v, v + 1, v + row + 1, v + row);
      } else {
        cap.SetFace(k * ns + r, v + 1, v, v + row, v + row + 1);
      }
    }
    // The first point of this sector on the innermost arc. For nv = 20, ns = 3 and k = 2 it is 2 *
    // 21 + 2 = 44, while the centre is point 63.
    const std::int32_t i = (ns - 1) * row + k;
    if (isEnd) {
      cap.SetFace(k * ns + ns - 1, centre, i, i + 1, i + 1);
    } else {
      cap.SetFace(k * ns + ns - 1, centre, i + 1, i, i);
    }
  }
  return cap.Take();
}

CustomData* NodeSurfacePolySphere::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Sphere", GetName());
  const GeneratorValues values = ReadValues(kClassId);
  const double radius = values.GetFloat(kRadiusId);
  const std::int32_t nv = values.GetCount(kVerticalSegmentsId);
  const std::int32_t nh = values.GetCount(kHorizontalSegmentsId);
  const bool sweep = values.GetBool(kEnableSweepId);
  const double start = values.GetFloat(kStartSweepAngleId);
  const double end = values.GetFloat(kEndSweepAngleId);
  const bool seams = values.GetBool(kWeldSeamsId);
  // The body is welded on its own exactly when Weld Seams is off; when it is on, the flag goes to
  // FinishMesh instead, after the caps have joined the mesh.
  CustomDataSurfacePoly* mesh = BuildSphereBody(radius, start, end, nh, nv, sweep, !seams);
  if (!mesh) return nullptr;
  SetShadingGroup(*mesh, 1);
  // Both switches are needed: a closed sphere has no open ends, so the caps are left out even if
  // their own switch is on.
  if (sweep && values.GetBool(kCreateSweepSurfaceId)) {
    const std::int32_t ns = values.GetCount(kSweepCapsSegmentsId);
    AppendPart(*mesh, BuildSphereSweepCap(radius, start, nv, ns, false), 2);
    AppendPart(*mesh, BuildSphereSweepCap(radius, end, nv, ns, true), 3);
  }
  FinishMesh(*mesh, seams);
  return mesh;
}

}  // namespace QEL
