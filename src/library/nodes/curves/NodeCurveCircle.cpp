/*
 * Generates two closed curves around the origin, a circle of four control points and a regular
 * polygon. Both builders place their points in the same direction from the same starting axis,
 * optionally reverse them, then close the fragment and compute its tangents. The static builders
 * stop there and need no node. BuildGeometry reads the node's values, calls the builder and lets
 * FinishCurve add the spans and samples from the node's curve settings.
 */
#include "library/nodes/curves/NodeCurveCircle.h"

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

std::uint8_t circleGroupCollapsed = 0;
std::uint8_t ngonGroupCollapsed = 0;

// The plane starts at 1, which is XZ, and its range of 0 to 2 matches the entries of the planar
// tables in both builders.
void AddPlaneRows(AttributeTemplate& rows, std::int32_t planeId, std::int32_t reverseId) {
  rows.AddAnimatedInt(u"Plane", planeId, 1, 0, 2);
  rows.AddAnimatedBool(u"Reverse", reverseId, false);
}

}  // namespace

BaseClass* NodeCurveCircle::New() { return new (std::nothrow) NodeCurveCircle; }

bool NodeCurveCircle::RegisterTemplate() {
  auto* circle = new (std::nothrow) AttributeTemplate(u"Circle", kClassId);
  if (!circle) return false;
  circle->AddAnimatedFloat(u"Radius", kRadiusId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  AddPlaneRows(*circle, kPlaneId, kReverseId);
  ::QEL::RegisterTemplate(circle);
  return true;
}

AttributeTemplate* NodeCurveCircle::FindTemplate() { return ::QEL::FindTemplate(kClassId); }
NodeCurveCircle* NodeCurveCircle::Create(Document* document) { return CreateOfType<NodeCurveCircle>(document); }

// With radius 2 in plane 1 the points are (2, 0, 0), (0, 0, -2), (-2, 0, 0) and (0, 0, 2). A
// radius of 0 puts all four on the origin.
CustomDataCurve* NodeCurveCircle::BuildCircleCurve(double r, std::int32_t plane, bool reverse) {
  CurveFragment* fragment = nullptr;
  CustomDataCurve* curve = NewSingleFragmentCurve(fragment);
  if (!curve) return nullptr;
  // The quarter angles exactly, so that the points lie on the axes.
  static constexpr double kCos[] = {1.0, 0.0, -1.0, 0.0};
  // A computed cosine of a quarter turn is a tiny nonzero number, not 0; the tables avoid that.
  static constexpr double kSin[] = {0.0, 1.0, 0.0, -1.0};
  // Guards the index into the table below; with an unknown plane all points fall on the origin, as
  // in PlanePoint.
  const bool known = plane >= 0 && plane <= 2;
  for (std::int32_t i = 0; i < 4; ++i) {
    const double c = r * kCos[i], s = r * kSin[i];
    const Vector planar[] = {{c, -s, 0.0, 1.0}, {c, 0.0, -s, 1.0}, {0.0, -s, c, 1.0}};
    AddControlPoint(*fragment, known ? planar[plane] : Vector{0.0, 0.0, 0.0, 1.0});
  }
  // Reversing comes before UpdateTangents so that the tangents are computed for the final order of
  // the points.
  if (reverse) fragment->Reverse();
  fragment->closed = true;
  fragment->degree = 3;
  fragment->UpdateTangents(kTension, true, true, false, -1);
  return curve;
}

String NodeCurveCircle::GetClassName() const { return u"NodeCurveCircle"; }
std::int32_t NodeCurveCircle::GetClassId() const { return kClassId; }
bool NodeCurveCircle::Init() { return InitGenerator(kClassId, u"Circle", false); }
std::int32_t NodeCurveCircle::GetIconId() const { return 65; }

HandleList* NodeCurveCircle::GetHandles(ControlView3D*) {
  return NewHandles({{kRadiusId, 0.0}}, {{u"Radius", kRadiusId, 0, false, false, 0.01, 0.0, 0}});
}

// Builds a new curve on each call and ignores the flag. The caller receives the curve, or null
// when memory ran out, in which case there is nothing to finish.
CustomData* NodeCurveCircle::BuildGeometry(bool) {
  GeneratorEvent event(u"Curve Circle", GetName());
  const GeneratorValues values = ReadValues();
  CustomDataCurve* curve =
      BuildCircleCurve(values.GetFloat(kRadiusId), values.GetInt(kPlaneId), values.GetBool(kReverseId));
  if (curve) FinishCurve(*curve);
  return curve;
}

void NodeCurveCircle::AddClassPanel(Dialog& dialog, Control* parent) {
  Control* group = AddClassGroupRow(dialog, parent, kClassId, &circleGroupCollapsed);
  AddEdits(dialog, group, {kRadiusId});
  dialog.AddSeparator(group, kFirstSeparator);
  dialog.AddCombo(group, kPlaneId);
  dialog.AddCheckBox(group, kReverseId);
}

BaseClass* NodeCurveNGon::New() { return new (std::nothrow) NodeCurveNGon; }

bool NodeCurveNGon::RegisterTemplate() {
  auto* ngon = new (std::nothrow) AttributeTemplate(u"NGon", kClassId);
  if (!ngon) return false;
  ngon->AddAnimatedInt(u"Sides", kSidesId, 6, kMinimumSides, kMaximumSides);
  ngon->AddAnimatedFloat(u"Radius", kRadiusId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  AddPlaneRows(*ngon, kPlaneId, kReverseId);
  ::QEL::RegisterTemplate(ngon);
  return true;
}

AttributeTemplate* NodeCurveNGon::FindTemplate() { return ::QEL::FindTemplate(kClassId); }
NodeCurveNGon* NodeCurveNGon::Create(Document* document) { return CreateOfType<NodeCurveNGon>(document); }

CustomDataCurve* NodeCurveNGon::BuildNGonCurve(std::int32_t n, double r, std::int32_t plane, bool reverse) {
  CurveFragment* fragment = nullptr;
  CustomDataCurve* curve = NewSingleFragmentCurve(fragment);
  if (!curve) return nullptr;
  // For n of 0 or less the body never runs, so the division by n below is not reached and the
  // fragment stays empty.
  for (std::int32_t i = 0; i < n; ++i) {
    // The offset makes (-s, c) equal to r times (cos t, -sin t) for the turn t = 2 pi i / n, the
    // layout of PlanePoint. With n = 6 and r = 1 in plane 0, the first corner is (1, 0, 0) and the
    // second about (0.5, -0.866, 0). The factor 2.0 keeps the division in floating point.
    const double b = 3.5 * kPi - i * 2.0 * kPi / n;
    const double s = r * std::sin(b), c = r * std::cos(b);
    const Vector planar[] = {{-s, c, 0.0, 1.0}, {-s, 0.0, c, 1.0}, {0.0, c, -s, 1.0}};
    AddControlPoint(*fragment, plane >= 0 && plane <= 2 ? planar[plane] : Vector{0.0, 0.0, 0.0, 1.0});
  }
  if (reverse) fragment->Reverse();
  fragment->closed = true;
  fragment->degree = 2;
  // Runs after the order, the closed flag and the degree are set, as in the circle, but with a
  // scale of 1.0 in place of the circle's tension.
  fragment->UpdateTangents(1.0, true, true, false, -1);
  return curve;
}

String NodeCurveNGon::GetClassName() const { return u"NodeCurveNGon"; }
std::int32_t NodeCurveNGon::GetClassId() const { return kClassId; }
// Since the polygon starts with subdivision 0, the count, angle and length rows are disabled until
// another subdivision is chosen.
bool NodeCurveNGon::Init() { return InitGenerator(kClassId, u"NGon", true); }
std::int32_t NodeCurveNGon::GetIconId() const { return 66; }

HandleList* NodeCurveNGon::GetHandles(ControlView3D*) {
  return NewHandles({{kRadiusId, 0.0}}, {{u"Radius", kRadiusId, 0, false, false, 0.01, 0.0, 0},
                                         {u"Sides", kSidesId, 1, true, true, 0.1, kMinimumSides, 2}});
}

CustomData* NodeCurveNGon::BuildGeometry(bool) {
  GeneratorEvent event(u"Curve NGon", GetName());
  const GeneratorValues values = ReadValues();
  // The sides are read as a count, held to the template's range of 3 to 128, so the builder gets
  // at least a triangle from here.
  CustomDataCurve* curve = BuildNGonCurve(values.GetCount(kSidesId), values.GetFloat(kRadiusId),
                                          values.GetInt(kPlaneId), values.GetBool(kReverseId));
  if (curve) FinishCurve(*curve);
  return curve;
}

void NodeCurveNGon::AddClassPanel(Dialog& dialog, Control* parent) {
  Control* group = AddClassGroupRow(dialog, parent, kClassId, &ngonGroupCollapsed);
  AddEdits(dialog, group, {kSidesId, kRadiusId});
  dialog.AddSeparator(group, kFirstSeparator);
  dialog.AddCombo(group, kPlaneId);
  dialog.AddCheckBox(group, kReverseId);
}

}  // namespace QEL
