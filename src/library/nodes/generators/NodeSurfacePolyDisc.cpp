/*
 * Makes a flat ring or full disc of quads at y = 0 and supplies the template, panel and handles
 * for its radii, segments and angles. OnAttributesChanged puts the two radii in order before the
 * base class reacts to an edit. BuildGeometry makes one mesh with one shading group and welds it,
 * which closes the seam of a full turn and gathers a zero inner radius into a centre point.
 */
#include "library/nodes/generators/NodeSurfacePolyDisc.h"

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

std::uint8_t collapsedGroup = 0;
std::uint8_t collapsedSweep = 0;

constexpr double kPi = std::numbers::pi;

}  // namespace

NodeSurfacePolyDisc* NodeSurfacePolyDisc::Create(Document* document) {
  return static_cast<NodeSurfacePolyDisc*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolyDisc::New() { return new (std::nothrow) NodeSurfacePolyDisc; }

bool NodeSurfacePolyDisc::RegisterTemplate() {
  auto* disc = new (std::nothrow) AttributeTemplate(u"Disc", kClassId);
  if (!disc) return false;
  disc->AddAnimatedFloat(u"Radius - Inner", kRadiusInnerId, 0.0, 0.0, 10000.0, 0.01, 0.01);
  disc->AddAnimatedFloat(u"Radius - Outer", kRadiusOuterId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  disc->AddAnimatedInt(u"Rotation Segments", kRotationSegmentsId, 18, 3, 100);
  disc->AddAnimatedInt(u"Disc Segments", kDiscSegmentsId, 2, 1, 100);
  // The sweep rows are added one by one here, without a row for cut surfaces: a flat shape has no
  // open side to close.
  disc->AddAnimatedBool(u"Enable Sweep", kEnableSweepId, false);
  disc->AddAnimatedFloat(u"Start Sweep Angle", kStartSweepAngleId, 0.0, 0.0, 360.0, 0.1, 0.1);
  disc->AddAnimatedFloat(u"End Sweep Angle", kEndSweepAngleId, 360.0, 0.0, 360.0, 0.1, 0.1);
  // The namespace must be spelled out, because the member of the same name hides the free
  // function. The template is handed over and not deleted here.
  QEL::RegisterTemplate(disc);
  return true;
}

AttributeTemplate* NodeSurfacePolyDisc::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeSurfacePolyDisc::GetClassName() const { return u"NodeSurfacePolyDisc"; }
std::int32_t NodeSurfacePolyDisc::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyDisc::GetIconId() const { return kIconId; }

bool NodeSurfacePolyDisc::IsAttributeEnabled(std::int32_t attributeId) {
  return IsSweepRowEnabled(attributeId, kEndSweepAngleId);
}

void NodeSurfacePolyDisc::OnAttributesChanged(std::int32_t attributeId) {
  if (DataContainer* values = GetLevel4Attributes()) {
    const double inner = values->GetFloat64(kRadiusInnerId);
    const double outer = values->GetFloat64(kRadiusOuterId);
    // The radius being edited wins and the other follows: setting the outer one to 0.3 while the
    // inner is 0.5 lowers the inner to 0.3. Equal radii are left alone. This runs before the base
    // call so that the base class meets ordered values.
    if (inner > outer) {
      if (attributeId == kRadiusOuterId) values->SetFloat64(kRadiusInnerId, outer);
      if (attributeId == kRadiusInnerId) values->SetFloat64(kRadiusOuterId, inner);
    }
  }
  NodeSurfaceGenerator::OnAttributesChanged(attributeId);
}

bool NodeSurfacePolyDisc::Init() {
  if (!InitGenerator(kClassId, u"Disc", {u"Main Surface"})) return false;
  SetDoubleSided(true);
  return true;
}

Dialog* NodeSurfacePolyDisc::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (dialog) AddGeneratorPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolyDisc::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsedGroup);
  AddEdits(dialog, group, {kRadiusInnerId, kRadiusOuterId});
  dialog.AddSeparator(group, kSeparatorIds[0]);
  AddEdits(dialog, group, {kRotationSegmentsId, kDiscSegmentsId});
  dialog.AddSeparator(group, kSeparatorIds[1]);
  Control* sweep = dialog.AddSection(group, kSweepSectionId, &collapsedSweep);
  dialog.AddCheckBox(sweep, kEnableSweepId);
  AddEdits(dialog, sweep, {kStartSweepAngleId, kEndSweepAngleId}, kAngleEdit);
}

