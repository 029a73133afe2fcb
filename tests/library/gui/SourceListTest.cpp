/*
 * Tests ControlSource, a list whose rows hold a link field and, depending on their flags, a number
 * field, a toggle and buttons, while spacer rows hold no fields. The SourceList fixture plays the
 * host: SetRows stores row descriptions and containers, and building the list or sending it
 * kRebuild calls onRows, which turns them into entries. Clicks come back through onAction into
 * actions and entries, value changes through onValue and the window's log. SetRows must therefore
 * run before the list is built or rebuilt.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LinkTesting.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/DataContainer.h"
#include "library/data/Link.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlLink.h"
#include "library/gui/ControlSource.h"
#include "library/gui/Dialog.h"
#include "library/gui/DragSource.h"

namespace QEL::linktest {

namespace {

// The arguments of SourceEntry::Set for one row. In the cases below, flag 1 gives the row a
// toggle, 2 a number field, and 4 leaves out its buttons.
struct Row {
  std::int32_t type;
  std::int32_t flags;
  bool downEnabled;
  bool upEnabled;
};

class SourceList : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // A fatal failure in SetUp makes the test framework skip the test body, so the tests can rely
    // on a created window.
    ASSERT_TRUE(CreateFloating(window, 100, 100, 600, 400));
    window.document = &current.document;
    owner = current.Add(kNodeClass);
    // Runs on every build of the list and reads the fixture's current rows, so a test changes the
    // list by calling SetRows and then rebuilding. Row i is always paired with container i.
    window.onRows = [this](Control* control) {
      auto* list = static_cast<ControlSource*>(control);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        SourceEntry* entry = list->NewEntry();
        entry->Set(containers[i].get(), rows[i].type, String(u"Source"), rows[i].flags, rows[i].downEnabled,
                   rows[i].upEnabled);
      }
      return true;
    };
    window.onAction = [this](Control*, const ListAction& action) {
      // The cast is unchecked: the fixture expects actions from source lists alone, which send the
      // larger SourceAction. An action without an entry is recorded as a null container, keeping
      // both vectors in step.
      const auto& pressed = static_cast<const SourceAction&>(action);
      actions.push_back({pressed.code, pressed.row});
      entries.push_back(pressed.entry ? pressed.entry->container : nullptr);
    };
  }

  // The rows the host fills, each with a container of its own holding a node link.
  void SetRows(std::vector<Row> wanted) {
    rows = static_cast<std::vector<Row>&&>(wanted);
    // Containers are added but never removed when the rows get fewer. Until the next rebuild the
    // list's fields are still bound to data inside the old containers, so these have to stay
    // alive.
    while (containers.size() < rows.size()) {
      auto container = std::make_unique<DataContainer>(u"Entry", 0);
      container->SetLink(ControlSource::kLinkId, CreateLink(nullptr, owner->GetObjectId(), 0x7100));
      containers.push_back(static_cast<std::unique_ptr<DataContainer>&&>(container));
    }
  }

  // A source list of the width at (0, 0) in a shown window, its rows built.
  ControlSource* MakeList(std::int32_t width) {
    auto* list = new ControlSource(&window);
    list->Create(0, 0, width, 0, 0);
    window.AddControl(list);
    // The window exists since SetUp, before this list joined it, so the list is told by hand. This
    // call is what makes it ask for its rows.
    list->OnWindowCreated(&window);
    return list;
  }

  // The middle of a rectangle, in the list's own coordinates (the list stands at the origin).
  static PointInt Middle(const RectInt& r) { return PointInt{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  void Click(ControlSource& list, const PointInt& press, const PointInt& release) {
    list.OnMouseLButtonDown(1, press);
    list.OnMouseLButtonUp(0, release);
  }

  CurrentDocument current;
  // Closed with the others when the test ends.
  RecordingWindow& window = *new RecordingWindow;
  BaseClass* owner = nullptr;
  std::vector<Row> rows;
  std::vector<std::unique_ptr<DataContainer>> containers;
  std::vector<std::pair<std::int32_t, std::int32_t>> actions;
  std::vector<DataContainer*> entries;
};

TEST_F(SourceList, RowsAreLaidOutAcrossTheWidth) {
  SetRows({{0, 1 | 2, true, true}, {1, SourceEntry::kSpacer, false, false}, {2, 4, false, false}});
  ControlSource* list = MakeList(400);
  ASSERT_EQ(list->GetEntryCount(), 3);
  SourceEntry& full = *list->GetEntry(0);
  EXPECT_EQ(full.nameRect.left, 52);
  EXPECT_EQ(full.nameRect.right, 152);
  ASSERT_NE(full.linkControl, nullptr);
  EXPECT_EQ(full.linkControl->GetX(), 153);
  EXPECT_EQ(full.linkControl->GetY(), 9);
  // The link field takes what the other parts leave: 400 - 311 = 89 pixels, from 153 to 242, one
  // short of the number field at 243.
  EXPECT_EQ(full.linkControl->GetWidth(), 400 - 120 - 26 - 64 - 100 - 1);
  EXPECT_EQ(full.linkControl->GetHeight(), 24);
  ASSERT_NE(full.numberControl, nullptr);
  EXPECT_EQ(full.numberControl->GetX(), 243);
  EXPECT_EQ(full.numberControl->GetWidth(), 59);
  EXPECT_EQ(full.toggleRect.left, 304);
  ASSERT_EQ(full.buttons.GetCount(), 3);
  EXPECT_EQ(full.buttons[0].rect.left, 330);
  EXPECT_EQ(full.buttons[2].rect.right, 328 + 20 + 40);
  // The ids do not follow the order on screen: from left to right they are down (2), up (1) and
  // remove (3). Actions carry the id as their code, not the button's index.
  EXPECT_EQ(full.buttons[0].id, 2);
  EXPECT_EQ(full.buttons[1].id, 1);
  EXPECT_EQ(full.buttons[2].id, 3);

  // The spacer takes 7 pixels of the layout and 6 of the height, and has no fields.
  SourceEntry& single = *list->GetEntry(2);
  EXPECT_EQ(list->GetEntry(1)->linkControl, nullptr);
  // The first row starts at 8 and advances the layout by 29, the spacer by 7, and the name lies 1
  // below its row's top: 45.
  EXPECT_EQ(single.nameRect.top, 8 + 29 + 7 + 1);
  EXPECT_EQ(single.buttons.GetCount(), 0);
  EXPECT_EQ(single.numberControl, nullptr);
  // Without buttons, toggle and number field only 161 pixels are taken, so the link field grows to
  // 239.
  EXPECT_EQ(single.linkControl->GetWidth(), 400 - 60 - 100 - 1);
  EXPECT_EQ(list->GetHeight(), 16 + 28 + 6 + 28);

  // The number field edits 0x2620 with the list's own descriptor.
  EXPECT_EQ(full.numberControl->GetData(0), containers[0]->Find(ControlSource::kNumberId));
  ASSERT_NE(full.numberControl->GetDescriptor(), nullptr);
  EXPECT_EQ(full.numberControl->GetDescriptor()->GetMaximum(), 10000.0);
  EXPECT_EQ(full.numberControl->GetDescriptor()->GetDragStep(), 0.01);
  EXPECT_EQ(full.linkControl->GetData(0), containers[0]->Find(ControlSource::kLinkId));
  EXPECT_EQ(full.linkControl->GetParent(), list);
  EXPECT_TRUE(full.linkControl->GetInner());
  window.Redraw(u"test", Window::kRedrawAll);
}

TEST_F(SourceList, BandsTakeTheColourOfTheirTypeAndSpacersDrawNothing) {
  SetRows({{0, 4, false, false}, {1, 4, false, false}, {2, 4, false, false}, {7, 4, false, false},
           {0, SourceEntry::kSpacer, false, false}});
  // The frame's dark line is drawn in this scheme colour: blue 0.2 of 255 is 51, the 0x33 expected
  // below.
  services.schemeColors[0x1230] = Color{0.0, 0.0, 0.2, 1.0};
  ControlSource* list = MakeList(400);
  list->SetRect(0, 0, 400, list->GetHeight());
  window.Redraw(u"test", Window::kRedrawAll);
  const HWND handle = Handle(window);
  // Packed 0x00BBGGRR; the screen answers 0x00RRGGBB.
  const std::uint32_t bands[] = {0x404040, 0x485C38, 0x5C5620, 0x000000};
  for (std::int32_t i = 0; i < 4; ++i) {
    const RectInt& band = list->GetEntry(i)->nameRect;
    const std::uint32_t c = bands[i];
    // Swaps the red and blue bytes: 0x485C38 becomes 0x385C48. Green stays in place.
    const DWORD shown = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    EXPECT_EQ(VirtualScreen::Pixel(handle, band.left + 2, band.top + 2), shown) << i;
  }
  // A row's frame starts with its dark top line; where a row would be, the spacer draws none.
  const DWORD dark = 0x000033;
  EXPECT_EQ(VirtualScreen::Pixel(handle, 20, 8 + 3 * 29), dark);
  // Four rows of 29 below the margin of 8 put the spacer's top at 124.
  const std::int32_t spacerTop = 8 + 4 * 29;
  EXPECT_NE(VirtualScreen::Pixel(handle, 20, spacerTop), dark);
}

TEST_F(SourceList, RebuildingReusesTheFieldsAndParksWhatNoRowNeeds) {
  SetRows({{0, 2, true, true}, {0, 0, true, true}, {1, 0x80, false, false}, {2, 2, true, true}});
  ControlSource* list = MakeList(400);
  const std::int32_t controls = window.GetControlCount();
  const std::int32_t clients = drops.GetCount();
  // The list itself, a link field for each of the three rows that are not spacers, and number
  // fields for the two rows with flag 2.
  EXPECT_EQ(controls, 1 + 3 + 2);
  // Only the link fields register as drop targets, one each.
  EXPECT_EQ(clients, 3);
  // Repeating the rebuild would expose a field or drop target that is created anew each time
  // instead of being reused.
  for (int i = 0; i < 100; ++i) list->SetValue(ControlSource::kRebuild);
  EXPECT_EQ(window.GetControlCount(), controls);
  EXPECT_EQ(drops.GetCount(), clients);

  // Fewer rows: the spare fields are hidden, unbound and take no drops.
  ControlLink* spare = list->GetEntry(3)->linkControl;
  SetRows({{0, 0, true, true}});
  list->SetValue(ControlSource::kRebuild);
  EXPECT_EQ(window.GetControlCount(), controls);
  EXPECT_EQ(drops.GetCount(), 1);
  EXPECT_FALSE(spare->GetVisibleOption());
  EXPECT_EQ(spare->GetData(0), nullptr);
  DragSource source;
  source.objects.Add(current.Add(kNodeClass));
  // The hidden field still has its old position, so this aims a drop right at it.
  EXPECT_FALSE(drops.CanDropAt(&source, window.ClientToScreen(PointInt{spare->GetX() + 5, spare->GetY() + 5})));
  // More rows again take them back.
  SetRows({{0, 2, true, true}, {0, 0, true, true}, {2, 2, true, true}});
  list->SetValue(ControlSource::kRebuild);
  EXPECT_EQ(window.GetControlCount(), controls);
  EXPECT_EQ(drops.GetCount(), 3);
  EXPECT_TRUE(list->GetEntry(2)->linkControl->GetVisibleOption());
}

TEST_F(SourceList, AFieldTheHostRebuildsFromWithinStaysUsable) {
  SetRows({{0, 0, true, true}});
  ControlSource* list = MakeList(400);
  ControlLink* field = list->GetEntry(0)->linkControl;
  BaseClass* target = current.Add(kNodeClass);
  // The node rebuilds the list when a source link changes, while the field is still at work.
  window.onValue = [list] { list->SetValue(ControlSource::kRebuild); };
  // The rebuild runs inside this call. Were the field deleted or handed to another row there,
  // OnSelect would go on with a dead or wrongly bound control.
  field->OnSelect(target->GetObjectId());
  EXPECT_EQ(containers[0]->Find(ControlSource::kLinkId)->GetLink()->GetTargetId(), target->GetObjectId());
  EXPECT_EQ(list->GetEntry(0)->linkControl, field);
}

TEST_F(SourceList, ButtonsAndTogglesReportWhatWasClickedOnTheRow) {
  // The first row has its down button disabled by downEnabled. The second row's flags make its
  // link read-only and disable its remove button, although up and down are enabled.
  SetRows({{0, 1, false, true}, {1, 0x40 | 0x10, true, true}});
  ControlSource* list = MakeList(400);
  SourceEntry& first = *list->GetEntry(0);
  SourceEntry& bound = *list->GetEntry(1);
  EXPECT_TRUE(bound.linkControl->GetReadOnly());
  EXPECT_FALSE(first.linkControl->GetReadOnly());
  EXPECT_FALSE(bound.buttons[2].enabled);

  // Hides the fixture's method of the same name inside this test, which is why the calls below are
  // written with this->.
  struct Click {
    PointInt press;
    PointInt release;
    std::vector<std::pair<std::int32_t, std::int32_t>> actions;
  };
  const Click clicks[] = {
      // Up on the first row, then remove on the first row.
      {Middle(first.buttons[1].rect), Middle(first.buttons[1].rect), {{1, 0}}},
      {Middle(first.buttons[2].rect), Middle(first.buttons[2].rect), {{3, 0}}},
      // Disabled: down on the first row, remove on the bound row.
      {Middle(first.buttons[0].rect), Middle(first.buttons[0].rect), {}},
      {Middle(bound.buttons[2].rect), Middle(bound.buttons[2].rect), {}},
      // Released outside the pressed button.
      {Middle(bound.buttons[0].rect), Middle(bound.buttons[1].rect), {}},
      {Middle(bound.buttons[0].rect), Middle(bound.buttons[0].rect), {{2, 1}}},
  };
  // The actions are cleared for each case, so an empty expectation means that this click announced
  // nothing. The pressed button must be forgotten even then, or it would affect the next click.
  for (const Click& click : clicks) {
    actions.clear();
    this->Click(*list, click.press, click.release);
    EXPECT_EQ(actions, click.actions) << click.press.x << " " << click.press.y;
    EXPECT_EQ(list->GetPressedButton(), nullptr);
  }
  // The entries are not cleared between clicks, so the last one comes from the final case, a click
  // on the bound row.
  EXPECT_EQ(entries.back(), containers[1].get());

  // A container without a toggle value shows it off; the first release turns it on.
  window.log.clear();
  // Pressed on the toggle but released 30 pixels to its right: the value stays unset, which reads
  // as false, and the host hears nothing.
  this->Click(*list, Middle(first.toggleRect), PointInt{first.toggleRect.right + 30, first.toggleRect.top});
  EXPECT_FALSE(containers[0]->GetBool(ControlSource::kToggleId));
  EXPECT_TRUE(window.log.empty());
  std::vector<bool> seenByHost;
  window.onValue = [&] { seenByHost.push_back(containers[0]->GetBool(ControlSource::kToggleId)); };
  this->Click(*list, Middle(first.toggleRect), Middle(first.toggleRect));
  EXPECT_TRUE(containers[0]->GetBool(ControlSource::kToggleId));
  this->Click(*list, Middle(first.toggleRect), Middle(first.toggleRect));
  EXPECT_FALSE(containers[0]->GetBool(ControlSource::kToggleId));
  // Each flip is one undo step: the host hears of the value before it changes.
  EXPECT_EQ(window.log, (std::vector<std::string>{"value", "change", "value", "change"}));
  // The host sees the old value at each notice: false before turning on, true before turning off.
  EXPECT_EQ(seenByHost, (std::vector<bool>{false, true}));
  window.Redraw(u"test", Window::kRedrawAll);
}

TEST_F(SourceList, RemovingTheListLeavesItsFieldsHiddenAndUnlisted) {
  SetRows({{0, 2, true, true}, {0, 0, true, true}});
  ControlSource* list = MakeList(400);
  ControlLink* field = list->GetEntry(0)->linkControl;
  window.RemoveControl(list);
  // Two link fields and one number field stay in the window's list of controls; only the source
  // list has left it.
  EXPECT_EQ(window.GetControlCount(), 3);
  EXPECT_EQ(drops.GetCount(), 0);
  EXPECT_EQ(field->GetParent(), nullptr);
  EXPECT_FALSE(field->GetVisibleOption());
  window.Redraw(u"test", Window::kRedrawAll);
  // A field left visible would still be found here and take clicks for a list that is gone.
  EXPECT_EQ(window.FindControlAt(PointInt{field->GetX() + 5, field->GetY() + 5}, false), nullptr);
}

TEST_F(SourceList, ThePanelBuilderMakesTheRealControls) {
  DataContainer data(u"Data", 0);
  data.SetLink(kLinkId, CreateLink(nullptr, owner->GetObjectId(), 0x7200));
  Dialog dialog(&window);
  dialog.SetData(&data, nullptr, 7);
  Control* link = dialog.AddLink(nullptr, kLinkId, 1, true);
  Control* bare = dialog.AddLink(nullptr, kLinkId, 3, false);
  Control* sources = dialog.AddSource(nullptr, 0x26B0);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetControlType(), Control::kTypeLink);
  EXPECT_EQ(static_cast<ControlLink*>(link)->GetCreateMenuKind(), 1);
  // The field is bound to the very element stored in the container, not to a copy.
  EXPECT_EQ(link->GetData(0), data.Find(kLinkId));
  EXPECT_TRUE(link->HasLabel());
  EXPECT_FALSE(bare->HasLabel());
  EXPECT_EQ(static_cast<ControlLink*>(bare)->GetCreateMenuKind(), 3);
  ASSERT_NE(sources, nullptr);
  EXPECT_EQ(sources->GetControlType(), Control::kTypeSource);
  // Each Add call takes one row of the dialog; a label shares the row of its field.
  EXPECT_EQ(dialog.GetRowCount(), 3);
  // A label, two fields and the list.
  EXPECT_EQ(window.GetControlCount(), 4);
  SetRows({{0, 0, true, true}});
  // The rows are set only now, after the builder made the list, and this call fetches them. The
  // one link field raises the window's count from 4 to 5.
  sources->OnWindowCreated(&window);
  EXPECT_EQ(static_cast<ControlSource*>(sources)->GetEntryCount(), 1);
  EXPECT_EQ(window.GetControlCount(), 5);
}

}  // namespace

}  // namespace QEL::linktest
