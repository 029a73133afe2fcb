/*
 * Checks what the constraint kinds have in common: identity, default flags, enabled panel rows,
 * where they may attach, panel layout, and how their changes reach the owner. A table with one row
 * per concrete kind drives the tests that run over all of them. Tests that need only the object
 * create it and destroy it themselves, while those that watch an owner add the constraint to the
 * document's library and tag it. Panels are deleted before their constraint, because their rows
 * are bound to the constraint's own containers.
 */
#include <gtest/gtest.h>

#include "ConstraintTestFixture.h"
#include "library/gui/Dialog.h"

namespace QEL::test {
namespace {

// The identity expected of one kind and the channels it drives. A null templateName marks a kind
// without attributes of its own, for which Kind() returns null. The four bools stand in the order
// of the flag id blocks, which the panel test relies on when it indexes them.
struct KindRow {
  std::int32_t classId;
  const char16_t* className;
  // The name of the attribute template, which can differ from the one given to RegisterClass:
  // 0x1913 is registered as "Object Distance Constraint" but its template is "Distance
  // Constraint".
  const char16_t* templateName;
  std::int32_t icon;
  bool translation, rotation, scale, shear;
};

// Distance and direction drive none of the four channels, so all twelve of their channel boxes are
// expected to be disabled. A new kind needs a row here to be covered by the looping tests.
const KindRow kKinds[] = {
    {0x1910, u"NodeConstraintLockPosition", u"Lock Position Constraint", 128, true, false, false, false},
    {0x1911, u"NodeConstraintLockXForm", u"Lock XForm Constraint", 129, true, true, true, true},
    {0x1912, u"NodeConstraintNodeAverage", nullptr, 130, true, false, false, false},
    {0x1913, u"NodeConstraintNodeDistance", u"Distance Constraint", 131, false, false, false, false},
    {0x1914, u"NodeConstraintNodeOffset", u"Offset Constraint", 132, true, false, false, false},
    {0x1915, u"NodeConstraintNodeDirection", u"Direction Constraint", 133, false, false, false, false},
    {0x1916, u"NodeConstraintCurveAlign", u"Curve Align Constraint", 134, true, false, false, false},
};

class NodeConstraintTest : public ConstraintTest {};

TEST_F(NodeConstraintTest, EveryKindStartsWithAllThirteenFlagsAndItsOwnIdentity) {
  for (const KindRow& row : kKinds) {
    NodeConstraint* constraint = NodeConstraint::CreateOfClass(&document, row.classId);
    ASSERT_NE(constraint, nullptr) << std::hex << row.classId;
    EXPECT_EQ(constraint->GetClassName(), String(row.className));
    EXPECT_EQ(constraint->GetClassId(), row.classId);
    EXPECT_EQ(constraint->GetClassIdMask(), 0xFFFF);
    EXPECT_EQ(constraint->GetClassLevel(), 0x300);
    EXPECT_EQ(constraint->GetIconId(), row.icon);
    EXPECT_TRUE(constraint->IsTag());
    EXPECT_TRUE(constraint->IsEnabled());
    // 0x3100 to 0x31B0 in steps of 0x10 is twelve channel flags; the enable flag makes thirteen.
    for (std::int32_t id = 0x3100; id <= 0x31B0; id += 0x10) EXPECT_TRUE(constraint->IsFlagEnabled(id)) << id;
    if (row.templateName) {
      ASSERT_NE(Kind(constraint), nullptr);
      EXPECT_EQ(FindTemplate(row.classId)->GetName(), String(row.templateName));
    } else {
      EXPECT_EQ(Kind(constraint), nullptr);
    }
    constraint->Destroy(nullptr);
  }
  EXPECT_EQ(NodeConstraint::GetTemplate()->GetName(), String(u"Constraint"));
  NodeConstraint* base = NodeConstraint::CreateOfClass(&document, 0x1900);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->GetClassName(), String(u"NodeConstraint"));
  // The base mask drops the low byte, so 0x1915 masked with it gives 0x1900, the base id. The
  // concrete kinds keep all 16 bits.
  EXPECT_EQ(base->GetClassIdMask(), 0xFF00);
  EXPECT_EQ(base->GetClassLevel(), 0x200);
  EXPECT_TRUE(base->IsEnabled());
  base->Destroy(nullptr);
}

TEST_F(NodeConstraintTest, MissingAndForeignFlagsReadFalse) {
  auto* constraint = NodeConstraintLockPosition::CreateAndInit(&document);
  // An empty value, an integer 1 and a float 1.0 all read as false: the flag must hold a real
  // bool, and numbers are not converted. Z is left alone to show that the other flags keep their
  // value.
  Flags(constraint)->SetData(NodeConstraint::kTranslationXId, Data());
  Flags(constraint)->SetInt32(NodeConstraint::kTranslationYId, 1);
  Flags(constraint)->SetFloat64(NodeConstraint::kEnableId, 1.0);
  EXPECT_FALSE(constraint->IsTranslationXEnabled());
  EXPECT_FALSE(constraint->IsTranslationYEnabled());
  EXPECT_TRUE(constraint->IsTranslationZEnabled());
  EXPECT_FALSE(constraint->IsEnabled());
  constraint->Destroy(nullptr);
}

TEST_F(NodeConstraintTest, ThePanelEnablesOnlyTheChannelsTheKindDrives) {
  for (const KindRow& row : kKinds) {
    NodeConstraint* constraint = NodeConstraint::CreateOfClass(&document, row.classId);
    ASSERT_NE(constraint, nullptr);
    const bool expected[4] = {row.translation, row.rotation, row.scale, row.shear};
    for (std::int32_t id = 0x3100; id <= 0x31B0; id += 0x10) {
      // Each channel owns three ids, so a block is 0x30 wide: 0x3140 gives 0x40 / 0x30 = 1,
      // rotation, and 0x31B0 gives 0xB0 / 0x30 = 3, shear.
      EXPECT_EQ(constraint->IsAttributeEnabled(id), expected[(id - 0x3100) / 0x30])
          << std::hex << row.classId << " " << id;
    }
    // The enable box stays usable even for kinds that drive no channel.
    EXPECT_TRUE(constraint->IsAttributeEnabled(NodeConstraint::kEnableId));
    constraint->Destroy(nullptr);
  }
}

TEST_F(NodeConstraintTest, RowsThatDependOnAChoiceFollowIt) {
  auto* direction = NodeConstraintNodeDirection::CreateAndInit(&document);
  EXPECT_FALSE(direction->IsAttributeEnabled(NodeConstraintNodeDirection::kUpObjectLinkId));
  // The up object row is off for the initial up vector type and opens with type 6; the roll row is
  // usable alongside it.
  Kind(direction)->SetInt32(NodeConstraintNodeDirection::kUpVectorTypeId, 6);
  EXPECT_TRUE(direction->IsAttributeEnabled(NodeConstraintNodeDirection::kUpObjectLinkId));
  EXPECT_TRUE(direction->IsAttributeEnabled(NodeConstraintNodeDirection::kRollAngleId));
  direction->Destroy(nullptr);

  auto* align = NodeConstraintCurveAlign::CreateAndInit(&document);
  for (std::int32_t id : {NodeConstraintCurveAlign::kOrientationAxisId, NodeConstraintCurveAlign::kOrientationRollId})
    EXPECT_FALSE(align->IsAttributeEnabled(id));
  EXPECT_TRUE(align->IsAttributeEnabled(NodeConstraintCurveAlign::kPositionId));
  // The value goes straight into the container with no InvalidateAttribute call, and the rows must
  // still follow it at the next query.
  Kind(align)->SetBool(NodeConstraintCurveAlign::kOrientationAdjustId, true);
  for (std::int32_t id : {NodeConstraintCurveAlign::kOrientationAxisId, NodeConstraintCurveAlign::kOrientationRollId})
    EXPECT_TRUE(align->IsAttributeEnabled(id));
  align->Destroy(nullptr);
}

TEST_F(NodeConstraintTest, AttachesOnlyToNodesThatAreNotTags) {
  auto* constraint = NodeConstraintLockPosition::CreateAndInit(&document);
  auto* other = NodeConstraintNodeOffset::CreateAndInit(&document);
  Node* plain = document.Add(ClassId::Node);
  Node* modifier = document.Add(TestTag::kClassId);
  EXPECT_TRUE(constraint->CanAttachTo(plain));
  EXPECT_FALSE(constraint->CanAttachTo(modifier));
  // A constraint is itself a tag, so constraints cannot be stacked on one another.
  EXPECT_FALSE(constraint->CanAttachTo(other));
  EXPECT_FALSE(constraint->CanAttachTo(nullptr));
  // Only the two constraints are destroyed by hand; the nodes were made through the document.
  constraint->Destroy(nullptr);
  other->Destroy(nullptr);
}

TEST_F(NodeConstraintTest, AxisTable) {
  // Indexes 0 to 2 are the positive axes and 3 to 5 the negative ones, so 4 gives (0, -1, 0). An
  // index outside that range, on either side, gives the zero vector.
  const Vector expected[] = {{1, 0, 0, 0},  {0, 1, 0, 0},  {0, 0, 1, 0}, {-1, 0, 0, 0},
                             {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  const std::int32_t indexes[] = {0, 1, 2, 3, 4, 5, 6, -1};
  for (int i = 0; i < 8; ++i) {
    const Vector v = NodeConstraint::GetAxisVector(indexes[i]);
    EXPECT_VECTOR_NEAR(v, expected[i].x, expected[i].y, expected[i].z);
    // Checked apart because the macro is given only x, y and z. A w of 0 makes the vector a
    // direction, which a matrix's translation does not move.
    EXPECT_EQ(v.w, 0.0);
  }
}

TEST_F(NodeConstraintTest, CreationRefusesMissingAndForeignClasses) {
  // The id right after the last kind in the table yields null, not a plain base constraint.
  EXPECT_EQ(NodeConstraint::CreateOfClass(&document, 0x1917), nullptr);
  // A class id whose factory makes something else must not come back as a constraint.
  EXPECT_EQ(NodeConstraint::CreateOfClass(&document, ClassId::Node), nullptr);
  EXPECT_EQ(NodeConstraint::CreateOfClass(&document, TestTag::kClassId), nullptr);
}

TEST_F(NodeConstraintTest, KindPanelHasTheConstraintGroupThenItsOwn) {
  auto* direction = NodeConstraintNodeDirection::CreateAndInit(&document);
  Dialog* dialog = direction->BuildDialog(nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  struct Row {
    ControlKind kind;
    std::int32_t id;
  };
  // The rows in panel order, each group or section header before the rows it holds. They are
  // compared by index, so inserting a control shifts every later row.
  const Row rows[] = {
      {ControlKind::Group, 0x3A00},    {ControlKind::CheckBox, 0x3000}, {ControlKind::Section, 0x3A10},
      {ControlKind::CheckBox, 0x3100}, {ControlKind::CheckBox, 0x3110}, {ControlKind::CheckBox, 0x3120},
      {ControlKind::Section, 0x3A20},  {ControlKind::CheckBox, 0x3130}, {ControlKind::CheckBox, 0x3140},
      {ControlKind::CheckBox, 0x3150}, {ControlKind::Section, 0x3A30},  {ControlKind::CheckBox, 0x3160},
      {ControlKind::CheckBox, 0x3170}, {ControlKind::CheckBox, 0x3180}, {ControlKind::Section, 0x3A40},
      {ControlKind::CheckBox, 0x3190}, {ControlKind::CheckBox, 0x31A0}, {ControlKind::CheckBox, 0x31B0},
      {ControlKind::Group, 0x4A00},    {ControlKind::Section, 0x4A10},  {ControlKind::Link, 0x4000},
      {ControlKind::Section, 0x4A20},  {ControlKind::Combo, 0x4100},    {ControlKind::Combo, 0x4110},
      {ControlKind::Section, 0x4A30},  {ControlKind::Edit, 0x4200},     {ControlKind::Combo, 0x4210},
      {ControlKind::Link, 0x4220},
  };
  ASSERT_EQ(dialog->GetRowCount(), static_cast<std::int32_t>(std::size(rows)));
  for (std::int32_t i = 0; i < dialog->GetRowCount(); ++i) {
    const Control* row = dialog->GetRow(i);
    EXPECT_EQ(row->GetKind(), rows[i].kind) << i;
    EXPECT_EQ(row->GetAttributeId(), rows[i].id) << i;
    // Ids from 0x4000 up belong to the kind and edit its level 3 container. Lower ones, headers
    // included, are bound to the base class 0x1900 and the level 2 flags.
    const bool kindRow = rows[i].id >= 0x4000;
    EXPECT_EQ(row->GetBinding().classId, kindRow ? 0x1915 : 0x1900) << i;
    EXPECT_EQ(row->GetBinding().data, kindRow ? Kind(direction) : Flags(direction)) << i;
    if (row->GetKind() == ControlKind::Section) {
      ASSERT_NE(row->GetCollapsedFlag(), nullptr);
      // Rotation, scale and shear start folded, while translation and the kind's own sections
      // start open. Fold states outlive a panel, so a test that unfolds one of these for the
      // direction kind has to fold it back.
      const bool folded = rows[i].id == 0x3A20 || rows[i].id == 0x3A30 || rows[i].id == 0x3A40;
      EXPECT_EQ(*row->GetCollapsedFlag() != 0, folded) << std::hex << rows[i].id;
    }
  }
  delete dialog;
  direction->Destroy(nullptr);
}

TEST_F(NodeConstraintTest, AveragePanelShowsTheSourceListFirstAndNoGroupOfItsOwn) {
  auto* average = NodeConstraintNodeAverage::CreateAndInit(&document);
  Dialog* dialog = average->BuildDialog(nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  ASSERT_GE(dialog->GetRowCount(), 3);
  EXPECT_EQ(dialog->GetRow(0)->GetKind(), ControlKind::Group);
  EXPECT_EQ(dialog->GetRow(0)->GetAttributeId(), 0x2A80);
  EXPECT_EQ(dialog->GetRow(1)->GetKind(), ControlKind::Source);
  EXPECT_EQ(dialog->GetRow(1)->GetAttributeId(), Node::kSourceListControlId);
  EXPECT_EQ(dialog->GetRow(2)->GetAttributeId(), 0x3A00);
  // The average kind has no level 3 container, so no row may carry an id from the kind's range.
  for (std::int32_t i = 0; i < dialog->GetRowCount(); ++i) EXPECT_LT(dialog->GetRow(i)->GetAttributeId(), 0x4000);
  delete dialog;
  average->Destroy(nullptr);
}

TEST_F(NodeConstraintTest, FoldStatesAreKeptPerKindAcrossPanels) {
  auto* first = NodeConstraintLockPosition::CreateAndInit(&document);
  Dialog* dialog = first->BuildDialog(nullptr, nullptr);
  // Row 6 is the rotation section: the group, the enable box, the translation section and its
  // three boxes come before it.
  std::uint8_t* rotation = dialog->GetRow(6)->GetCollapsedFlag();
  ASSERT_EQ(dialog->GetRow(6)->GetAttributeId(), 0x3A20);
  *rotation = 0;
  delete dialog;
  auto* second = NodeConstraintLockPosition::CreateAndInit(&document);
  dialog = second->BuildDialog(nullptr, nullptr);
  // The second object sees the section open although only the first one's panel changed it, so the
  // state belongs to the kind and not to the object.
  EXPECT_EQ(*dialog->GetRow(6)->GetCollapsedFlag(), 0);
  delete dialog;
  auto* other = NodeConstraintLockXForm::CreateAndInit(&document);
  dialog = other->BuildDialog(nullptr, nullptr);
  // Another kind keeps its own state and still starts folded.
  EXPECT_NE(*dialog->GetRow(6)->GetCollapsedFlag(), 0);
  *rotation = 1;
  delete dialog;
  for (NodeConstraint* c :
       {static_cast<NodeConstraint*>(first), static_cast<NodeConstraint*>(second), static_cast<NodeConstraint*>(other)})
    c->Destroy(nullptr);
}

TEST_F(NodeConstraintTest, ADisabledConstraintLeavesItsOwnerInEveryStage) {
  for (const KindRow& row : kKinds) {
    Node* owner = NodeAt(5, 6, 7);
    SetVector(owner, Node::kRotationId, 10, 20, 30);
    Node* target = NodeAt(1, 2, 3);
    NodeConstraint* constraint = NodeConstraint::CreateOfClass(&document, row.classId);
    Library().AddObject(constraint, nullptr);
    Node::AddTag(owner, constraint, nullptr);
    // The average kind has no container to hold a target link, so it is left without one.
    if (Kind(constraint)) constraint->SetLinkTarget(NodeConstraint::kTargetLinkId, target);
    Flags(constraint)->SetBool(NodeConstraint::kEnableId, false);
    // Each stage is called directly, so ApplyConstraint itself has to honour the enable flag,
    // whichever stage it is given.
    for (std::int32_t stage = 0; stage < 3; ++stage) constraint->ApplyConstraint(owner, stage);
    // These read the X-Form attributes, not the matrices, so no update is needed before comparing.
    EXPECT_VECTOR_NEAR(XForm(owner, Node::kTranslationId), 5, 6, 7);
    EXPECT_VECTOR_NEAR(XForm(owner, Node::kRotationId), 10, 20, 30);
    EXPECT_VECTOR_NEAR(XForm(owner, Node::kScaleId), 1, 1, 1);
  }
}

TEST_F(NodeConstraintTest, TargetMovesReachTheOwnerButTheirGeometryChangesDoNot) {
  Node* owner = NodeAt(0, 0, 0);
  Node* target = NodeAt(2, 0, 0);
  auto* offset = Tag<NodeConstraintNodeOffset>(owner);
  offset->SetLinkTarget(NodeConstraint::kTargetLinkId, target);
  Evaluate();
  // The offset is still at its default, so the owner lands exactly on the target.
  EXPECT_VECTOR_NEAR(owner->GetWorldPosition(), 2, 0, 0);

  SetVector(target, Node::kTranslationId, 4, 1, 0);
  // No Evaluate call follows: invalidating the target must be enough for the owner's next world
  // position to be current.
  target->InvalidateAttribute(Node::kTranslationId);
  EXPECT_VECTOR_NEAR(owner->GetWorldPosition(), 4, 1, 0);

  // Cleared before each notification so that the flags show only what that one call added.
  offset->ClearChangeFlags();
  offset->OnDependencyChanged(Node::kChangeGeometry | Node::kChangeRebuild);
  EXPECT_EQ(offset->GetChangeFlags(), 0);
  offset->OnDependencyChanged(BaseClass::kAllChanged);
  // Of all the incoming flags only the transform one gets through; geometry and rebuild changes of
  // a target are dropped, as they do not move the owner.
  EXPECT_EQ(offset->GetChangeFlags(), Node::kChangeTransform);

  offset->ClearChangeFlags();
  offset->OnTimeChanged();
  EXPECT_EQ(offset->GetChangeFlags(), Node::kChangeTransform);

  // Any edit of the constraint's own values moves the owner.
  Kind(offset)->SetVector(NodeConstraintNodeOffset::kOffsetId, Vector{0, 0, 3, 1});
  offset->InvalidateAttribute(NodeConstraintNodeOffset::kOffsetId);
  // The target at (4, 1, 0) plus the offset (0, 0, 3).
  EXPECT_VECTOR_NEAR(owner->GetWorldPosition(), 4, 1, 3);
}

TEST_F(NodeConstraintTest, LockedXFormRunsBeforeTheLockedPositionOnTheSameNode) {
  Node* owner = NodeAt(5, 5, 5);
  auto* position = Tag<NodeConstraintLockPosition>(owner);
  auto* xform = Tag<NodeConstraintLockXForm>(owner);
  Kind(position)->SetVector(NodeConstraintLockPosition::kPositionId, Vector{9, 9, 9, 1});
  // With X released, the position lock leaves whatever X the other constraint wrote, which makes
  // the order visible.
  Flags(position)->SetBool(NodeConstraint::kTranslationXId, false);
  Kind(xform)->SetVector(NodeConstraintLockXForm::kTranslationValueId, Vector{1, 2, 3, 1});
  owner->UpdateTransform();
  // The X-Form lock writes (1, 2, 3), then the position lock replaces Y and Z with 9. In the
  // opposite order the result would be (1, 2, 3).
  EXPECT_VECTOR_NEAR(owner->GetWorldPosition(), 1, 9, 9);
}

}  // namespace
}  // namespace QEL::test
