/*
 * Checks how the sources a node declares become entries, how those entries are filled, and how the
 * source list shows and edits them. A test hands its definitions to MakeWith, which stores them
 * and then creates the node that reports them. Entries are filled either from children, through
 * AddChildren, or by setting a link and reporting the change with OnAttributesChanged. The outcome
 * is read back as entry ids, link targets or list rows. The definitions are static, so those
 * passed to the latest MakeWith hold for every SourcedNode.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NodeTestFixture.h"
#include "library/data/Link.h"
#include "library/gui/Control.h"
#include "library/gui/ControlSource.h"
#include "library/gui/Dialog.h"

namespace QEL::test {
namespace {

// A node whose inputs are whatever the test declares before making it.
class SourcedNode : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x1BF0;
  static BaseClass* Make() { return new SourcedNode; }
  String GetClassName() const override { return u"SourcedNode"; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  // Builds a new list with new copies on each call and keeps no pointer to it. It reads the static
  // definitions at that moment, so the answer of an older node changes once another is declared.
  SourceDefinitionList* GetSourceDefinitions() override {
    auto* list = new SourceDefinitionList;
    for (const SourceDefinition& definition : declared) list->Add(new SourceDefinition(definition));
    return list;
  }
  // Shared by all nodes of this class and replaced as a whole by MakeWith, so a test that makes
  // two nodes should finish with the first before making the second.
  static std::vector<SourceDefinition> declared;
};

std::vector<SourceDefinition> SourcedNode::declared;

constexpr std::int32_t kSingle = SourceDefinition::kSingle;
constexpr std::int32_t kOptional = SourceDefinition::kOptional;

class NodeSourcesTest : public SceneTest {
 protected:
  // The base fixture is set up first. The static local makes registration run once per process,
  // however many tests follow, and its stored result is asserted again in each of them.
  void SetUp() override {
    SceneTest::SetUp();
    static const bool registered =
        RegisterClass(u"SourcedNode", u"Sourced", SourcedNode::kClassId, -1, SourcedNode::Make, nullptr);
    ASSERT_TRUE(registered);
  }

  // The definitions must be stored before the node is added, because its entries already exist
  // when Add returns.
  Node* MakeWith(std::vector<SourceDefinition> definitions) {
    SourcedNode::declared = std::move(definitions);
    return document.Add(SourcedNode::kClassId);
  }

  // Children added as the hierarchy's callers add them: each binding follows.
  std::vector<Node*> AddChildren(Node* owner, std::int32_t count) {
    std::vector<Node*> children;
    for (std::int32_t i = 0; i < count; ++i) {
      Node* child = document.Add(ClassId::Node);
      Node::AddChild(owner, child, nullptr);
      // AddChild only links the nodes; this call tells the owner about the new child.
      owner->OnChildAdded(child);
      children.push_back(child);
    }
    // Runs once after the last child, and the tests look at bindings only after it.
    owner->CollectDependencies();
    return children;
  }

  // Reads the stored array directly and across all definitions, so it shows the real order of the
  // entries, such as 17, 16, 17 after a list has grown.
  static std::vector<std::int32_t> EntryIds(const Node* node) {
    std::vector<std::int32_t> ids;
    const DataContainer* group = node->GetNodeGroup();
    for (std::int32_t i = 0; i < group->GetArrayCount(Node::kSourceEntriesId); ++i)
      ids.push_back(group->GetArrayItem(Node::kSourceEntriesId, i)->GetContainer()->GetInt32(Node::kSourceIdId));
    return ids;
  }

  // Looks at the entries of one source id, in their order within that source. An empty link reads
  // as -1. The link is dereferenced unchecked, so this cannot be used for a kind whose entries
  // have no link.
  static std::vector<std::int32_t> Targets(Node* node, std::int32_t sourceId) {
    std::vector<std::int32_t> ids;
    for (std::int32_t e = 0; e < node->GetSourceEntryCount(sourceId); ++e)
      ids.push_back(node->GetSourceEntry(sourceId, e)->GetLink(Node::kSourceLinkId)->GetTargetId());
    return ids;
  }

  // Asks for rows the way the source list does, with a control of the source kind and id. The
  // check is an EXPECT because gtest's fatal assertions work only in functions returning void.
  static std::vector<SourceListRow> Rows(Node* node) {
    Control control(ControlKind::Source, nullptr, Node::kSourceListControlId, ControlBinding{});
    SourceListRows rows;
    EXPECT_TRUE(node->FillListRows(&control, rows));
    std::vector<SourceListRow> copied;
    for (std::int32_t i = 0; i < rows.GetCount(); ++i) copied.push_back(rows[i]);
    return copied;
  }
};

// A single source has its entry from the start. Binding and unbinding a child change what the
// entry holds, not whether it exists.
TEST_F(NodeSourcesTest, ASingleSourceBindsTheFirstChildAndKeepsItsEntryWhenItGoes) {
  Node* owner = MakeWith({{SourceDefinition::kAnyNode, u"Object", 16, kSingle}});
  ASSERT_EQ(owner->GetSourceEntryCount(16), 1);
  Node* child = AddChildren(owner, 1)[0];
  EXPECT_EQ(owner->GetSourceNode(16, 0), child);
  EXPECT_TRUE(owner->GetSourceEntry(16, 0)->GetBool(Node::kSourceBoundId));

  // Removal takes the same three steps as adding: change the list, notify the owner, collect
  // again.
  owner->DetachChild(0, nullptr);
  owner->OnChildRemoved(child);
  owner->CollectDependencies();
  ASSERT_EQ(owner->GetSourceEntryCount(16), 1);
  EXPECT_EQ(owner->GetSourceNode(16, 0), nullptr);
  // The bound flag must go together with the target, otherwise the entry would still look as if a
  // child filled it.
  EXPECT_FALSE(owner->GetSourceEntry(16, 0)->GetBool(Node::kSourceBoundId));
  const std::vector<SourceListRow> rows = Rows(owner);
  ASSERT_EQ(static_cast<std::int32_t>(rows.size()), 1);
  EXPECT_EQ(rows[0].flags, kSingle | SourceListRow::kMissing) << "an empty required source is marked";
}

// Three children give four entries: one per child and a last one with target -1 that is free for
// the next object.
TEST_F(NodeSourcesTest, AListTakesEveryRemainingChildAndKeepsOneFreeRow) {
  Node* owner = MakeWith({{SourceDefinition::kAnyNode, u"Object", 16, 0}});
  const std::vector<Node*> children = AddChildren(owner, 3);
  EXPECT_EQ(Targets(owner, 16), (std::vector<std::int32_t>{children[0]->GetObjectId(), children[1]->GetObjectId(),
                                                          children[2]->GetObjectId(), -1}));
  const std::vector<SourceListRow> rows = Rows(owner);
  ASSERT_EQ(static_cast<std::int32_t>(rows.size()), 4);
  // Entries of a list are numbered from 1 behind the definition's name, and the free row gets a
  // number as well.
  const char16_t* texts[] = {u"Object 1", u"Object 2", u"Object 3", u"Object 4"};
  for (std::int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i].text, String(texts[i])) << i;
    const bool bound = i < 3;
    // The free row has no flags at all. Unlike an empty single source it is not marked missing,
    // although the definition is not optional.
    EXPECT_EQ(rows[i].flags, bound ? SourceListRow::kValid | SourceListRow::kBound : 0) << i;
    EXPECT_FALSE(rows[i].canMoveUp) << "bound rows and the row after one do not move up: " << i;
    EXPECT_EQ(rows[i].canMoveDown, false) << i;
  }
}

// Children skip an optional source that has another definition after it, so the single child goes
// past "Up" and binds to "Target".
TEST_F(NodeSourcesTest, AnOptionalSourceBeforeTheLastIsNeverBoundFromAChild) {
  Node* owner = MakeWith({{SourceDefinition::kAnyNode, u"Up", 17, kSingle | kOptional},
                          {SourceDefinition::kAnyNode, u"Target", 16, kSingle}});
  Node* child = AddChildren(owner, 1)[0];
  EXPECT_EQ(owner->GetSourceNode(17, 0), nullptr);
  EXPECT_EQ(owner->GetSourceNode(16, 0), child);

  // Replaces the shared definitions, which is fine here because the first owner is not asked
  // anything afterwards.
  Node* last = MakeWith({{SourceDefinition::kAnyNode, u"Target", 16, kSingle | kOptional}});
  // Checked before a child exists, so that the binding below is known to come from AddChildren.
  EXPECT_EQ(last->GetSourceNode(16, 0), nullptr);
  Node* bound = AddChildren(last, 1)[0];
  EXPECT_EQ(last->GetSourceNode(16, 0), bound) << "the last definition binds even when optional";
}

TEST_F(NodeSourcesTest, FillingTheFreeRowByHandAddsAnother) {
  Node* owner = MakeWith({{SourceDefinition::kAnyNode, u"Object", 16, 0}});
  Node* other = document.Add(ClassId::Node);
  ASSERT_EQ(owner->GetSourceEntryCount(16), 1);
  // Sets the link as a user's edit would. The new free row appears only after the change has been
  // reported through OnAttributesChanged.
  owner->GetSourceEntry(16, 0)->GetLink(Node::kSourceLinkId)->SetTarget(&document, other->GetObjectId());
  owner->OnAttributesChanged(Node::kSourceLinkId);
  EXPECT_EQ(Targets(owner, 16), (std::vector<std::int32_t>{other->GetObjectId(), -1}));
  const std::vector<SourceListRow> rows = Rows(owner);
  ASSERT_EQ(static_cast<std::int32_t>(rows.size()), 2);
  // Valid but not bound, since no child filled it. That is what allows this row to move, in
  // contrast to the rows filled from children.
  EXPECT_EQ(rows[0].flags, SourceListRow::kValid);
  EXPECT_TRUE(rows[0].canMoveDown);
  EXPECT_FALSE(rows[0].canMoveUp) << "the first row never moves up";
  EXPECT_TRUE(rows[1].canMoveUp);
  EXPECT_FALSE(rows[1].canMoveDown) << "the last row never moves down";
}

// Swaps two links that were set by hand and checks that the swap alone is recorded.
TEST_F(NodeSourcesTest, AMoveIsOneUndoStepThatUndoRestores) {
  Node* owner = MakeWith({{SourceDefinition::kAnyNode, u"Object", 16, 0}});
  owner->SetName(u"Average");
  Node* a = document.Add(ClassId::Node);
  Node* b = document.Add(ClassId::Node);
  owner->GetSourceEntry(16, 0)->GetLink(Node::kSourceLinkId)->SetTarget(&document, a->GetObjectId());
  owner->OnAttributesChanged(Node::kSourceLinkId);
  // Entry 1 exists only because the change reported on the line above added a free row, so the two
  // links cannot both be set first and reported together.
  owner->GetSourceEntry(16, 1)->GetLink(Node::kSourceLinkId)->SetTarget(&document, b->GetObjectId());
  owner->OnAttributesChanged(Node::kSourceLinkId);
  const std::vector<std::int32_t> before{a->GetObjectId(), b->GetObjectId(), -1};
  ASSERT_EQ(Targets(owner, 16), before);

  // Moves the first entry down by one: targets a, b, -1 become b, a, -1.
  owner->OnListAction(Node::kSourceListControlId, SourceListAction{SourceListAction::kMoveDown, owner->GetSourceEntry(16, 0)});
  EXPECT_EQ(Targets(owner, 16), (std::vector<std::int32_t>{b->GetObjectId(), a->GetObjectId(), -1}));
  // A count of 1 also shows that setting the links by hand left nothing in the history, so the
  // Undo below reverts the move and nothing else.
  ASSERT_EQ(History().GetUndoCount(), 1);
  EXPECT_EQ(History().GetUndo(0)->GetLabel(), String(u"Source change - Average"));
  History().Undo();
  EXPECT_EQ(Targets(owner, 16), before);
}

// Each rejected action must leave both the entries and the history alone; an empty undo step would
// be wrong as well.
TEST_F(NodeSourcesTest, ActionsThatWouldLeaveTheEntriesInconsistentChangeNothing) {
  Node* owner = MakeWith({{SourceDefinition::kAnyNode, u"Object", 16, kSingle},
                          {SourceDefinition::kAnyNode, u"Object", 17, 0}});
  // A container that was never put into the node's entry array, so looking up its index gives -1.
  DataContainer stranger(String(), -1);
  struct Case {
    const char* what;
    std::int32_t action;
    DataContainer* entry;
  };
  // Source 16 holds the first stored entry and source 17 the last, each with just one. Removing
  // either would leave its source without an entry, and moving up from the first or down from the
  // last has no neighbour to swap with.
  const Case cases[] = {
      {"an entry the node does not hold", SourceListAction::kRemove, &stranger},
      {"no entry at all", SourceListAction::kMoveUp, nullptr},
      {"the only entry of a single source", SourceListAction::kRemove, owner->GetSourceEntry(16, 0)},
      {"the only entry of a list", SourceListAction::kRemove, owner->GetSourceEntry(17, 0)},
      {"the first entry up", SourceListAction::kMoveUp, owner->GetSourceEntry(16, 0)},
      {"the last entry down", SourceListAction::kMoveDown, owner->GetSourceEntry(17, 0)},
      {"an unknown action", 7, owner->GetSourceEntry(17, 0)},
  };
  // All cases share one owner. That works because none may change it, but a case that fails can
  // make the later ones fail too.
  for (const Case& c : cases) {
    owner->OnSourceListAction(SourceListAction{c.action, c.entry});
    EXPECT_EQ(EntryIds(owner), (std::vector<std::int32_t>{16, 17})) << c.what;
    EXPECT_EQ(History().GetUndoCount(), 0) << c.what;
  }
  EXPECT_EQ(owner->GetSourceEntryIndex(&stranger), -1);
}

// The entries of one source need not be stored side by side, so a move has to find the neighbour
// within the same source instead of the next array slot.
TEST_F(NodeSourcesTest, MovesStayWithinTheirDefinitionAfterAListGrew) {
  Node* owner = MakeWith({{SourceDefinition::kAnyNode, u"Object", 17, 0},
                          {SourceDefinition::kAnyNode, u"Target", 16, kSingle}});
  Node* a = document.Add(ClassId::Node);
  owner->GetSourceEntry(17, 0)->GetLink(Node::kSourceLinkId)->SetTarget(&document, a->GetObjectId());
  owner->OnAttributesChanged(Node::kSourceLinkId);
  ASSERT_EQ(EntryIds(owner), (std::vector<std::int32_t>{17, 16, 17})) << "the new row comes after the single source";

  // This entry is stored at index 2, with the entry of source 16 at index 1 between it and its
  // partner at index 0. The move must exchange 2 with 0, which leaves the ids at 17, 16, 17 and
  // turns the targets a, -1 into -1, a.
  owner->OnSourceListAction(SourceListAction{SourceListAction::kMoveUp, owner->GetSourceEntry(17, 1)});
  EXPECT_EQ(Targets(owner, 17), (std::vector<std::int32_t>{-1, a->GetObjectId()}));
  EXPECT_EQ(EntryIds(owner), (std::vector<std::int32_t>{17, 16, 17}));

  // After the move the free row is the first of the list. Removing it leaves only the filled
  // entry, so a new free row is appended behind it.
  owner->OnSourceListAction(SourceListAction{SourceListAction::kRemove, owner->GetSourceEntry(17, 0)});
  EXPECT_EQ(Targets(owner, 17), (std::vector<std::int32_t>{a->GetObjectId(), -1}))
      << "removing a free row leaves a full list, which gets a new one";
}

TEST_F(NodeSourcesTest, EntriesMissingFromAFileAreMadeAgainBeforeBinding) {
  Node* owner = MakeWith({{SourceDefinition::kAnyNode, u"Target", 16, kSingle},
                          {SourceDefinition::kAnyNode, u"Object", 17, 0}});
  // Throws away the entries made with the node, which gives the state of a file that has none.
  ASSERT_TRUE(Node::SetEmptyList(owner->GetNodeGroup(), Node::kSourceEntriesId));
  // Binding needs entries to write to, so they must be made again first. The first child then goes
  // to the single source, and the other two fill the list, followed by its free row.
  const std::vector<Node*> children = AddChildren(owner, 3);
  EXPECT_EQ(owner->GetSourceNode(16, 0), children[0]);
  EXPECT_EQ(Targets(owner, 17), (std::vector<std::int32_t>{children[1]->GetObjectId(), children[2]->GetObjectId(), -1}));

  // An entry of no definition is a leftover that the user may remove.
  owner->AddSourceEntry(SourceDefinition{SourceDefinition::kAnyNode, u"Old", 99, kSingle});
  // This is the only entry of its id and is flagged single, yet it can be removed because no
  // declared definition uses id 99. For a declared source the same action changes nothing.
  owner->OnSourceListAction(SourceListAction{SourceListAction::kRemove, owner->GetSourceEntry(99, 0)});
  EXPECT_EQ(owner->GetSourceEntryCount(99), 0);
}

// Covers the two cases where rows and links do not pair up: a heading has a row but no entry, and
// kind 7 has an entry but no link.
TEST_F(NodeSourcesTest, RowsOfHeadingsAndKindsWithoutLinks) {
  Node* owner = MakeWith({{SourceDefinition::kAnyNode, u"", 0, SourceDefinition::kHeading},
                          {7, u"Odd", 16, kSingle | kOptional}});
  EXPECT_EQ(EntryIds(owner), (std::vector<std::int32_t>{16})) << "a heading has no entry";
  // The entry itself exists, so code that reads links has to allow for a null one here.
  EXPECT_EQ(owner->GetSourceEntry(16, 0)->GetLink(Node::kSourceLinkId), nullptr);
  const std::vector<SourceListRow> rows = Rows(owner);
  ASSERT_EQ(static_cast<std::int32_t>(rows.size()), 2);
  EXPECT_EQ(rows[0].entry, nullptr);
  EXPECT_EQ(rows[0].flags, SourceDefinition::kHeading);
  EXPECT_EQ(rows[1].flags, kSingle | kOptional) << "never valid, and optional: not marked missing";

  // Differs from the source list in both kind and id. The call must refuse it and add no rows.
  Control other(ControlKind::List, nullptr, 0x2610, ControlBinding{});
  SourceListRows none;
  EXPECT_FALSE(owner->FillListRows(&other, none));
  EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(NodeSourcesTest, TheSourcePanelIsAGroupWithTheListRow) {
  Node* owner = MakeWith({{SourceDefinition::kAnyNode, u"Object", 16, 0}});
  Dialog dialog(nullptr);
  owner->AddSourcePanel(dialog, nullptr);
  ASSERT_EQ(dialog.GetRowCount(), 2);
  EXPECT_EQ(dialog.GetRow(0)->GetKind(), ControlKind::Group);
  EXPECT_EQ(dialog.GetRow(0)->GetAttributeId(), 0x2A80);
  EXPECT_EQ(dialog.GetRow(1)->GetKind(), ControlKind::Source);
  EXPECT_EQ(dialog.GetRow(1)->GetAttributeId(), Node::kSourceListControlId);
  // The row works on the node's own container and not on a copy of it.
  EXPECT_EQ(dialog.GetRow(1)->GetBinding().data, owner->GetNodeGroup());
}

// Goes through the real list control: rows are filled from the node, and a button press is sent
// back to it as an action.
TEST_F(NodeSourcesTest, TheSourceListShowsTheRowsAndItsButtonsReachTheNode) {
  Node* owner = MakeWith({{SourceDefinition::kAnyNode, u"", 0, SourceDefinition::kHeading},
                          {SourceDefinition::kCurveNode, u"Path", 17, kSingle},
                          {SourceDefinition::kAnyNode, u"Object", 16, 0}});
  Node* a = document.Add(ClassId::Node);
  owner->GetSourceEntry(16, 0)->GetLink(Node::kSourceLinkId)->SetTarget(&document, a->GetObjectId());
  owner->OnAttributesChanged(Node::kSourceLinkId);
  ControlSource list(nullptr);
  list.SetId(Node::kSourceListControlId);
  ASSERT_TRUE(owner->GetListRows(&list));
  ASSERT_EQ(list.GetEntryCount(), 4);
  // The buttons field is a count, and the container is the very entry the row stands for, compared
  // by pointer. A heading has none.
  struct Expected {
    std::int32_t type;
    std::int32_t flags;
    std::int32_t buttons;
    DataContainer* container;
  };
  // The single source is the one row without buttons, since its entry can be neither moved nor
  // removed. The list's filled row and its free row both have three.
  const Expected expected[] = {
      {0, SourceDefinition::kHeading, 3, nullptr},
      {1, kSingle | SourceListRow::kMissing, 0, owner->GetSourceEntry(17, 0)},
      {0, SourceListRow::kValid, 3, owner->GetSourceEntry(16, 0)},
      {0, 0, 3, owner->GetSourceEntry(16, 1)},
  };
  for (std::int32_t i = 0; i < 4; ++i) {
    const SourceEntry& row = *list.GetEntry(i);
    EXPECT_EQ(row.type, expected[i].type) << i;
    EXPECT_EQ(row.flags, expected[i].flags) << i;
    EXPECT_EQ(row.buttons.GetCount(), expected[i].buttons) << i;
    EXPECT_EQ(row.container, expected[i].container) << i;
  }
  EXPECT_TRUE(list.GetEntry(1)->IsSpacer() == false && list.GetEntry(0)->IsSpacer());
  // Down is enabled on the first object row, up only on the second.
  EXPECT_TRUE(list.GetEntry(2)->buttons[0].enabled);
  // Row 2 is the first entry of source 16 and cannot go up, even though the rows of the heading
  // and of "Path" stand above it.
  EXPECT_FALSE(list.GetEntry(2)->buttons[1].enabled);
  EXPECT_TRUE(list.GetEntry(3)->buttons[1].enabled);

  // Built by hand to act like a press on the down button. The row number counts the whole list, so
  // row 2 is the entry with index 0 within source 16.
  SourceAction down;
  down.code = SourceButton::kMoveDown;
  down.row = 2;
  down.entry = list.GetEntry(2);
  owner->OnControlAction(Node::kSourceListControlId, down);
  // The filled entry and the free one have traded places, recorded as one undo step.
  EXPECT_EQ(Targets(owner, 16), (std::vector<std::int32_t>{-1, a->GetObjectId()}));
  EXPECT_EQ(History().GetUndoCount(), 1);

  // Other controls' actions are not the source list's.
  owner->OnControlAction(0x2610, down);
  EXPECT_EQ(Targets(owner, 16), (std::vector<std::int32_t>{-1, a->GetObjectId()}));
  EXPECT_EQ(History().GetUndoCount(), 1);
  // Has the right id but the wrong kind, and is refused, so the id alone is not enough to get the
  // source rows.
  Control other(ControlKind::List, nullptr, Node::kSourceListControlId, ControlBinding{});
  EXPECT_FALSE(owner->GetListRows(&other));
}

}  // namespace
}  // namespace QEL::test
