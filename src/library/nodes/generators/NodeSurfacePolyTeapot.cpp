/*
 * Builds a teapot mesh from fixed tables of points and faces, with the lid as an optional second
 * part. The template sets the defaults and limits of two attributes, and the panel, the handles
 * and the build then address them by the same ids. A build reads the current values, copies the
 * body at the chosen scale, gives it shading group 1, appends the lid as group 2 and hands the
 * mesh to the shared finishing step. Init must have made the class group and the two shading
 * groups that the build refers to.
 */
#include "library/nodes/generators/NodeSurfacePolyTeapot.h"

#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/gui/Dialog.h"
#include "library/nodes/HandleList.h"
#include "library/nodes/generators/GeneratorEvent.h"
#include "library/nodes/generators/TeapotTables.h"

namespace QEL {

namespace {

// One byte for the whole program, so the panels of different teapots share the fold state of their
// group.
std::uint8_t collapsed = 0;

// Init stores this under kAngleValueId in the third-level attributes, in place of what the base
// class left there.
constexpr double kTeapotAngle = 40.0;

}  // namespace

NodeSurfacePolyTeapot* NodeSurfacePolyTeapot::Create(Document* document) {
  return static_cast<NodeSurfacePolyTeapot*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolyTeapot::New() { return new (std::nothrow) NodeSurfacePolyTeapot; }

bool NodeSurfacePolyTeapot::RegisterTemplate() {
  auto* teapot = new (std::nothrow) AttributeTemplate(u"Teapot", kClassId);
  if (!teapot) return false;
  teapot->AddAnimatedFloat(u"Size Scale", kSizeScaleId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  teapot->AddAnimatedBool(u"Top Orientation", kTopOrientationId, true);
  // The qualifier is needed: inside the class the bare name finds the member function, which takes
  // no argument.
  QEL::RegisterTemplate(teapot);
  return true;
}

AttributeTemplate* NodeSurfacePolyTeapot::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeSurfacePolyTeapot::GetClassName() const { return u"NodeSurfacePolyTeapot"; }
std::int32_t NodeSurfacePolyTeapot::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyTeapot::GetIconId() const { return kIconId; }

// The base Init runs first because the third-level attributes are read straight after it. A
// missing third-level group just skips the angle, while a failure to add the fourth-level group
// fails the whole Init.
bool NodeSurfacePolyTeapot::Init() {
  if (!NodeSurfacePoly::Init()) return false;
  if (DataContainer* poly = GetLevel3Attributes()) poly->SetFloat64(kAngleValueId, kTeapotAngle);
  if (!AddClassGroup(ClassLevel::Fourth, kClassId, u"Teapot")) return false;
  // The numbers 1 and 2 must stay in step with those BuildGeometry gives to the body and the lid.
  AddShadingGroup(1, u"Main Surface");
  AddShadingGroup(2, u"Top Surface");
  return true;
}

Dialog* NodeSurfacePolyTeapot::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (dialog) AddGeneratorPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolyTeapot::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsed);
  dialog.AddEdit(group, kSizeScaleId, Dialog::kEditNumeric, 0, true, false);
  dialog.AddCheckBox(group, kTopOrientationId);
}

HandleList* NodeSurfacePolyTeapot::GetHandles(ControlView3D*) {
  HandleList* handles = NewHandles({{kSizeScaleId, 0.0}, {kTopOrientationId, 1.0}},
                                   {{u"Scale", kSizeScaleId, 0, false, 0.0, kHandleLimit, 0}});
  if (handles) handles->flags = HandleList::kKeepOrientation;
  return handles;
}

CustomDataSurfacePoly* NodeSurfacePolyTeapot::BuildTeapotMesh(double scale, const double (*positions)[3],
                                                              const double (*textureValues)[3],
                                                              const std::int32_t (*faceCorners)[4],
                                                              const std::int32_t (*textureCorners)[4],
                                                              std::int32_t positionCount,
                                                              std::int32_t textureCount, std::int32_t faceCount,
                                                              std::int32_t textureFaceCount) {
  auto* mesh = new (std::nothrow) CustomDataSurfacePoly;
  if (!mesh) return nullptr;
  // Positions and texture values have separate corner lists, so faces that share a point can still
  // hold different texture values there.
  SurfaceChannel* points = mesh->CreateChannel(CustomDataSurfacePoly::SlotPositions, positionCount, faceCount);
  SurfaceChannel* mapping =
      mesh->CreateChannel(CustomDataSurfacePoly::SlotMapping0, textureCount, textureFaceCount);
  if (!points || !mapping || !mesh->GetVertices().Resize(positionCount) || !mesh->GetFaces().Resize(faceCount)) {
    delete mesh;
    return nullptr;
  }
  // With a scale of 2 the table point (0.5, 1, 0) becomes (1, 2, 0).
  for (std::int32_t i = 0; i < positionCount; ++i)
    points->values[i] = {positions[i][0] * scale, positions[i][1] * scale, positions[i][2] * scale, 1.0};
  // The flip turns a table v of 0.25 into 0.75; the third table value is dropped.
  for (std::int32_t i = 0; i < textureCount; ++i)
    mapping->values[i] = {textureValues[i][0], 1.0 - textureValues[i][1], 0.0, 1.0};
  for (std::int32_t f = 0; f < faceCount; ++f)
    points->corners[f] = CornerQuad{{faceCorners[f][0], faceCorners[f][1], faceCorners[f][2], faceCorners[f][3]}};
  for (std::int32_t f = 0; f < textureFaceCount; ++f) {
    mapping->corners[f] =
        CornerQuad{{textureCorners[f][0], textureCorners[f][1], textureCorners[f][2], textureCorners[f][3]}};
  }
  mesh->WeldVertices(kWeldTolerance, true);
  return mesh;
}

CustomDataSurfacePoly* NodeSurfacePolyTeapot::BuildTeapotMesh(double scale, const TeapotTable& table) {
  // The last four arguments are integers of one type, so a swapped pair would compile and read
  // past a table.
  return BuildTeapotMesh(scale, table.positions, table.textureValues, table.faceCorners, table.textureCorners,
                         table.positionCount, table.textureCount, table.faceCount, table.textureFaceCount);
}

CustomData* NodeSurfacePolyTeapot::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Teapot", GetName());
  const GeneratorValues values = ReadValues(kClassId);
  const double scale = values.GetFloat(kSizeScaleId);
  CustomDataSurfacePoly* mesh = BuildTeapotMesh(scale, TeapotBodyTable);
  if (!mesh) return nullptr;
  // This must come before the lid is appended, since it marks the mesh as a whole and would put
  // the lid in group 1 too.
  SetShadingGroup(*mesh, 1);
  // The lid uses the body's scale, so the two keep their fit at other sizes.
  if (values.GetBool(kTopOrientationId)) AppendPart(*mesh, BuildTeapotMesh(scale, TeapotLidTable), 2);
  FinishMesh(*mesh, false);
  return mesh;
}

}  // namespace QEL
