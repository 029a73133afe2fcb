// The X-Form rows that every node panel shows.
#include "library/core/ClassIds.h"
#include "library/gui/Dialog.h"
#include "library/nodes/Node.h"

namespace QEL {

namespace {

constexpr std::int32_t kNodeGroupCaption = 0x2A00;
constexpr std::int32_t kXFormGroupCaption = 0x2A10;
constexpr std::int32_t kPivotSeparator = 0x2B00;
constexpr std::int32_t kRotationFormat = 3;

// Whether each section is folded, kept across panels as the user left it.
std::uint8_t collapsedSections[5] = {};

}  // namespace

// SetData chooses the container that the rows after it edit, so its calls and the rows must keep
// their order. The name lies in the attribute tree itself, while colour and visibility lie in the
// node group, hence the switch there and back.
void Node::AddNodeRows(Dialog& dialog, Control* parent, bool colorRow) {
  dialog.SetData(GetNodeGroup(), GetNodeTemplate(), ClassId::Node);
  Control* group = dialog.AddGroup(parent, kNodeGroupCaption, Dialog::kGroupOuter);
  dialog.SetData(GetAttributeTree(), nullptr, ClassId::Node);
  dialog.AddEdit(group, kNameId, Dialog::kEditPlain, 0, true, false);
  dialog.SetData(GetNodeGroup(), GetNodeTemplate(), ClassId::Node);
  if (colorRow) dialog.AddColor(group, kColorId);
  dialog.AddCheckBox(group, kVisibleEditorId);
  dialog.AddCheckBox(group, kVisibleRendererId);
  AddXFormPanel(dialog, parent, kXFormAllRows);
}

// Each bit of rowFlags adds one section: 1 translation, 2 rotation and its order, 4 scale, 8
// shear, 0x10 both pivots. A value of 5 shows translation and scale only.
void Node::AddXFormPanel(Dialog& dialog, Control* parent, std::int32_t rowFlags) {
  dialog.SetData(GetXFormAttributes(), GetXFormTemplate(), ClassId::Node);
  Control* group = dialog.AddGroup(parent, kXFormGroupCaption, Dialog::kGroupOuter);
  if (rowFlags & 1) {
    // The section gets the address of its fold flag, which outlives the dialog because the array
    // is static. Each section keeps its own fixed slot whichever others are shown, and panels of
    // different nodes share them.
    Control* section = dialog.AddSection(group, 0x2A20, &collapsedSections[0]);
    dialog.AddVector(section, kTranslationId, 0, false, 0);
  }
  if (rowFlags & 2) {
    Control* section = dialog.AddSection(group, 0x2A30, &collapsedSections[1]);
    dialog.AddVector(section, kRotationId, kRotationFormat, false, 0);
    dialog.AddCombo(section, kRotationOrderId);
  }
  if (rowFlags & 4) {
    Control* section = dialog.AddSection(group, 0x2A40, &collapsedSections[2]);
    dialog.AddVector(section, kScaleId, 0, false, 0);
  }
  if (rowFlags & 8) {
    Control* section = dialog.AddSection(group, 0x2A50, &collapsedSections[3]);
    dialog.AddVector(section, kShearId, 0, true, 0);
  }
  if (rowFlags & 0x10) {
    Control* section = dialog.AddSection(group, 0x2A60, &collapsedSections[4]);
    dialog.AddVector(section, kLocalPivotId, 0, false, 0);
    dialog.AddSeparator(section, kPivotSeparator);
    dialog.AddVector(section, kWorldPivotId, 0, false, 0);
  }
}

}  // namespace QEL
