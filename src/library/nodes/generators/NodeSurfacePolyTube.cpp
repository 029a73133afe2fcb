/*
 * Generates a tube, straight or conical, from four radii and a height, and supplies the template,
 * panel and handles for editing it. BuildGeometry reads the attributes and assembles up to six
 * parts: outer and inner wall, top and bottom cap, and two cut surfaces for a sweep. Each part is
 * a grid whose faces come from SetGridFaces, and a flip flag turns the facing of a part that looks
 * the other way. Neighbouring parts use the same segment counts and the same position formulas, so
 * their border points coincide. A change to one radius may also move its partner, which keeps the
 * inside from exceeding the outside.
 */
#include "library/nodes/generators/NodeSurfacePolyTube.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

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

std::uint8_t collapsed = 0;
std::uint8_t sweepCollapsed = 0;

// The corner order all three parts share: quads between rows of count + 1 points; the wall
// numbers its faces row by row, the cap and the cut surface column by column.
void SetGridFaces(GeneratorMesh& out, std::int32_t count, std::int32_t rows, bool flip, bool byColumn) {
  // Expects the points laid out row by row with count + 1 per row; the extra point closes the last
  // quad, so no index wraps round.
  for (std::int32_t j = 0; j < rows; ++j) {
    for (std::int32_t k = 0; k < count; ++k) {
      const std::int32_t v = j * (count + 1) + k, next = v + count + 1;
      // Both numberings fill 0 to count * rows - 1 without gaps. With count 18 and 2 rows, the
      // quad at row 1, column 3 is face 1 * 18 + 3 = 21 by row and 3 * 2 + 1 = 7 by column.
      const std::int32_t face = byColumn ? k * rows + j : j * count + k;
      // The two orders visit the same four corners in opposite directions, which is what turns the
      // face round.
      if (flip) {
        out.SetFace(face, v, v + 1, next + 1, next);
      } else {
        out.SetFace(face, v + 1, v, next, next + 1);
      }
    }
  }
}

}  // namespace

