/*
 * Checks a link field from both ends: what it lists, and what a choice in the list, a drop or a
 * create command does to the link, the store and the undo history. MakeLink binds a ControlLink to
 * the owner's kLinkId attribute, and the checks then read the Link itself beside the control's own
 * view. The recording window pushes one undo step for each value notification, so window.log and
 * the undo labels together show how often and in which order the field reported. Tests that script
 * the file dialog swap the window services for the length of one call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LinkTesting.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/Link.h"
#include "library/gui/ControlLink.h"
#include "library/gui/DragSource.h"
#include "library/gui/MenuData.h"
#include "library/gui/WindowCombo.h"

namespace QEL::linktest {

namespace {

// Answers the file dialog as the test scripts it and keeps what it was asked.
struct FileDialogServices final : WindowServices {
  // Copies the texts out, so the questions can still be compared when the call's own strings are
  // gone.
  String ShowTitledFileDialog(std::int32_t mode, String, String filter, String extension,
                              String title) const override {
    asked.push_back({mode, std::u16string(filter.GetText()), std::u16string(extension.GetText()),
                     std::u16string(title.GetText())});
    return answer;
  }
  // The window system's own keeping of the path, or a load that fails.
  bool LoadTextureFile(BaseClass* texture, const String& path) const override {
    return loadsTextures && WindowServices::LoadTextureFile(texture, path);
  }
  struct Question {
    std::int32_t mode;
    std::u16string filter;
    std::u16string extension;
    std::u16string title;
  };
  String answer;
  bool loadsTextures = true;
  // Written from a const override, hence mutable.
  mutable std::vector<Question> asked;
};

// The document is a member, so it still exists while TearDown closes the window that points to it.
class LinkControl : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    ASSERT_TRUE(CreateFloating(window, 100, 100, 400, 200));
    // Without this pointer the window would log value notifications but push no undo step, and the
    // step counts would stay at zero.
    window.document = &current.document;
  }

  // A link field of 200 x 18 at (10, 40) in a shown window, bound to the owner's link.
  ControlLink* MakeLink(BaseClass* owner, std::int32_t createMenuKind = 0) {
    auto* link = new ControlLink(&window);
    link->Create(10, 40, 200, 18, 0);
    link->SetCreateMenuKind(createMenuKind);
    window.AddControl(link);
    // Find needs the attribute that AddOwner sets, so the owner has to come from there.
    link->SetData(0, owner->GetAttributeTree()->Find(kLinkId));
    return link;
  }
  // Looks the link up again on each call, so a check sees the owner's state and not something the
  // control kept. The owner must hold kLinkId; nothing here tests for null.
  static Link* LinkOf(BaseClass* owner) { return owner->GetAttributeTree()->Find(kLinkId)->GetLink(); }
  static std::vector<std::int32_t> ItemIds(ControlLink& link) {
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < link.GetItemCount(); ++i) ids.push_back(link.GetItem(i)->value);
    return ids;
  }
  // The middle of the 200 x 18 field: with the field at (10, 40) this is client point (110, 49),
  // turned into screen coordinates because drops arrive in those.
  PointInt ScreenOf(const ControlLink& link) const {
    return window.ClientToScreen(PointInt{link.GetX() + 100, link.GetY() + 9});
  }

  CurrentDocument current;
  // Closed with the others when the test ends.
  RecordingWindow& window = *new RecordingWindow;
};

// The store holds the owner, two textures and a material; a link of kind 0x7200 takes just the
// textures, in the order they were added.
TEST_F(LinkControl, TheListHoldsNoneTheAcceptedObjectsAndTheRefusedCurrentTarget) {
  BaseClass* owner = current.AddOwner(0x7200);
  BaseClass* texture = current.Add(kBitmapClass);
  BaseClass* material = current.Add(kMaterialClass);
  BaseClass* second = current.Add(kCheckerClass);
  ControlLink* link = MakeLink(owner);
  link->RebuildItems();
  EXPECT_EQ(ItemIds(*link), (std::vector<std::int32_t>{-2, texture->GetObjectId(), second->GetObjectId()}));
  EXPECT_EQ(link->GetItem(0)->text, String(u" --- "));
  EXPECT_EQ(link->GetItem(1)->text, texture->GetName());
  // A link that was never set holds -1, but the field reports -2, the value of its " --- " entry.
  EXPECT_EQ(link->GetCurrentId(), -2);

  // A target the link would refuse is listed all the same, at its place in the store.
  LinkOf(owner)->SetTarget(&current.document, material->GetObjectId());
  link->RebuildItems();
  EXPECT_EQ(ItemIds(*link), (std::vector<std::int32_t>{-2, texture->GetObjectId(), material->GetObjectId(),
                                                       second->GetObjectId()}));
  // The index counts the " --- " entry: that is 0, the texture 1, the material 2.
  EXPECT_EQ(link->GetCurrentIndex(), 2);
  EXPECT_EQ(link->GetCurrentId(), material->GetObjectId());

  // A value that is no link lists nothing and shows no target.
  link->SetData(0, owner->GetAttributeTree()->Find(BaseClass::kNameId));
  link->RebuildItems();
  EXPECT_EQ(link->GetItemCount(), 0);
  EXPECT_EQ(link->GetCurrentId(), -2);
  link->SetTargetId(texture->GetObjectId());
  // The empty log covers the whole test: setting the Link directly, rebuilding the items and
  // choosing a target without a link all notify nobody.
  EXPECT_TRUE(window.log.empty());
}

TEST_F(LinkControl, ChoicesInTheListSetTheTargetWithOneUndoStepEach) {
  BaseClass* owner = current.AddOwner(0x7200);
  BaseClass* texture = current.Add(kBitmapClass);
  ControlLink* link = MakeLink(owner);
  struct Choice {
    std::int32_t id;
    std::int32_t target;
    std::size_t steps;
  };
  // The choices run one after another on the same link, so target and steps are running totals: 1,
  // 1, 2, 2.
  const Choice choices[] = {
      {texture->GetObjectId(), texture->GetObjectId(), 1},
      // The current target again: nothing.
      {texture->GetObjectId(), texture->GetObjectId(), 1},
      // " --- " clears the link.
      {-2, -2, 2},
      // The list closed without a choice.
      {-1, -2, 2},
  };
  for (const Choice& choice : choices) {
    link->OnSelect(choice.id);
    EXPECT_EQ(LinkOf(owner)->GetTargetId(), choice.target) << choice.id;
    EXPECT_EQ(current.UndoLabels().size(), choice.steps) << choice.id;
  }
  // Two of the four choices changed something, and each of them sent the value before the change.
  EXPECT_EQ(window.log, (std::vector<std::string>{"value", "change", "value", "change"}));
  EXPECT_TRUE(current.document.GetClassLibrary()->IsOrderDirty());
}

TEST_F(LinkControl, APressOnTheFieldOpensTheListWithTheCurrentTargetAndTheFocusLossClosesIt) {
  BaseClass* owner = current.AddOwner(0x7200);
  BaseClass* texture = current.Add(kBitmapClass);
  LinkOf(owner)->SetTarget(&current.document, texture->GetObjectId());
  ControlLink* link = MakeLink(owner);
  window.Redraw(u"test", Window::kRedrawAll);
  // Mouse points are relative to the control: (50, 9) here is (60, 49) in the window.
  link->OnMouseLButtonDown(1, PointInt{50, 9});
  ASSERT_NE(link->GetOpenList(), nullptr);
  EXPECT_TRUE(link->IsPressed());
  // The " --- " entry and the texture. The press built them itself, as no RebuildItems ran before
  // it.
  EXPECT_EQ(link->GetItemCount(), 2);
  ASSERT_NE(link->GetOpenList()->GetHighlighted(), nullptr);
  EXPECT_EQ(link->GetOpenList()->GetHighlighted()->value, texture->GetObjectId());
  // While the list is open the items stay as they were built.
  current.Add(kCheckerClass);
  link->RebuildItems();
  // The checker texture would be accepted and become a third item, so a count of 2 shows that the
  // rebuild was held back.
  EXPECT_EQ(link->GetItemCount(), 2);
  link->OnKillFocus(nullptr);
  EXPECT_EQ(link->GetOpenList(), nullptr);

  // Read-only and disabled fields open nothing.
  link->SetReadOnly(true);
  // The same point opened the list above, so it is the read-only flag that stops it here.
  link->OnMouseLButtonDown(1, PointInt{50, 9});
  EXPECT_EQ(link->GetOpenList(), nullptr);
}

TEST_F(LinkControl, OneDroppedObjectTheLinkAcceptsBecomesItsTarget) {
  BaseClass* owner = current.AddOwner(0x7200);
  BaseClass* texture = current.Add(kBitmapClass);
  BaseClass* other = current.Add(kCheckerClass);
  BaseClass* material = current.Add(kMaterialClass);
  ControlLink* link = MakeLink(owner);
  struct Case {
    std::vector<BaseClass*> dragged;
    bool accepted;
  };
  // It takes exactly one object of an accepted class: two textures are refused together though
  // each would do alone, and so are the material, the plain owner and an empty drag.
  const Case cases[] = {
      {{texture}, true},
      {{texture, other}, false},
      {{material}, false},
      {{owner}, false},
      {{}, false},
  };
  for (const Case& drop : cases) {
    // A new source for each case, or the objects of earlier cases would pile up in it.
    DragSource source;
    for (BaseClass* object : drop.dragged) source.objects.Add(object);
    EXPECT_EQ(drops.CanDropAt(&source, ScreenOf(*link)), drop.accepted) << drop.dragged.size();
  }
  DragSource one;
  one.objects.Add(other);
  // Outside the field nothing takes it.
  drops.DropAt(&one, window.ClientToScreen(PointInt{300, 150}));
  // Still the value of a link never set. CanDropAt therefore only asked, even where it accepted
  // the texture, and the drop at (300, 150) missed the field, which ends at (210, 58).
  EXPECT_EQ(LinkOf(owner)->GetTargetId(), -1);
  drops.DropAt(&one, ScreenOf(*link));
  EXPECT_EQ(LinkOf(owner)->GetTargetId(), other->GetObjectId());
  EXPECT_EQ(link->GetCurrentId(), other->GetObjectId());
  // One step for the one drop that landed; the queries and the miss pushed none.
  EXPECT_EQ(current.UndoLabels().size(), 1u);

  // A hidden field shows nothing to drop on.
  link->SetVisibleOption(false);
  DragSource first;
  first.objects.Add(texture);
  // The point and the texture are ones the field accepted in the first case, so only its being
  // hidden can refuse them.
  EXPECT_FALSE(drops.CanDropAt(&first, ScreenOf(*link)));
}

TEST_F(LinkControl, OnlyAKindWithAMenuShowsTheCreateButton) {
  BaseClass* owner = current.AddOwner(0x7200);
  ControlLink* link = MakeLink(owner);
  struct Case {
    std::int32_t kind;
    bool button;
  };
  // Kind 3 shows that a kind other than 0 is not enough: it must have a menu.
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{3, false}}) {
    link->SetCreateMenuKind(c.kind);
    window.Redraw(u"test", Window::kRedrawAll);
    // The button takes 18 pixels at the left, so the field moves from 10 to 28.
    EXPECT_EQ(link->GetFieldRect().left, c.button ? 10 + 18 : 10) << c.kind;
    MenuData* menu = link->BuildCreateMenu();
    EXPECT_EQ(menu != nullptr, c.button) << c.kind;
    if (!menu) continue;
    std::vector<std::int32_t> commands;
    for (auto* node = menu->children.GetHead(); node; node = node->next) {
      // Separators are noted as 0, so their places are compared along with the commands.
      commands.push_back(node->item->kind == MenuData::kSeparator ? 0 : node->item->commandId);
    }
    EXPECT_EQ(commands, (std::vector<std::int32_t>{0x7120, 0, 0x7000, 0x7001, 0x7004, 0x7005, 0x7007, 0x7008, 0,
                                                   0x7020, 0x7021, 0x7022}));
    EXPECT_EQ(menu->children.GetHead()->item->stringClassId, 35);
    // The built menu belongs to the caller. It is deleted only after the last look at its nodes.
    MenuData::Delete(menu);
    // x = 5 lies within the 18 pixels of the button; without a button the same press would fall on
    // the field.
    link->OnMouseLButtonDown(1, PointInt{5, 9});
    EXPECT_NE(link->GetOpenMenu(), nullptr);
    EXPECT_EQ(link->GetOpenList(), nullptr);
    // A command of -1 closes the menu without creating anything, as the empty undo list at the end
    // confirms.
    link->OnMenuCommand(-1);
    EXPECT_EQ(link->GetOpenMenu(), nullptr);
  }
  EXPECT_TRUE(current.UndoLabels().empty());
}

TEST_F(LinkControl, ACreatedTextureIsStoredBeforeTheLinkPointsToIt) {
  BaseClass* owner = current.AddOwner(0x7200);
  ControlLink* link = MakeLink(owner, 1);
  ClassLibrary* library = current.document.GetClassLibrary();
  // Also the index the next object added to the store will get, which is how the new texture is
  // found below.
  const std::int32_t before = library->GetObjectCount();
  std::vector<std::u16string> labelsAtLinkStep;
  std::int32_t objectsAtLinkStep = 0;
  // Runs inside the value notification, before the window pushes its own step, so it catches the
  // state between the creation and the link's step.
  window.onValue = [&] {
    labelsAtLinkStep = current.UndoLabels();
    objectsAtLinkStep = library->GetObjectCount();
  };
  link->OnMenuCommand(0x7001);
  ASSERT_EQ(library->GetObjectCount(), before + 1);
  BaseClass* created = library->GetObject(before);
  EXPECT_EQ(created->GetClassId(), kCheckerClass);
  EXPECT_EQ(LinkOf(owner)->GetTargetId(), created->GetObjectId());
  EXPECT_EQ(objectsAtLinkStep, before + 1);
  const std::u16string creating = u"Creating " + std::u16string(created->GetName().GetText());
  EXPECT_EQ(labelsAtLinkStep, (std::vector<std::u16string>{creating}));
  // UndoLabels lists the oldest step first.
  EXPECT_EQ(current.UndoLabels(), (std::vector<std::u16string>{creating, u"Attribute change"}));
  EXPECT_TRUE(library->IsSelected(ClassLibrary::kSelectionTextures, created));
  EXPECT_EQ(library->GetSelectedCount(ClassLibrary::kSelectionTextures), 1);

  // Undoing both steps: first the link's, then the creation, which takes the texture out.
  current.document.GetHistory()->Undo();
  // The first undo takes back only the link's step, so the texture must still be in the store.
  EXPECT_EQ(library->GetObjectCount(), before + 1);
  current.document.GetHistory()->Undo();
  EXPECT_EQ(library->GetObjectCount(), before);
}

TEST_F(LinkControl, CreationsThatMakeNothingChangeNothing) {
  BaseClass* owner = current.AddOwner(0x7200);
  ControlLink* link = MakeLink(owner, 1);
  ClassLibrary* library = current.document.GetClassLibrary();
  const std::int32_t before = library->GetObjectCount();
  // 0x7004 makes nothing, 0x7005's class answers null, and no file was chosen for 0x7120.
  for (std::int32_t command : {0x7004, 0x7005, 0x7120, 0x7999}) {
    // 0x7999 is neither in the menu nor the command of a registered class.
    EXPECT_FALSE(link->CreateLinkedObject(command)) << command;
  }
  EXPECT_EQ(library->GetObjectCount(), before);
  EXPECT_TRUE(current.UndoLabels().empty());
  // A failed creation has to stop before the link is touched, since a single value notification
  // would show up in the log.
  EXPECT_TRUE(window.log.empty());
  // Another kind creates nothing from the table either.
  link->SetCreateMenuKind(3);
  // With kind 1 this command makes a checker texture, so here the kind alone prevents it.
  link->OnCreateCommand(0x7001);
  EXPECT_EQ(library->GetObjectCount(), before);
}

TEST_F(LinkControl, ATextureFromAFileAsksWithTheImageFilterAndKeepsThePath) {
  BaseClass* owner = current.AddOwner(0x7200);
  ControlLink* link = MakeLink(owner, 1);
  FileDialogServices files;
  files.answer = String(u"C:\\maps\\wood.png");
  AttachWindowServices(&files);
  const bool made = link->CreateLinkedObject(0x7120);
  // Put back before the first ASSERT: a failing one returns at once, and the services would then
  // point to a local that is gone.
  AttachWindowServices(&services);
  ASSERT_TRUE(made);
  ASSERT_EQ(files.asked.size(), 1u);
  EXPECT_EQ(files.asked[0].mode, 1);
  EXPECT_EQ(files.asked[0].title, u"File select");
  EXPECT_EQ(files.asked[0].extension, u".*");
  // rfind with position 0 looks only at the start, so this is a prefix test.
  EXPECT_EQ(files.asked[0].filter.rfind(u"All Files (*.*)|*.*|BMP Files (*.bmp)|*.bmp|", 0), 0u);
  EXPECT_NE(files.asked[0].filter.find(u"|TGA Files (*.tga)|*.tga||"), std::u16string::npos);
  BaseClass* created = LinkOf(owner)->GetTarget(&current.document);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->GetClassId(), kBitmapClass);
  EXPECT_EQ(created->GetAttributeGroup(0x200)->GetString(0x3010), String(u"C:\\maps\\wood.png"));

  // A texture whose file does not load is discarded.
  files.loadsTextures = false;
  // Counted after the first creation succeeded, so the failed one is measured against that state
  // and not against an empty store.
  const std::int32_t count = current.document.GetClassLibrary()->GetObjectCount();
  const std::size_t steps = current.UndoLabels().size();
  AttachWindowServices(&files);
  EXPECT_FALSE(link->CreateLinkedObject(0x7120));
  AttachWindowServices(&services);
  EXPECT_EQ(current.document.GetClassLibrary()->GetObjectCount(), count);
  EXPECT_EQ(current.UndoLabels().size(), steps);
}

TEST_F(LinkControl, PaintShowsTheTargetsNameWithoutBuildingTheList) {
  BaseClass* owner = current.AddOwner(0x7200);
  BaseClass* texture = current.Add(kBitmapClass);
  ControlLink* link = MakeLink(owner);
  LinkOf(owner)->SetTarget(&current.document, texture->GetObjectId());
  window.Redraw(u"test", Window::kRedrawAll);
  // No RebuildItems runs in this test: the field has to follow the link without its list.
  EXPECT_EQ(link->GetCurrentId(), texture->GetObjectId());
  // A target that left the store shows as none.
  LinkOf(owner)->SetTarget(&current.document, 12345);
  window.Redraw(u"test", Window::kRedrawAll);
  // The link still holds 12345, but no object has that id, so the field falls back to the value of
  // " --- ".
  EXPECT_EQ(link->GetCurrentId(), -2);
  EXPECT_EQ(link->GetHeight(), 18);
  EXPECT_EQ(link->GetControlType(), 0x2400);
}

}  // namespace

}  // namespace QEL::linktest
