/*
 * Tests the thumbnail browser: how tiles are laid out and hit, when a press becomes a drag, where
 * a drag can be dropped, and what the tool tip says. The fixture's window plays the host: a press
 * reaches its onAction handler, which notes the row and, while fills is set, puts the tile's
 * object on the drag list. The browser starts a drag only if that list has something in it.
 * Browsers sit at (0, 0), so browser and window coordinates are the same.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LinkTesting.h"
#include "library/gui/ControlBrowser.h"
#include "library/gui/ControlLink.h"

namespace QEL::linktest {

namespace {

std::vector<std::int32_t> Sides(const RectInt& r) { return {r.left, r.top, r.right, r.bottom}; }

class BrowserControl : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    ASSERT_TRUE(CreateFloating(window, 100, 100, 600, 400));
    window.document = &current.document;
    // The host drags the object of a pressed tile.
    window.onAction = [this](Control*, const ListAction& action) {
      // The cast relies on the browser being the only control here whose actions reach this
      // handler.
      const auto& press = static_cast<const BrowserAction&>(action);
      presses.push_back(press.row);
      if (fills && press.item) {
        press.dragList->objects.Add(current.document.GetClassLibrary()->FindObject(press.item->objectId));
      }
    };
  }

  // A browser of the width with 88 x 88 thumbnails at (0, 0) and the count of tiles, each
  // showing a new texture.
  ControlBrowser* MakeBrowser(std::int32_t width, std::int32_t count) {
    auto* browser = new ControlBrowser(&window);
    browser->SetThumbnailWidth(88);
    browser->SetThumbnailHeight(88);
    browser->Create(0, 0, width, 300, 0);
    window.AddControl(browser);
    for (std::int32_t i = 0; i < count; ++i) {
      auto* item = new BrowserItem;
      item->Create(5, 88, 88);
      // The id belongs to a real object of the document, so the press handler can find it again
      // through the class library.
      item->objectId = current.Add(kBitmapClass)->GetObjectId();
      browser->AddItem(item);
    }
    browser->SetValue(1);
    return browser;
  }

  CurrentDocument current;
  // Closed with the others when the test ends.
  RecordingWindow& window = *new RecordingWindow;
  std::vector<std::int32_t> presses;
  bool fills = true;
};

TEST_F(BrowserControl, TilesFillRowsOfAsManyColumnsAsFitAndAtLeastOne) {
  struct Case {
    std::int32_t width;
    std::int32_t count;
    std::int32_t columns;
    std::int32_t contentHeight;
  };
  // The sizes fit columns of 94 and rows of 109 pixels after 6 pixels of margin, within the width
  // less 17. At 300 that leaves 283: two columns need 194, three would need 288. At 400 four
  // columns need 382 of 383. Ten tiles in two columns make 5 rows, 5 * 109 + 6 = 551. A width of
  // 60 has no room for a column and still gets one.
  const Case cases[] = {{300, 10, 2, 551}, {60, 3, 1, 3 * 109 + 6}, {400, 0, 4, 6}, {400, 5, 4, 2 * 109 + 6}};
  for (const Case& c : cases) {
    ControlBrowser* browser = MakeBrowser(c.width, c.count);
    EXPECT_EQ(browser->GetColumns(), c.columns) << c.width;
    EXPECT_EQ(browser->GetContentWidth(), c.width - 17) << c.width;
    EXPECT_EQ(browser->GetContentHeight(), c.contentHeight) << c.width;
    window.RemoveControl(browser);
  }
  ControlBrowser* browser = MakeBrowser(300, 3);
  // A tile is the 88 pixel thumbnail plus 16 for the label below it, hence 104 high.
  EXPECT_EQ(Sides(browser->GetItem(0)->tileRect), (std::vector<std::int32_t>{8, 8, 96, 112}));
  EXPECT_EQ(Sides(browser->GetItem(0)->labelRect), (std::vector<std::int32_t>{9, 98, 95, 111}));
  EXPECT_EQ(browser->GetItem(1)->tileRect.left, 8 + 94);
  EXPECT_EQ(Sides(browser->GetItem(2)->tileRect), (std::vector<std::int32_t>{8, 8 + 109, 96, 8 + 109 + 104}));
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t index = 0;
  // The right and bottom edges still belong to the tile, and the point comes back relative to its
  // corner: 96 - 8 = 88 and 112 - 8 = 104. At x 99 the point is in the gap between 96 and 102,
  // which gives no item and index -1.
  EXPECT_EQ(browser->HitTest(PointInt{96, 112}, x, y, index), browser->GetItem(0));
  EXPECT_EQ(x, 88);
  EXPECT_EQ(y, 104);
  EXPECT_EQ(browser->HitTest(PointInt{99, 50}, x, y, index), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(browser->GetItem(3), nullptr);
  EXPECT_FALSE(browser->DeleteItemAt(3));
  EXPECT_TRUE(browser->DeleteItemAt(1));
  EXPECT_EQ(browser->GetItemCount(), 2);
}

TEST_F(BrowserControl, ADragStartsBeyondSevenPixelsAndOnlyWithWhatTheHostListed) {
  struct Case {
    bool hostFills;
    PointInt press;
    std::int32_t dx;
    std::int32_t dy;
    bool dragging;
  };
  // The limit applies to each axis alone: (-7, 7) is almost 10 pixels away and still no drag,
  // while 8 on one axis is enough in either direction. With an empty drag list even 60 pixels
  // start nothing.
  const Case cases[] = {
      {true, {20, 20}, 7, 0, false}, {true, {20, 20}, 8, 0, true},   {true, {20, 20}, 0, -8, true},
      {true, {20, 20}, -7, 7, false}, {false, {20, 20}, 60, 60, false},
      // Empty space: the host hears of it and lists nothing.
      {true, {250, 250}, 30, 0, false},
  };
  ControlBrowser* browser = MakeBrowser(300, 3);
  for (const Case& c : cases) {
    fills = c.hostFills;
    presses.clear();
    browser->OnMouseLButtonDown(1, c.press);
    browser->OnMouseMove(1, PointInt{c.press.x + c.dx, c.press.y + c.dy});
    EXPECT_EQ(browser->IsDragging(), c.dragging) << c.dx << " " << c.dy;
    // One press gives exactly one notification, with row 0 on the first tile and -1 on empty
    // space.
    EXPECT_EQ(presses, (std::vector<std::int32_t>{c.press.x < 100 && c.press.y < 100 ? 0 : -1}));
    browser->OnMouseLButtonUp(0, PointInt{c.press.x + c.dx, c.press.y + c.dy});
    EXPECT_FALSE(browser->IsDragging());
    EXPECT_FALSE(browser->IsPressed());
  }
}

TEST_F(BrowserControl, TheBrowserRefusesDropsAndDragsOntoALinkField) {
  BaseClass* owner = current.AddOwner(0x7200);
  ControlBrowser* browser = MakeBrowser(300, 3);
  auto* link = new ControlLink(&window);
  link->Create(320, 20, 200, 18, 0);
  window.AddControl(link);
  link->SetData(0, owner->GetAttributeTree()->Find(kLinkId));
  // The browser and the link field have each registered one drop client.
  EXPECT_EQ(drops.GetCount(), 2);

  browser->OnMouseLButtonDown(1, PointInt{50, 50});
  DragSource& dragged = browser->GetDragList();
  ASSERT_EQ(dragged.objects.GetCount(), 1);
  EXPECT_EQ(dragged.client, &browser->GetDropClient());
  // Over the browser itself the cursor says nothing takes it; over the field, that it does.
  browser->OnMouseMove(1, PointInt{150, 50});
  // The drop list works in screen coordinates, the mouse handlers in those of the control.
  EXPECT_FALSE(drops.CanDropAt(&dragged, window.ClientToScreen(PointInt{150, 50})));
  browser->UpdateCursor(1, PointInt{150, 50});
  EXPECT_EQ(window.GetCursorId(), 0xD0);
  browser->UpdateCursor(1, PointInt{400, 29});
  EXPECT_EQ(window.GetCursorId(), 0xD1);
  browser->OnMouseLButtonUp(0, PointInt{400, 29});
  // The list still holds the dragged texture after the release, so it can be compared with the
  // link's new target.
  const auto* texture = static_cast<BaseClass*>(dragged.objects[0]);
  EXPECT_EQ(owner->GetAttributeTree()->Find(kLinkId)->GetLink()->GetTargetId(), texture->GetObjectId());

  // The browser leaves the list when it goes; the list deletes nobody.
  window.RemoveControl(browser);
  EXPECT_EQ(drops.GetCount(), 1);
}

TEST_F(BrowserControl, HoveringNamesTheTileInTheToolTip) {
  ControlBrowser* browser = MakeBrowser(300, 2);
  browser->OnMouseMove(0, PointInt{50, 50});
  EXPECT_EQ(browser->GetHoveredIndex(), 0);
  // The empty point passed here plays no part: the answer follows the last mouse move. A change is
  // reported once, so the second question gives false, and so does a move within the same tile.
  // Leaving the tiles is a change again, to an empty text.
  EXPECT_TRUE(browser->IsToolTipChangedAt(PointInt{}));
  EXPECT_EQ(browser->GetToolTip(PointInt{}), browser->GetItem(0)->GetName());
  EXPECT_FALSE(browser->IsToolTipChangedAt(PointInt{}));
  browser->OnMouseMove(0, PointInt{60, 60});
  EXPECT_FALSE(browser->IsToolTipChangedAt(PointInt{}));
  browser->OnMouseMove(0, PointInt{250, 250});
  EXPECT_EQ(browser->GetHoveredIndex(), -1);
  EXPECT_TRUE(browser->IsToolTipChangedAt(PointInt{}));
  EXPECT_EQ(browser->GetToolTip(PointInt{}).GetLength(), 0);
  EXPECT_EQ(browser->GetControlType(), 0x1C00);
  // Paints the browser with its tiles; there is no expectation beyond the paint coming to its end.
  window.Redraw(u"test", Window::kRedrawAll);
}

}  // namespace

}  // namespace QEL::linktest
