/*
 * Generates a torus mesh from attribute values and supplies the template, panel and viewport
 * handles through which those values are edited. BuildGeometry reads the attributes, builds the
 * body, then appends a start and an end disc when the sweep is on and its surfaces are wanted.
 * Body and discs compute their cross-section from the same radii, twist and angle formula, so the
 * disc rims land on the open ends of the body. The finishing step comes last because it has to see
 * the parts together.
 */
#include "library/nodes/generators/NodeSurfacePolyTorus.h"

#include <cmath>
#include <new>
#include <numbers>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/gui/Dialog.h"
#include "library/nodes/generators/GeneratorEvent.h"
#include "library/nodes/generators/GeneratorMesh.h"

namespace QEL {

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// Fold state of the panel's two groups, held once per process and not per node, so panels of this
// generator share it.
std::uint8_t collapsed = 0;
std::uint8_t sweepCollapsed = 0;

// The handle's offset: the value as it stands, whatever its numeric kind; 0 otherwise.
double CurrentValue(const Data* value) {
  // A missing value, a kind outside the three below and a NaN or infinity come out as 0, so the
  // offset is finite in each case.
  if (!value) return 0.0;
  double v = 0.0;
  switch (value->GetKind()) {
    case DataKindFloat64:
      v = value->GetFloat64();
      break;
    case DataKindFloat32:
      v = value->GetFloat32();
      break;
    case DataKindInt32:
      v = value->GetInt32();
      break;
    default:
      break;
  }
  return std::isfinite(v) ? v : 0.0;
}

}  // namespace

NodeSurfacePolyTorus* NodeSurfacePolyTorus::Create(Document* document) {
  // The cast is unchecked and relies on kClassId standing for this class; a null result stays
  // null.
  return static_cast<NodeSurfacePolyTorus*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolyTorus::New() { return new (std::nothrow) NodeSurfacePolyTorus; }

bool NodeSurfacePolyTorus::RegisterTemplate() {
  auto* torus = new (std::nothrow) AttributeTemplate(u"Torus", kClassId);
  if (!torus) return false;
  torus->AddAnimatedFloat(u"Major Radius", kMajorRadiusId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  torus->AddAnimatedFloat(u"Minor Radius", kMinorRadiusId, 0.25, 0.0, 10000.0, 0.01, 0.01);
  torus->AddAnimatedFloat(u"Twist", kTwistId, 0.0, 0.0, 3600.0, 0.01, 0.01);
  torus->AddAnimatedInt(u"Major Segments", kMajorSegmentsId, 24, 3, 100);
  torus->AddAnimatedInt(u"Minor Segments", kMinorSegmentsId, 12, 3, 100);
  torus->AddAnimatedBool(u"Weld Seams", kWeldSeamsId, true);
  AddSweepRows(*torus);
  torus->AddAnimatedInt(u"Sweep Caps Segments", kSweepCapsSegmentsId, 1, 1, 100);
  // The qualifier is needed: unqualified, the name would find the static member without parameters
  // and the call would not compile.
  QEL::RegisterTemplate(torus);
  return true;
}

AttributeTemplate* NodeSurfacePolyTorus::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeSurfacePolyTorus::GetClassName() const { return u"NodeSurfacePolyTorus"; }
std::int32_t NodeSurfacePolyTorus::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyTorus::GetIconId() const { return kIconId; }

bool NodeSurfacePolyTorus::IsAttributeEnabled(std::int32_t attributeId) {
  // Passes the highest of the sweep ids, because this generator adds a caps row, 0x5140, after the
  // shared ones.
  return IsSweepRowEnabled(attributeId, kSweepCapsSegmentsId);
}

bool NodeSurfacePolyTorus::Init() {
  // The order of the names matches the part numbers in BuildGeometry: body 1, start disc 2, end
  // disc 3.
  return InitGenerator(kClassId, u"Torus", {u"Main Surface", u"Sweep Surface - Start", u"Sweep Surface - End"});
}

Dialog* NodeSurfacePolyTorus::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (dialog) AddGeneratorPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolyTorus::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsed);
  AddEdits(dialog, group, {kMajorRadiusId, kMinorRadiusId, kTwistId, kMajorSegmentsId, kMinorSegmentsId});
  dialog.AddCheckBox(group, kWeldSeamsId);
  Control* sweep = dialog.AddSection(group, kSweepSectionId, &sweepCollapsed);
  AddCheckBoxes(dialog, sweep, {kEnableSweepId, kCreateSweepSurfaceId});
  AddEdits(dialog, sweep, {kStartSweepAngleId, kEndSweepAngleId}, kAngleEdit);
  dialog.AddEdit(sweep, kSweepCapsSegmentsId, Dialog::kEditNumeric, 0, true, false);
}

