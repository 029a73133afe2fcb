/*
 * Tests an image view with zoom and panning, and a palette of colour swatches. The image view
 * reads its zoom and bitmap from two data objects held by the fixture, and with Alt down a right
 * drag writes the zoom while a left drag scrolls. The palette asks its host for each swatch colour
 * during painting and sends clicks back as announcements. Painting also gives the swatches their
 * rectangles, so the tests paint before they click. Special drawing contexts record what would be
 * drawn, and hosts record what the controls report.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "WindowFixture.h"
#include "library/core/Color.h"
#include "library/data/Data.h"
#include "library/data/WindowHost.h"
#include "library/gui/ControlImageView.h"
#include "library/gui/ControlPalette.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"
#include "library/image/Bitmap.h"
#include "platform/win32/ui/Messages.h"

namespace QEL {
namespace {

// Where bitmaps are drawn and which rows get white lines.
struct ImageLog : DrawContext {
  void DrawBitmap(const PointInt& topLeft, const Bitmap* bitmap) override {
    if (bitmap) drawn.push_back(RectInt{topLeft.x, topLeft.y, topLeft.x + bitmap->GetWidth(), topLeft.y + bitmap->GetHeight()});
  }
  void DrawLineHorizontal(std::int32_t x1, std::int32_t y, std::int32_t x2, std::uint32_t color) override {
    // Only pure white is kept, which picks the horizontal frame lines out of the other lines.
    if (color == 0xFFFFFF) whiteRows.push_back(RectInt{x1, y, x2, y + 1});
  }
  std::vector<RectInt> drawn;
  std::vector<RectInt> whiteRows;
};

class ImageViewTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    window = new Window;
    ASSERT_TRUE(CreateFloating(*window, 0, 0, 400, 300));
    view = new ControlImageView(window);
    window->AddControl(view);
    // The view keeps a pointer to the zoom value and writes to it during drags, so a test can
    // change or read the zoom from outside.
    view->SetZoomValue(&zoom);
    zoom.SetFloat64(1.0);
    view->Create(10, 10, 200, 150, 0);
  }
  void TearDown() override {
    // Releases the key so that it does not count as held in a later test, even if this one stopped
    // early.
    Alt(VK_LMENU, false);
    window->RemoveControls(true);
    WindowFixture::TearDown();
  }
  // The view shows a new black bitmap of that size.
  void Show(std::int32_t width, std::int32_t height) {
    Bitmap* bitmap = Bitmap::CreateNew(RGBA8, width, height);
    // A failed assertion leaves only this helper, and the calling test goes on.
    ASSERT_NE(bitmap, nullptr);
    image.SetBitmap(bitmap);
    view->SetData(0, &image);
    view->OnWindowCreated(window);
  }
  // Key states are those of the messages taken so far.
  static void Alt(int key, bool down) {
    VirtualScreen::Key(key, down);
    // The key counts as down only once its message has been taken, hence the pump.
    VirtualScreen::Pump();
  }
  // The view's drawing area: its rectangle less the frame and the bars.
  static constexpr std::int32_t kViewWidth = 200 - 17;
  static constexpr std::int32_t kViewHeight = 150 - 17;

  Window* window = nullptr;
  ControlImageView* view = nullptr;
  Data zoom;
  Data image;
};

TEST_F(ImageViewTest, ZoomDragsStayInRangeWhateverTheStoredValue) {
  struct Case {
    const char* name;
    // An Int32 of 4 in place of the Float64 when set.
    bool asInt32;
    double start;
    std::vector<std::int32_t> moves;
    double zoom;
  };
  // Each move is a change in y. Moving 100 up multiplies the zoom by 1.3 and 100 down divides it
  // by 1.3, within 0.1 to 10. A value that is not a Float64, or is not a number, ends at the lower
  // limit.
  const Case cases[] = {
      {"up zooms in", false, 1.0, {-100}, 1.3},
      {"down zooms out", false, 1.0, {100}, 1.0 / 1.3},
      {"far up", false, 1.0, {-1000, -1000, -1000, -1000}, 10.0},
      {"far down", false, 1.0, {1000, 1000, 1000, 1000}, 0.1},
      {"not a Float64", true, 0.0, {0}, 0.1},
      {"not a number", false, std::numeric_limits<double>::quiet_NaN(), {-10}, 0.1},
      {"beyond the range", false, 1e300, {-1}, 10.0},
  };
  Show(40, 30);
  // Alt stays down for all cases.
  Alt(VK_LMENU, true);
  for (const Case& c : cases) {
    if (c.asInt32) {
      zoom.SetInt32(4);
      // The Int32 is not converted: it reads as zoom 0, and the drag below replaces it with a
      // Float64.
      EXPECT_EQ(view->GetZoom(), 0.0) << c.name;
    } else {
      zoom.SetFloat64(c.start);
    }
    PointInt at{60, 60};
    view->OnMouseRButtonDown(2, at);
    ASSERT_TRUE(view->IsDragging()) << c.name;
    EXPECT_EQ(window->GetCursorId(), ControlImageView::kZoomCursor) << c.name;
    for (std::int32_t dy : c.moves) {
      // The pointer soon leaves the view, and the drag has to go on outside it.
      at.y += dy;
      view->OnMouseMove(2, at);
    }
    view->OnMouseRButtonUp(0, at);
    EXPECT_FALSE(view->IsDragging()) << c.name;
    EXPECT_EQ(window->GetCursorId(), 0) << c.name;
    ASSERT_EQ(zoom.GetKind(), DataKindFloat64) << c.name;
    EXPECT_NEAR(zoom.GetFloat64(), c.zoom, 1e-9) << c.name;
    // The limits are checked exactly, because the tolerance above would accept a zoom slightly
    // outside them.
    EXPECT_GE(zoom.GetFloat64(), 0.1) << c.name;
    EXPECT_LE(zoom.GetFloat64(), 10.0) << c.name;
  }
}

// The same gestures that pan and zoom elsewhere must leave scroll and zoom alone here.
TEST_F(ImageViewTest, WithoutAltAPressOnlyFocuses) {
  Show(400, 300);
  view->OnMouseLButtonDown(1, PointInt{50, 50});
  view->OnMouseMove(1, PointInt{10, 10});
  view->OnMouseLButtonUp(0, PointInt{10, 10});
  view->OnMouseRButtonDown(2, PointInt{50, 50});
  view->OnMouseMove(2, PointInt{50, 0});
  EXPECT_FALSE(view->IsDragging());
  EXPECT_EQ(window->GetFocusControl(), view);
  EXPECT_EQ(view->GetScrollX(), 0);
  EXPECT_EQ(zoom.GetFloat64(), 1.0);
}

TEST_F(ImageViewTest, PanningKeepsTheScrollInsideTheImage) {
  Show(400, 300);
  // The right Alt key works like the left one that the other tests use.
  Alt(VK_RMENU, true);
  view->OnMouseLButtonDown(1, PointInt{100, 100});
  ASSERT_EQ(window->GetCursorId(), ControlImageView::kPanCursor);
  view->OnMouseMove(1, PointInt{50, 70});
  // The image follows the pointer: going 50 left and 30 up from the press scrolls by 50 and 30.
  EXPECT_EQ(view->GetScrollX(), 50);
  EXPECT_EQ(view->GetScrollY(), 30);
  view->OnMouseMove(1, PointInt{-2000, -2000});
  // The pointer asks for a scroll of 2100, but the image ends at 400 - 183 = 217 across and 300 -
  // 133 = 167 down.
  EXPECT_EQ(view->GetScrollX(), 400 - kViewWidth);
  EXPECT_EQ(view->GetScrollY(), 300 - kViewHeight);
  view->OnMouseMove(1, PointInt{3000, 3000});
  EXPECT_EQ(view->GetScrollX(), 0);
  EXPECT_EQ(view->GetScrollY(), 0);
  view->OnMouseLButtonUp(0, PointInt{3000, 3000});
  Alt(VK_RMENU, false);
  EXPECT_EQ(window->GetCursorId(), 0);
}

TEST_F(ImageViewTest, TheVisiblePartFollowsTheScroll) {
  Bitmap* bitmap = Bitmap::CreateNew(RGBA8, 400, 300);
  ASSERT_NE(bitmap, nullptr);
  // One red pixel on black. After the pan by 50 and 30 it must be the first pixel of the visible
  // part, so an error of one pixel would show.
  bitmap->SetPixel(PointInt{50, 30}, Color{1.0, 0.0, 0.0, 1.0});
  image.SetBitmap(bitmap);
  view->SetData(0, &image);
  view->SetValue(0);
  Alt(VK_LMENU, true);
  view->OnMouseLButtonDown(1, PointInt{100, 100});
  view->OnMouseMove(1, PointInt{50, 70});
  view->OnMouseLButtonUp(0, PointInt{50, 70});
  ImageLog context;
  view->Paint(context);
  const Bitmap* scaled = view->GetScaled();
  ASSERT_NE(scaled, nullptr);
  Color corner;
  scaled->GetPixel(corner, PointInt{0, 0});
  EXPECT_NEAR(corner.red, 1.0, 0.05);
  scaled->GetPixel(corner, PointInt{1, 1});
  EXPECT_NEAR(corner.red, 0.0, 0.05);
}

TEST_F(ImageViewTest, DeepZoomOnALargeImageResamplesNoMoreThanTheView) {
  Show(4096, 4096);
  zoom.SetFloat64(10.0);
  view->SetValue(0);
  EXPECT_EQ(view->GetContentWidth(), 40960);
  EXPECT_EQ(view->GetContentHeight(), 40960);
  ImageLog context;
  view->Paint(context);
  const Bitmap* scaled = view->GetScaled();
  ASSERT_NE(scaled, nullptr);
  EXPECT_EQ(scaled->GetWidth(), kViewWidth);
  EXPECT_EQ(scaled->GetHeight(), kViewHeight);
  // At this zoom the whole image would take 40960 x 40960 x 4 bytes, over 6 GB. The view needs 183
  // x 133 x 4 = 97356, and 4096 more are allowed for anything besides the pixels.
  EXPECT_LE(scaled->GetMemorySize(), std::int64_t{kViewWidth} * kViewHeight * 4 + 4096);
  ASSERT_EQ(context.drawn.size(), 1u);
  // The view starts at 10, and its frame moves the image 2 further in.
  EXPECT_EQ(context.drawn[0].left, 12);
  EXPECT_EQ(context.drawn[0].top, 12);
}

TEST_F(ImageViewTest, ASmallImageIsCentredInAWhiteFrame) {
  Show(20, 10);
  zoom.SetFloat64(2.0);
  view->SetValue(0);
  ImageLog context;
  view->Paint(context);
  // At zoom 2 the image is 40 x 20, so it starts at 12 + 143 / 2 = 83 across and 12 + 113 / 2 = 68
  // down, both halves rounded down.
  const std::int32_t left = 12 + (kViewWidth - 40) / 2;
  const std::int32_t top = 12 + (kViewHeight - 20) / 2;
  ASSERT_EQ(context.drawn.size(), 1u);
  EXPECT_EQ(context.drawn[0].left, left);
  EXPECT_EQ(context.drawn[0].top, top);
  EXPECT_EQ(context.drawn[0].right, left + 40);
  EXPECT_EQ(context.drawn[0].bottom, top + 20);
  ASSERT_EQ(context.whiteRows.size(), 2u);
  // The frame lies just outside the image: one line above its first row and one below its last.
  EXPECT_EQ(context.whiteRows[0].top, top - 1);
  EXPECT_EQ(context.whiteRows[0].left, left - 1);
  EXPECT_EQ(context.whiteRows[1].top, top + 20);
  // A record of another kind than 2 leaves the image as it was.
  ListAction other;
  other.code = 1;
  // If the record were taken up, this zoom would make the content 20 wide; it stays at 40.
  zoom.SetFloat64(1.0);
  view->SetValue(reinterpret_cast<std::int64_t>(&other));
  EXPECT_EQ(view->GetContentWidth(), 40);
  // Without a bitmap the content is 8 x 8 and nothing is drawn.
  image.SetBitmap(nullptr);
  view->SetValue(0);
  EXPECT_EQ(view->GetContentWidth(), 8);
  EXPECT_EQ(view->GetScaled(), nullptr);
}

// Answers every colour query with a grey of the swatch's index and logs the announcements.
struct PaletteHost : WindowHost {
  String GetClassName() const override { return u"PaletteHost"; }
  void OnControlAction(std::int32_t, const ListAction& action) override {
    const auto& record = static_cast<const PaletteNotification&>(action);
    if (record.code == PaletteNotification::kColorQuery) {
      // The answer goes back in the record itself. Dividing the index by 20 gives each swatch its
      // own grey, for example 0.5 for index 10.
      record.color = Color{record.index / 20.0, record.index / 20.0, record.index / 20.0, 1.0};
      ++queries;
      // Queries are only counted, so the announcements hold nothing but clicks.
      return;
    }
    announced.push_back({record.code, record.index});
  }
  void OnControlSelected(std::int32_t, bool) override { ++selections; }
  struct Announcement {
    std::int32_t code;
    std::int32_t index;
    // Lets whole lists of announcements be compared with EXPECT_EQ.
    bool operator==(const Announcement&) const = default;
  };
  std::vector<Announcement> announced;
  int queries = 0;
  int selections = 0;
};

struct SwatchFills : DrawContext {
  using DrawContext::FillRectangle;
  // Swatches are picked out by their size of 20 x 20. The using declaration keeps the other
  // overloads visible, which this override would hide.
  void FillRectangle(std::int32_t, std::int32_t, std::int32_t w, std::int32_t h, std::uint32_t color) override {
    if (w == 20 && h == 20) fills.push_back(color);
  }
  std::vector<std::uint32_t> fills;
};

class PaletteTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    window = new Window;
    ASSERT_TRUE(CreateFloating(*window, 0, 0, 400, 300));
    window->SetHost(&host);
    palette = new ControlPalette(window, 3);
    window->AddControl(palette);
    // Created without a size; the palette works out its own from 3 columns and 5 rows.
    palette->Create(10, 10, 0, 0, 0);
  }
  void TearDown() override {
    window->RemoveControls(true);
    window->SetHost(nullptr);
    WindowFixture::TearDown();
  }
  std::vector<std::uint32_t> Paint() {
    SwatchFills context;
    palette->Paint(context);
    return context.fills;
  }
  // The control point inside the swatch of row and column.
  static PointInt At(std::int32_t row, std::int32_t column) { return PointInt{4 + 22 * column + 5, 4 + 22 * row + 5}; }

  Window* window = nullptr;
  ControlPalette* palette = nullptr;
  PaletteHost host;
};

TEST_F(PaletteTest, PaintingAsksTheWindowForEverySwatch) {
  EXPECT_EQ(palette->GetWidth(), 3 * 22 + 4);
  EXPECT_EQ(palette->GetHeight(), 5 * 22 + 4);
  // Before the first paint no swatch has a place to hold a click.
  EXPECT_EQ(palette->GetSwatchRect(0).left, kEmptyRectSentinel.left);
  EXPECT_EQ(palette->GetSwatchRect(0).right, kEmptyRectSentinel.right);
  // Index 15 is one past the last swatch and gives the same empty rectangle.
  EXPECT_EQ(palette->GetSwatchRect(15).left, kEmptyRectSentinel.left);

  // Only the queries of the paint below shall count.
  host.queries = 0;
  const std::vector<std::uint32_t> fills = Paint();
  EXPECT_EQ(host.queries, 15);
  ASSERT_EQ(fills.size(), 15u);
  EXPECT_EQ(fills[0], 0u);
  EXPECT_EQ(fills[10], PackColorRef(Color{0.5, 0.5, 0.5, 1.0}));
  const RectInt& last = palette->GetSwatchRect(14);
  // Swatch 14 is row 4, column 2, so its offsets are 2 x 22 = 44 and 4 x 22 = 88.
  EXPECT_EQ(last.left, 10 + 44 + 4);
  EXPECT_EQ(last.top, 10 + 88 + 4);

  palette->SetEnabledOption(false);
  DrawContext plain;
  // A disabled palette fills each swatch with one scheme colour instead of the host's answers.
  for (std::uint32_t fill : Paint()) EXPECT_EQ(fill, plain.GetSchemeColorRef(0x1100));
}

TEST_F(PaletteTest, ClicksAnnounceTheSwatchThatWasPressed) {
  Paint();
  using A = PaletteHost::Announcement;
  struct Case {
    const char* name;
    bool right;
    PointInt press;
    PointInt release;
    std::vector<A> announced;
  };
  // Code 1 is a left click and 2 a right click. The index is row x 3 + column, so row 1, column 1
  // is 4 and row 4, column 2 is 14. The press chooses the swatch wherever the release happens, and
  // x 25 falls in the gap between 24 and 26.
  const Case cases[] = {
      {"left", false, At(1, 1), At(1, 1), {{1, 4}}},
      {"left released elsewhere", false, At(1, 1), At(0, 0), {{1, 4}}},
      {"right released outside", true, At(4, 2), PointInt{300, 300}, {{2, 14}}},
      {"between swatches", false, PointInt{25, 5}, PointInt{25, 5}, {}},
  };
  for (const Case& c : cases) {
    host.announced.clear();
    if (c.right) {
      palette->OnMouseRButtonDown(2, c.press);
      palette->OnMouseRButtonUp(0, c.release);
    } else {
      palette->OnMouseLButtonDown(1, c.press);
      palette->OnMouseLButtonUp(0, c.release);
    }
    EXPECT_EQ(host.announced, c.announced) << c.name;
  }
}

TEST_F(PaletteTest, DoubleClickAnnouncesTheSwatchUnderThePointer) {
  Paint();
  using A = PaletteHost::Announcement;
  const struct {
    PointInt point;
    std::vector<A> announced;
  } cases[] = {
      {At(0, 0), {{3, 0}}},
      {At(0, 1), {{3, 1}}},
      {At(3, 2), {{3, 11}}},
      {PointInt{25, 5}, {}},
  };
  for (const auto& c : cases) {
    host.announced.clear();
    // Code 3 needs no press before it: the swatch comes from the point of the double click itself.
    palette->OnMouseLButtonDouble(1, c.point);
    EXPECT_EQ(host.announced, c.announced) << c.point.x << "," << c.point.y;
  }
}

TEST_F(PaletteTest, ADisabledOrUnfocusedInnerPaletteAnnouncesNothing) {
  Paint();
  palette->SetEnabledOption(false);
  palette->OnMouseRButtonDown(2, At(1, 1));
  palette->OnMouseRButtonUp(0, At(1, 1));
  palette->OnMouseLButtonDown(1, At(1, 1));
  palette->OnMouseLButtonUp(0, At(1, 1));
  EXPECT_TRUE(host.announced.empty());

  // Inside another control the first press only takes the focus.
  palette->SetEnabledOption(true);
  palette->SetInner(true);
  // The palette must start without the focus for the first press to be the one that takes it.
  window->ClearFocusControl();
  palette->OnMouseLButtonDown(1, At(1, 1));
  palette->OnMouseLButtonUp(0, At(1, 1));
  EXPECT_TRUE(host.announced.empty());
  EXPECT_EQ(host.selections, 1);
  // Now the palette has the focus, so the same click is announced.
  palette->OnMouseLButtonDown(1, At(1, 1));
  palette->OnMouseLButtonUp(0, At(1, 1));
  EXPECT_EQ(host.announced.size(), 1u);
}

}  // namespace
}  // namespace QEL
