/*
 * Builds an upright tank, a cylinder wall between two domes, turned about the y axis fully or over
 * an angle range. BuildGeometry reads and limits the settings, has BuildOilTankBody revolve a
 * profile that rises from the bottom pole to the top one, and for a partial turn appends two flat
 * surfaces from BuildOilTankSweepSurface before the finishing sequence. Both builders take their
 * outline from BottomDome and TopDome, and need the same sizes, segment counts and angles for the
 * cut edges to meet the body.
 */
#include "library/nodes/generators/NodeSurfacePolyOilTank.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "library/core/Array.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/gui/Dialog.h"
#include "library/nodes/generators/GeneratorEvent.h"
#include "library/nodes/generators/GeneratorMesh.h"

namespace QEL {

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
constexpr double kQuarterTurn = std::numbers::pi / 2.0;

std::uint8_t collapsed = 0;
std::uint8_t sweepCollapsed = 0;

// A point of the outline: distance from the axis and height above the bottom pole.
struct ProfilePoint {
  double rho;
  double h;
};

// The domes blend a quarter ellipse with a cone line; a cap of at least the radius is the
// pure ellipse.
double DomeShape(double radius, double cap) { return std::min(cap / radius, 1.0); }

// Point k of nc of a dome, the bottom one from its pole up, the top one from its rim up;
// scale shrinks the dome towards its point on the axis (the cut surfaces' rings).
ProfilePoint BottomDome(double radius, double cap, double shape, std::int32_t k, std::int32_t nc, double scale) {
  // phi runs from 0 at the pole to a quarter turn at the rim, so at scale 1 rho goes from 0 to the
  // radius and h from 0 to the cap. With radius 1 and cap 0.2 the shape is 0.2; at k = 3 of 6, g
  // is 0.2 * 0.707 + 0.8 * 0.5 = 0.541 and h is 0.2 - 0.2 * 0.707 = 0.059. At scale 0 the points
  // fall on the axis at height cap.
  const double phi = k * kQuarterTurn / nc;
  const double g = shape * std::sin(phi) + (1.0 - shape) * k / nc;
  return {scale * radius * g, cap - scale * cap * std::cos(phi)};
}

ProfilePoint TopDome(double radius, double height, double cap, double shape, std::int32_t k, std::int32_t nc,
                     double scale) {
  // phi counts down so that the profile keeps rising: at scale 1, k = 0 gives the rim at height +
  // cap and k = nc the pole at height + 2 * cap.
  const double phi = (nc - k) * kQuarterTurn / nc;
  const double g = shape * std::sin(phi) + (1.0 - shape) * (1.0 - static_cast<double>(k) / nc);
  return {scale * radius * g, height + cap + scale * cap * std::cos(phi)};
}

}  // namespace

