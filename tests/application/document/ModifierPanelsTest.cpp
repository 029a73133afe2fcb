// The panels of the modifiers and shading tags on a cube, as the attributes manager shows
// them: which rows follow the transform rows (or stand alone), in order, each of its kind and
// bound to its attribute; rows named by their template labels where the labels are the
// contract.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "DocumentFixture.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/LinkRegistry.h"
#include "library/gui/Control.h"
#include "library/gui/Dialog.h"

namespace QEL {
namespace {

constexpr std::int32_t kCube = 0x1521;
// Attribute id of the group row that opens a class's own rows. The test searches for it to tell
// these rows from the transform rows before them.
constexpr std::int32_t kClassGroup = 0x4A00;

// One expected row. A label pins the name the user sees, while an id leaves the name to the
// template; Describe brings both to the same text form.
struct PanelRow {
  ControlKind kind;
  // An attribute id, or the template label of the attribute.
  std::variant<std::int32_t, const char*> attribute;
};

// What one modifier or tag has to show. The rows start at the class group; rows before it are not
// listed, and transformRows only says whether there are some.
struct Panel {
  const char* what;
  std::int32_t classId;
  bool transformRows;
  std::vector<PanelRow> rows;
};

// Short names keep each expected panel readable as a table. G also serves in the test itself, in
// the search for the class group.
constexpr ControlKind G = ControlKind::Group, S = ControlKind::Section, E = ControlKind::Edit,
                      C = ControlKind::Combo, B = ControlKind::CheckBox, L = ControlKind::Link,
                      P = ControlKind::Separator;

// The bounds rows that several modifiers end with. Only the section id is a parameter; the other
// rows are matched by label.
std::vector<PanelRow> Bounds(std::int32_t section) {
  return {{S, section}, {B, "Bounding"}, {E, "Upper Bound"}, {E, "Lower Bound"}};
}

// Takes the first list by value, so axisHead stays unchanged and can begin several panels.
std::vector<PanelRow> Join(std::vector<PanelRow> a, const std::vector<PanelRow>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Turns a shown row into "kind:label", or "kind:0x4000" when the template is missing, does not
// know the id or gives it no name. The kind is the number of the enum value.
std::string Describe(const Control& row, const AttributeTemplate* own) {
  const AttributeDescriptor* descriptor = own ? own->FindDescriptor(row.GetAttributeId()) : nullptr;
  std::string text = std::to_string(static_cast<int>(row.GetKind())) + ":";
  if (descriptor && !descriptor->GetName().IsEmpty()) return text + descriptor->GetName().ToUtf8();
  char id[16];
  std::snprintf(id, sizeof id, "0x%X", static_cast<unsigned>(row.GetAttributeId()));
  return text + id;
}

// Does the same for an expected row. A label is taken as written and not looked up, so a label
// that differs from the template's shows up as a mismatch.
std::string Describe(const PanelRow& row, const AttributeTemplate* own) {
  std::string text = std::to_string(static_cast<int>(row.kind)) + ":";
  if (const auto* name = std::get_if<const char*>(&row.attribute)) return text + *name;
  const std::int32_t id = std::get<std::int32_t>(row.attribute);
  // The lookup has to follow the same rule as the overload for controls. Otherwise an id with a
  // named descriptor would give hex on one side and the label on the other, and equal rows would
  // differ.
  const AttributeDescriptor* descriptor = own ? own->FindDescriptor(id) : nullptr;
  if (descriptor && !descriptor->GetName().IsEmpty()) return text + descriptor->GetName().ToUtf8();
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(id));
  return text + hex;
}

class ModifierPanels : public test::DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    // The texture and material links of the tags are made through their kinds.
    RegisterLinkKinds();
  }
};

