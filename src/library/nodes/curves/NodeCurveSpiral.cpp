/*
 * Computes the points of an open helix and supplies the template, creation handles and panel rows
 * for its values. BuildGeometry reads the stored values and hands them to BuildSpiralCurve, which
 * depends on its arguments alone; FinishCurve then completes the result. A null curve from a
 * failed allocation is passed on unchanged.
 */
#include "library/nodes/curves/NodeCurveSpiral.h"

#include <cmath>
#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/gui/Dialog.h"
#include "library/nodes/HandleList.h"
#include "library/nodes/generators/GeneratorEvent.h"

namespace QEL {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::int32_t kAngleEditType = 3;

// Folded state of the group row, shared by the panels of all spiral nodes.
std::uint8_t spiralGroupCollapsed = 0;

}  // namespace

BaseClass* NodeCurveSpiral::New() { return new (std::nothrow) NodeCurveSpiral; }

bool NodeCurveSpiral::RegisterTemplate() {
  auto* spiral = new (std::nothrow) AttributeTemplate(u"Spiral", kClassId);
  if (!spiral) return false;
  spiral->AddAnimatedInt(u"Spiral Segments", kSegmentsId, 24, kMinimumSegments, kMaximumSegments);
  spiral->AddAnimatedFloat(u"Spiral Radius", kRadiusId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  spiral->AddAnimatedFloat(u"Spiral Degrees", kDegreesId, 360.0, 0.0, 36000.0, 1.0, 1.0);
  spiral->AddAnimatedFloat(u"Spiral Height", kHeightId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  spiral->AddAnimatedInt(u"Plane", kPlaneId, 1, 0, 2);
  spiral->AddAnimatedBool(u"Reverse", kReverseId, false);
  ::QEL::RegisterTemplate(spiral);
  return true;
}

AttributeTemplate* NodeCurveSpiral::FindTemplate() { return ::QEL::FindTemplate(kClassId); }
NodeCurveSpiral* NodeCurveSpiral::Create(Document* document) { return CreateOfType<NodeCurveSpiral>(document); }

CustomDataCurve* NodeCurveSpiral::BuildSpiralCurve(std::int32_t n, double r, double d, double h, std::int32_t plane,
                                                   bool reverse) {
  CurveFragment* fragment = nullptr;
  CustomDataCurve* curve = NewSingleFragmentCurve(fragment);
  if (!curve) return nullptr;
  if (n > 0) {
    // The angle is converted to radians and spread evenly: 360 degrees over 24 segments gives 15
    // degrees, about 0.2618, for each step, and a height of 1 rises by about 0.0417.
    const double angleStep = d / 180.0 * kPi / n;
    const double heightStep = h / n;
    double phi = 0.0, z = 0.0;
    // The end is included, so 24 segments give 25 points. The last one has the full angle and
    // height; after one whole turn it stands straight above the first.
    for (std::int32_t i = 0; i <= n; ++i) {
      const double c = r * std::cos(phi), s = r * std::sin(phi);
      // One candidate for each plane: the helix rises along z for 0, along y for 1 and along x for
      // 2.
      const Vector planar[] = {{c, -s, z, 1.0}, {c, z, -s, 1.0}, {z, c, -s, 1.0}};
      // The range test guards the array index; for another plane each point falls on the origin.
      AddControlPoint(*fragment, plane >= 0 && plane <= 2 ? planar[plane] : Vector{0.0, 0.0, 0.0, 1.0});
      phi += angleStep;
      z += heightStep;
    }
  }
  // The order is turned and the fragment marked open before the tangents are computed from it.
  if (reverse) fragment->Reverse();
  fragment->closed = false;
  fragment->degree = 3;
  fragment->UpdateTangents(1.0, true, true, false, -1);
  return curve;
}

String NodeCurveSpiral::GetClassName() const { return u"NodeCurveSpiral"; }
std::int32_t NodeCurveSpiral::GetClassId() const { return kClassId; }
// With false the interpolation and subdivision made by NodeCurve::Init are left alone, whereas the
// gear overrides them.
bool NodeCurveSpiral::Init() { return InitGenerator(kClassId, u"Spiral", false); }
std::int32_t NodeCurveSpiral::GetIconId() const { return 67; }

HandleList* NodeCurveSpiral::GetHandles(ControlView3D*) {
  // Radius and height are both set to 0 first and dragged up from there; the angle keeps its value
  // until the last phase.
  return NewHandles({{kRadiusId, 0.0}, {kHeightId, 0.0}}, {{u"Radius", kRadiusId, 0, false, false, 0.01, 0.0, 0},
                                                           {u"Height", kHeightId, 1, true, false, 0.01, 0.0, 2},
                                                           {u"Degrees", kDegreesId, 2, true, true, 5.0, 0.0, 2}});
}

CustomData* NodeCurveSpiral::BuildGeometry(bool) {
  GeneratorEvent event(u"Curve Spiral", GetName());
  const GeneratorValues values = ReadValues();
  CustomDataCurve* curve =
      BuildSpiralCurve(values.GetCount(kSegmentsId), values.GetFloat(kRadiusId), values.GetFloat(kDegreesId),
                       values.GetFloat(kHeightId), values.GetInt(kPlaneId), values.GetBool(kReverseId));
  if (curve) FinishCurve(*curve);
  return curve;
}

void NodeCurveSpiral::AddClassPanel(Dialog& dialog, Control* parent) {
  Control* group = AddClassGroupRow(dialog, parent, kClassId, &spiralGroupCollapsed);
  AddEdits(dialog, group, {kSegmentsId, kRadiusId});
  // The angle row needs its own edit type, which AddEdits cannot pass, so the calls are split to
  // keep the rows in order: segments, radius, degrees, height.
  dialog.AddEdit(group, kDegreesId, Dialog::kEditNumeric, kAngleEditType, true, false);
  AddEdits(dialog, group, {kHeightId});
  dialog.AddSeparator(group, kFirstSeparator);
  dialog.AddCombo(group, kPlaneId);
  dialog.AddCheckBox(group, kReverseId);
}

}  // namespace QEL
