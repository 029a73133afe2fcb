/*
 * Builds a rectangular grid of quads at y = 0 from a width, a depth and a segment count for each.
 * BuildGeometry reads the attributes, works out whether the corner order must be reversed, and
 * leaves points and faces to the static BuildPlaneGrid, which needs no node. The finished grid
 * then gets a single shading group before FinishMesh completes it. The attribute ranges in
 * RegisterTemplate matter to the build: extents may be negative, while segment counts start at 1.
 */
#include "library/nodes/generators/NodeSurfacePolyPlane.h"

#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/gui/Dialog.h"
#include "library/nodes/generators/GeneratorEvent.h"
#include "library/nodes/generators/GeneratorMesh.h"

namespace QEL {

namespace {

std::uint8_t collapsed = 0;

}  // namespace

NodeSurfacePolyPlane* NodeSurfacePolyPlane::Create(Document* document) {
  return static_cast<NodeSurfacePolyPlane*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolyPlane::New() { return new (std::nothrow) NodeSurfacePolyPlane; }

bool NodeSurfacePolyPlane::RegisterTemplate() {
  auto* plane = new (std::nothrow) AttributeTemplate(u"Plane", kClassId);
  if (!plane) return false;
  plane->AddAnimatedFloat(u"Width", kWidthId, 2.0, -10000.0, 10000.0, 0.01, 0.01);
  plane->AddAnimatedFloat(u"Depth", kDepthId, 2.0, -10000.0, 10000.0, 0.01, 0.01);
  // The lower limit of 1 matters because BuildPlaneGrid divides by both segment counts.
  plane->AddAnimatedInt(u"Width Segments", kWidthSegmentsId, 1, 1, 100);
  plane->AddAnimatedInt(u"Depth Segments", kDepthSegmentsId, 1, 1, 100);
  plane->AddAnimatedBool(u"Origin Center", kOriginCenterId, true);
  QEL::RegisterTemplate(plane);
  return true;
}

AttributeTemplate* NodeSurfacePolyPlane::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeSurfacePolyPlane::GetClassName() const { return u"NodeSurfacePolyPlane"; }
std::int32_t NodeSurfacePolyPlane::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyPlane::GetIconId() const { return kIconId; }

bool NodeSurfacePolyPlane::Init() {
  if (!InitGenerator(kClassId, u"Plane", {u"Main Surface"})) return false;
  SetDoubleSided(true);
  return true;
}

Dialog* NodeSurfacePolyPlane::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (dialog) AddGeneratorPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolyPlane::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsed);
  AddEdits(dialog, group, {kWidthId, kDepthId});
  dialog.AddSeparator(group, kSeparatorIds[0]);
  AddEdits(dialog, group, {kWidthSegmentsId, kDepthSegmentsId});
  dialog.AddSeparator(group, kSeparatorIds[1]);
  dialog.AddCheckBox(group, kOriginCenterId);
}

HandleList* NodeSurfacePolyPlane::GetHandles(ControlView3D*) {
  // The origin switch appears in the first list only, as it has no handle entry of its own.
  return NewHandles({{kWidthId, 0.0}, {kDepthId, 0.0}, {kOriginCenterId, 0.0}},
                    {{u"Width and Depth", kWidthId, 0, false, -kHandleLimit, kHandleLimit, 1},
                     {u"", kDepthId, 0, false, -kHandleLimit, kHandleLimit, 2}});
}

// Points are numbered row by row along the width, but faces column by column along the depth, so
// the two index formulas differ. Both segment counts must be at least 1.
CustomDataSurfacePoly* NodeSurfacePolyPlane::BuildPlaneGrid(double width, double depth, std::int32_t nw,
                                                            std::int32_t nd, bool flip, bool originCenter) {
  GeneratorMesh grid((nw + 1) * (nd + 1), nw * nd);
  if (!grid.IsValid()) return nullptr;
  // The point formula is centred, so the other origin mode adds half an extent: a width of 2 spans
  // -1 to 1 when centred and 0 to 2 otherwise.
  const double dx = originCenter ? 0.0 : width / 2;
  const double dz = originCenter ? 0.0 : depth / 2;
  for (std::int32_t j = 0; j <= nd; ++j) {
    const double t = static_cast<double>(j) / nd;
    for (std::int32_t k = 0; k <= nw; ++k) {
      const double s = static_cast<double>(k) / nw;
      grid.SetPoint(j * (nw + 1) + k, (s - 0.5) * width + dx, 0.0, (t - 0.5) * depth + dz, s, 1.0 - t);
    }
  }
  for (std::int32_t k = 0; k < nw; ++k) {
    for (std::int32_t j = 0; j < nd; ++j) {
      // Here a is the corner one step along the width, and adding nw + 1 moves one row along the
      // depth. With nw = 2, the first face has a = 1 and corners 0, 1, 4, 3, or 1, 0, 3, 4 when
      // flipped.
      const std::int32_t a = j * (nw + 1) + k + 1;
      if (flip) {
        grid.SetFace(k * nd + j, a, a - 1, a + nw, a + nw + 1);
      } else {
        grid.SetFace(k * nd + j, a - 1, a, a + nw + 1, a + nw);
      }
    }
  }
  return grid.Take();
}

CustomData* NodeSurfacePolyPlane::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Plane", GetName());
  const GeneratorValues values = ReadValues(kClassId);
  const double width = values.GetFloat(kWidthId);
  const double depth = values.GetFloat(kDepthId);
  // One negative extent mirrors the grid and would turn its faces over, so the corner order is
  // reversed to match. Two negative extents amount to a half turn and need no flip.
  CustomDataSurfacePoly* mesh =
      BuildPlaneGrid(width, depth, values.GetCount(kWidthSegmentsId), values.GetCount(kDepthSegmentsId),
                     (depth < 0) != (width < 0), values.GetBool(kOriginCenterId));
  if (!mesh) return nullptr;
  SetShadingGroup(*mesh, 1);
  FinishMesh(*mesh, false);
  return mesh;
}

}  // namespace QEL