// Builds the dialog of each class on a cube of its own and compares the rows as text, so a failure
// prints both lists with readable names.
TEST_F(ModifierPanels, RowsOfEveryModifierAndShadingTag) {
  // The rows that the axis-based modifiers begin with; Join appends what is particular to each.
  const std::vector<PanelRow> axisHead = {{G, kClassGroup}, {C, "Axis"}, {E, "Weight"}};
  // Squeeze spells out its last section because "Modify Lower Part" stands between "Bounding" and
  // "Upper Bound", where Bounds has no row.
  const Panel panels[] = {
      {"bend", 0x1810, true,
       Join(Join(axisHead, {{E, "Angle"}, {E, "Direction"}, {E, "Radius"}}), Bounds(0x4A10))},
      {"twist", 0x1811, true, Join(Join(axisHead, {{E, "Start Angle"}, {E, "End Angle"}}), Bounds(0x4A10))},
      {"taper", 0x1817, true,
       Join(Join(axisHead, {{E, "Ratio"}, {E, "Curvature"}, {B, "Apply X"}, {B, "Apply Y"}, {B, "Apply Z"},
                            {B, "Symmetry"}}),
            Bounds(0x4A10))},
      {"stretch", 0x1814, true, Join(Join(axisHead, {{E, "Ratio"}, {E, "Multiplier"}}), Bounds(0x4A10))},
      {"skew", 0x1812, true, Join(Join(axisHead, {{E, "Ratio"}, {E, "Direction"}}), Bounds(0x4A10))},
      {"squeeze", 0x1813, true,
       Join(axisHead, {{S, 0x4A10}, {E, "Bulge Ratio"}, {E, "Bulge Curvature"}, {E, "Bulge Radius"}, {S, 0x4A20},
                       {E, "Taper Ratio"}, {E, "Taper Curvature"}, {S, 0x4A30}, {B, "Bounding"},
                       {B, "Modify Lower Part"}, {E, "Upper Bound"}, {E, "Lower Bound"}})},
      {"noise", 0x1816, true, {{G, kClassGroup}, {C, 0x4000}, {E, 0x4010}, {E, 0x4020}, {E, 0x4030}, {E, 0x4040}}},
      {"displace", 0x181A, true,
       {{G, kClassGroup}, {L, 0x4000}, {C, "Coordinates"}, {C, "Direction"}, {E, "Strength"}, {E, "Center"},
        {E, "Minimum Threshold"}, {E, "Maximum Threshold"}}},
      {"subdivide", 0x1818, true, {{G, kClassGroup}, {E, 0x4000}, {E, 0x4010}, {B, 0x4020}, {B, 0x4030}, {B, 0x4040}}},
      {"blend without channels", 0x181D, false, {{G, kClassGroup}, {E, 0x4000}, {S, 0x4A10}}},
      {"vertex cache", 0x181B, false,
       {{G, kClassGroup}, {E, 0x4000}, {E, 0x4010}, {E, 0x4020}, {P, 0x4B00}, {E, 0x4030}, {P, 0x4B10}, {E, 0x4040}}},
      {"shading assignment", 0x1A10, false, {{G, kClassGroup}, {L, 0x4000}, {C, 0x4010}, {C, 0x4020}}},
      {"UVW adjustment", 0x1A11, true,
       {{G, kClassGroup}, {C, 0x4000}, {C, 0x4010}, {P, 0x4B00}, {B, 0x4200}, {B, 0x4210}, {C, 0x4100}, {C, 0x4110},
        {E, 0x4300}, {E, 0x4310}, {E, 0x4400}, {E, 0x4410}}},
  };
  // One scene serves all panels, so the cubes and tags of earlier rounds are still in it when a
  // later dialog is built.
  auto scene = NewScene();
  Node* root = Node::FromObject(scene->GetRootNode());
  for (const Panel& panel : panels) {
    SCOPED_TRACE(panel.what);
    Node* cube = Node::FromObject(CreateObjectOfClass(scene.get(), nullptr, kCube));
    Node* tag = Node::FromObject(CreateObjectOfClass(scene.get(), nullptr, panel.classId));
    // Both objects are checked before they are added or linked. A class that cannot be created
    // ends the test, and the panels after it are not checked.
    ASSERT_TRUE(cube && tag);
    scene->GetClassLibrary()->AddObject(cube, nullptr);
    scene->GetClassLibrary()->AddObject(tag, nullptr);
    Node::AddChild(root, cube, nullptr);
    Node::AddTag(cube, tag, nullptr);
    // Finishes the edit after both links are made and before the dialog is built, so the panel is
    // that of a tag already on its cube.
    scene->FinishSceneEdit();
    std::unique_ptr<Dialog> dialog(tag->BuildDialog(nullptr, nullptr));
    ASSERT_NE(dialog, nullptr);
    std::int32_t first = -1;
    // Stops at the first class group. A row pointer can be null and is tested here and in the loop
    // below.
    for (std::int32_t i = 0; i < dialog->GetRowCount() && first < 0; ++i) {
      const Control* row = dialog->GetRow(i);
      if (row && row->GetKind() == G && row->GetAttributeId() == kClassGroup) first = i;
    }
    ASSERT_GE(first, 0) << "no class group";
    // Without transform rows the class group must be row 0; with them, at least one row must come
    // before it.
    EXPECT_EQ(first > 0, panel.transformRows) << first << " rows before the class group";
    EXPECT_EQ(dialog->GetRow(first)->GetKindNumber(0), 5);
    const AttributeTemplate* own = FindTemplate(panel.classId);
    std::vector<std::string> shown, expected;
    // Runs to the end of the dialog, so surplus rows at the bottom fail the comparison as well as
    // missing ones.
    for (std::int32_t i = first; i < dialog->GetRowCount(); ++i)
      if (const Control* row = dialog->GetRow(i)) shown.push_back(Describe(*row, own));
    for (const PanelRow& row : panel.rows) expected.push_back(Describe(row, own));
    EXPECT_EQ(shown, expected);
  }
}

}  // namespace
}  // namespace QEL
