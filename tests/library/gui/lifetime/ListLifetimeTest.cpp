#include <gtest/gtest.h>

#include "../WindowFixture.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/WindowHost.h"
#include "library/gui/Collection.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlList.h"
#include "library/gui/Window.h"

namespace QEL {
namespace {

constexpr std::int32_t kBase = 0x6000;
constexpr std::int32_t kListId = kBase + Collection::kListOffset;

// A collection's host: rows with an edit each, and every list action handed to the
// collection, which answers with its rebuilds while the list is still in its handler.
struct EditingHost : WindowHost {
  String GetClassName() const override { return u"EditingHost"; }
  bool GetListColumns(Control* control) override {
    static_cast<ControlList*>(control)->AddColumn(new ListColumn(u"Name", 120));
    return true;
  }
  bool GetListRows(Control* control) override {
    auto* list = static_cast<ControlList*>(control);
    for (std::int32_t i = 0; i < owner.GetArrayCount(kBase); ++i) {
      ListRow* row = list->NewRow();
      DataContainer* item = owner.GetArrayItem(kBase, i)->GetContainer();
      row->cells[0].AttachControl(nullptr, item->Find(1), new ControlEdit(list->GetWindow()), list, 0, 1);
    }
    return true;
  }
  void OnControlAction(std::int32_t id, const ListAction& action) override {
    collection->OnListAction(id, static_cast<const ListNotification&>(action));
  }

  DataContainer owner{u"Owner", 0};
  Collection* collection = nullptr;
};

using ListLifetime = WindowFixture;

// Rows, their editors and the pressed button go while the list handles the button that
// asked for it; what follows touches none of them.
TEST_F(ListLifetime, RowsRebuiltFromTheirOwnButtonsLeaveNothingBehind) {
  auto* window = new Window;
  ASSERT_TRUE(CreateFloating(*window, 100, 100, 300, 240));
  window->Show(true);
  EditingHost host;
  auto* model = new DataContainer(u"Item", 0);
  model->SetString(1, u"Item");
  Collection collection(&host.owner, model, &host, kBase);
  host.collection = &collection;
  for (int i = 0; i < 4; ++i) collection.AddItem();
  window->SetHost(&host);
  auto* list = new ControlList(window);
  list->SetId(kListId);
  list->SetRowButtonMode(ControlList::kMoveAndRemoveButtons);
  window->AddControl(list);
  list->Create(10, 10, 280, 200, 0);
  window->InitControls();
  ASSERT_EQ(list->GetRowCount(), 5);

  const std::int32_t buttons[] = {2, 1, 0, 2, 2};
  for (std::int32_t round = 0; round < 5; ++round) {
    ListRow* row = list->GetRow(round < 4 ? 1 : list->GetRowCount() - 1);
    const ListRowButton& button = row->buttons[round < 4 ? buttons[round] : 0];
    const PointInt point{button.rect.left + 4 - list->GetX(), button.rect.top + 4 - list->GetY()};
    list->OnMouseLButtonDown(1, point);
    list->OnMouseLButtonUp(0, point);
    window->Redraw(u"test", Window::kRedrawAll);
    VirtualScreen::Pump();
  }
  // Every row has its one editor in the window, beside the list.
  EXPECT_EQ(window->GetControlCount(), 1 + host.owner.GetArrayCount(kBase));
  EXPECT_EQ(list->GetRowCount(), host.owner.GetArrayCount(kBase) + 1);
  // The window goes with the list before the editors it holds.
  window->SetHost(nullptr);
  delete window;
}

}  // namespace
}  // namespace QEL
