/*
 * Turns a tooth count, radius, height and three percentages into one closed fragment, and supplies
 * the template, creation handles and panel rows for those values. BuildGeometry reads the stored
 * values and passes them to BuildGearCurve, which works from its arguments alone; FinishCurve then
 * completes the curve. The attribute ids tie the parts together: the template, the handles, the
 * panel and the build all address a value by the same id.
 */
#include "library/nodes/curves/NodeCurveGear.h"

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

// Folded state of the group row, shared by the panels of all gear nodes because the row is given
// its address.
std::uint8_t gearGroupCollapsed = 0;

}  // namespace

BaseClass* NodeCurveGear::New() { return new (std::nothrow) NodeCurveGear; }

bool NodeCurveGear::RegisterTemplate() {
  auto* gear = new (std::nothrow) AttributeTemplate(u"Gear", kClassId);
  if (!gear) return false;
  gear->AddAnimatedInt(u"Teeth Count", kTeethCountId, 10, kMinimumTeeth, kMaximumTeeth);
  gear->AddAnimatedFloat(u"Wheel Radius", kWheelRadiusId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  gear->AddAnimatedFloat(u"Teeth Height", kTeethHeightId, 0.5, 0.0, 10000.0, 0.01, 0.01);
  // The width is a share of the pitch, while both thicknesses are shares of the resulting tooth
  // width, so a change of width scales them too.
  gear->AddAnimatedFloat(u"Teeth Width %", kTeethWidthId, 60.0, 10.0, 100.0, 0.1, 0.1);
  gear->AddAnimatedFloat(u"Top Thickness %", kTopThicknessId, 50.0, 10.0, 100.0, 0.1, 0.1);
  gear->AddAnimatedFloat(u"Mid Thickness %", kMidThicknessId, 70.0, 10.0, 100.0, 0.1, 0.1);
  gear->AddAnimatedInt(u"Plane", kPlaneId, 1, 0, 2);
  gear->AddAnimatedBool(u"Reverse", kReverseId, false);
  ::QEL::RegisterTemplate(gear);
  return true;
}

AttributeTemplate* NodeCurveGear::FindTemplate() { return ::QEL::FindTemplate(kClassId); }
NodeCurveGear* NodeCurveGear::Create(Document* document) { return CreateOfType<NodeCurveGear>(document); }

CustomDataCurve* NodeCurveGear::BuildGearCurve(std::int32_t n, double r, double h, double W, double T, double M,
                                               std::int32_t plane, bool reverse) {
  CurveFragment* fragment = nullptr;
  CustomDataCurve* curve = NewSingleFragmentCurve(fragment);
  if (!curve) return nullptr;
  // Without teeth the fragment stays empty, which also keeps the pitch from being divided by zero.
  if (n > 0) {
    // Angles of one pitch: g is the gap, w the tooth's foot, t its top and m the inset of each
    // flank at half height. For n = 10, W = 60, T = 50, M = 70 they are, in degrees, p = 36, g =
    // 14.4, w = 21.6, t = 10.8 and m = 3.24.
    const double p = 2.0 * kPi / n;
    const double g = (100.0 - W) * p * 0.01;
    const double w = p * W * 0.01;
    const double t = w * T * 0.01;
    const double m = (w - w * M * 0.01) * 0.5;
    const double radii[kCornersPerTooth] = {r, r, r, r, r + 0.5 * h, r + h, r + h, r + 0.5 * h};
    // With the same numbers the corners lie at 0, 3.6, 10.8, 14.4, 17.64, 19.8, 30.6 and 32.76
    // degrees. The falling flank ends at 36, which is the next tooth's first corner, or the first
    // tooth's once the fragment is closed.
    const double offsets[kCornersPerTooth] = {
        0.0, 0.25 * g, 0.75 * g, g, g + m, g + (w - t) * 0.5, g + (w - t) * 0.5 + t, p - m};
    double base = 0.0;
    for (std::int32_t i = 0; i < n; ++i) {
      for (std::int32_t j = 0; j < kCornersPerTooth; ++j)
        AddControlPoint(*fragment, PlanePoint(plane, base + offsets[j], radii[j]));
      base += p;
    }
  }
  // Point order, closing and degree are settled before the tangents are computed, so that these
  // belong to the final outline.
  if (reverse) fragment->Reverse();
  fragment->closed = true;
  fragment->degree = 3;
  fragment->UpdateTangents(1.0, true, true, false, -1);
  return curve;
}

String NodeCurveGear::GetClassName() const { return u"NodeCurveGear"; }
std::int32_t NodeCurveGear::GetClassId() const { return kClassId; }
bool NodeCurveGear::Init() { return InitGenerator(kClassId, u"Gear", true); }
std::int32_t NodeCurveGear::GetIconId() const { return 68; }

HandleList* NodeCurveGear::GetHandles(ControlView3D*) {
  // The radius is set to 0 and dragged from there, while teeth and height keep their values until
  // their own phase.
  return NewHandles({{kWheelRadiusId, 0.0}}, {{u"Radius", kWheelRadiusId, 0, false, false, 0.01, 0.0, 0},
                                              {u"Teeths", kTeethCountId, 1, true, true, 0.1, kMinimumTeeth, 2},
                                              {u"Height", kTeethHeightId, 2, true, true, 0.01, 0.0, 2}});
}

CustomData* NodeCurveGear::BuildGeometry(bool) {
  GeneratorEvent event(u"Curve Gear", GetName());
  const GeneratorValues values = ReadValues();
  CustomDataCurve* curve =
      BuildGearCurve(values.GetCount(kTeethCountId), values.GetFloat(kWheelRadiusId), values.GetFloat(kTeethHeightId),
                     values.GetFloat(kTeethWidthId), values.GetFloat(kTopThicknessId), values.GetFloat(kMidThicknessId),
                     values.GetInt(kPlaneId), values.GetBool(kReverseId));
  if (curve) FinishCurve(*curve);
  return curve;
}

void NodeCurveGear::AddClassPanel(Dialog& dialog, Control* parent) {
  Control* group = AddClassGroupRow(dialog, parent, kClassId, &gearGroupCollapsed);
  AddEdits(dialog, group,
           {kTeethCountId, kWheelRadiusId, kTeethHeightId, kTeethWidthId, kTopThicknessId, kMidThicknessId});
  dialog.AddSeparator(group, kFirstSeparator);
  dialog.AddCombo(group, kPlaneId);
  dialog.AddCheckBox(group, kReverseId);
}

}  // namespace QEL
