/*
 * Runs the editing commands of a document on small trees of nodes and checks the child lists, the
 * selection, the undo steps and their labels afterwards. SetUp extends the shared fixture: it
 * swaps the factories of three class ids, makes a document with a root the current one and puts a
 * scripted answer in place of the reset dialog. Tests build a tree with Add, pick nodes with
 * Select, run a command and compare names through Names and SelectedNames. The script takes its
 * answer from the globals scriptAnswer and scriptOptions, so a test that opens the dialog has to
 * set them before the command.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DocumentFixture.h"
#include "application/WindowNodeResetXForm.h"
#include "library/core/Messages.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"

namespace QEL::test {
namespace {

// Stand-ins of a camera and a cube: nodes of those class ids whose shape is what the
// transform commands bake into them.
template <std::int32_t kId>
class IdNode : public Node {
 public:
  // Fits the factory field of the class table. Once SetUp has installed it, creating the class id
  // yields this type, which is what lets a test cast the node back and read baked.
  static BaseClass* Make() { return new IdNode; }
  String GetClassName() const override { return u"IdNode"; }
  std::int32_t GetClassId() const override { return kId; }
  // Counts calls instead of changing a shape, so a test can tell a baked transform (1) from an
  // untouched node (0).
  void TransformGeometry(const Matrix&) override { ++baked; }
  std::int32_t baked = 0;
};

using Camera = IdNode<0x1200>;
using Cube = IdNode<0x1521>;
// A tag of the modifier family.
class Modifier : public Node {
 public:
  static BaseClass* Make() { return new Modifier; }
  String GetClassName() const override { return u"Modifier"; }
  std::int32_t GetClassId() const override { return 0x1810; }
  // Sends the node down the tag branch of Add, so it lands in its owner's tag list and not among
  // the children.
  bool IsTag() const override { return true; }
};

// The result that the scripted dialog returns. It is not reset between tests, so a test that
// depends on it sets it first.
std::int32_t scriptAnswer = 0;
// Follows the order of the ids in AnswerResetXForm: translation, rotation, scale, shear. {false,
// true, false, false} therefore leaves just the rotation set.
bool scriptOptions[4] = {true, true, true, true};

// Plays the user of the reset dialog. The options are written whatever the answer is, so the
// cancelled case, which has all four set, shows that the answer alone can stop the command.
std::int32_t AnswerResetXForm(WindowNodeResetXForm& window) {
  const std::int32_t ids[] = {WindowNodeResetXForm::kTranslationId, WindowNodeResetXForm::kRotationId,
                              WindowNodeResetXForm::kScaleId, WindowNodeResetXForm::kShearId};
  for (std::int32_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(window.GetOption(ids[i])) << "every option starts set";
    window.SetOption(ids[i], scriptOptions[i]);
  }
  return scriptAnswer;
}

// Keeps one current document per test. root is a plain pointer to that document's root node and
// must not be used once document has been reset.
class DocumentSceneEditsTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    // The class table is filled by the fixture's SetUp, so the factories can be replaced only
    // after it, and they must be in place before a test creates nodes of these ids.
    FindClassInfo(0x1200)->factory = Camera::Make;
    FindClassInfo(0x1521)->factory = Cube::Make;
    FindClassInfo(0x1810)->factory = Modifier::Make;
    document = NewScene();
    services.currentDocument = document.get();
    root = Node::FromObject(document->GetRootNode());
    // The tests compare the number of steps before and after a command. The longest run here
    // pushes 13, so a limit of 100 cannot keep the count from growing.
    History().SetDepthLimit(100);
    WindowNodeResetXForm::SetScript(AnswerResetXForm);
  }
  void TearDown() override {
    WindowNodeResetXForm::SetScript(nullptr);
    services.currentDocument = nullptr;
    // The services let go of the document before it is destroyed, and it is destroyed before the
    // fixture deletes the dispatcher, because a user document stays registered there as a listener
    // until its destructor runs.
    document.reset();
    DocumentFixture::TearDown();
  }

  // Creates the node, puts it in the document's store and then hangs it under the parent. None of
  // this leaves an undo step, so tests can count from 0 after building a tree.
  Node* Add(std::int32_t classId, Node* parent, const char16_t* name) {
    Node* node = Node::FromObject(CreateObjectOfClass(document.get(), nullptr, classId));
    EXPECT_NE(node, nullptr);
    document->GetClassLibrary()->AddObject(node, nullptr);
    node->SetName(name);
    if (node->IsTag()) {
      Node::AddTag(parent, node, nullptr);
    } else {
      Node::AddChild(parent, node, nullptr);
    }
    return node;
  }
  Node* AddGroupNode(Node* parent, const char16_t* name) { return Add(0x1100, parent, name); }

  // Extends the selection without clearing it, in the order given. A test that wants a fresh
  // selection calls SelectOnly or DeselectAll first.
  void Select(std::initializer_list<Node*> nodes) {
    for (Node* node : nodes) document->GetClassLibrary()->AddToSelection(ClassLibrary::kSelectionNodes, node, nullptr);
  }

  // Lists children by index, so a comparison checks their position as well as their names. Tags do
  // not show up here.
  static std::vector<std::string> Names(const Node* parent) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < parent->GetChildCount(); ++i) names.push_back(parent->GetChild(i)->GetName().ToUtf8());
    return names;
  }

  // Gives the order of selection, not of the tree; a child selected before its parent comes first.
  std::vector<std::string> SelectedNames() const {
    std::vector<std::string> names;
    ClassLibrary* objects = document->GetClassLibrary();
    for (std::int32_t i = 0; i < objects->GetSelectedCount(ClassLibrary::kSelectionNodes); ++i)
      names.push_back(objects->GetSelected(ClassLibrary::kSelectionNodes, i)->GetName().ToUtf8());
    return names;
  }

  ManagerHistory& History() { return *document->GetHistory(); }
  // Index 0 is the newest step. With an empty history the placeholder matches no label, so the
  // comparison fails instead of reading a step that does not exist.
  String LastLabel() { return History().GetUndoCount() ? History().GetUndo(0)->GetLabel() : String(u"(none)"); }

  std::unique_ptr<DocumentScene> document;
  Node* root = nullptr;
};

// Runs the commands in a row on one document, so each works on the tree and selection the previous
// one left. A new entry in the table changes the starting point of those after it.
TEST_F(DocumentSceneEditsTest, EachCommandIsOneUndoStepWithItsLabel) {
  Node* group = AddGroupNode(root, u"G");
  Add(0x1000, group, u"A");
  // Add has given the group one child, so index 1 is a further entry in its child list. No node
  // was added for it, and the commands have to get past such an entry.
  Node::FromObject(group)->GetNodeGroup()->GetOrAddArrayItem(Node::kChildrenId, 1)->SetInt32(9999);
  Select({group});
  struct Case {
    std::int32_t command;
    const char16_t* label;
  };
  const Case cases[] = {
      {0x4010, u"Select All"},   {0x4020, u"Deselect All"}, {0x4030, u"Invert Selection"}, {0x4140, u"Fold Tree"},
      {0x4141, u"Unfold Tree"},  {0x4000, u"Object Copy"},  {0x4120, u"New Group"},        {0x4122, u"Group Objects"},
      {0x4123, u"Expand Selected"}, {0x4139, u"Center Pivot"}, {0x4138, u"Reset Pivot"},   {0x4121, u"Expand Group"},
      {0x4001, u"Object Delete"},
  };
  for (const Case& c : cases) {
    // Deselect All, for one, leaves nothing selected, and some commands push no step on an empty
    // selection. A fresh node gives the next command something to work on.
    if (document->CountSelectedObjects() == 0) Select({Add(0x1000, root, u"X")});
    const std::int32_t before = History().GetUndoCount();
    // Cleared after the selection is prepared, so the list holds just what the command itself
    // sends.
    recorder->ids.clear();
    ASSERT_TRUE(document->RunSceneCommand(c.command));
    EXPECT_EQ(History().GetUndoCount(), before + 1) << std::hex << c.command;
    EXPECT_EQ(LastLabel(), String(c.label)) << std::hex << c.command;
    ASSERT_FALSE(recorder->ids.empty());
    EXPECT_EQ(recorder->ids.back(), MESSAGE_UI_VIEW_UPDATE) << "a structure change ends it: " << std::hex << c.command;
  }
  // An id that is not a scene command is reported with false, which lets a caller tell it from a
  // handled one.
  EXPECT_FALSE(document->RunSceneCommand(0x4002));
}

TEST_F(DocumentSceneEditsTest, DeletingThreeNodesIsOneStepThatUndoRestoresWithTheSelection) {
  Node* a = Add(0x1000, root, u"A");
  Node* b = Add(0x1000, root, u"B");
  Node* c = Add(0x1000, root, u"C");
  Add(0x1000, b, u"B child");
  Add(0x1000, root, u"D");
  // Selected out of tree order, and with both a parent and its child. Four objects have to leave
  // the store, A, B, C and the child, without the child being removed a second time.
  Select({c, a, b, b->GetChild(0)});
  const std::int32_t objects = document->GetClassLibrary()->GetObjectCount();
  document->DeleteSelectedObjects();
  EXPECT_EQ(Names(root), (std::vector<std::string>{"D"}));
  EXPECT_EQ(document->GetClassLibrary()->GetObjectCount(), objects - 4) << "the child goes once, with its parent";
  EXPECT_TRUE(SelectedNames().empty());
  ASSERT_EQ(History().GetUndoCount(), 1);
  History().Undo();
  // Undo puts each node back at its old index, ahead of D, and restores the selection in its old
  // order, C first.
  EXPECT_EQ(Names(root), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"C", "A", "B", "B child"}));
  EXPECT_EQ(document->GetClassLibrary()->GetObjectCount(), objects);

  document->GetClassLibrary()->DeselectAll(ClassLibrary::kSelectionNodes, nullptr);
  const std::int32_t steps = History().GetUndoCount();
  document->DeleteSelectedObjects();
  EXPECT_EQ(History().GetUndoCount(), steps) << "nothing selected: no step";

  // A file may name a parent that does not list the node: the scan passes over it and ends.
  root->DetachChild(root->GetChildIndex(a), nullptr);
  // Node a is still in the store but no longer in the root's child list, while c is an ordinary
  // child. The deletion has to skip the first and still carry out the second.
  Select({a, c});
  document->DeleteSelectedObjects();
  EXPECT_EQ(Names(root), (std::vector<std::string>{"B", "D"}));
  // A was passed over and so stays selected; C left both the tree and the selection.
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"A"}));
}

TEST_F(DocumentSceneEditsTest, DeletingAModifierLeavesItsOwnerFlagged) {
  Node* owner = Add(0x1521, root, u"Cube");
  // Hangs in the cube's tag list, so the deletion has to take it out there and leave the cube
  // itself under the root.
  Node* modifier = Add(0x1810, owner, u"Bend");
  owner->ClearChangeFlags();
  Select({modifier});
  document->DeleteSelectedObjects();
  EXPECT_EQ(owner->GetTagCount(), 0);
  EXPECT_EQ(Names(root), (std::vector<std::string>{"Cube"}));
  EXPECT_EQ(document->GetAttributes()->GetBool(DocumentScene::kElementEditingId), false);
  EXPECT_EQ(document->GetAttributes()->GetInt32(0x1500), 0);
}

TEST_F(DocumentSceneEditsTest, CopiesGoAfterTheLastChildAndATagStaysATag) {
  Node* a = Add(0x1521, root, u"A");
  Add(0x1000, a, u"A child");
  Add(0x1000, root, u"B");
  Node* modifier = Add(0x1810, a, u"Bend");
  // The child is selected together with its parent but is copied once, inside the copy of A. No
  // second copy may appear under A or the root.
  Select({a, a->GetChild(0)});
  document->CopySelectedObjects();
  // The copy goes to the end, after B, not next to its source. The name suffix reaches the copied
  // child too, and the originals stay selected.
  EXPECT_EQ(Names(root), (std::vector<std::string>{"A", "B", "A Copy"}));
  EXPECT_EQ(Names(root->GetChild(2)), (std::vector<std::string>{"A child Copy"}));
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"A", "A child"}));

  // With the tag alone selected, the copy becomes the second tag of the same owner, at index 1.
  document->GetClassLibrary()->SelectOnly(ClassLibrary::kSelectionNodes, modifier, nullptr);
  document->CopySelectedObjects();
  ASSERT_EQ(a->GetTagCount(), 2);
  EXPECT_EQ(a->GetTag(1)->GetName(), String(u"Bend Copy"));
  EXPECT_EQ(a->GetTag(1)->GetParent(), a);
  EXPECT_EQ(Names(a), (std::vector<std::string>{"A child"})) << "the copy of a tag is no child";
  History().Undo();
  EXPECT_EQ(a->GetTagCount(), 1);
}

TEST_F(DocumentSceneEditsTest, SelectAllAndDeselectAllPushAStepEvenWhenNothingChanges) {
  document->SelectAll();
  EXPECT_EQ(LastLabel(), String(u"Select All"));
  EXPECT_TRUE(SelectedNames().empty()) << "the root is never selected";
  document->DeselectAll();
  // Both commands pushed a step although the selection was empty before and after.
  EXPECT_EQ(History().GetUndoCount(), 2);

  Node* a = Add(0x1000, root, u"A");
  Add(0x1000, a, u"B");
  Select({a});
  document->InvertSelection();
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"B"}));
  document->SelectAll();
  // B was already selected and keeps its place; A is appended behind it.
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"B", "A"}));
  // The first undo takes back Select All and leaves B, the second takes back the inversion and
  // leaves A. Add and Select pushed nothing in between.
  History().Undo();
  History().Undo();
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"A"}));
}

TEST_F(DocumentSceneEditsTest, ApplyAndResetXFormTouchesOnlySurfacesAndCurves) {
  auto* camera = static_cast<Camera*>(Add(0x1200, root, u"Camera"));
  auto* cube = static_cast<Cube*>(Add(0x1521, root, u"Cube"));
  for (Node* node : {static_cast<Node*>(camera), static_cast<Node*>(cube)})
    node->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{1, 2, 3, 1});
  Select({camera, cube});
  // Both nodes start with x = 1. The cube has its transform baked once and then reset to 0; the
  // camera, though selected, keeps its 1 and is not baked.
  document->ResetXFormSelected(true);
  EXPECT_EQ(LastLabel(), String(u"Apply and Reset XForm"));
  EXPECT_EQ(cube->baked, 1);
  EXPECT_EQ(cube->GetXFormAttributes()->GetVector(Node::kTranslationId).x, 0.0);
  EXPECT_EQ(camera->baked, 0);
  EXPECT_EQ(camera->GetXFormAttributes()->GetVector(Node::kTranslationId).x, 1.0);
}

TEST_F(DocumentSceneEditsTest, ResetXFormAsksWhichPartsAndStopsWhenTheAnswerIsNone) {
  Node* camera = Add(0x1200, root, u"Camera");
  // Fetched once and read after each command, so the test also relies on the reset changing this
  // container in place.
  DataContainer* xform = camera->GetXFormAttributes();
  Select({camera});
  struct Case {
    const char* what;
    std::int32_t answer;
    bool options[4];
    bool pushed;
    double translationX, rotationX;
  };
  // Each case starts at translation 4 and rotation 30. Confirming the rotation alone gives 4 and 0
  // with one step; confirming with no option set counts like a cancel, with no step and both
  // values kept.
  const Case cases[] = {
      {"cancelled", Window::kClosedByUser, {true, true, true, true}, false, 4, 30},
      {"confirmed with nothing", WindowNodeResetXForm::kConfirmed, {false, false, false, false}, false, 4, 30},
      {"confirmed with the rotation", WindowNodeResetXForm::kConfirmed, {false, true, false, false}, true, 4, 0},
      {"confirmed with all", WindowNodeResetXForm::kConfirmed, {true, true, true, true}, true, 0, 0},
  };
  for (const Case& c : cases) {
    // An earlier confirmed case may have zeroed these, so they are written again for each case.
    xform->SetVector(Node::kTranslationId, Vector{4, 0, 0, 1});
    xform->SetVector(Node::kRotationId, Vector{30, 0, 0, 0});
    scriptAnswer = c.answer;
    for (std::int32_t i = 0; i < 4; ++i) scriptOptions[i] = c.options[i];
    const std::int32_t before = History().GetUndoCount();
    document->ResetXFormSelected(false);
    EXPECT_EQ(History().GetUndoCount(), before + (c.pushed ? 1 : 0)) << c.what;
    if (c.pushed) {
      EXPECT_EQ(LastLabel(), String(u"Reset XForm")) << c.what;
    }
    EXPECT_EQ(xform->GetVector(Node::kTranslationId).x, c.translationX) << c.what;
    EXPECT_EQ(xform->GetVector(Node::kRotationId).x, c.rotationX) << c.what;
  }
  WindowNodeResetXForm::SetScript(nullptr);
  WindowNodeResetXForm window;
  EXPECT_EQ(window.RunModalLoop(), Window::kClosedByUser) << "nobody confirms without a script";
}

TEST_F(DocumentSceneEditsTest, PivotCommandsNeedExactlyOneNodeOutsidePivotMode) {
  Node* a = Add(0x1000, root, u"A");
  Node* b = Add(0x1000, root, u"B");
  Select({a, b});
  // Two nodes are selected, so both commands return without a step.
  document->ResetPivotSelected();
  document->CenterPivotSelected();
  EXPECT_EQ(History().GetUndoCount(), 0);
  document->GetClassLibrary()->SelectOnly(ClassLibrary::kSelectionNodes, a, nullptr);
  document->GetAttributes()->SetBool(DocumentScene::kPivotModeId, true);
  recorder->ids.clear();
  // Pivot mode blocks the reset even with a single node selected, yet one view update is still
  // sent.
  document->ResetPivotSelected();
  EXPECT_EQ(History().GetUndoCount(), 0);
  EXPECT_EQ(recorder->ids, (std::vector<std::int32_t>{MESSAGE_UI_VIEW_UPDATE}));
  document->GetAttributes()->SetBool(DocumentScene::kPivotModeId, false);
  // Same selection with the mode off: now the call pushes its step.
  document->ResetPivotSelected();
  EXPECT_EQ(LastLabel(), String(u"Reset Pivot"));
}

TEST_F(DocumentSceneEditsTest, GroupingAcrossTwoParentsPutsTheGroupUnderTheFirstNodesParent) {
  Node* left = AddGroupNode(root, u"Left");
  Node* right = AddGroupNode(root, u"Right");
  Node* a = Add(0x1000, left, u"A");
  Node* b = Add(0x1000, right, u"B");
  Select({a, b});
  document->GroupObjects();
  // The root's list stays as it was: the group goes under Left, the parent of A, which was
  // selected first.
  EXPECT_EQ(Names(root), (std::vector<std::string>{"Left", "Right"}));
  ASSERT_EQ(left->GetChildCount(), 1);
  Node* group = left->GetChild(0);
  EXPECT_TRUE(group->IsGroup());
  EXPECT_EQ(Names(group), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(a->GetParent(), group);
  EXPECT_EQ(b->GetParent(), group);
  EXPECT_EQ(right->GetChildCount(), 0);
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"A", "B"})) << "the group is not selected";
  // A single undo sends the two nodes back to their different parents.
  History().Undo();
  EXPECT_EQ(Names(left), (std::vector<std::string>{"A"}));
  EXPECT_EQ(Names(right), (std::vector<std::string>{"B"}));
}

TEST_F(DocumentSceneEditsTest, ExpandingAGroupAndExpandingTheSelection) {
  Node* top = AddGroupNode(root, u"Top");
  Node* a = Add(0x1000, top, u"A");
  Add(0x1000, top, u"B");
  Add(0x1000, root, u"After");
  Select({a});
  document->ExpandGroup();
  EXPECT_EQ(History().GetUndoCount(), 0) << "a non-group first does nothing";

  // Lifts A from Top to Top's parent and appends it at the end, behind After, not beside Top.
  document->ExpandSelected();
  EXPECT_EQ(Names(root), (std::vector<std::string>{"Top", "After", "A"}));
  EXPECT_EQ(a->GetParent(), root);
  const std::int32_t steps = History().GetUndoCount();
  document->ExpandSelected();
  EXPECT_EQ(History().GetUndoCount(), steps) << "a top-level node has no level to move to";

  document->GetClassLibrary()->SelectOnly(ClassLibrary::kSelectionNodes, top, nullptr);
  document->ExpandGroup();
  // Top is dissolved and its remaining child B goes to the end of the root's list.
  EXPECT_EQ(Names(root), (std::vector<std::string>{"After", "A", "B"}));
  // Takes back ExpandGroup alone: Top returns to index 0 with B inside, while A stays under the
  // root from the earlier step.
  History().Undo();
  EXPECT_EQ(Names(root), (std::vector<std::string>{"Top", "After", "A"}));
  EXPECT_EQ(Names(top), (std::vector<std::string>{"B"}));
}

TEST_F(DocumentSceneEditsTest, NewGroupGoesUnderTheRootAndIsSelectedAlone) {
  Node* a = Add(0x1000, root, u"A");
  Select({a});
  document->NewGroup();
  ASSERT_EQ(root->GetChildCount(), 2);
  Node* group = root->GetChild(1);
  EXPECT_TRUE(group->IsGroup());
  EXPECT_TRUE(group->IsExpanded());
  // Compared with the group's own name, so the test does not depend on what a new group is called.
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{group->GetName().ToUtf8()}));
  // One undo removes the group and also brings back the selection it had replaced.
  History().Undo();
  EXPECT_EQ(Names(root), (std::vector<std::string>{"A"}));
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"A"}));
}

}  // namespace
}  // namespace QEL::test
