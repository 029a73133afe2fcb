/*
 * Drives the axis deformers from one Description per class: the panel, the enabling of the bound
 * rows and the attribute reads follow its ids. ReadAxisValues fills the common part of a snapshot
 * from the level 3 attributes, and a derived class's point formula then works from that snapshot
 * with the static axis helpers. The folded state of the panel sections is kept per class for the
 * whole process, not per node.
 */
#include "library/nodes/modifiers/NodeModifierAxis.h"

#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/CustomData.h"
#include "library/data/DataContainer.h"
#include "library/gui/Dialog.h"
#include "library/nodes/generators/GeneratorValues.h"
#include "library/nodes/modifiers/ModifierEvent.h"

namespace QEL {

namespace {

// The X-Form rows of a deformer's panel: translation, rotation with its order, scale, shear.
constexpr std::int32_t kXFormRows = 15;

// The sections' folded state, one slot per deformer class and section.
std::uint8_t collapsedSections[16][4] = {};

}  // namespace

// Keeps a reference, not a copy, so the description must outlive the node; the bend passes a
// namespace-scope constant.
NodeModifierAxis::NodeModifierAxis(const Description& classDescription) : description(classDescription) {}

String NodeModifierAxis::GetClassName() const { return description.className; }
std::int32_t NodeModifierAxis::GetClassId() const { return description.classId; }
std::int32_t NodeModifierAxis::GetClassIdMask() const { return ClassIdMask::Exact; }
std::int32_t NodeModifierAxis::GetClassLevel() const { return ClassLevel::Third; }
std::int32_t NodeModifierAxis::GetIconId() const { return description.iconId; }

bool NodeModifierAxis::Init() { return InitModifier(description.classId, description.templateName); }

void NodeModifierAxis::AddAxisAttributes(AttributeTemplate& attributes) {
  attributes.AddAnimatedInt(u"Axis", kAxisId, 1, 0, 2, 0.1, 1.0);
  attributes.AddAnimatedFloat(u"Weight", kWeightId, 1.0, 0.0, 1.0, 0.01, 0.01);
}

// The upper range starts at 0 and the lower one ends at 0, so bounds that ReadFloat has clamped to
// them can meet but not cross.
void NodeModifierAxis::AddBoundAttributes(AttributeTemplate& attributes) {
  attributes.AddAnimatedBool(u"Bounding", kBoundingId, false);
  attributes.AddAnimatedFloat(u"Upper Bound", kUpperBoundId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  attributes.AddAnimatedFloat(u"Lower Bound", kLowerBoundId, -1.0, -10000.0, 0.0, 0.01, 0.01);
}

Dialog* NodeModifierAxis::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddXFormPanel(*dialog, parent, kXFormRows);
  dialog->SetData(GetLevel3Attributes(), QEL::FindTemplate(description.classId), description.classId);
  Control* group = dialog->AddGroup(parent, kPanelGroupId, Dialog::kGroupOuter);
  Control* rows = group;
  std::int32_t section = 0;
  // The low four bits of the class id pick the slot, so 0x1810 takes slot 0; classes equal in
  // those bits would share their folded state.
  std::uint8_t* collapsed = collapsedSections[description.classId & 0xF];
  for (const PanelRow* row = description.panel; row && row->kind != PanelRow::kEnd; ++row) {
    switch (row->kind) {
      case PanelRow::kSection:
        // Sections hang from the group, not from each other, and later rows go into the newest
        // one. The first three use slots 0 to 2; any further ones share slot 3, which keeps the
        // index inside the array.
        rows = dialog->AddSection(group, row->id, &collapsed[section < 3 ? section++ : 3]);
        break;
      case PanelRow::kCombo:
        dialog->AddCombo(rows, row->id);
        break;
      case PanelRow::kCheckBox:
        dialog->AddCheckBox(rows, row->id);
        break;
      default:
        dialog->AddEdit(rows, row->id, Dialog::kEditNumeric, 0, true, false);
        break;
    }
  }
  return dialog;
}

bool NodeModifierAxis::IsAttributeEnabled(std::int32_t attributeId) {
  // Compares with the description's ids, since a class may keep its bounds under ids of its own.
  if (attributeId != description.upperBoundId && attributeId != description.lowerBoundId) return true;
  const DataContainer* group = GetLevel3Attributes();
  return group && group->GetBool(kBoundingId);
}

bool NodeModifierAxis::Draw(ControlView3D* view) {
  DrawDeformerGizmo(view);
  return Node::Draw(view);
}

bool NodeModifierAxis::Pick(ControlView3D* view, PickResult* result, PickRequest* request) {
  // A hit on the gizmo ends the pick; Node::Pick runs only after a miss.
  return PickDeformerGizmo(view, result, request) || Node::Pick(view, result, request);
}

void NodeModifierAxis::DeformSurface(Node* owner, CustomData*& geometry) {
  ModifierEvent event(description.eventSource, owner);
  if (geometry && geometry->GetClassId() == ClassId::CustomDataSurfacePoly) DeformSurfacePoints(owner, geometry);
}

double NodeModifierAxis::AxisComponent(const Vector& point, std::int32_t axis) {
  // Any value other than 0 or 1 reads Z, so check IsValidAxis first, as the bend does.
  return axis == 0 ? point.x : axis == 1 ? point.y : point.z;
}

void NodeModifierAxis::SetAxisComponent(Vector& point, std::int32_t axis, double value) {
  if (axis == 0) {
    point.x = value;
  } else if (axis == 1) {
    point.y = value;
  } else {
    point.z = value;
  }
}

double NodeModifierAxis::Bounded(const AxisSnapshot& snapshot, double c) {
  if (!snapshot.bounding) return c;
  if (c > snapshot.upper) c = snapshot.upper;
  if (c < snapshot.lower) c = snapshot.lower;
  return c;
}

// With weight 0.25, a coordinate of 2 deformed to 6 gives 0.25 * 6 + 0.75 * 2 = 3.
Vector NodeModifierAxis::Blend(const Vector& point, const Vector& deformed, double weight) {
  return {weight * deformed.x + (1.0 - weight) * point.x, weight * deformed.y + (1.0 - weight) * point.y,
          weight * deformed.z + (1.0 - weight) * point.z, deformed.w};
}

bool NodeModifierAxis::ReadBool(std::int32_t id) const {
  return GeneratorValues(GetLevel3Attributes(), description.classId).GetBool(id);
}

std::int32_t NodeModifierAxis::ReadInt(std::int32_t id) const {
  return GeneratorValues(GetLevel3Attributes(), description.classId).GetInt(id);
}

// Looks the template up once, for both the value and its limits. A limit applies only if the
// descriptor has that key, and without a template or descriptor the value passes unclamped. A bend
// Radius stored as 0 is returned as 0.01.
double NodeModifierAxis::ReadFloat(std::int32_t id) const {
  const AttributeTemplate* attributes = QEL::FindTemplate(description.classId);
  const double value = GeneratorValues(GetLevel3Attributes(), attributes).GetFloat(id);
  const AttributeDescriptor* descriptor = attributes ? attributes->FindDescriptor(id) : nullptr;
  if (descriptor && descriptor->Find(AttributeDescriptor::kKeyMinimum) && value < descriptor->GetMinimum())
    return descriptor->GetMinimum();
  if (descriptor && descriptor->Find(AttributeDescriptor::kKeyMaximum) && value > descriptor->GetMaximum())
    return descriptor->GetMaximum();
  return value;
}

void NodeModifierAxis::ReadAxisValues(AxisSnapshot& snapshot) const {
  // The axis is not clamped, so it can lie outside 0 to 2 and the point formula has to test it.
  snapshot.axis = ReadInt(kAxisId);
  snapshot.weight = ReadFloat(kWeightId);
  snapshot.bounding = ReadBool(kBoundingId);
  snapshot.upper = ReadFloat(description.upperBoundId);
  snapshot.lower = ReadFloat(description.lowerBoundId);
}

}  // namespace QEL
