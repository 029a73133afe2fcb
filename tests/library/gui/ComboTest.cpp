/*
 * Drives a combo control and the popup list it opens on a simulated screen: row layout, placement,
 * choosing, closing and drawing. A press on the combo opens the list, and the list reports back
 * through OnSelect, where -1 means closed without a choice. For a real choice the combo writes the
 * bound Data and then notifies its window, first of the value and then of the change. Handlers
 * called directly take control or list coordinates, while the virtual mouse takes screen
 * coordinates and needs a Pump before its effects can be checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuTesting.h"
#include "WindowFixture.h"
#include "library/core/Color.h"
#include "library/core/ProgramServices.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/ManagerHistory.h"
#include "library/core/StringTable.h"
#include "library/data/Data.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/OpenPopup.h"
#include "library/gui/WindowCombo.h"

namespace QEL {

namespace {

// Records the notifications of its controls in order.
struct PanelWindow : Window {
  void ControlNotifyValue(Control*, String) override { log.push_back("value"); }
  void ControlNotifyChange(Control*) override { log.push_back("change"); }
  // The window fills its combos itself, as their host, unless told otherwise.
  bool GetListColumns(Control* control) override {
    // Returning false leaves the combo to list the children of its string entry, which the repaint
    // test relies on.
    if (!fills) return false;
    auto* combo = static_cast<ControlCombo*>(control);
    combo->AddItem(u"Low", 10, -1);
    combo->AddItem(u"Middle", 11, -1);
    combo->AddItem(u"High", 12, -1);
    return true;
  }
  std::vector<std::string> log;
  bool fills = true;
};

// A fixed list that records the choices.
struct Choices : ComboHost {
  std::int32_t GetItemCount() override { return static_cast<std::int32_t>(items.size()); }
  // Hands out an address inside the vector, so items must not grow while a list is using them. The
  // list writes each row's rect into these same items, which is how the tests read the layout.
  ComboItem* GetItem(std::int32_t index) override { return &items[static_cast<std::size_t>(index)]; }
  void OnSelect(std::int32_t value) override { chosen.push_back(value); }
  std::vector<ComboItem> items;
  std::vector<std::int32_t> chosen;
};

// Values count up from 10 by position, and an empty text takes one too: "One", "" and "Two" get
// 10, 11 and 12, the empty one being laid out as a separator.
Choices Make(const std::vector<const char16_t*>& texts) {
  Choices choices;
  std::int32_t value = 10;
  for (const char16_t* text : texts) {
    ComboItem item;
    item.text = text;
    item.value = value++;
    choices.items.push_back(item);
  }
  return choices;
}

class Combos : public WindowFixture {
 protected:
  // A combo of 120 x 18 at (10, 40) in a floating window, its items 10, 11, 12.
  ControlCombo* MakeCombo(Window& window) {
    // Only an EXPECT is possible here, because a failing ASSERT returns without a value and this
    // method must return the combo.
    EXPECT_TRUE(CreateFloating(window, 100, 100, 300, 120));
    auto* combo = new ControlCombo(&window);
    combo->Create(10, 40, 120, 18, 0);
    window.AddControl(combo);
    combo->Update();
    // A PanelWindow may have filled the combo during Update already. Adding the items without this
    // check would then give six, two for each value.
    if (combo->GetItemCount() == 0) {
      combo->AddItem(u"Low", 10, -1);
      combo->AddItem(u"Middle", 11, -1);
      combo->AddItem(u"High", 12, -1);
    }
    return combo;
  }
  static void Release(const PointInt& screen) {
    // The pointer moves first so that the button comes up at this screen point; the pump then
    // delivers both messages before the caller checks anything.
    VirtualScreen::MouseMove(screen.x, screen.y);
    VirtualScreen::MouseButton(0, false);
    VirtualScreen::Pump();
  }
};

TEST_F(Combos, RowsAreNineteenOrTwentyOneHighAndSeparatorsSix) {
  struct Row {
    bool icons;
    std::int32_t secondTop;
    std::int32_t thirdTop;
    std::int32_t height;
  };
  // Without icons the first row starts at the border of 4 and is 19 high, so the separator begins
  // at 23. Its rect starts 2 further down, at 25, and the next row follows at 23 + 6 = 29. That
  // row and the lower border give 29 + 19 + 4 = 52 in all; with icons the same sum gives 31 + 21 +
  // 4 = 56.
  const Row rows[] = {{false, 4 + 19 + 2, 4 + 19 + 6, 4 + 19 + 6 + 19 + 4}, {true, 4 + 21 + 2, 4 + 21 + 6, 4 + 21 + 6 + 21 + 4}};
  for (const Row& row : rows) {
    Choices choices = Make({u"One", u"", u"Two"});
    // The anchor is 120 wide and ends at 318, so the list takes its left and right edges and
    // starts at its bottom. The value 12 belongs to the third item, which starts out highlighted.
    WindowCombo list(&choices, RectInt{200, 300, 320, 318}, 12, row.icons);
    EXPECT_EQ(choices.items[0].rect.top, 4);
    // A row's rect ends one short of the next row's start: 4 + 19 - 1 = 22, or 4 + 21 - 1 = 24
    // with icons.
    EXPECT_EQ(choices.items[0].rect.bottom, row.icons ? 24 : 22);
    EXPECT_EQ(choices.items[1].rect.top, row.secondTop);
    EXPECT_EQ(choices.items[1].rect.bottom, row.secondTop + 2);
    EXPECT_EQ(choices.items[2].rect.top, row.thirdTop);
    EXPECT_EQ(choices.items[2].rect.right, 120 - 4);
    EXPECT_EQ(list.GetWindowRect().left, 200);
    EXPECT_EQ(list.GetWindowRect().right, 320);
    EXPECT_EQ(list.GetWindowRect().top, 318);
    EXPECT_EQ(list.GetWindowRect().bottom - list.GetWindowRect().top, row.height);
    EXPECT_EQ(list.GetHighlighted(), &choices.items[2]);
    EXPECT_TRUE(list.IsMouseCaptured());
  }
}

TEST_F(Combos, AListOpensBelowAboveOrScrollsOnTheAnchorsMonitor) {
  Choices few = Make({u"A", u"B", u"C"});
  {
    // Three rows need 4 + 3 * 19 + 4 = 65. Below the anchor they would reach 1058 + 65 = 1123,
    // past the 1080 high monitor, so the list ends at the anchor's top instead. The value -1
    // matches no item and highlights nothing.
    WindowCombo above(&few, RectInt{200, 1040, 320, 1058}, -1, false);
    EXPECT_FALSE(above.IsScrolling());
    EXPECT_EQ(above.GetWindowRect().bottom, 1040);
    EXPECT_EQ(above.GetHighlighted(), nullptr);
  }
  {
    // The second monitor is as tall: the same rule there.
    WindowCombo second(&few, RectInt{2200, 1040, 2320, 1058}, -1, false);
    EXPECT_EQ(second.GetWindowRect().bottom, 1040);
    EXPECT_EQ(second.GetWindowRect().left, 2200);
  }
  // Sixty rows of 19 make 1140, more than the 500 above the anchor or the 558 left below it, so
  // neither side can show them all.
  std::vector<const char16_t*> texts(60, u"Row");
  Choices many = Make(texts);
  WindowCombo scrolled(&many, RectInt{200, 500, 320, 518}, -1, false);
  ASSERT_TRUE(scrolled.IsScrolling());
  EXPECT_EQ(scrolled.GetWindowRect().top, 518);
  EXPECT_EQ(scrolled.GetWindowRect().bottom, 1080 - 4);
  const std::int32_t visible = 1080 - 4 - 518;
  // A scrolling list keeps 22 free at each end, so the rows start at 22 instead of 4.
  EXPECT_EQ(scrolled.GetItemsRect().top, 22);
  EXPECT_EQ(scrolled.GetItemsRect().bottom, visible - 22);
  // The full content is 22 + 1140 + 22 = 1184 high and 558 of it is visible, which leaves 626 to
  // scroll.
  EXPECT_EQ(scrolled.GetMaxScroll(), 22 + 60 * 19 + 22 - visible);
  EXPECT_EQ(many.items[0].rect.top, 22);
  // One wheel unit scrolls one pixel and a negative delta goes down. 240 stays under the limit of
  // 626, so nothing is cut off.
  scrolled.OnMouseWheel(0, PointInt{}, -240);
  EXPECT_EQ(scrolled.GetScrollOffset(), 240);

  Choices none;
  WindowCombo empty(&none, RectInt{200, 300, 320, 318}, -1, false);
  // With no items only the two borders of 4 remain.
  EXPECT_EQ(empty.GetWindowRect().bottom - empty.GetWindowRect().top, 8);
}

TEST_F(Combos, ReleasingWithoutMovingKeepsTheListAndAClickOutsideClosesItWithMinusOne) {
  Choices none;
  // The test owns this list. Reporting -1 to the host does not delete it, hence the delete below.
  auto* list = new WindowCombo(&none, RectInt{200, 300, 320, 318}, -1, false);
  // Points are relative to the list's own corner, so a negative y lies on the anchor above it. The
  // pointer shifts by only 2 and 1 pixels before the release, and that release must report
  // nothing.
  list->OnMouseMove(1, PointInt{10, -5});
  list->OnMouseMove(1, PointInt{12, -4});
  list->OnMouseLButtonUp(0, PointInt{12, -4});
  EXPECT_TRUE(none.chosen.empty());
  // The list is 120 wide and 8 high, so this press and release are both outside. Together they
  // must report -1 exactly once.
  list->OnMouseLButtonDown(1, PointInt{500, 500});
  list->OnMouseLButtonUp(0, PointInt{500, 500});
  EXPECT_EQ(none.chosen, std::vector<std::int32_t>{-1});
  delete list;

  PanelWindow window;
  ControlCombo* combo = MakeCombo(window);
  const RectInt screen = combo->GetScreenRect();
  // The press goes straight to the handler in control coordinates; the release below uses the same
  // point in screen coordinates, so the pointer has not moved between them.
  combo->OnMouseLButtonDown(1, PointInt{5, 5});
  ASSERT_NE(combo->GetPopup(), nullptr);
  EXPECT_TRUE(combo->IsPressed());
  Release(PointInt{screen.left + 5, screen.top + 5});
  ASSERT_NE(combo->GetPopup(), nullptr);
  // A press outside every window still reaches the list, which holds the capture.
  ClickAt(PointInt{1700, 900});
  VirtualScreen::Pump();
  EXPECT_EQ(combo->GetPopup(), nullptr);
  EXPECT_FALSE(combo->IsPressed());
  // The -1 of a closed list is not passed on as a value: the window hears neither notification.
  EXPECT_TRUE(window.log.empty());
}

// Escape goes to the keyboard routing, which closes the open list.
TEST_F(Combos, EscapeClosesTheOpenListWithoutAChoiceAndTheNextClickOpensItAgain) {
  PanelWindow window;
  ControlCombo* combo = MakeCombo(window);
  window.Show(true);
  Data bound(std::int32_t{10});
  combo->SetData(0, &bound);
  combo->SetValue(10);
  const RectInt screen = combo->GetScreenRect();
  ClickAt(PointInt{screen.left + 5, screen.top + 5});
  VirtualScreen::Pump();
  ASSERT_NE(combo->GetPopup(), nullptr) << "a click without a move leaves the list open";
  // The result tells whether there was a list to close, so the second call below returns false.
  EXPECT_TRUE(CloseOpenPopup());
  EXPECT_EQ(combo->GetPopup(), nullptr);
  EXPECT_EQ(bound.GetInt32(), 10);
  EXPECT_TRUE(window.log.empty());
  EXPECT_FALSE(CloseOpenPopup()) << "nothing is open any more";
  // Closing from outside the combo must leave it ready for use: this click has to open a new list,
  // not be spent on the closed one.
  ClickAt(PointInt{screen.left + 5, screen.top + 5});
  VirtualScreen::Pump();
  EXPECT_NE(combo->GetPopup(), nullptr);
}

TEST_F(Combos, DraggingOntoAnItemAndReleasingChoosesItAndWritesTheBoundValue) {
  PanelWindow window;
  ControlCombo* combo = MakeCombo(window);
  Data bound(std::int32_t{10});
  combo->SetData(0, &bound);
  combo->SetValue(10);
  const RectInt screen = combo->GetScreenRect();
  combo->OnMouseLButtonDown(1, PointInt{5, 5});
  WindowCombo* list = combo->GetPopup();
  ASSERT_NE(list, nullptr);
  // The list opens below the control; the third row is "High".
  const RectInt rect = combo->GetItem(2)->rect;
  // Item rects are in the list's client coordinates, so the point is converted before the virtual
  // mouse can use it.
  const PointInt onHigh = list->ClientToScreen(PointInt{rect.left + 10, rect.top + 5});
  // The drag passes over the control first and then reaches the row, so the list sees a pointer
  // that really moved before the release.
  VirtualScreen::MouseMove(screen.left + 5, screen.top + 10);
  VirtualScreen::MouseMove(onHigh.x, onHigh.y);
  VirtualScreen::Pump();
  EXPECT_EQ(list->GetHighlighted(), combo->GetItem(2));
  Release(onHigh);
  EXPECT_EQ(combo->GetPopup(), nullptr);
  EXPECT_EQ(bound.GetInt32(), 12);
  EXPECT_EQ(window.log, (std::vector<std::string>{"value", "change"}));

  // The current item again: nothing written, nothing sent.
  window.log.clear();
  combo->SelectValue(12);
  combo->OnSelect(12);
  EXPECT_TRUE(window.log.empty());
}

TEST_F(Combos, LosingTheFocusClosesTheListWithMinusOne) {
  PanelWindow window;
  ControlCombo* combo = MakeCombo(window);
  Data bound(std::int32_t{10});
  combo->SetData(0, &bound);
  Window other;
  ASSERT_TRUE(CreateFloating(other, 900, 100, 100, 100));
  // The combo's window needs the focus first; otherwise moving it to the other window would take
  // nothing away and the list would have no reason to close.
  SetFocus(Handle(window));
  VirtualScreen::Pump();
  combo->OnMouseLButtonDown(1, PointInt{5, 5});
  ASSERT_NE(combo->GetPopup(), nullptr);
  ASSERT_EQ(GetFocus(), Handle(window)) << "the list leaves the keyboard with the combo";
  SetFocus(Handle(other));
  VirtualScreen::Pump();
  EXPECT_EQ(combo->GetPopup(), nullptr);
  EXPECT_EQ(bound.GetInt32(), 10);
  // The control losing its focus closes an open list too.
  combo->OnMouseLButtonDown(1, PointInt{5, 5});
  ASSERT_NE(combo->GetPopup(), nullptr);
  combo->OnKillFocus(nullptr);
  EXPECT_EQ(combo->GetPopup(), nullptr);
  // Delivers what is still queued while the windows and the bound value exist.
  VirtualScreen::Pump();
}

TEST_F(Combos, UpdateListsTheStringEntrysChoicesForAnIntegerBinding) {
  StringEntry entry(0x100, u"Mode", u"", u"Mode", u"");
  const char16_t* labels[] = {u"Off", u"On", u"Auto"};
  for (std::int32_t i = 0; i < 3; ++i) {
    auto* child = new StringEntry(i, u"", u"", labels[i], u"");
    // The first extra value of a child becomes the icon of its item, so "Auto", child 2, is
    // expected to show icon 42.
    child->SetExtra1(40 + i);
    ASSERT_TRUE(entry.AddChild(child));
  }
  Data integer(std::int32_t{2});
  Data real(2.0);
  struct Row {
    Data* bound;
    std::int32_t value;
    const char16_t* text;
    std::int32_t items;
    std::int32_t icon;
  };
  Data missing(std::int32_t{7});
  // Without a binding, or with one that is not an integer, the combo shows "---" at value -1 and
  // lists nothing. An integer no child has, here 7, is kept as the value and the three choices are
  // still listed, but text and icon stay blank.
  const Row rows[] = {
      {nullptr, -1, u"---", 0, -1},
      {&real, -1, u"---", 0, -1},
      {&integer, 2, u"Auto", 3, 42},
      {&missing, 7, u"---", 3, -1},
  };
  for (const Row& row : rows) {
    Window window;
    ASSERT_TRUE(CreateFloating(window, 100, 100, 300, 120));
    auto* combo = new ControlCombo(&window);
    window.AddControl(combo);
    combo->SetStringEntry(&entry);
    if (row.bound) combo->SetData(0, row.bound);
    // Update must drop this item: the expected counts are 0 and 3, not 1 and 4.
    combo->AddItem(u"Stale", 99, -1);
    combo->Update();
    EXPECT_EQ(combo->GetValue(), row.value) << row.value;
    EXPECT_EQ(combo->GetText(), String(row.text)) << row.value;
    EXPECT_EQ(combo->GetItemCount(), row.items) << row.value;
    EXPECT_EQ(combo->GetIconId(), row.icon) << row.value;
  }
}

TEST_F(Combos, RepaintsWhileTheListIsOpenKeepItsItems) {
  StringEntry entry(0x100, u"Mode", u"", u"Mode", u"");
  ASSERT_TRUE(entry.AddChild(new StringEntry(0, u"", u"", u"Off", u"")));
  ASSERT_TRUE(entry.AddChild(new StringEntry(1, u"", u"", u"On", u"")));
  PanelWindow window;
  // The window declines to fill the combo, so the items come from the string entry's two children.
  window.fills = false;
  ASSERT_TRUE(CreateFloating(window, 100, 100, 300, 120));
  auto* combo = new ControlCombo(&window);
  combo->Create(10, 40, 120, 18, 0);
  window.AddControl(combo);
  combo->SetStringEntry(&entry);
  Data bound(std::int32_t{1});
  combo->SetData(0, &bound);
  combo->Update();
  combo->OnMouseLButtonDown(1, PointInt{5, 5});
  ASSERT_NE(combo->GetPopup(), nullptr);
  // The open list points into the combo's items, as its highlighted item shows. Rebuilding them
  // during a repaint would leave it with dead pointers, so the address must stay the same.
  ComboItem* first = combo->GetItem(0);
  EXPECT_EQ(combo->GetPopup()->GetHighlighted(), combo->GetItem(1));
  window.Redraw(u"test", Window::kRedrawAll);
  combo->GetPopup()->Redraw(u"test", Window::kRedrawAll);
  EXPECT_EQ(combo->GetItem(0), first);
  EXPECT_EQ(combo->GetItemCount(), 2);
  // Choosing through the handler writes the value and closes the open list as well.
  combo->OnSelect(0);
  EXPECT_EQ(bound.GetInt32(), 0);
  EXPECT_EQ(combo->GetPopup(), nullptr);
  // Closed, the next paint reads the value again.
  window.Redraw(u"test", Window::kRedrawAll);
  EXPECT_EQ(combo->GetText(), String(u"Off"));
  VirtualScreen::Pump();
}

TEST_F(Combos, TheButtonLooksRaisedUntilPressed) {
  const std::pair<std::int32_t, double> keys[] = {{0x1100, 0.1}, {0x1210, 0.2}, {0x1230, 0.3}, {0x1600, 0.5}};
  // Each scheme colour gets its own red level, so one pixel tells which colour painted it.
  for (auto [key, level] : keys) services.schemeColors[key] = Color{level, 0.0, 0.0, 1.0};
  // Pixels are read with red in bits 16 to 23. For 0.2 the sum is 51 + 0.5, cut to 51, giving
  // 0x330000.
  auto red = [](double value) { return static_cast<DWORD>(value * 255 + 0.5) << 16; };
  PanelWindow window;
  ControlCombo* combo = MakeCombo(window);
  window.Redraw(u"test", Window::kRedrawAll);
  const RectInt r = combo->GetRect();
  const HWND handle = Handle(window);
  // The button B from right - 16 + 1 to right - 2: its top and left lit, its face between.
  const std::int32_t left = r.right - 16 + 1;
  EXPECT_EQ(VirtualScreen::Pixel(handle, left, r.top + 4), red(0.2));
  EXPECT_EQ(VirtualScreen::Pixel(handle, left + 3, r.top + 2), red(0.2));
  EXPECT_EQ(VirtualScreen::Pixel(handle, r.right - 3, r.top + 8), red(0.3));
  EXPECT_EQ(VirtualScreen::Pixel(handle, left + 1, r.top + 4), red(0.1));
  // The field behind the text takes the value background.
  EXPECT_EQ(VirtualScreen::Pixel(handle, r.left + 3, r.top + 8), red(0.5));
  // The right button also gives the pressed look: the left edge turns from the lit 0.2 to 0.1, the
  // level of the face.
  combo->OnMouseRButtonDown(2, PointInt{5, 5});
  window.Redraw(u"test", Window::kRedrawAll);
  EXPECT_EQ(VirtualScreen::Pixel(handle, left, r.top + 4), red(0.1));
  combo->OnMouseRButtonUp(0, PointInt{5, 5});
}

// Automatic keys are on and the current frame is 30, so a value chosen with this document current
// must get its key at frame 30.
struct KeyDocument : Document {
  KeyDocument() : attributes(u"Document", 0), library(this) { attributes.SetInt32(kCurrentFrameId, 30); }
  String GetClassName() const override { return u"KeyDocument"; }
  ClassLibrary* GetClassLibrary() override { return &library; }
  ManagerHistory* GetHistory() override { return &history; }
  DataContainer* GetAttributes() override { return &attributes; }
  bool IsAutoKeyOn() const override { return true; }
  DataContainer attributes;
  ManagerHistory history;
  ClassLibrary library;
};

struct DocumentServices final : ProgramServices {
  Document* GetCurrentDocument() const override { return document; }
  Document* document = nullptr;
};

TEST_F(Combos, InAutoKeyModeAChoiceAddsAKeyAtTheCurrentFrameAndKeepsTheOthers) {
  KeyDocument document;
  DocumentServices program;
  program.document = &document;
  // The previous services are kept and put back at the end, because this object lives on the stack
  // and must not stay attached after the test.
  const ProgramServices* previous = AttachServices(&program);
  PanelWindow window;
  ControlCombo* combo = MakeCombo(window);
  Data* bound = Data::CreateNull();
  bound->SetInt32(10);
  AttributeDescriptor descriptor(1);
  // Only a value with tracks can hold keys. The key at 5 is added so that the one expected at 30
  // can be seen to join it, not replace it.
  bound->CreateTracks(descriptor);
  ASSERT_TRUE(bound->IsAnimatable());
  bound->AddKey(5, false);
  combo->SetData(0, bound);
  combo->OnSelect(11);
  EXPECT_EQ(bound->GetInt32(), 11);
  EXPECT_TRUE(bound->HasKeyAt(30));
  // The keys it had stay.
  EXPECT_TRUE(bound->HasKeyAt(5));
  EXPECT_EQ(window.log, (std::vector<std::string>{"value", "change"}));
  // The combo and its window outlive the value, so the binding is cleared before the value is
  // deleted.
  combo->SetData(0, nullptr);
  delete bound;
  AttachServices(previous);
}

TEST_F(Combos, ItemsColoursAndTheOutOfRangeItem) {
  Window window;
  ControlCombo* combo = MakeCombo(window);
  // A second item with value 11 is appended, not merged. Looking up 11 finds the later one, with
  // its text and icon 5.
  combo->AddItem(u"Middle again", 11, 5);
  combo->SetValue(11);
  EXPECT_EQ(combo->GetText(), String(u"Middle again"));
  EXPECT_EQ(combo->GetIconId(), 5);
  // No item has the value 50: the value itself is taken over, while the text of the last match
  // stays.
  combo->SetValue(50);
  EXPECT_EQ(combo->GetValue(), 50);
  EXPECT_EQ(combo->GetText(), String(u"Middle again"));
  // Only the first item with this value goes, "Middle". Left are "Low", "High" and "Middle again",
  // so index 1 now holds 12.
  combo->RemoveItemByValue(11);
  EXPECT_EQ(combo->GetItemCount(), 3);
  EXPECT_EQ(combo->GetItem(1)->value, 12);
  combo->RemoveItemAt(0);
  // An index past the end removes nothing, so the count stays at 2.
  combo->RemoveItemAt(7);
  EXPECT_EQ(combo->GetItemCount(), 2);
  // An index outside the list yields a blank item with empty text and value -1, never null, so
  // callers can read it without a check.
  EXPECT_EQ(combo->GetItem(5)->text.GetLength(), 0);
  EXPECT_EQ(combo->GetItem(-1)->value, -1);
  combo->ClearItems();
  EXPECT_EQ(combo->GetItemCount(), 0);

  combo->SetColors(Color{1.0f, 0.5f, 0.0f, 1.0f}, Color{0.0f, 0.0f, 0.2f, 1.0f});
  EXPECT_TRUE(combo->HasCustomColors());
  // The colours are packed with red in the lowest byte: red 1.0 is FF, green 0.5 is 80 and blue 0
  // gives 0x000080FF. Blue 0.2 is 33 in the third byte, hence 0x00330000.
  EXPECT_EQ(combo->GetBackColor(), 0x000080FFu);
  EXPECT_EQ(combo->GetTextColor(), 0x00330000u);
  EXPECT_EQ(combo->GetControlType(), 0x1400);
  EXPECT_EQ(combo->GetHeight(), 18);
}

}  // namespace

}  // namespace QEL