HandleList* NodeSurfacePolyDisc::GetHandles(ControlView3D*) {
  HandleRow inner{u"Inner Radius", kRadiusInnerId, 1, false, 0.0, kHandleLimit, 0};
  // The outer radius is named as the upper limit, so the handle follows the same order rule as
  // OnAttributesChanged.
  inner.upperLimitId = kRadiusOuterId;
  return NewHandles({{kRadiusOuterId, 0.0}, {kRadiusInnerId, 0.0}},
                    {{u"Outer Radius", kRadiusOuterId, 0, false, 0.0, kHandleLimit, 0}, inner});
}

CustomDataSurfacePoly* NodeSurfacePolyDisc::BuildDisc(double inner, double outer, double startAngle, double endAngle,
                                                      std::int32_t nr, std::int32_t nd) {
  const double a0 = startAngle * 2 * kPi / 360;
  const double dA = (endAngle - startAngle) * 2 * kPi / (nr * 360.0);
  const std::int32_t row = nr + 1;
  GeneratorMesh disc(row * (nd + 1), nr * nd);
  if (!disc.IsValid()) return nullptr;
  for (std::int32_t j = 0; j <= nd; ++j) {
    // With inner 0, outer 1 and two disc segments the rings lie at 0, 0.5 and 1. At radius 0 the
    // nr + 1 points of the ring coincide but stay separate until BuildGeometry welds them.
    const double radius = inner + j * (outer - inner) / nd;
    for (std::int32_t k = 0; k <= nr; ++k) {
      const double a = a0 + k * dA;
      const double x = std::cos(a) * radius;
      const double z = std::sin(a) * radius;
      // Both coordinates are scaled by outer, not by the ring's own radius, so a larger inner
      // radius cuts a hole in the texture instead of squeezing it.
      disc.SetPoint(j * row + k, x, 0.0, z, GeneratorMesh::MapToUnit(x, outer), GeneratorMesh::MapToUnit(-z, outer));
    }
  }
  for (std::int32_t j = 0; j < nd; ++j) {
    for (std::int32_t k = 0; k < nr; ++k) {
      const std::int32_t v = j * row + k;
      disc.SetFace(j * nr + k, v + 1, v, v + row, v + row + 1);
    }
  }
  return disc.Take();
}

CustomData* NodeSurfacePolyDisc::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Disc", GetName());
  const GeneratorValues values = ReadValues(kClassId);
  const bool sweep = values.GetBool(kEnableSweepId);
  CustomDataSurfacePoly* mesh =
      BuildDisc(values.GetFloat(kRadiusInnerId), values.GetFloat(kRadiusOuterId),
                sweep ? values.GetFloat(kStartSweepAngleId) : 0.0, sweep ? values.GetFloat(kEndSweepAngleId) : 360.0,
                values.GetCount(kRotationSegmentsId), values.GetCount(kDiscSegmentsId));
  if (!mesh) return nullptr;
  SetShadingGroup(*mesh, 1);
  mesh->WeldVertices(kWeldTolerance, true);
  mesh->FixDegenerateQuads();
  // The disc has just been welded, whatever its attributes say, so FinishMesh gets false where the
  // cylinder passes its seam setting.
  FinishMesh(*mesh, false);
  return mesh;
}

}  // namespace QEL
