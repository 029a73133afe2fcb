/*
 * Builds a box mesh out of up to six flat patches, and supplies the template, panel and handles
 * for its attributes. BuildGeometry turns the sizes into two opposite corners, describes each side
 * by an origin and two edge vectors, and has BuildPatch make the sides that are switched on. The
 * patches are collected in one mesh under fixed group numbers, and FinishMesh runs once they are
 * all in.
 */
#include "library/nodes/generators/NodeSurfacePolyCube.h"

#include <new>

#include "library/core/Vector.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/gui/Dialog.h"
#include "library/nodes/generators/GeneratorEvent.h"

namespace QEL {

namespace {

// Shared by all cube panels, since the dialog gets the address of this one byte.
std::uint8_t collapsed = 0;

}  // namespace

NodeSurfacePolyCube* NodeSurfacePolyCube::Create(Document* document) {
  return static_cast<NodeSurfacePolyCube*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolyCube::New() { return new (std::nothrow) NodeSurfacePolyCube; }

bool NodeSurfacePolyCube::RegisterTemplate() {
  auto* cube = new (std::nothrow) AttributeTemplate(u"Cube", kClassId);
  if (!cube) return false;
  // The three sizes may be negative, which mirrors the box along that axis; BuildGeometry corrects
  // the face direction for it.
  cube->AddAnimatedFloat(u"Width", kWidthId, 2.0, -10000.0, 10000.0, 0.01, 0.01);
  cube->AddAnimatedFloat(u"Height", kHeightId, 2.0, -10000.0, 10000.0, 0.01, 0.01);
  cube->AddAnimatedFloat(u"Depth", kDepthId, 2.0, -10000.0, 10000.0, 0.01, 0.01);
  cube->AddAnimatedInt(u"Width Segments", kWidthSegmentsId, 1, 1, 100);
  cube->AddAnimatedInt(u"Height Segments", kHeightSegmentsId, 1, 1, 100);
  cube->AddAnimatedInt(u"Depth Segments", kDepthSegmentsId, 1, 1, 100);
  cube->AddAnimatedBool(u"Surface Top", kSurfaceTopId, true);
  cube->AddAnimatedBool(u"Surface Bottom", kSurfaceBottomId, true);
  cube->AddAnimatedBool(u"Surface Left", kSurfaceLeftId, true);
  cube->AddAnimatedBool(u"Surface Right", kSurfaceRightId, true);
  cube->AddAnimatedBool(u"Surface Front", kSurfaceFrontId, true);
  cube->AddAnimatedBool(u"Surface Back", kSurfaceBackId, true);
  cube->AddAnimatedBool(u"Weld Seams", kWeldSeamsId, true);
  cube->AddAnimatedBool(u"Origin Center", kOriginCenterId, true);
  // Without the qualifier the name would find this member function itself, which takes no
  // argument.
  QEL::RegisterTemplate(cube);
  return true;
}

AttributeTemplate* NodeSurfacePolyCube::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeSurfacePolyCube::GetClassName() const { return u"NodeSurfacePolyCube"; }
std::int32_t NodeSurfacePolyCube::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyCube::GetIconId() const { return kIconId; }

bool NodeSurfacePolyCube::Init() {
  // This order must match the table of faces in BuildGeometry, where the position of a side gives
  // its group number.
  return InitGenerator(kClassId, u"Cube",
                       {u"Top Surface", u"Bottom Surface", u"Left Surface", u"Right Surface", u"Front Surface",
                        u"Back Surface"});
}

Dialog* NodeSurfacePolyCube::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (dialog) AddGeneratorPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolyCube::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsed);
  for (std::int32_t id : {kWidthId, kHeightId, kDepthId}) dialog.AddEdit(group, id, Dialog::kEditNumeric, 0, true, false);
  dialog.AddSeparator(group, kSeparatorIds[0]);
  for (std::int32_t id : {kWidthSegmentsId, kHeightSegmentsId, kDepthSegmentsId})
    dialog.AddEdit(group, id, Dialog::kEditNumeric, 0, true, false);
  dialog.AddSeparator(group, kSeparatorIds[1]);
  for (std::int32_t id : {kSurfaceTopId, kSurfaceBottomId, kSurfaceLeftId, kSurfaceRightId, kSurfaceFrontId,
                          kSurfaceBackId})
    dialog.AddCheckBox(group, id);
  dialog.AddSeparator(group, kSeparatorIds[2]);
  dialog.AddCheckBox(group, kWeldSeamsId);
  dialog.AddCheckBox(group, kOriginCenterId);
}