HandleList* NodeSurfacePolyTorus::GetHandles(ControlView3D*) {
  const DataContainer* values = GetLevel4Attributes();
  const Data* minor = values ? values->Find(kMinorRadiusId) : nullptr;
  HandleRow minorRow{u"Minor Radius", kMinorRadiusId, 1, true, 0.0, kHandleLimit, 2};
  // A snapshot of the minor radius, taken anew on each call.
  minorRow.offset = CurrentValue(minor);
  return NewHandles({{kMajorRadiusId, 0.0}},
                    {{u"Major Radius", kMajorRadiusId, 0, false, 0.0, kHandleLimit, 0}, minorRow});
}

CustomDataSurfacePoly* NodeSurfacePolyTorus::BuildTorusBody(double majorRadius, double minorRadius, double twist,
                                                            double startAngle, double endAngle,
                                                            std::int32_t majorSegments, std::int32_t minorSegments,
                                                            bool sweep) {
  const std::int32_t M = majorSegments, N = minorSegments;
  // One extra ring and column hold the seam copies: 24 by 12 segments give 25 * 13 = 325 points
  // but 288 faces. Both counts are divisors below and must not be zero.
  GeneratorMesh out((M + 1) * (N + 1), M * N);
  if (!out.IsValid()) return nullptr;
  const double a0 = sweep ? startAngle : 0.0;
  const double a1 = sweep ? endAngle : 360.0;
  // A constant turn of the cross-section, the same at every ring and so no spiral: with 12 minor
  // segments a twist of 30 degrees moves each point exactly one column on.
  const double phase = twist * kRadiansPerDegree;
  for (std::int32_t j = 0; j <= M; ++j) {
    const double theta = (a0 + j * (a1 - a0) / M) * kRadiansPerDegree;
    const double c = std::cos(theta), s = std::sin(theta);
    for (std::int32_t k = 0; k <= N; ++k) {
      const double phi = k * 2.0 * std::numbers::pi / N + phase;
      const double x = majorRadius + minorRadius * std::cos(phi);
      // The index, ring times N + 1 plus column, is the layout the face loop relies on. The copies
      // at j = M and k = N carry texture coordinate 0 where the first ones carry 1, so the last
      // strip of faces does not run the map backwards.
      out.SetPoint(j * (N + 1) + k, x * c, minorRadius * std::sin(phi), -x * s, 1.0 - static_cast<double>(j) / M,
                   1.0 - static_cast<double>(k) / N);
    }
  }
  for (std::int32_t j = 0; j < M; ++j) {
    for (std::int32_t k = 0; k < N; ++k) {
      const std::int32_t v = j * (N + 1) + k;
      // Each quad goes along the column first and then on to the next ring. The discs' corner
      // orders are matched to this facing, so reversing one means reversing them all.
      out.SetFace(j * N + k, v, v + 1, v + N + 2, v + N + 1);
    }
  }
  return out.Take();
}

