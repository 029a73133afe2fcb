/*
 * Converts the glyph outlines of a text into closed curve fragments, and supplies the node's
 * template, font setter and panel rows. BuildGeometry limits the tilt and calls BuildTextCurve,
 * which takes the font from the node's attributes but the text and spacing from its arguments.
 * GlyphLayout then yields one glyph at a time with its pen position and scale, and OutlineFragment
 * makes a fragment of each contour. Allocation failures travel back up as null, with the
 * unfinished curve deleted on the way.
 */
#include "library/nodes/curves/NodeCurveText.h"

#include <new>
#include <vector>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/gui/Dialog.h"
#include "library/image/fonts/GlyphOutline.h"
#include "library/nodes/curves/GlyphLayout.h"

namespace QEL {

namespace {

// Limits the tilt both in the template and again in BuildGeometry; the tangent of the angle grows
// without bound towards 90 degrees.
constexpr double kMaximumTilt = 60.0;
// Length of a tangent as a share of the way to the neighbouring off-curve point.
constexpr double kTangentShare = 0.5;

std::uint8_t textGroupCollapsed = 0;

// Maps the text's own axes, a along the line and b upwards, into the chosen plane. Plane 2 puts a
// on z and b on y; the default covers 0 as well as values out of range.
Vector InPlane(std::int32_t plane, double a, double b) {
  switch (plane) {
    case 1:
      return {a, 0.0, b, 1.0};
    case 2:
      return {0.0, b, a, 1.0};
    default:
      return {a, b, 0.0, 1.0};
  }
}

// A neighbour on the curve means a straight side, so the tangent is zero. Otherwise it points
// halfway to the neighbour: from (0, 0) towards (4, 2) it is (2, 1).
Vector TangentTowards(const GlyphPoint& neighbour, const Vector& to, const Vector& from) {
  if (neighbour.onCurve) return {0.0, 0.0, 0.0, 1.0};
  return {kTangentShare * (to.x - from.x), kTangentShare * (to.y - from.y), kTangentShare * (to.z - from.z), 1.0};
}

// One closed fragment of the contour's on-curve points; null when out of memory. places is
// the caller's, reused from contour to contour.
CurveFragment* OutlineFragment(const GlyphContour& contour, double tanTilt, double scale, double pen,
                               std::int32_t plane, bool reverse, std::vector<Vector>& places) {
  auto* fragment = new (std::nothrow) CurveFragment;
  if (!fragment) return nullptr;
  const std::int32_t n = contour.GetPointCount();
  places.resize(static_cast<std::size_t>(n));
  // All points are placed before a control point is made, because each one needs the positions of
  // both neighbours, including the one that follows it.
  for (std::int32_t k = 0; k < n; ++k) {
    double a = 0.0, b = 0.0;
    GlyphLayout::Place(contour[k].x, contour[k].y, tanTilt, scale, pen, a, b);
    places[static_cast<std::size_t>(k)] = InPlane(plane, a, b);
  }
  for (std::int32_t k = 0; k < n; ++k) {
    if (!contour[k].onCurve) continue;
    // The contour is cyclic. Adding n keeps the left operand from going negative: with 4 points,
    // point 0 has 3 before it and point 3 has 0 after it. An empty contour never gets here, so n
    // is not zero.
    const std::int32_t before = (k + n - 1) % n, after = (k + 1) % n;
    const Vector& p = places[static_cast<std::size_t>(k)];
    CurveControlPoint control;
    control.position = p;
    control.inTangent = TangentTowards(contour[before], places[static_cast<std::size_t>(before)], p);
    control.outTangent = TangentTowards(contour[after], places[static_cast<std::size_t>(after)], p);
    control.autoInTangent = control.inTangent;
    control.autoOutTangent = control.outTangent;
    control.weight = 1.0;
    control.selectionWeight = 1.0;
    control.flags = 0;
    // The fragment still belongs to this function, so it is freed before null reports the failure.
    if (!fragment->points.Add(control)) {
      delete fragment;
      return nullptr;
    }
  }
  // The points already carry tangents taken from the glyph, so no UpdateTangents call follows as
  // it does for the gear and the spiral.
  if (reverse) fragment->Reverse();
  fragment->closed = true;
  fragment->degree = NodeCurveText::kOutlineDegree;
  return fragment;
}

}  // namespace

BaseClass* NodeCurveText::New() { return new (std::nothrow) NodeCurveText; }

bool NodeCurveText::RegisterTemplate() {
  auto* text = new (std::nothrow) AttributeTemplate(u"Text", kClassId);
  if (!text) return false;
  text->AddString(kFaceId, u"Times New Roman");
  text->AddBool(kBoldId, false);
  text->AddBool(kItalicId, false);
  text->AddString(kTextId, u"Text");
  text->AddAnimatedFloat(u"Kerning", kKerningId, 0.05, -0.1, 10.0, 0.01, 0.01);
  text->AddAnimatedFloat(u"Tilt", kTiltId, 0.0, -kMaximumTilt, kMaximumTilt, 0.1, 0.1);
  text->AddAnimatedInt(u"Plane", kPlaneId, 0, 0, 2);
  text->AddAnimatedBool(u"Reverse", kReverseId, false);
  ::QEL::RegisterTemplate(text);
  return true;
}

AttributeTemplate* NodeCurveText::FindTemplate() { return ::QEL::FindTemplate(kClassId); }
NodeCurveText* NodeCurveText::Create(Document* document) { return CreateOfType<NodeCurveText>(document); }

String NodeCurveText::GetClassName() const { return u"NodeCurveText"; }
std::int32_t NodeCurveText::GetClassId() const { return kClassId; }
bool NodeCurveText::Init() { return InitGenerator(kClassId, u"Text", false); }
std::int32_t NodeCurveText::GetIconId() const { return 70; }

// Stores the three values that BuildTextCurve reads for its layout; false means that the class
// group is missing and nothing was stored.
bool NodeCurveText::SetFont(const String& face, bool bold, bool italic) {
  DataContainer* values = GetLevel3Attributes();
  if (!values) return false;
  values->SetString(kFaceId, face);
  values->SetBool(kBoldId, bold);
  values->SetBool(kItalicId, italic);
  return true;
}

CustomDataCurve* NodeCurveText::BuildTextCurve(const String& text, double kerning, double tilt, std::int32_t plane,
                                               bool reverse) const {
  auto* curve = new (std::nothrow) CustomDataCurve;
  if (!curve) return nullptr;
  const DataContainer* values = GetLevel3Attributes();
  // A missing group gives an empty curve and not null, since null stands for lack of memory.
  if (!values) return curve;
  GlyphLayout layout(values->GetString(kFaceId), values->GetBool(kBoldId), values->GetBool(kItalicId));
  // The tangent is computed once here and applied to each point by GlyphLayout::Place, separately
  // from the kerning, which goes to Start.
  const double tanTilt = GlyphLayout::TiltTangent(tilt);
  layout.Start(text, kerning);
  const GlyphOutline* glyph = nullptr;
  double pen = 0.0, scale = 0.0;
  std::vector<Vector> places;
  // Start has to come before the first Next. A glyph without contours adds no fragment.
  while (layout.Next(glyph, pen, scale)) {
    for (std::int32_t c = 0; c < glyph->GetContourCount(); ++c) {
      CurveFragment* fragment = OutlineFragment((*glyph)[c], tanTilt, scale, pen, plane, reverse, places);
      if (!fragment || !curve->GetFragments().Add(fragment)) {
        // Either the fragment was not made, where deleting null does nothing, or the list did not
        // take it and it is still owned here.
        delete fragment;
        delete curve;
        return nullptr;
      }
    }
  }
  return curve;
}

CustomData* NodeCurveText::BuildGeometry(bool) {
  const GeneratorValues values = ReadValues();
  const DataContainer* group = GetLevel3Attributes();
  double tilt = values.GetFloat(kTiltId);
  // The stored value is limited again before use: a tilt of 75 is built as 60 and one of -75 as
  // -60.
  if (tilt > kMaximumTilt) tilt = kMaximumTilt;
  if (tilt < -kMaximumTilt) tilt = -kMaximumTilt;
  CustomDataCurve* curve = BuildTextCurve(group ? group->GetString(kTextId) : String(), values.GetFloat(kKerningId),
                                          tilt, values.GetCount(kPlaneId), values.GetBool(kReverseId));
  if (curve) FinishCurve(*curve);
  return curve;
}

void NodeCurveText::AddClassPanel(Dialog& dialog, Control* parent) {
  Control* group = AddClassGroupRow(dialog, parent, kClassId, &textGroupCollapsed);
  dialog.AddEdit(group, kFaceId, Dialog::kEditFont, 0, true, true);
  dialog.AddEdit(group, kTextId, Dialog::kEditPlain, 0, true, false);
  dialog.AddEdit(group, kKerningId, Dialog::kEditNumeric, 0, true, false);
  dialog.AddEdit(group, kTiltId, Dialog::kEditNumeric, 3, true, false);
  dialog.AddSeparator(group, kFirstSeparator);
  dialog.AddCombo(group, kPlaneId);
  dialog.AddCheckBox(group, kReverseId);
}

}  // namespace QEL
