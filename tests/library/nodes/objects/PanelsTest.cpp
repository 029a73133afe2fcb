/*
 * Compares the rows that each object class puts into its property panel with a table of expected
 * kinds and ids. Each case creates a node, builds its dialog without a window or parent, skips the
 * common rows and checks the rest in order, including what each row is bound to. A second test
 * builds the light's compact rows inside a group supplied by the caller.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ObjectsFixture.h"
#include "library/gui/Control.h"
#include "library/gui/Dialog.h"

namespace QEL::test {
namespace {

using PanelsTest = ObjectsTest;

// One expected row: the kind of control and the attribute or layout id it reports.
struct Row {
  ControlKind kind;
  std::int32_t id;
};

// The node rows and the five X-Form sections come first in every panel.
constexpr std::int32_t kCommonRows = 19;

// build casts the node to its concrete class before calling BuildDialog, so classId and the cast
// must name the same class.
struct PanelCase {
  std::int32_t classId;
  std::function<Dialog*(Node*)> build;
  std::vector<Row> rows;
};

TEST_F(PanelsTest, EachClassAddsItsOwnGroupAfterTheNodeRows) {
  using K = ControlKind;
  // Order matters, as rows are compared by position. A row added to a class's panel needs an entry
  // at the same place here, or the count check fails.
  const PanelCase cases[] = {
      {NodeCamera::kClassId,
       [](Node* n) { return static_cast<NodeCamera*>(n)->BuildDialog(nullptr, nullptr); },
       {{K::Group, 0x3A00}, {K::Section, 0x3A10}, {K::Edit, 0x3000}, {K::Edit, 0x3020}, {K::Edit, 0x3030},
        {K::Edit, 0x3040}}},
      {NodeJoint::kClassId,
       [](Node* n) { return static_cast<NodeJoint*>(n)->BuildDialog(nullptr, nullptr); },
       {{K::Group, 0x3A00}, {K::Combo, 0x3000}, {K::Section, 0x3A10}, {K::Combo, 0x3100}, {K::CheckBox, 0x3110},
        {K::Edit, 0x3120}, {K::Section, 0x3A20}, {K::Combo, 0x3200}, {K::Edit, 0x3210}}},
      {NodeCameraOculus::kClassId,
       [](Node* n) { return static_cast<NodeCameraOculus*>(n)->BuildDialog(nullptr, nullptr); },
       {{K::Group, 0x3A00},   {K::Section, 0x3A10}, {K::Edit, 0x3000},   {K::Edit, 0x3010},    {K::Edit, 0x3020},
        {K::Section, 0x3A20}, {K::Combo, 0x3140},   {K::Separator, 0x3B00}, {K::Edit, 0x3180}, {K::Edit, 0x3190},
        {K::Edit, 0x31A0},    {K::Edit, 0x31B0},    {K::Section, 0x3A30}, {K::Vector, 0x3200}, {K::Vector, 0x3220},
        {K::Section, 0x3A40}, {K::Vector, 0x3300},  {K::Vector, 0x3320}}},
      {NodeLight::kClassId,
       [](Node* n) { return static_cast<NodeLight*>(n)->BuildDialog(nullptr, nullptr); },
       {{K::Group, 0x3A00},     {K::Section, 0x3A10},  {K::Combo, 0x3000},    {K::Color, 0x3010},
        {K::Edit, 0x3020},      {K::Edit, 0x3030},     {K::CheckBox, 0x3040}, {K::CheckBox, 0x3050},
        {K::Section, 0x3A20},   {K::Combo, 0x3100},    {K::Edit, 0x3110},     {K::Edit, 0x3120},
        {K::CheckBox, 0x3130},  {K::Section, 0x3A30},  {K::Edit, 0x3200},     {K::Edit, 0x3210},
        {K::Separator, 0x3B00}, {K::Edit, 0x3230},     {K::Group, 0x3A40},    {K::CheckBox, 0x3300},
        {K::Edit, 0x3310},      {K::Edit, 0x3320},     {K::Combo, 0x3330},    {K::Separator, 0x3B10},
        {K::Combo, 0x3340},     {K::Combo, 0x3350},    {K::Combo, 0x3360},    {K::Edit, 0x3370},
        {K::CheckBox, 0x3380}}},
  };
  for (const PanelCase& c : cases) {
    Node* node = AddUnder<Node>(nullptr, c.classId);
    Dialog* dialog = c.build(node);
    ASSERT_NE(dialog, nullptr);
    // The count is asserted before the loop, so GetRow stays in range. The camera, for example,
    // has 19 common rows and 6 of its own, 25 in all.
    ASSERT_EQ(dialog->GetRowCount(), kCommonRows + static_cast<std::int32_t>(c.rows.size())) << std::hex << c.classId;
    EXPECT_EQ(dialog->GetRow(0)->GetAttributeId(), 0x2A00);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      // Entry 0 of the table is therefore dialog row 19.
      const Control* row = dialog->GetRow(kCommonRows + static_cast<std::int32_t>(i));
      EXPECT_EQ(row->GetKind(), c.rows[i].kind) << std::hex << c.classId << " row " << i;
      EXPECT_EQ(row->GetAttributeId(), c.rows[i].id) << std::hex << c.classId << " row " << i;
      // Captions come by the class id; values from the class's own group.
      EXPECT_EQ(row->GetBinding().classId, c.classId) << std::hex << c.classId << " row " << i;
      EXPECT_EQ(row->GetBinding().data, Own(node)) << std::hex << c.classId << " row " << i;
    }
    // BuildDialog hands the dialog to its caller, which has to delete it.
    delete dialog;
  }
}

TEST_F(PanelsTest, CompactLightRowsGoStraightIntoTheParent) {
  auto* light = AddUnder<NodeLight>(nullptr, NodeLight::kClassId);
  Dialog dialog(nullptr);
  // The caller's group is itself row 0 of the dialog, so it heads the expected ids.
  Control* group = dialog.AddGroup(nullptr, 0x4A00, Dialog::kGroupOuter);
  // With true as the last argument, the light adds no outer group or section of its own: 0x3A00
  // and 0x3A10 are absent, and so are 0x3000 and 0x3010 from the full panel.
  light->AddLightPanel(dialog, group, true);
  const std::int32_t ids[] = {0x4A00, 0x3B20, 0x3020, 0x3030, 0x3040, 0x3050};
  // Six rows are the group plus the five the light adds; the assertion also keeps the loop within
  // both the dialog and ids.
  ASSERT_EQ(dialog.GetRowCount(), 6);
  for (std::int32_t i = 0; i < 6; ++i) EXPECT_EQ(dialog.GetRow(i)->GetAttributeId(), ids[i]) << i;
}

}  // namespace
}  // namespace QEL::test