NodeSurfacePolyTube* NodeSurfacePolyTube::Create(Document* document) {
  return static_cast<NodeSurfacePolyTube*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolyTube::New() { return new (std::nothrow) NodeSurfacePolyTube; }

bool NodeSurfacePolyTube::RegisterTemplate() {
  auto* tube = new (std::nothrow) AttributeTemplate(u"Tube", kClassId);
  if (!tube) return false;
  tube->AddAnimatedFloat(u"Radius Top Outside", kRadiusTopOutsideId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  tube->AddAnimatedFloat(u"Radius Top Inside", kRadiusTopInsideId, 0.5, 0.0, 10000.0, 0.01, 0.01);
  tube->AddAnimatedFloat(u"Radius Bottom Outside", kRadiusBottomOutsideId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  tube->AddAnimatedFloat(u"Radius Bottom Inside", kRadiusBottomInsideId, 0.5, 0.0, 10000.0, 0.01, 0.01);
  // Negative heights are allowed; BuildGeometry answers them by reversing the flip flags.
  tube->AddAnimatedFloat(u"Height", kHeightId, 2.0, -10000.0, 10000.0, 0.01, 0.01);
  tube->AddAnimatedInt(u"Radius Segments", kRadiusSegmentsId, 18, 3, 100);
  tube->AddAnimatedInt(u"Height Segments", kHeightSegmentsId, 1, 1, 100);
  tube->AddAnimatedInt(u"Cap Segments", kCapSegmentsId, 1, 1, 100);
  tube->AddAnimatedBool(u"Top Cap", kTopCapId, true);
  tube->AddAnimatedBool(u"Bottom Cap", kBottomCapId, true);
  tube->AddAnimatedBool(u"Weld Seams", kWeldSeamsId, true);
  tube->AddAnimatedBool(u"Origin Center", kOriginCenterId, true);
  AddSweepRows(*tube);
  // Qualified because the static member of the same name would otherwise hide the function that
  // takes the template.
  QEL::RegisterTemplate(tube);
  return true;
}

AttributeTemplate* NodeSurfacePolyTube::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeSurfacePolyTube::GetClassName() const { return u"NodeSurfacePolyTube"; }
std::int32_t NodeSurfacePolyTube::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyTube::GetIconId() const { return kIconId; }

bool NodeSurfacePolyTube::IsAttributeEnabled(std::int32_t attributeId) {
  // The sweep section ends with the end angle here, as this generator adds no sweep row of its own
  // after the shared ones.
  return IsSweepRowEnabled(attributeId, kEndSweepAngleId);
}

void NodeSurfacePolyTube::OnAttributesChanged(std::int32_t attributeId) {
  struct Pair {
    std::int32_t outside;
    std::int32_t inside;
  };
  if (DataContainer* values = GetLevel4Attributes()) {
    // The radius just edited wins and its partner follows. Lowering the outside to 0.4 with the
    // inside at 0.5 sets the inside to 0.4; raising the inside to 1.2 with the outside at 1.0 sets
    // the outside to 1.2. Edits to other attributes leave all four radii alone.
    for (const Pair pair : {Pair{kRadiusTopOutsideId, kRadiusTopInsideId},
                            Pair{kRadiusBottomOutsideId, kRadiusBottomInsideId}}) {
      const double outside = values->GetFloat64(pair.outside);
      const double inside = values->GetFloat64(pair.inside);
      if (attributeId == pair.outside && outside < inside) values->SetFloat64(pair.inside, outside);
      if (attributeId == pair.inside && inside > outside) values->SetFloat64(pair.outside, inside);
    }
  }
  // Called last, so the base class finds the radii already corrected, and called even when there
  // are no attributes.
  NodeSurfaceGenerator::OnAttributesChanged(attributeId);
}

bool NodeSurfacePolyTube::Init() {
  // The order of the names follows the part numbers 1 to 6 that BuildGeometry assigns.
  return InitGenerator(kClassId, u"Tube",
                       {u"Outside Surface", u"Inside Surface", u"Top Surface", u"Bottom Surface",
                        u"Sweep Surface - Start", u"Sweep Surface - End"});
}

Dialog* NodeSurfacePolyTube::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (dialog) AddGeneratorPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolyTube::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsed);
  AddEdits(dialog, group,
           {kRadiusTopOutsideId, kRadiusTopInsideId, kRadiusBottomOutsideId, kRadiusBottomInsideId, kHeightId});
  dialog.AddSeparator(group, kSeparatorIds[0]);
  AddEdits(dialog, group, {kRadiusSegmentsId, kHeightSegmentsId, kCapSegmentsId});
  dialog.AddSeparator(group, kSeparatorIds[1]);
  AddCheckBoxes(dialog, group, {kTopCapId, kBottomCapId, kWeldSeamsId, kOriginCenterId});
  Control* sweep = dialog.AddSection(group, kSweepSectionId, &sweepCollapsed);
  AddCheckBoxes(dialog, sweep, {kEnableSweepId, kCreateSweepSurfaceId});
  AddEdits(dialog, sweep, {kStartSweepAngleId, kEndSweepAngleId}, kAngleEdit);
}

HandleList* NodeSurfacePolyTube::GetHandles(ControlView3D*) {
  HandleRow topInside{u"Inner Radius", kRadiusTopInsideId, 1, false, 0.0, kHandleLimit, 0};
  // Ties the inner handle's upper limit to the outside radius of the same end, in line with the
  // rule in OnAttributesChanged.
  topInside.upperLimitId = kRadiusTopOutsideId;
  HandleRow bottomInside{u"", kRadiusBottomInsideId, 1, false, 0.0, kHandleLimit, 0};
  bottomInside.upperLimitId = kRadiusBottomOutsideId;
  return NewHandles({{kRadiusTopOutsideId, 0.0},
                     {kRadiusTopInsideId, 0.0},
                     {kRadiusBottomOutsideId, 0.0},
                     {kRadiusBottomInsideId, 0.0},
                     {kHeightId, 0.0},
                     {kOriginCenterId, 0.0}},
                    {{u"Outer Radius", kRadiusTopOutsideId, 0, false, 0.0, kHandleLimit, 0},
                     {u"", kRadiusBottomOutsideId, 0, false, 0.0, kHandleLimit, 0},
                     topInside,
                     bottomInside,
                     {u"Height", kHeightId, 2, true, -kHandleLimit, kHandleLimit, 2}});
}

CustomDataSurfacePoly* NodeSurfacePolyTube::BuildTubeWall(double radiusTop, double radiusBottom, double height,
                                                          double startAngle, double endAngle,
                                                          std::int32_t radiusSegments, std::int32_t heightSegments,
                                                          bool flip, bool originCenter) {
  const std::int32_t nr = radiusSegments, nh = heightSegments;
  // The column at nr is a separate point even on a full turn, so u can reach 1 there while the
  // first column holds 0.
  GeneratorMesh out((nr + 1) * (nh + 1), nr * nh);
  if (!out.IsValid()) return nullptr;
  const double a0 = startAngle * kRadiansPerDegree;
  const double step = (endAngle - startAngle) * kRadiansPerDegree / nr;
  // Half the height moves the base to the origin: a height of 2 spans 1 down to -1 when centred
  // and 2 down to 0 otherwise. For -2 the uncentred wall runs from -2 to 0, so row 0 is then the
  // lower one.
  const double lift = originCenter ? 0.0 : height / 2.0;
  for (std::int32_t j = 0; j <= nh; ++j) {
    const double t = static_cast<double>(j) / nh;
    // Row 0 has the top radius and row nh the bottom one, with a straight slope between.
    const double radius = radiusTop + (radiusBottom - radiusTop) * t;
    for (std::int32_t k = 0; k <= nr; ++k) {
      const double a = a0 + k * step;
      out.SetPoint(j * (nr + 1) + k, std::cos(a) * radius, (0.5 - t) * height + lift, std::sin(a) * radius,
                   static_cast<double>(k) / nr, t);
    }
  }
  SetGridFaces(out, nr, nh, flip, false);
  CustomDataSurfacePoly* wall = out.Take();
  // Welding joins the first and last columns of a full turn, whatever the weld attribute says. It
  // goes before the quad repair because merging points is what can leave a quad with coinciding
  // corners.
  wall->WeldVertices(kWeldTolerance, true);
  wall->FixDegenerateQuads();
  return wall;
}

CustomDataSurfacePoly* NodeSurfacePolyTube::BuildTubeCap(double outerRadius, double innerRadius, double y,
                                                         double startAngle, double endAngle,
                                                         std::int32_t radiusSegments, std::int32_t capSegments,
                                                         bool flip) {
  const std::int32_t nr = radiusSegments, ns = capSegments;
  GeneratorMesh out((nr + 1) * (ns + 1), nr * ns);
  if (!out.IsValid()) return nullptr;
  const double a0 = startAngle * kRadiansPerDegree;
  const double step = (endAngle - startAngle) * kRadiansPerDegree / nr;
  // Scales the map by the larger radius, whichever side that is, as nothing in this builder
  // requires the outer one to be larger.
  const double maxR = std::max(outerRadius, innerRadius);
  for (std::int32_t j = 0; j <= ns; ++j) {
    // Rows run from the outer edge inwards: radii 1 and 0.5 with two segments give 1, 0.75 and
    // 0.5.
    const double rho = innerRadius + (1.0 - static_cast<double>(j) / ns) * (outerRadius - innerRadius);
    for (std::int32_t k = 0; k <= nr; ++k) {
      const double a = a0 + k * step;
      const double x = std::cos(a) * rho, z = std::sin(a) * rho;
      const double v = GeneratorMesh::MapToUnit(z, maxR);
      // A flipped cap faces the other way, so v is mirrored along with the corner order.
      out.SetPoint(j * (nr + 1) + k, x, y, z, GeneratorMesh::MapToUnit(x, maxR), flip ? 1.0 - v : v);
    }
  }
  SetGridFaces(out, nr, ns, flip, true);
  return out.Take();
}

CustomDataSurfacePoly* NodeSurfacePolyTube::BuildTubeSweepSurface(double radiusTopOutside, double radiusTopInside,
                                                                  double radiusBottomOutside,
                                                                  double radiusBottomInside, double height,
                                                                  double angle, std::int32_t heightSegments,
                                                                  std::int32_t capSegments, bool flip,
                                                                  bool originCenter) {
  const std::int32_t nh = heightSegments, ns = capSegments;
  // Here a row runs down the height and the rows step from outside to inside, so the height count
  // takes the place that the radius count has in the other parts.
  GeneratorMesh out((nh + 1) * (ns + 1), nh * ns);
  if (!out.IsValid()) return nullptr;
  const double a = angle * kRadiansPerDegree;
  // One scale from all four radii keeps u comparable between the top and bottom of a conical cut.
  const double maxR =
      std::max(std::max(radiusTopOutside, radiusTopInside), std::max(radiusBottomOutside, radiusBottomInside));
  const double lift = originCenter ? 0.0 : height / 2.0;
  for (std::int32_t j = 0; j <= ns; ++j) {
    const double s = 1.0 - static_cast<double>(j) / ns;
    // Each row first finds its own radius at both ends, then slopes between them as the walls do.
    // With s = 0.5, top radii 1 and 0.5 and bottom radii 2 and 1, the row runs from 0.75 to 1.5.
    const double top = radiusTopInside + s * (radiusTopOutside - radiusTopInside);
    const double bottom = radiusBottomInside + s * (radiusBottomOutside - radiusBottomInside);
    for (std::int32_t k = 0; k <= nh; ++k) {
      const double t = static_cast<double>(k) / nh;
      const double rho = top + (bottom - top) * t;
      const double u = GeneratorMesh::MapToUnit(rho, maxR);
      // The height formula must stay the same as in BuildTubeWall, or the cut's edges leave the
      // wall's.
      out.SetPoint(j * (nh + 1) + k, std::cos(a) * rho, (0.5 - t) * height + lift, std::sin(a) * rho,
                   flip ? 1.0 - u : u, t);
    }
  }
  SetGridFaces(out, nh, ns, flip, true);
  return out.Take();
}

CustomData* NodeSurfacePolyTube::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Tube", GetName());
  const GeneratorValues values = ReadValues(kClassId);
  // Raises small radii to the minimum before any part is built, so walls, caps and cuts agree on
  // the raised value.
  const double topOutside = std::max(values.GetFloat(kRadiusTopOutsideId), kMinimumRadius);
  const double topInside = std::max(values.GetFloat(kRadiusTopInsideId), kMinimumRadius);
  const double bottomOutside = std::max(values.GetFloat(kRadiusBottomOutsideId), kMinimumRadius);
  const double bottomInside = std::max(values.GetFloat(kRadiusBottomInsideId), kMinimumRadius);
  const double height = values.GetFloat(kHeightId);
  // A negative height turns the tube upside down, which would leave its faces looking inwards;
  // every flip flag below is therefore neg or its opposite.
  const bool neg = height < 0.0;
  const std::int32_t nr = values.GetCount(kRadiusSegmentsId);
  const std::int32_t nh = values.GetCount(kHeightSegmentsId);
  const std::int32_t ns = values.GetCount(kCapSegmentsId);
  const bool centred = values.GetBool(kOriginCenterId);
  const bool sweep = values.GetBool(kEnableSweepId);
  // Without a sweep the builders get a full turn and need no flag of their own.
  const double start = sweep ? values.GetFloat(kStartSweepAngleId) : 0.0;
  const double end = sweep ? values.GetFloat(kEndSweepAngleId) : 360.0;

  CustomDataSurfacePoly* mesh = BuildTubeWall(topOutside, bottomOutside, height, start, end, nr, nh, neg, centred);
  if (!mesh) return nullptr;
  SetShadingGroup(*mesh, 1);
  // The inner wall takes the opposite flip, as it faces the bore.
  AppendPart(*mesh, BuildTubeWall(topInside, bottomInside, height, start, end, nr, nh, !neg, centred), 2);
  if (values.GetBool(kTopCapId)) {
    // Equals the height of the wall's row 0: for an uncentred height of 2 the wall gives 0.5 * 2 +
    // 1 = 2, and the cap lies at 2 as well.
    const double y = centred ? height / 2.0 : height;
    AppendPart(*mesh, BuildTubeCap(topOutside, topInside, y, start, end, nr, ns, !neg), 3);
  }
  if (values.GetBool(kBottomCapId)) {
    // Matches the wall's last row, which lies at 0 when the tube is not centred.
    const double y = centred ? -height / 2.0 : 0.0;
    AppendPart(*mesh, BuildTubeCap(bottomOutside, bottomInside, y, start, end, nr, ns, neg), 4);
  }
  // Part numbers are fixed, so the cuts remain 5 and 6 even when a cap is left out.
  if (sweep && values.GetBool(kCreateSweepSurfaceId)) {
    AppendPart(*mesh,
               BuildTubeSweepSurface(topOutside, topInside, bottomOutside, bottomInside, height, start, nh, ns, neg,
                                     centred),
               5);
    // The end cut looks away from the start cut, hence the opposite flip.
    AppendPart(*mesh,
               BuildTubeSweepSurface(topOutside, topInside, bottomOutside, bottomInside, height, end, nh, ns, !neg,
                                     centred),
               6);
  }
  // Comes after the last append, because walls, caps and cuts still hold separate copies of their
  // shared borders until then.
  FinishMesh(*mesh, values.GetBool(kWeldSeamsId));
  return mesh;
}

}  // namespace QEL