HandleList* NodeSurfacePolyCube::GetHandles(ControlView3D*) {
  return NewHandles({{kWidthId, 0.0}, {kDepthId, 0.0}, {kHeightId, 0.0}, {kOriginCenterId, 0.0}},
                    {{u"Width and Depth", kWidthId, 0, false, -kHandleLimit, kHandleLimit, 1},
                     {u"", kDepthId, 0, false, -kHandleLimit, kHandleLimit, 2},
                     {u"Height", kHeightId, 1, true, -kHandleLimit, kHandleLimit, 0}});
}

CustomData* NodeSurfacePolyCube::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Cube", GetName());
  // The mesh starts empty and is returned that way, not as null, when all six sides are switched
  // off.
  auto* mesh = new (std::nothrow) CustomDataSurfacePoly;
  if (!mesh) return nullptr;
  const GeneratorValues values = ReadValues(kClassId);
  const double w = values.GetFloat(kWidthId);
  const double h = values.GetFloat(kHeightId);
  const double d = values.GetFloat(kDepthId);
  const std::int32_t sw = values.GetCount(kWidthSegmentsId);
  const std::int32_t sh = values.GetCount(kHeightSegmentsId);
  const std::int32_t sd = values.GetCount(kDepthSegmentsId);
  const bool centred = values.GetBool(kOriginCenterId);
  // The box spans x0 to x1 and likewise in y and z. A width of 2 gives -1 to 1 when centred and 0
  // to 2 otherwise; a width of -2 swaps the ends, giving 1 to -1 or 0 to -2.
  const double x0 = centred ? -w / 2 : 0.0;
  const double y0 = centred ? -h / 2 : 0.0;
  const double z0 = centred ? -d / 2 : 0.0;
  const double x1 = centred ? w / 2 : w;
  const double y1 = centred ? h / 2 : h;
  const double z1 = centred ? d / 2 : d;
  // True when an odd number of sizes is negative. One mirrored axis turns the faces inside out,
  // and a second one turns them back: w = -2 with h = d = 2 flips, w = h = -2 with d = 2 does not.
  const bool flip = ((d < 0) != (h < 0)) != (w < 0);

  // A side starts at origin and extends by the full length of uAxis and vAxis, cut into nu and nv
  // segments. Origins have 1 as their fourth component and axes 0, so adding an axis to an origin
  // gives a point again.
  struct Face {
    std::int32_t switchId;
    Vector origin, uAxis, vAxis;
    std::int32_t nu, nv;
  };
  // The upright sides start at the top edge and go down by h. Their u axes follow one another
  // around the box, so opposite sides run in opposite directions: front along w, back along -w.
  const Face faces[] = {
      {kSurfaceTopId, {x0, y1, z1, 1}, {w, 0, 0, 0}, {0, 0, -d, 0}, sw, sd},
      {kSurfaceBottomId, {x0, y0, z0, 1}, {w, 0, 0, 0}, {0, 0, d, 0}, sw, sd},
      {kSurfaceLeftId, {x0, y1, z1, 1}, {0, 0, -d, 0}, {0, -h, 0, 0}, sd, sh},
      {kSurfaceRightId, {x1, y1, z0, 1}, {0, 0, d, 0}, {0, -h, 0, 0}, sd, sh},
      {kSurfaceFrontId, {x0, y1, z0, 1}, {w, 0, 0, 0}, {0, -h, 0, 0}, sw, sh},
      {kSurfaceBackId, {x1, y1, z1, 1}, {-w, 0, 0, 0}, {0, -h, 0, 0}, sw, sh},
  };
  std::int32_t group = 1;
  for (const Face& face : faces) {
    if (values.GetBool(face.switchId))
      AppendPart(*mesh, BuildPatch(face.origin, face.uAxis, face.vAxis, face.nu, face.nv, flip), group);
    // Counted for skipped sides too, so that each side keeps its number and name: with the top
    // switched off the bottom is still 2.
    ++group;
  }
  // Has to follow the loop, because neighbouring sides each bring their own points along a shared
  // edge.
  FinishMesh(*mesh, values.GetBool(kWeldSeamsId));
  return mesh;
}

}  // namespace QEL