CustomDataSurfacePoly* NodeSurfacePolyTorus::BuildTorusSweepCap(double majorRadius, double minorRadius, double twist,
                                                                double angle, std::int32_t minorSegments,
                                                                std::int32_t capSegments, bool isEnd) {
  const std::int32_t N = minorSegments, C = capSegments;
  // C rings of N points plus the centre; (C - 1) * N quads and N triangles make C * N faces. With
  // C = 3 and N = 12 that is 37 points and 36 faces.
  GeneratorMesh out(C * N + 1, C * N);
  if (!out.IsValid()) return nullptr;
  const double theta = angle * kRadiansPerDegree;
  const double c = std::cos(theta), s = std::sin(theta);
  const double phase = twist * kRadiansPerDegree;
  for (std::int32_t ring = 0; ring < C; ++ring) {
    // Ring 0 is the rim at full size, and the scale stops short of zero because the centre is a
    // single point: three rings give 1, 2/3 and 1/3.
    const double scale = 1.0 - static_cast<double>(ring) / C;
    for (std::int32_t k = 0; k < N; ++k) {
      const double phi = k * 2.0 * std::numbers::pi / N + phase;
      const double x = majorRadius + scale * minorRadius * std::cos(phi);
      // A flat projection of the disc. The end disc faces the other way, so its u is mirrored: the
      // outermost rim point, phi = 0, gets 0 on the start disc and 1 on the end disc.
      const double u = 0.5 - 0.5 * scale * std::cos(phi);
      out.SetPoint(ring * N + k, x * c, scale * minorRadius * std::sin(phi), -x * s, isEnd ? 1.0 - u : u,
                   0.5 - 0.5 * scale * std::sin(phi));
    }
  }
  const std::int32_t centre = C * N;
  out.SetPoint(centre, majorRadius * c, 0.0, -majorRadius * s, 0.5, 0.5);
  std::int32_t face = 0;
  for (std::int32_t k = 0; k < N; ++k) {
    // The last column wraps to the first; a flat projection has no texture seam, so no point is
    // doubled here.
    const std::int32_t next = (k + 1) % N;
    // With one ring this loop does not run and the disc is a plain fan.
    for (std::int32_t ring = 0; ring + 1 < C; ++ring) {
      const std::int32_t a = ring * N + k, b = ring * N + next;
      if (isEnd) {
        out.SetFace(face++, a, b, b + N, a + N);
      } else {
        out.SetFace(face++, b, a, a + N, b + N);
      }
    }
    const std::int32_t a = (C - 1) * N + k, b = (C - 1) * N + next;
    if (isEnd) {
      // A triangle is stored as a quad whose last corner repeats the third.
      out.SetFace(face++, centre, a, b, b);
    } else {
      out.SetFace(face++, centre, b, a, a);
    }
  }
  return out.Take();
}

CustomData* NodeSurfacePolyTorus::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Torus", GetName());
  const GeneratorValues values = ReadValues(kClassId);
  const double majorRadius = values.GetFloat(kMajorRadiusId);
  const double minorRadius = values.GetFloat(kMinorRadiusId);
  const double twist = values.GetFloat(kTwistId);
  const double start = values.GetFloat(kStartSweepAngleId);
  const double end = values.GetFloat(kEndSweepAngleId);
  const std::int32_t minorSegments = values.GetCount(kMinorSegmentsId);
  const bool sweep = values.GetBool(kEnableSweepId);
  CustomDataSurfacePoly* mesh = BuildTorusBody(majorRadius, minorRadius, twist, start, end,
                                               values.GetCount(kMajorSegmentsId), minorSegments, sweep);
  if (!mesh) return nullptr;
  SetShadingGroup(*mesh, 1);
  // Without a sweep the body is a full turn that ignores both angles, so there is no cut to close.
  if (sweep && values.GetBool(kCreateSweepSurfaceId)) {
    const std::int32_t caps = values.GetCount(kSweepCapsSegmentsId);
    AppendPart(*mesh, BuildTorusSweepCap(majorRadius, minorRadius, twist, start, minorSegments, caps, false), 2);
    AppendPart(*mesh, BuildTorusSweepCap(majorRadius, minorRadius, twist, end, minorSegments, caps, true), 3);
  }
  // Runs after the appends, since the seams between body and discs exist only then.
  FinishMesh(*mesh, values.GetBool(kWeldSeamsId));
  return mesh;
}

}  // namespace QEL