NodeSurfacePolyOilTank* NodeSurfacePolyOilTank::Create(Document* document) {
  return static_cast<NodeSurfacePolyOilTank*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolyOilTank::New() { return new (std::nothrow) NodeSurfacePolyOilTank; }

bool NodeSurfacePolyOilTank::RegisterTemplate() {
  auto* tank = new (std::nothrow) AttributeTemplate(u"Oil Tank", kClassId);
  if (!tank) return false;
  tank->AddAnimatedFloat(u"Radius", kRadiusId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  tank->AddAnimatedFloat(u"Height", kHeightId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  tank->AddAnimatedFloat(u"Cap", kCapId, 0.2, 0.0, 10000.0, 0.01, 0.01);
  tank->AddAnimatedInt(u"Rotation Segments", kRotationSegmentsId, 12, 3, 100);
  tank->AddAnimatedInt(u"Height Segments", kHeightSegmentsId, 1, 1, 100);
  tank->AddAnimatedInt(u"Cap Segments", kCapSegmentsId, 6, 1, 100);
  tank->AddAnimatedBool(u"Weld Seams", kWeldSeamsId, true);
  tank->AddAnimatedBool(u"Origin Center", kOriginCenterId, true);
  AddSweepRows(*tank);
  tank->AddAnimatedInt(u"Sweep Caps Segments", kSweepCapsSegmentsId, 1, 1, 100);
  QEL::RegisterTemplate(tank);
  return true;
}

AttributeTemplate* NodeSurfacePolyOilTank::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeSurfacePolyOilTank::GetClassName() const { return u"NodeSurfacePolyOilTank"; }
std::int32_t NodeSurfacePolyOilTank::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyOilTank::GetIconId() const { return kIconId; }

bool NodeSurfacePolyOilTank::IsAttributeEnabled(std::int32_t attributeId) {
  return IsSweepRowEnabled(attributeId, kSweepCapsSegmentsId);
}

bool NodeSurfacePolyOilTank::Init() {
  // The order of the names matches the group numbers used when building: 1 the wall, 2 the top, 3
  // the bottom, 4 and 5 the cuts. Keep the two in step.
  return InitGenerator(kClassId, u"Oil Tank",
                       {u"Main Surface", u"Top Surface", u"Bottom Surface", u"Sweep Surface - Start",
                        u"Sweep Surface - End"});
}

Dialog* NodeSurfacePolyOilTank::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (dialog) AddGeneratorPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolyOilTank::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsed);
  AddEdits(dialog, group, {kRadiusId, kHeightId, kCapId});
  dialog.AddSeparator(group, kSeparatorIds[0]);
  AddEdits(dialog, group, {kRotationSegmentsId, kHeightSegmentsId, kCapSegmentsId});
  dialog.AddSeparator(group, kSeparatorIds[1]);
  AddCheckBoxes(dialog, group, {kWeldSeamsId, kOriginCenterId});
  Control* sweep = dialog.AddSection(group, kSweepSectionId, &sweepCollapsed);
  AddCheckBoxes(dialog, sweep, {kEnableSweepId, kCreateSweepSurfaceId});
  AddEdits(dialog, sweep, {kStartSweepAngleId, kEndSweepAngleId}, kAngleEdit);
  dialog.AddEdit(sweep, kSweepCapsSegmentsId, Dialog::kEditNumeric, 0, true, false);
}

HandleList* NodeSurfacePolyOilTank::GetHandles(ControlView3D*) {
  return NewHandles({{kRadiusId, 0.0}, {kHeightId, 0.0}, {kCapId, 0.0}, {kOriginCenterId, 0.0}},
                    {{u"Radius", kRadiusId, 0, false, 0.0, kHandleLimit, 0},
                     {u"Height", kHeightId, 1, false, -kHandleLimit, kHandleLimit, 2},
                     {u"Cap", kCapId, 2, true, 0.0, kHandleLimit, 2}});
}

CustomDataSurfacePoly* NodeSurfacePolyOilTank::BuildOilTankBody(double radius, double height, double cap,
                                                                double startAngle, double endAngle,
                                                                std::int32_t rotationSegments,
                                                                std::int32_t heightSegments,
                                                                std::int32_t capSegments, bool originCenter) {
  const std::int32_t nr = rotationSegments, nh = heightSegments, nc = capSegments;
  // The domes have nc + 1 points each and the wall nh + 1, so the rim points occur twice. Each
  // pair shares a position but not its texture coordinates, which change there between the dome's
  // mapping and the wall's. With 1 height and 6 cap segments there are 16 points.
  const std::int32_t points = nh + 2 * nc + 3;
  GeneratorMesh out((nr + 1) * points, nr * (points - 1));
  Array<ProfilePoint> profile;
  if (!out.IsValid()) return nullptr;
  const double shape = DomeShape(radius, cap);
  // Profile heights start at the bottom pole, so centring takes off half the total height.
  const double shift = originCenter ? (height + 2.0 * cap) / 2.0 : 0.0;
  for (std::int32_t k = 0; k <= nc; ++k) profile.Add(BottomDome(radius, cap, shape, k, nc, 1.0));
  for (std::int32_t k = 0; k <= nh; ++k) profile.Add({radius, cap + static_cast<double>(k) / nh * height});
  for (std::int32_t k = 0; k <= nc; ++k) profile.Add(TopDome(radius, height, cap, shape, k, nc, 1.0));
  // The loops below read exactly this many entries, so a profile of another length ends the build
  // here.
  if (profile.GetCount() != points) return nullptr;
  for (std::int32_t i = 0; i <= nr; ++i) {
    const double theta = (startAngle + i * (endAngle - startAngle) / nr) * kRadiansPerDegree;
    const double c = std::cos(theta), s = std::sin(theta);
    for (std::int32_t q = 0; q < points; ++q) {
      const double x = profile[q].rho * c, z = -profile[q].rho * s;
      // The domes are mapped from x and z, with v mirrored on the top one. The wall is unrolled
      // instead: u falls from 1 to 0 around it, and v from 1 at its foot to 0 at its upper edge.
      double u = GeneratorMesh::MapToUnit(x, radius);
      double v;
      if (q <= nc) {
        v = GeneratorMesh::MapToUnit(z, radius);
      } else if (q <= nc + nh + 1) {
        u = 1.0 - static_cast<double>(i) / nr;
        v = 1.0 - static_cast<double>(q - nc - 1) / nh;
      } else {
        v = 1.0 - GeneratorMesh::MapToUnit(z, radius);
      }
      out.SetPoint(i * points + q, x, profile[q].h - shift, z, u, v);
    }
  }
  for (std::int32_t j = 0; j + 1 < points; ++j) {
    for (std::int32_t i = 0; i < nr; ++i) {
      const std::int32_t here = i * points + j, next = here + points;
      const std::int32_t face = j * nr + i;
      // Next to a pole two corners of the quad share a point: here and next at the bottom, here +
      // 1 and next + 1 at the top. One is dropped and the last index repeated, which makes a
      // triangle with the winding of the quads.
      if (j == 0) {
        out.SetFace(face, here, here + 1, next + 1, next + 1);
      } else if (j == points - 2) {
        out.SetFace(face, next, here, here + 1, here + 1);
      } else {
        out.SetFace(face, next, here, here + 1, next + 1);
      }
    }
  }
  CustomDataSurfacePoly* mesh = out.Take();
  FaceArray& faces = mesh->GetFaces();
  // The index j * nr + i holds for the order in which the faces were set, so they are grouped
  // before the weld.
  for (std::int32_t j = 0; j + 1 < points; ++j) {
    // Strips nc and nc + nh + 1 join the doubled rim points; they have no height and count as
    // dome. With nh = 1 and nc = 6, strips 0 to 6 are the bottom, 7 the wall and 8 to 14 the top.
    const std::int32_t group = j <= nc ? 3 : (j > nc + nh ? 2 : 1);
    for (std::int32_t i = 0; i < nr; ++i) faces[j * nr + i].shadingGroup = group;
  }
  // This weld does not depend on the Weld Seams setting, which goes to FinishMesh alone.
  mesh->WeldVertices(kWeldTolerance, true);
  return mesh;
}

CustomDataSurfacePoly* NodeSurfacePolyOilTank::BuildOilTankSweepSurface(double radius, double height, double cap,
                                                                        double angle, std::int32_t heightSegments,
                                                                        std::int32_t capSegments,
                                                                        std::int32_t sweepCapSegments, bool isStart,
                                                                        bool originCenter) {
  const std::int32_t nh = heightSegments, nc = capSegments, ns = sweepCapSegments;
  // The rims are not doubled here: the wall loop adds just its nh - 1 inner points, none for a
  // single segment. With nh = 1 and nc = 6 that makes 14 points.
  const std::int32_t points = nh + 2 * nc + 1;
  GeneratorMesh out((ns + 1) * points, ns * (points - 1));
  if (!out.IsValid()) return nullptr;
  const double shape = DomeShape(radius, cap);
  const double total = height + 2.0 * cap;
  const double shift = originCenter ? total / 2.0 : 0.0;
  const double theta = angle * kRadiansPerDegree;
  const double c = std::cos(theta), s = std::sin(theta);
  Array<ProfilePoint> ring;
  for (std::int32_t j = 0; j <= ns; ++j) {
    // Ring 0 lies on the axis and ring ns on the tank's outline. The rings between are the outline
    // drawn in towards the axis, each dome shrinking towards its centre at the height of its rim.
    const double scale = static_cast<double>(j) / ns;
    ring.Clear();
    for (std::int32_t k = 0; k <= nc; ++k) ring.Add(BottomDome(radius, cap, shape, k, nc, scale));
    for (std::int32_t k = 1; k < nh; ++k) ring.Add({scale * radius, cap + static_cast<double>(k) / nh * height});
    for (std::int32_t k = 0; k <= nc; ++k) ring.Add(TopDome(radius, height, cap, shape, k, nc, scale));
    if (ring.GetCount() != points) return nullptr;
    for (std::int32_t q = 0; q < points; ++q) {
      const double x = ring[q].rho;
      const double u = GeneratorMesh::MapToUnit(x, radius);
      const double v = total != 0.0 ? 1.0 - ring[q].h / total : 0.5;
      // The x and z formulas are the body's, so the outline falls on the body's column at the same
      // angle. u is mirrored for the start because the two cuts are seen from opposite sides.
      out.SetPoint(j * points + q, x * c, ring[q].h - shift, -x * s, isStart ? 1.0 - u : u, v);
    }
  }
  for (std::int32_t j = 0; j < ns; ++j) {
    for (std::int32_t q = 0; q + 1 < points; ++q) {
      const std::int32_t r = j * points + q, up = r + points;
      const std::int32_t face = j * (points - 1) + q;
      // The dome points of ring 0 fall together on the axis, so their strips are triangles. Only
      // strips nc to nc + nh - 1 have a length there and stay quads: with nh = 1 and nc = 6, strip
      // 6 alone.
      if (j == 0 && (q < nc || q > nc + nh - 1)) {
        if (isStart) {
          out.SetFace(face, up + 1, up, r, r);
        } else {
          out.SetFace(face, r, up, up + 1, up + 1);
        }
      } else if (isStart) {
        out.SetFace(face, up, r, r + 1, up + 1);
      } else {
        out.SetFace(face, r, up, up + 1, r + 1);
      }
    }
  }
  CustomDataSurfacePoly* mesh = out.Take();
  mesh->WeldVertices(kWeldTolerance, true);
  return mesh;
}

CustomData* NodeSurfacePolyOilTank::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Oil Tank", GetName());
  const GeneratorValues values = ReadValues(kClassId);
  // The radius is held at kMinimumExtent or more because DomeShape divides by it. The cap has no
  // such limit here: a cap of 0 gives shape 0, and the domes become flat discs.
  const double radius = std::max(values.GetFloat(kRadiusId), kMinimumExtent);
  const double height = std::max(values.GetFloat(kHeightId), kMinimumExtent);
  const double cap = values.GetFloat(kCapId);
  const std::int32_t nh = values.GetCount(kHeightSegmentsId);
  const std::int32_t nc = values.GetCount(kCapSegmentsId);
  const bool sweep = values.GetBool(kEnableSweepId);
  const double start = sweep ? values.GetFloat(kStartSweepAngleId) : 0.0;
  const double end = sweep ? values.GetFloat(kEndSweepAngleId) : 360.0;
  const bool centred = values.GetBool(kOriginCenterId);
  CustomDataSurfacePoly* mesh =
      BuildOilTankBody(radius, height, cap, start, end, values.GetCount(kRotationSegmentsId), nh, nc, centred);
  if (!mesh) return nullptr;
  // A full turn without the sweep leaves no opening, so the cuts are made only when both settings
  // are on.
  if (sweep && values.GetBool(kCreateSweepSurfaceId)) {
    const std::int32_t ns = values.GetCount(kSweepCapsSegmentsId);
    AppendPart(*mesh, BuildOilTankSweepSurface(radius, height, cap, start, nh, nc, ns, true, centred), 4);
    AppendPart(*mesh, BuildOilTankSweepSurface(radius, height, cap, end, nh, nc, ns, false, centred), 5);
  }
  FinishMesh(*mesh, values.GetBool(kWeldSeamsId));
  return mesh;
}

}  // namespace QEL
