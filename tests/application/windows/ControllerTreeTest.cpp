/*
 * Runs the animation window's tree against a small real scene and checks which rows it builds, how
 * they select and fold, and which track the key commands then edit. The fixture makes a group with
 * a child and a tag, plus a checker texture, and opens the window on them. A test adds what it
 * needs, calls for a rebuild, finds rows by the texts on their path and acts through
 * notifications, mouse handlers or window commands. Results are read from the rows and from the
 * flags of the tracks behind them. After a rebuild the tests look rows up again, because the old
 * row pointers belong to the previous tree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include "WindowsFixture.h"
#include "application/windows/animation/AnimationTreeItem.h"
#include "application/windows/animation/WindowAnimation.h"
#include "library/core/ClassIds.h"
#include "library/core/Messages.h"
#include "library/data/AnimationTrack.h"
#include "library/data/ClassRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/ControlTree.h"
#include "library/gui/TreeSelection.h"

namespace QEL::test {
namespace {

using Texts = std::vector<std::string>;

constexpr std::int32_t kMouseCtrl = 0x10;
// Raw ids for CreateObjectOfClass. Objects of the checker and bitmap classes are expected under
// the Textures label, one of the material class is not.
constexpr std::int32_t kCheckerClass = 0x2060;
constexpr std::int32_t kBitmapClass = 0x2010;
constexpr std::int32_t kMaterialClass = 0x3010;

std::string Text(const TreeItem* row) { return row ? row->GetText().ToUtf8() : std::string("<none>"); }

// A null row yields an empty list, the same result as a row without children.
Texts Children(const TreeItem* row) {
  Texts texts;
  for (std::int32_t i = 0; row && i < row->GetChildCount(); ++i) texts.push_back(Text(row->GetChild(i)));
  return texts;
}

// Finds the first direct child with exactly this text. Of several rows with equal texts, such as
// the four "Field Properties" of the checker, only the first can be reached this way. A null row
// answers null, so lookups can be chained.
AnimationTreeItem* Child(const TreeItem* row, const std::string& text) {
  for (std::int32_t i = 0; row && i < row->GetChildCount(); ++i) {
    if (Text(row->GetChild(i)) == text) return dynamic_cast<AnimationTreeItem*>(row->GetChild(i));
  }
  return nullptr;
}

// The fixture owns only the window; the tree is borrowed from it and the scene objects are
// registered with the document, so none of those is deleted here.
class ControllerTree : public WindowsFixture {
 protected:
  // The scene is filled before the window exists, and no rebuild is made here, so a test can still
  // add objects before its first Rebuild. A failed assertion leaves this method early and gtest
  // then skips the test body but still runs TearDown.
  void SetUp() override {
    WindowsFixture::SetUp();
    mover = AddGroup(u"Mover");
    ASSERT_NE(mover, nullptr);
    child = AddNode(ClassId::NodeGroup, u"Child");
    ASSERT_NE(child, nullptr);
    Node::AddChild(mover, child, nullptr);
    tag = AddNode(ClassId::NodeShadingAssign, u"Shading");
    ASSERT_NE(tag, nullptr);
    // The tag is attached after the child, yet its row is expected before the child's, so the
    // order that the first test checks cannot come from the order of these calls.
    Node::AddTag(mover, tag, nullptr);
    checker = AddObject(kCheckerClass, u"Checker");
    ASSERT_NE(checker, nullptr);
    window = new WindowAnimation(nullptr, false);
    tree = window->GetTree();
    ASSERT_NE(tree, nullptr);
  }
  // The window goes before the base fixture takes down its own state, so the window never outlives
  // the scene it shows.
  void TearDown() override {
    delete window;
    WindowsFixture::TearDown();
  }

  // Registers the object first and names it afterwards. The answer is null when the class cannot
  // be created, which the callers assert on.
  BaseClass* AddObject(std::int32_t classId, const char16_t* name) {
    BaseClass* object = CreateObjectOfClass(&Scene(), nullptr, classId);
    if (!object) return nullptr;
    Objects().AddObject(object, nullptr);
    object->SetName(name);
    return object;
  }
  Node* AddNode(std::int32_t classId, const char16_t* name) { return Node::FromObject(AddObject(classId, name)); }

  // Calls the window's handler directly, without a message loop, so the new rows can be looked up
  // as soon as this returns.
  void Rebuild() { window->OnMessage(MESSAGE_UI_WINDOW_ANIMATION_REBUILD, 0); }
  TreeItem* Root() { return tree->GetRoot(); }
  // The row at the end of the path of texts from the top level.
  AnimationTreeItem* Row(std::initializer_list<std::string> path) {
    // The walk stops at the first text that has no match, so a missing ancestor and a missing last
    // row both answer null.
    TreeItem* row = Root();
    for (const std::string& text : path) {
      row = Child(row, text);
      if (!row) return nullptr;
    }
    return dynamic_cast<AnimationTreeItem*>(row);
  }
  AnimationTreeItem* MoverRow() { return Row({"Objects", "Mover"}); }
  // Searches from the root on each call, so the result belongs to the latest rebuild and not to an
  // earlier one.
  AnimationTreeItem* Translation(const std::string& component) {
    return Row({"Objects", "Mover", "Node Properties", "X-Form Properties", "Translation", component});
  }
  AnimationTrack* TranslationTrack(const std::string& component) {
    AnimationTreeItem* row = Translation(component);
    return row ? row->GetTrack() : nullptr;
  }
  // Every track of the object that the window collected.
  std::vector<AnimationTrack*> TracksOf(const BaseClass* object) {
    // The window's track list is refreshed here first, so the answer covers the tracks as they are
    // now.
    window->CollectTracks();
    std::vector<AnimationTrack*> found;
    for (std::int32_t i = 0; i < window->GetTracks().GetCount(); ++i) {
      const AnimationTrackEntry& entry = window->GetTracks()[i];
      // Entries are matched by object id, and those without a track are left out, so CountWithFlag
      // can dereference whatever it gets.
      if (entry.objectId == object->GetObjectId() && entry.track) found.push_back(entry.track);
    }
    return found;
  }
  // The flag may be a mask of several bits. A track counts once if it has any of them: with both
  // selected and current asked for, a track that has both adds 1, not 2.
  static std::int32_t CountWithFlag(const std::vector<AnimationTrack*>& tracks, std::int32_t flag) {
    std::int32_t count = 0;
    for (const AnimationTrack* track : tracks) count += (track->GetFlags() & flag) != 0;
    return count;
  }
  // Sends the notification straight to the window, past the tree's mouse handling. The order of
  // the rows is kept and matters, since the first one becomes the primary row.
  void Select(std::initializer_list<TreeItem*> rows) {
    TreeSelection selection(TreeSelection::kSelectionChanged);
    for (TreeItem* row : rows) selection.items.Add(row);
    window->ControlNotifyAction(tree, selection);
  }
  // A null row is added to the list as it is, so the window sees one null item and not an empty
  // selection.
  void DoubleClickAction(TreeItem* row) {
    TreeSelection selection(TreeSelection::kDoubleClick);
    selection.items.Add(row);
    window->ControlNotifyAction(tree, selection);
  }
  // Expands the rows down to the one, so that the tree lists it, and answers its point on
  // the tree, on its text.
  PointInt PointOf(AnimationTreeItem* row) {
    // The index found below is a position among the listed rows, which depends on what is
    // expanded. The list must therefore be current, and rows under a folded parent have to be
    // opened beforehand, as ExpandTranslation does.
    tree->RebuildRows();
    for (std::int32_t i = 0; i < tree->GetRowCount(); ++i) {
      if (tree->GetRow(i) != row) continue;
      // Row i starts i pitches below the header, and 10 more puts the point inside it: row 3 gives
      // the header height plus 3 pitches plus 10, less whatever is scrolled away.
      const std::int32_t y = ControlTree::kHeaderHeight + ControlTree::kRowPitch * i + 10 - tree->GetScrollY();
      // This method returns a value, so it can only use the non-fatal checks; gtest's ASSERT
      // macros need a void function.
      EXPECT_LT(y, tree->GetHeight() - 20) << "the row lies below the tree's view";
      return PointInt{2 + ControlTree::kIndent * row->GetDepth() + 40, y};
    }
    ADD_FAILURE() << "not listed: " << Text(row);
    return PointInt{0, 0};
  }
  // Press and release share one point, so the tree sees a click without movement. The point is
  // worked out anew for each click, since folding or scrolling moves the rows.
  void Click(AnimationTreeItem* row, std::int32_t flags) {
    const PointInt point = PointOf(row);
    tree->OnMouseLButtonDown(flags, point);
    tree->OnMouseLButtonUp(flags, point);
  }
  // Opens only the three value levels, because labels and objects already start expanded. It needs
  // a Rebuild before it, and a failed assertion in here leaves just this helper, not the test that
  // called it.
  void ExpandTranslation() {
    for (AnimationTreeItem* row : {Row({"Objects", "Mover", "Node Properties"}),
                                   Row({"Objects", "Mover", "Node Properties", "X-Form Properties"}),
                                   Row({"Objects", "Mover", "Node Properties", "X-Form Properties", "Translation"})}) {
      ASSERT_NE(row, nullptr);
      row->SetExpanded(true);
    }
    tree->RebuildRows();
  }

  Node* mover = nullptr;
  Node* child = nullptr;
  Node* tag = nullptr;
  BaseClass* checker = nullptr;
  // Starts as null, so the delete in TearDown does nothing when SetUp stopped before creating the
  // window.
  WindowAnimation* window = nullptr;
  ControlTree* tree = nullptr;
};

TEST_F(ControllerTree, RowsListTheDocumentTheNodesWithTagsBeforeChildrenAndTheTextures) {
  // The material is added in order to be left out: the Textures label must list the checker and
  // the bitmap only.
  ASSERT_NE(AddObject(kMaterialClass, u"Paint"), nullptr);
  ASSERT_NE(AddObject(kBitmapClass, u"Picture"), nullptr);
  Rebuild();
  EXPECT_EQ(Children(Root()), (Texts{"Document", "Objects", "Textures"}));
  struct Case {
    std::initializer_list<std::string> path;
    std::int32_t kind;
    std::int32_t objectId;
  };
  // An object id of -1 marks rows that belong to no scene object: the document, its tracks and the
  // labels. Value rows carry the id of the object that owns the value.
  for (const Case& c : {Case{{"Document"}, AnimationTreeItem::kDocument, -1},
                        Case{{"Objects"}, AnimationTreeItem::kLabel, -1},
                        Case{{"Textures"}, AnimationTreeItem::kLabel, -1},
                        Case{{"Objects", "Mover"}, AnimationTreeItem::kObject, mover->GetObjectId()},
                        Case{{"Objects", "Mover", "Shading"}, AnimationTreeItem::kObject, tag->GetObjectId()},
                        Case{{"Objects", "Mover", "Child"}, AnimationTreeItem::kObject, child->GetObjectId()},
                        Case{{"Objects", "Mover", "Node Properties"}, AnimationTreeItem::kValue, mover->GetObjectId()},
                        Case{{"Document", "Audio Volume"}, AnimationTreeItem::kController, -1},
                        Case{{"Textures", "Checker"}, AnimationTreeItem::kObject, checker->GetObjectId()}}) {
    const AnimationTreeItem* row = Row(c.path);
    // An initializer_list has no back(), so the last text of the path, used to name the failing
    // case, is reached through end() - 1.
    ASSERT_NE(row, nullptr) << *(c.path.end() - 1);
    EXPECT_EQ(row->GetKind(), c.kind) << *(c.path.end() - 1);
    EXPECT_EQ(row->GetObjectId(), c.objectId) << *(c.path.end() - 1);
  }
  // The root node has no row; the object's own groups come first, then its tags, then its
  // children.
  const Texts objects = Children(Row({"Objects"}));
  ASSERT_FALSE(objects.empty());
  EXPECT_EQ(objects.back(), "Mover");
  const Texts moverRows = Children(MoverRow());
  // Three rows are needed for the checks below: the first group and the last two rows. Further
  // groups of the node's own may lie between them without failing the test.
  ASSERT_GE(moverRows.size(), 3u);
  EXPECT_EQ(moverRows.front(), "Node Properties");
  EXPECT_EQ(Texts(moverRows.end() - 2, moverRows.end()), (Texts{"Shading", "Child"}));
  // Textures only, in library order.
  EXPECT_EQ(Children(Row({"Textures"})), (Texts{"Checker", "Picture"}));
}

TEST_F(ControllerTree, EachValueKindGivesItsRowsTextsAndIcons) {
  Rebuild();
  struct Case {
    const char* what;
    std::initializer_list<std::string> path;
    std::int32_t kind;
    std::int32_t icon;
    Texts children;
  };
  const Texts rgba{"Red Component", "Green Component", "Blue Component", "Alpha Component"};
  const Texts xyz{"X Component", "Y Component", "Z Component"};
  // A value made of several numbers gets a value row with one controller row per component, while
  // a switch or a single number is itself the controller row. Color thus has four rows below it,
  // and Visible - Editor stands directly under Node Properties.
  const Case cases[] = {
      {"a container reads as its name", {"Objects", "Mover", "Node Properties"}, AnimationTreeItem::kValue,
       AnimationTreeItem::kIconOtherValue, {"Color", "Visible - Editor", "Visible - Renderer", "X-Form Properties"}},
      {"a colour has four tracks", {"Objects", "Mover", "Node Properties", "Color"}, AnimationTreeItem::kValue,
       AnimationTreeItem::kIconColorValue, rgba},
      {"a vector has three", {"Objects", "Mover", "Node Properties", "X-Form Properties", "Translation"},
       AnimationTreeItem::kValue, AnimationTreeItem::kIconVectorValue, xyz},
      {"a switch is a track right under its container", {"Objects", "Mover", "Node Properties", "Visible - Editor"},
       AnimationTreeItem::kController, AnimationTreeItem::kIconBoolTrack, {}},
      {"so is a number", {"Textures", "Checker", "Texture Checker Properties", "Width U"},
       AnimationTreeItem::kController, AnimationTreeItem::kIconFloatTrack, {}},
      {"and a whole number", {"Objects", "Mover", "Shading", "Assign Properties", "Sides"},
       AnimationTreeItem::kController, AnimationTreeItem::kIconIntegerTrack, {}},
      {"an array reads as its caption with (s)", {"Textures", "Checker", "Texture Checker Properties", "Field(s)"},
       AnimationTreeItem::kValue, AnimationTreeItem::kIconOtherValue,
       {"Field Properties", "Field Properties", "Field Properties", "Field Properties"}},
      {"the labels and the document", {"Objects"}, AnimationTreeItem::kLabel, 1, {}},
      {"", {"Document"}, AnimationTreeItem::kDocument, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AnimationTreeItem* row = Row(c.path);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetKind(), c.kind);
    EXPECT_EQ(row->GetIcon(), c.icon);
    // An empty list in the table means that the children are not checked, not that there are none;
    // the Objects label, for one, has Mover below it.
    if (!c.children.empty()) {
      EXPECT_EQ(Children(row), c.children);
    }
  }
  // A controller row draws in its track's colour.
  const AnimationTreeItem* red = Row({"Objects", "Mover", "Node Properties", "Color", "Red Component"});
  ASSERT_NE(red, nullptr);
  // The fallback is for rows without a track colour. The Mover row must hand its 0.5 back, while
  // the red component must answer its track's own red.
  const Color fallback{0.5, 0.5, 0.5, 1.0};
  EXPECT_EQ(red->GetColor(fallback).red, red->GetTrack()->GetColour().red);
  EXPECT_EQ(MoverRow()->GetColor(fallback).red, 0.5);
  EXPECT_EQ(MoverRow()->GetIcon(), mover->GetIconId());
}

TEST_F(ControllerTree, KeyedOnlyDropsTracksWithoutKeysButKeepsValueAndContainerRows) {
  Rebuild();
  AnimationTrack* x = TranslationTrack("X Component");
  ASSERT_NE(x, nullptr);
  // The key is put straight on the track, without a window command, so that exactly one of the
  // three translation tracks has a key.
  AnimationKey key;
  key.frame = 5;
  x->SetKey(key);
  // The command flips the mode and brings the tree up to date itself, so the rows are looked up
  // without a Rebuild in between.
  window->OnWindowCommand(WindowAnimation::kCommandKeyedOnly);
  ASSERT_TRUE(window->IsKeyedOnly());
  EXPECT_EQ(Children(Row({"Objects", "Mover", "Node Properties", "X-Form Properties", "Translation"})),
            Texts{"X Component"});
  // Rotation and Color have no keys but are value rows, so they stay, Color with nothing below it.
  // Visible - Editor and Audio Volume are controller rows and vanish.
  EXPECT_NE(Row({"Objects", "Mover", "Node Properties", "X-Form Properties", "Rotation"}), nullptr);
  EXPECT_EQ(Children(Row({"Objects", "Mover", "Node Properties", "Color"})), Texts{});
  EXPECT_EQ(Row({"Objects", "Mover", "Node Properties", "Visible - Editor"}), nullptr);
  EXPECT_EQ(Row({"Document", "Audio Volume"}), nullptr);
  window->OnWindowCommand(WindowAnimation::kCommandKeyedOnly);
  EXPECT_EQ(Children(Row({"Objects", "Mover", "Node Properties", "X-Form Properties", "Translation"})).size(), 3u);
}

TEST_F(ControllerTree, RowsOfWhatIsMissingReadAsMissingUnselectedAndExpanded) {
  struct Case {
    AnimationTreeItem row;
    const char* text;
  };
  // The casts choose the constructor, since a bare nullptr would fit several of them. These rows
  // stand alone and are never put into the tree.
  Case cases[] = {
      {AnimationTreeItem(window, 7, static_cast<BaseClass*>(nullptr)), "Missing class"},
      {AnimationTreeItem(window, 7, static_cast<Data*>(nullptr), kCheckerClass), "Missing data"},
      {AnimationTreeItem(window, 7, static_cast<AnimationTrack*>(nullptr)), "Missing controller"},
      {AnimationTreeItem(window, static_cast<Document*>(nullptr)), "Document"},
  };
  // Selected, primary and expanded are set on rows that have no object, data or track behind them
  // to hold the state, so the setters must leave no trace.
  for (Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Text(&c.row), c.text);
    EXPECT_EQ(c.row.GetIcon(), -1);
    c.row.SetSelected(true);
    c.row.SetPrimary(true);
    c.row.SetExpanded(false);
    EXPECT_FALSE(c.row.IsSelected());
    EXPECT_FALSE(c.row.IsPrimary());
    EXPECT_TRUE(c.row.IsExpanded());
    EXPECT_FALSE(c.row.IsCurrentTrack());
  }
  // A label keeps its states itself.
  AnimationTreeItem label(window, String(u"Objects"));
  EXPECT_EQ(label.GetObjectId(), -1);
  EXPECT_TRUE(label.IsExpanded());
  label.SetSelected(true);
  label.SetPrimary(true);
  EXPECT_TRUE(label.IsSelected());
  EXPECT_TRUE(label.IsCurrent());
}

TEST_F(ControllerTree, SelectingRowsFlagsTheirTracksAndTheFirstIsPrimary) {
  Rebuild();
  AnimationTreeItem* x = Translation("X Component");
  AnimationTreeItem* y = Translation("Y Component");
  ASSERT_TRUE(x && y);
  // Both lists are taken once and reused, which works because no rebuild comes before their last
  // use.
  const std::vector<AnimationTrack*> moverTracks = TracksOf(mover);
  const std::vector<AnimationTrack*> childTracks = TracksOf(child);
  // With more than ten tracks on the object, the later counts of 2, 4 and 1 also show that the
  // remaining tracks were left clear.
  ASSERT_GT(moverTracks.size(), 10u);

  // Y is given first although X is listed above it, which shows that the primary row follows the
  // notification and not the tree's order.
  Select({y, x});
  EXPECT_EQ(CountWithFlag(moverTracks, AnimationTrack::kFlagSelected), 2);
  EXPECT_TRUE(x->IsSelected() && y->IsSelected());
  EXPECT_EQ(y->GetTrack()->GetFlags() & AnimationTrack::kFlagCurrent, AnimationTrack::kFlagCurrent);
  EXPECT_EQ(x->GetTrack()->GetFlags() & AnimationTrack::kFlagCurrent, 0);
  EXPECT_TRUE(y->IsCurrent());
  // The tree tints the rows above a selection.
  EXPECT_TRUE(MoverRow()->HasSelection() && Row({"Objects"})->HasSelection());
  EXPECT_FALSE(Row({"Textures"})->HasSelection() || Row({"Objects", "Mover", "Child"})->HasSelection());

  // An object row selects every track below it and leaves none selected elsewhere.
  AnimationTreeItem* childRow = Row({"Objects", "Mover", "Child"});
  ASSERT_NE(childRow, nullptr);
  Select({childRow});
  EXPECT_EQ(CountWithFlag(childTracks, AnimationTrack::kFlagSelected), static_cast<std::int32_t>(childTracks.size()));
  // The mask covers both bits, so the zero also proves that the current flag left Y together with
  // its selection.
  EXPECT_EQ(CountWithFlag(moverTracks, AnimationTrack::kFlagSelected | AnimationTrack::kFlagCurrent), 0);
  EXPECT_TRUE(child->GetSelectedState());
  EXPECT_TRUE(childRow->IsPrimary());
  EXPECT_FALSE(y->IsCurrent());

  // A value row selects its tracks; the document row the document's.
  AnimationTreeItem* color = Row({"Objects", "Mover", "Node Properties", "Color"});
  AnimationTreeItem* document = Row({"Document"});
  AnimationTreeItem* volume = Row({"Document", "Audio Volume"});
  ASSERT_TRUE(color && document && volume);
  Select({color, document});
  // Four is the colour's red, green, blue and alpha. The document row adds none to this count,
  // since its tracks are not the mover's.
  EXPECT_EQ(CountWithFlag(moverTracks, AnimationTrack::kFlagSelected), 4);
  EXPECT_EQ(CountWithFlag(childTracks, AnimationTrack::kFlagSelected), 0);
  EXPECT_FALSE(child->GetSelectedState());
  EXPECT_TRUE(volume->IsSelected());
  EXPECT_TRUE(document->IsSelected());
  EXPECT_TRUE(color->IsPrimary());
  EXPECT_FALSE(document->IsPrimary());

  // Label flags stay whatever else is selected.
  AnimationTreeItem* objects = Row({"Objects"});
  Select({objects});
  EXPECT_TRUE(objects->IsSelected() && objects->IsPrimary());
  // Selecting a label still clears the document and its tracks, although the label's own flags
  // survive the next selection.
  EXPECT_FALSE(document->IsSelected());
  Select({x});
  EXPECT_TRUE(objects->IsSelected() && objects->IsPrimary());
  EXPECT_FALSE(volume->IsSelected());
  EXPECT_EQ(CountWithFlag(moverTracks, AnimationTrack::kFlagSelected), 1);

  // The states live in the document: a rebuilt tree shows them again.
  Rebuild();
  EXPECT_TRUE(Translation("X Component")->IsSelected());
  EXPECT_TRUE(Translation("X Component")->IsPrimary());
  EXPECT_FALSE(Translation("Y Component")->IsSelected());
  // The label held its flags in the row itself, so the new row starts clear, while X Component
  // reads its state back from its track.
  EXPECT_FALSE(Row({"Objects"})->IsSelected());
}

TEST_F(ControllerTree, ClicksOnTheTreeSelectAndCtrlClicksToggle) {
  Rebuild();
  // The components are not listed until their parents are open, and PointOf fails for a row that
  // is not listed.
  ExpandTranslation();
  AnimationTreeItem* x = Translation("X Component");
  AnimationTreeItem* z = Translation("Z Component");
  AnimationTreeItem* moverRow = MoverRow();
  ASSERT_TRUE(x && z && moverRow);
  Click(z, 0);
  EXPECT_TRUE(z->IsSelected() && z->IsPrimary());
  // Z was clicked first, but the real tree reports its rows in listed order, so X takes over as
  // primary. Taking X away again hands the role back to Z.
  Click(x, kMouseCtrl);
  EXPECT_TRUE(x->IsSelected() && z->IsSelected());
  EXPECT_TRUE(MoverRow()->HasSelection());
  EXPECT_TRUE(x->IsPrimary()) << "the first listed row, in the tree's order";
  EXPECT_FALSE(z->IsPrimary());
  Click(x, kMouseCtrl);
  EXPECT_FALSE(x->IsSelected());
  EXPECT_TRUE(z->IsSelected() && z->IsPrimary());
  // A plain click on the object row selects all of its tracks, then Ctrl takes them away.
  Click(moverRow, 0);
  EXPECT_TRUE(x->IsSelected() && z->IsSelected());
  EXPECT_EQ(CountWithFlag(TracksOf(mover), AnimationTrack::kFlagSelected), static_cast<std::int32_t>(TracksOf(mover).size()));
  Click(moverRow, kMouseCtrl);
  EXPECT_EQ(CountWithFlag(TracksOf(mover), AnimationTrack::kFlagSelected), 0);
  EXPECT_FALSE(MoverRow()->HasSelection());
}

TEST_F(ControllerTree, ADoubleClickedSelectedControllerIsTheTrackTheKeyCommandsEdit) {
  Rebuild();
  ExpandTranslation();
  AnimationTreeItem* x = Translation("X Component");
  AnimationTreeItem* y = Translation("Y Component");
  ASSERT_TRUE(x && y);
  // The row must be selected before the double click, because the window ignores a double click on
  // an unselected row.
  Click(x, 0);
  // The platform's double click: press, release, the double click, release.
  const PointInt point = PointOf(x);
  tree->OnMouseLButtonDown(0, point);
  tree->OnMouseLButtonUp(0, point);
  tree->OnMouseLButtonDouble(0, point);
  tree->OnMouseLButtonUp(0, point);
  ASSERT_EQ(window->GetSelection().kind, AnimationSelection::kTrack);
  EXPECT_EQ(window->GetSelection().track, x->GetTrack());
  EXPECT_EQ(window->GetSelection().objectId, mover->GetObjectId());
  EXPECT_TRUE(x->IsCurrentTrack());
  EXPECT_TRUE(x->IsHighlighted());
  EXPECT_FALSE(y->IsCurrentTrack());

  // Unselected rows, and rows that are not controllers, leave the current track.
  DoubleClickAction(y);
  EXPECT_EQ(window->GetSelection().track, x->GetTrack());
  AnimationTreeItem* translation = Row({"Objects", "Mover", "Node Properties", "X-Form Properties", "Translation"});
  // Selecting the value row first leaves its kind as the only reason for the double click to be
  // ignored.
  Select({translation});
  DoubleClickAction(translation);
  EXPECT_EQ(window->GetSelection().track, x->GetTrack());
  DoubleClickAction(nullptr);
  EXPECT_EQ(window->GetSelection().track, x->GetTrack());

  // The key commands edit it, one undo step each.
  const std::int32_t steps = Scene().GetHistory()->GetUndoCount();
  // The position is rounded to the nearest whole frame, so 12.7 becomes key frame 13. Only the
  // current track gets the key, and Y stays without one.
  window->AddInsertKey({12.7, 3.26});
  ASSERT_EQ(x->GetTrack()->GetKeyCount(), 1);
  EXPECT_EQ(x->GetTrack()->GetKey(0).frame, 13);
  EXPECT_EQ(y->GetTrack()->GetKeyCount(), 0);
  ASSERT_EQ(Scene().GetHistory()->GetUndoCount(), steps + 1);
  // Index 0 is the newest undo step, whose label names the object and the track that were edited.
  EXPECT_NE(Scene().GetHistory()->GetUndo(0)->GetLabel().ToUtf8().find("(Mover::X Component)"), std::string::npos);
  // The key just inserted is the one deleted, without selecting it first, and this makes a second
  // undo step of its own.
  window->OnWindowCommand(WindowAnimation::kCommandDelete);
  EXPECT_EQ(x->GetTrack()->GetKeyCount(), 0);
  EXPECT_EQ(Scene().GetHistory()->GetUndoCount(), steps + 2);

  // A rebuild drops the current track with the rows it pointed into.
  Rebuild();
  EXPECT_EQ(window->GetSelection().kind, AnimationSelection::kNothing);
  EXPECT_FALSE(Translation("X Component")->IsCurrentTrack());
}

TEST_F(ControllerTree, KeysOnATrackOutsideTheFirstGroupAreUndoneAndCollected) {
  Rebuild();
  AnimationTreeItem* width = Row({"Textures", "Checker", "Texture Checker Properties", "Width U"});
  ASSERT_NE(width, nullptr);
  // Selection comes first here too; without it the double click would not make this track the
  // current one.
  Select({width});
  DoubleClickAction(width);
  ASSERT_EQ(window->GetSelection().track, width->GetTrack());
  const std::vector<AnimationTrack*> tracks = TracksOf(checker);
  EXPECT_NE(std::find(tracks.begin(), tracks.end(), width->GetTrack()), tracks.end());
  window->AddInsertKey({10.0, 0.5});
  ASSERT_EQ(width->GetTrack()->GetKeyCount(), 1);
  Scene().GetHistory()->Undo();
  Rebuild();
  // The row is looked up again after the undo and the rebuild, and the key count is read from the
  // track that the new row holds.
  width = Row({"Textures", "Checker", "Texture Checker Properties", "Width U"});
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(width->GetTrack()->GetKeyCount(), 0);
}

TEST_F(ControllerTree, ExpandedStatesOutliveTheRows) {
  Rebuild();
  AnimationTreeItem* moverRow = MoverRow();
  ASSERT_TRUE(moverRow->IsExpanded()) << "objects start expanded";
  EXPECT_FALSE(Row({"Objects", "Mover", "Node Properties"})->IsExpanded()) << "values start collapsed";
  tree->RebuildRows();
  // The number of rows before any folding, kept as the base for the comparison after the rebuild.
  const std::int32_t listed = tree->GetRowCount();
  moverRow->SetExpanded(false);
  Row({"Document"})->SetExpanded(true);
  Row({"Objects", "Mover", "Child", "Node Properties"})->SetExpanded(true);
  Row({"Textures"})->SetExpanded(false);
  Rebuild();
  EXPECT_FALSE(MoverRow()->IsExpanded());
  EXPECT_TRUE(Row({"Document"})->IsExpanded());
  EXPECT_TRUE(Row({"Objects", "Mover", "Child", "Node Properties"})->IsExpanded());
  EXPECT_TRUE(Row({"Textures"})->IsExpanded()) << "a label's state goes with its row";
  // Opening Document adds at most its own rows, so the bound holds only if the folded Mover hides
  // some. With 20 rows before and 5 under Document, the count must stay below 25.
  EXPECT_LT(tree->GetRowCount(), listed + Row({"Document"})->GetChildCount());
  // Controllers have nothing to fold.
  AnimationTreeItem* volume = Row({"Document", "Audio Volume"});
  volume->SetExpanded(false);
  EXPECT_TRUE(volume->IsExpanded());
}

TEST_F(ControllerTree, DamagedHierarchiesBuildWithEveryObjectOnceAndStaleIdsMissing) {
  // A child naming no object, the parent again (a cycle) and the tag listed as a child.
  DataContainer* group = child->GetNodeGroup();
  ASSERT_NE(group, nullptr);
  // The four entries go in behind the existing children, at count to count + 3, so real links are
  // not overwritten.
  const std::int32_t count = group->GetArrayCount(Node::kChildrenId);
  group->GetOrAddArrayItem(Node::kChildrenId, count)->SetInt32(987654);
  group->GetOrAddArrayItem(Node::kChildrenId, count + 1)->SetInt32(mover->GetObjectId());
  group->GetOrAddArrayItem(Node::kChildrenId, count + 2)->SetInt32(tag->GetObjectId());
  group->GetOrAddArrayItem(Node::kChildrenId, count + 3)->SetString(u"not an id");
  Rebuild();
  AnimationTreeItem* childRow = Row({"Objects", "Mover", "Child"});
  ASSERT_NE(childRow, nullptr);
  Texts rows = Children(childRow);
  ASSERT_GE(rows.size(), 2u);
  // Four entries give only two rows: the unknown id and the text that is no id. Mover and Shading
  // already have a row elsewhere and get no second one.
  EXPECT_EQ(Texts(rows.end() - 2, rows.end()), (Texts{"Missing class", "Missing class"}));
  // The unknown id was added before the text, so its row is the last but one.
  const auto* stale = dynamic_cast<const AnimationTreeItem*>(childRow->GetChild(childRow->GetChildCount() - 2));
  EXPECT_EQ(stale->GetObjectId(), 987654);
  EXPECT_EQ(stale->GetChildCount(), 0);
  EXPECT_EQ(Child(childRow, "Mover"), nullptr);
  EXPECT_EQ(Child(childRow, "Shading"), nullptr);
}

TEST_F(ControllerTree, AHundredThousandLevelChainBuilds) {
  constexpr std::int32_t kLevels = 100000;
  // Copies of one new node: a new object's unique name would look at every object.
  Node* prototype = AddNode(ClassId::NodeGroup, u"Level");
  ASSERT_NE(prototype, nullptr);
  Node* parent = child;
  for (std::int32_t i = 0; i < kLevels; ++i) {
    DataContainer* attributes = prototype->GetAttributeTree()->Clone();
    ASSERT_NE(attributes, nullptr);
    // A clone carries the prototype's id, so it needs a fresh one before the object is created
    // from it; otherwise all levels would share one id.
    attributes->SetInt32(BaseClass::kObjectIdId, Objects().TakeNextObjectId());
    Node* next = Node::FromObject(CreateObjectOfClass(&Scene(), attributes, ClassId::NodeGroup));
    ASSERT_NE(next, nullptr);
    Objects().AddObject(next, nullptr);
    Node::AddChild(parent, next, nullptr);
    parent = next;
  }
  // The deepest node names the top one as its child: the chain closes on itself.
  DataContainer* last = parent->GetNodeGroup();
  last->GetOrAddArrayItem(Node::kChildrenId, last->GetArrayCount(Node::kChildrenId))->SetInt32(mover->GetObjectId());
  // Keyed-only mode drops the controller rows of all these keyless nodes, which keeps the tree
  // smaller. It is switched on before the clock starts.
  window->OnWindowCommand(WindowAnimation::kCommandKeyedOnly);
  const auto start = std::chrono::steady_clock::now();
  Rebuild();
  // A generous limit that still catches work growing with the square of the depth: 100000 levels
  // would then take about 10 billion steps.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_GT(tree->GetDeepestRow(), kLevels);
  std::int32_t depth = 0;
  // Walks down in a loop, without recursion. Child counts as 1 and each Level below it adds 1, so
  // the depth ends at 100001; the prototype is not part of the chain.
  for (const TreeItem* row = Row({"Objects", "Mover", "Child"}); row; ++depth) row = Child(row, "Level");
  EXPECT_EQ(depth, kLevels + 1);
}

}  // namespace
}  // namespace QEL::test
