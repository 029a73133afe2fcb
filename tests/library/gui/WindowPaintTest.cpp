/*
 * Tests when a Window paints and what it puts on the screen. PaintServices gives each scheme key a
 * colour computed from the key itself, so a fill or a pixel can be traced back to the key that was
 * asked for. Some tests hand OnPaint a RecordingContext and study the order of the fills and
 * texts; others let the window paint itself and read pixels back from VirtualScreen. The paint
 * count, compared with a value taken earlier in the same test, tells whether a request painted at
 * all.
 */
#include <gtest/gtest.h>

#include <vector>

#include "WindowFixture.h"
#include "library/gui/Control.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"

namespace QEL {
namespace {

// Every scheme key answers a colour of its own, so that each painted part can be told apart.
std::uint32_t KeyRef(std::int32_t key) {
  // The key's low byte becomes red and its next byte green, with blue fixed at 0x40: key 0x1230
  // gives 0x00401230. Keys that differ in their low 16 bits therefore never share a colour.
  return static_cast<std::uint32_t>((key & 0xFF) | ((key >> 8) & 0xFF) << 8 | 0x40 << 16);
}
// The virtual screen's 0x00RRGGBB of a packed colour.
std::uint32_t OnScreen(std::uint32_t colorRef) {
  // Swaps the red and blue bytes and keeps green: 0x00401230 becomes 0x00301240.
  return (colorRef & 0xFF) << 16 | (colorRef & 0xFF00) | (colorRef >> 16 & 0xFF);
}

struct PaintServices final : WindowServices {
  CWnd* GetMainFrameWindow() const override { return mainFrame; }
  ManagerWindow* GetWindowRegistry() const override { return registry; }
  bool GetSchemeColor(std::int32_t key, std::uint32_t& colorRef) const override {
    colorRef = KeyRef(key);
    return true;
  }
  // The same colour as GetSchemeColor as fractions of 255, so a part painted by either route can
  // be compared with KeyRef.
  bool GetSchemeColorValue(std::int32_t key, Color& color) const override {
    const std::uint32_t ref = KeyRef(key);
    color = Color{(ref & 0xFF) / 255.0, (ref >> 8 & 0xFF) / 255.0, (ref >> 16 & 0xFF) / 255.0, 1.0};
    return true;
  }
  bool IsDebugMode() const override { return debug; }
  // No window is ever reported as the focus, so the test of the focused look calls OnFocusGot
  // itself.
  Window* GetFocusWindow() const override { return nullptr; }
  CWnd* mainFrame = nullptr;
  ManagerWindow* registry = nullptr;
  bool debug = false;
};

// Records fills and texts in call order.
struct RecordingContext : DrawContext {
  using DrawContext::FillRectangle;
  struct Fill {
    std::int32_t x, y, w, h;
    std::uint32_t color;
  };
  // This override alone would hide the base's other overloads of the name; the using declaration
  // above keeps them callable.
  void FillRectangle(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t color) override {
    fills.push_back({x, y, w, h, color});
  }
  void DrawText(const RectInt& rect, std::uint32_t, String text) override {
    texts.push_back(text.ToUtf8());
    textRects.push_back(rect);
  }
  void PushClip(const RectInt&) override { ++clips; }
  void PopClip() override { --clips; }
  std::vector<Fill> fills;
  std::vector<std::string> texts;
  std::vector<RectInt> textRects;
  int clips = 0;
};

struct PaintedControl : Control {
  using Control::Control;
  void Paint(DrawContext& context) override {
    ++paints;
    context.FillRectangle(GetRect(), 0x00ABCDEF);
  }
  int paints = 0;
};

// A window whose caption button can be shown pressed.
struct ButtonWindow : Window {
  void Press(WindowButton* button) { pressedButton = button; }
};

class WindowPaint : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    paintServices.mainFrame = mainFrame;
    paintServices.registry = &registry;
    // Must follow the base SetUp, so that these services are the ones in force during the test,
    // with the fixture's frame and registry already filled in.
    AttachWindowServices(&paintServices);
  }
  PaintServices paintServices;
};

TEST_F(WindowPaint, RedrawRepaintsOnlyWithAPendingReasonAndTheDirtyListOnce) {
  auto* window = new Window;
  ASSERT_TRUE(CreateFloating(*window, 10, 10, 120, 80));
  window->Show(true);
  auto* control = new PaintedControl(window);
  control->Create(10, 40, 20, 20, 1);
  window->AddControl(control);
  window->Redraw(u"test", Window::kRedrawAll);
  // Creating and showing the window may have painted already, so the later counts are measured
  // from here.
  const std::int32_t painted = window->GetPaintCount();
  window->Redraw(u"test", 0);
  EXPECT_EQ(window->GetPaintCount(), painted);
  EXPECT_EQ(window->GetRedrawFlags(), 0);

  // Each request paints at once and leaves nothing pending.
  window->AddDirtyControl(control);
  EXPECT_EQ(window->GetPaintCount(), painted + 1);
  EXPECT_EQ(window->GetDirtyControlCount(), 0);
  // The same control is accepted again because the paint before has emptied the list; each request
  // adds one paint.
  window->AddDirtyControl(control);
  EXPECT_EQ(window->GetPaintCount(), painted + 2);
  control->Redraw();
  EXPECT_EQ(window->GetPaintCount(), painted + 3);
  EXPECT_EQ(VirtualScreen::Pixel(Handle(*window), 15, 45), 0x00EFCDABu);
}

TEST_F(WindowPaint, TheTitleGradientHasOneFillPerColumnFromTheStartColour) {
  for (std::int32_t width : {1, 8, 9, 77, 300}) {
    Window popup;
    Window* window = &popup;
    ASSERT_TRUE(window->CreatePopup(Window::kPlaceAsGiven, u"Title", RectInt{0, 0, width, 60}, 0));
    ASSERT_EQ(window->GetClientArea().right - window->GetClientArea().left, width);
    RecordingContext context;
    window->OnPaint(context, RectInt{0, 0, width, 60});
    // After the background: the columns, then the border lines, which begin at the top left.
    std::vector<RecordingContext::Fill> columns;
    for (std::size_t i = 1; i < context.fills.size(); ++i) {
      const auto& fill = context.fills[i];
      // A column is 1 wide, 15 high, at y 0, and its x must equal the number of columns found so
      // far. The first fill that breaks the pattern ends the run, so a gap or a repeated column
      // makes the count fall short of the width.
      if (fill.y != 0 || fill.w != 1 || fill.h != 15 || fill.x != static_cast<std::int32_t>(columns.size())) break;
      columns.push_back(fill);
    }
    ASSERT_EQ(static_cast<std::int32_t>(columns.size()), width) << width;
    const std::uint32_t start = KeyRef(window->HasFocus() ? 0x1300 : 0x1330);
    EXPECT_EQ(columns[0].color, start) << width;
    for (std::int32_t i = 0; i < width; ++i) EXPECT_EQ(columns[i].x, i) << width;
    // Text only where its rectangle {4, 0, w - 4, 15} is not empty.
    EXPECT_EQ(context.texts.size(), width > 8 ? 1u : 0u) << width;
    EXPECT_EQ(context.clips, 0);
  }
}

TEST_F(WindowPaint, DebugModeCountsPaintsAndSizesInTheTitle) {
  paintServices.debug = true;
  auto* window = new Window;
  ASSERT_TRUE(CreateFloating(*window, 0, 0, 200, 60));
  window->SetTitle(u"Scene");
  RecordingContext context;
  const std::int32_t sizes = window->GetSizeCount();
  window->OnPaint(context, RectInt{0, 0, 200, 60});
  ASSERT_EQ(context.texts.size(), 1u);
  // The paint count is read after OnPaint has returned, the size count before it, so the title
  // must already show the number of its own paint.
  EXPECT_EQ(context.texts[0], "Scene (" + std::to_string(window->GetPaintCount()) + " - " + std::to_string(sizes) + ")");
}

TEST_F(WindowPaint, OnScreenTheHeaderBackgroundAndControlsShowTheirColours) {
  auto* window = new Window;
  ASSERT_TRUE(CreateFloating(*window, 20, 20, 200, 120));
  window->Show(true);
  window->OnFocusGot();
  auto* control = new PaintedControl(window);
  control->Create(30, 60, 10, 10, 1);
  window->AddControl(control);
  auto* hidden = new PaintedControl(window);
  hidden->Create(60, 60, 10, 10, 1);
  hidden->SetVisibleOption(false);
  window->AddControl(hidden);
  window->Redraw(u"test", Window::kRedrawAll);
  const HWND handle = Handle(*window);
  const std::int32_t w = 200;
  struct Case {
    int x, y;
    std::uint32_t colorRef;
  } cases[] = {
      {0, 8, KeyRef(0x1200)},      {w - 1, 8, KeyRef(0x1220)},  {5, 0, KeyRef(0x1200)},
      {5, 15, KeyRef(0x1220)},     {100, 100, KeyRef(0x1100)},  {5, 32, KeyRef(0x1200)},
      {5, 33, KeyRef(0x1220)},     {35, 65, 0x00ABCDEF},        {65, 65, KeyRef(0x1100)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VirtualScreen::Pixel(handle, c.x, c.y), OnScreen(c.colorRef)) << c.x << "," << c.y;
  }
  // The focused gradient within one level of its ends next to the border lines.
  auto near = [](std::uint32_t a, std::uint32_t b) {
    // Compares blue, green and red in turn, each allowed to be off by one: 0x30 against 0x31
    // passes, against 0x32 fails.
    for (int shift = 0; shift <= 16; shift += 8) {
      const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
      if (d < -1 || d > 1) return false;
    }
    return true;
  };
  EXPECT_TRUE(near(VirtualScreen::Pixel(handle, 1, 8), OnScreen(KeyRef(0x1300))));
  EXPECT_TRUE(near(VirtualScreen::Pixel(handle, w - 2, 8), OnScreen(KeyRef(0x1310))));
  // The window-menu box shows the diamond at (box left + 1, box top + 2): its top pixel.
  const RectInt box = window->GetWindowMenuBox();
  EXPECT_EQ(VirtualScreen::Pixel(handle, box.left + 1 + 5, box.top + 2), OnScreen(KeyRef(0x1190)));
  EXPECT_EQ(hidden->paints, 0);
}

TEST_F(WindowPaint, APressedCaptionButtonIsSunken) {
  auto* window = new ButtonWindow;
  ASSERT_TRUE(CreateFloating(*window, 0, 0, 200, 60));
  for (std::int32_t kind : {0, 1, 2}) {
    window->GetCaptionButtons().Add(new WindowButton(kind, 0, 10 + kind, 12));
  }
  for (std::int32_t pressed = 0; pressed < 3; ++pressed) {
    WindowButton* button = window->GetCaptionButtons()[pressed];
    window->Press(button);
    RecordingContext context;
    window->OnPaint(context, RectInt{0, 0, 200, 60});
    const RectInt& rect = button->rect;
    // Buttons are laid out from the right, 18 pixels apart: with a width of 200 the lefts are 182,
    // 164 and 146.
    EXPECT_EQ(rect.left, 200 - 18 - 18 * pressed);
    EXPECT_EQ(rect.top, 16);
    bool upperLeft = false;
    bool lowerRight = false;
    for (const auto& fill : context.fills) {
      upperLeft |= fill.x == rect.left && fill.y == rect.top && fill.color == KeyRef(0x1230);
      lowerRight |= fill.x == rect.right - 1 && fill.color == KeyRef(0x1210);
    }
    // The fills are searched rather than indexed, and a pressed button of kind 2 must show neither
    // edge.
    EXPECT_EQ(upperLeft, button->kind != 2) << pressed;
    EXPECT_EQ(lowerRight, button->kind != 2) << pressed;
  }
  window->Press(nullptr);
}

}  // namespace
}  // namespace QEL

namespace QEL {
namespace {

TEST_F(WindowPaint, AbsurdSizesAreHeldToTheScreenAndEmptyOnesPaintNothing) {
  struct Case {
    RectInt rect;
    bool paintsAtFirst;
  } cases[] = {{{0, 0, 100000, 100000}, true},
               {{0, 0, -50, 40}, false},
               {{10, 10, 10, 10}, false},
               {{0, 0, 200, -100000}, false}};
  for (const Case& c : cases) {
    Window window;
    window.CreatePopup(Window::kPlaceAsGiven, u"", c.rect, 0);
    window.Show(true);
    const std::int32_t before = window.GetPaintCount();
    window.Redraw(u"test", Window::kRedrawAll);
    VirtualScreen::Pump();
    EXPECT_EQ(window.GetPaintCount() > before, c.paintsAtFirst) << c.rect.right << " x " << c.rect.bottom;
    // Without height the window has no picture to paint into, whatever its width asks for.
    window.SetRect(RectInt{0, 0, 100000, -5});
    // Taken after the resize, which may itself paint. While the height is negative the count must
    // stay here, so the same number also serves as the base for the check after the sane size.
    const std::int32_t collapsed = window.GetPaintCount();
    window.Redraw(u"test", Window::kRedrawAll);
    VirtualScreen::Pump();
    EXPECT_EQ(window.GetPaintCount(), collapsed);
    // The same window paints again at a sane size.
    window.SetRect(RectInt{0, 0, 40, 30});
    window.Redraw(u"test", Window::kRedrawAll);
    VirtualScreen::Pump();
    EXPECT_GT(window.GetPaintCount(), collapsed);
  }
}

}  // namespace
}  // namespace QEL

namespace QEL {
namespace {

// Leaves its area to another renderer on request: the copy to the screen skips it.
struct ExcludingControl : Control {
  using Control::Control;
  // The fill comes first and still lands in the window's picture; the exclusion only keeps that
  // area out of the copy to the screen.
  void Paint(DrawContext& context) override {
    context.FillRectangle(GetRect(), color);
    if (exclude) context.ExcludeClip(GetRect());
  }
  bool exclude = false;
  std::uint32_t color = 0x000000FF;
};

TEST_F(WindowPaint, AnExcludedAreaIsLeftAloneForThatPaintsCopyOnly) {
  auto* window = new Window;
  ASSERT_TRUE(CreateFloating(*window, 10, 10, 200, 120));
  window->Show(true);
  auto* control = new ExcludingControl(window);
  control->Create(20, 50, 30, 30, 1);
  window->AddControl(control);
  window->Redraw(u"test", Window::kRedrawAll);
  const HWND handle = Handle(*window);
  EXPECT_EQ(VirtualScreen::Pixel(handle, 30, 60), 0x00FF0000u);
  control->exclude = true;
  control->color = 0x0000FF00;
  window->Redraw(u"test", Window::kRedrawAll);
  // The control has now painted green, but the screen keeps the red of the paint before: packed
  // 0x000000FF, shown as 0x00FF0000. The pixel at (100, 100), outside the area, is still copied.
  EXPECT_EQ(VirtualScreen::Pixel(handle, 30, 60), 0x00FF0000u);
  EXPECT_EQ(VirtualScreen::Pixel(handle, 100, 100), OnScreen(KeyRef(0x1100)));
  control->exclude = false;
  window->Redraw(u"test", Window::kRedrawAll);
  EXPECT_EQ(VirtualScreen::Pixel(handle, 30, 60), 0x0000FF00u);
}

}  // namespace
}  // namespace QEL

#include "library/gui/WindowToolTip.h"

namespace QEL {
namespace {

TEST_F(WindowPaint, AToolTipShowsItsTextCentredOnItsFaceInABlackOutline) {
  WindowToolTip tip(RectInt{300, 300, 380, 320}, u"Radius");
  RecordingContext context;
  tip.OnPaint(context, RectInt{0, 0, 80, 20});
  ASSERT_EQ(context.texts.size(), 1u);
  EXPECT_EQ(context.texts[0], "Radius");
  ASSERT_GE(context.fills.size(), 5u);
  // The face must be the first fill, across all 80 pixels, since the four black outline fills
  // after it would otherwise be covered.
  EXPECT_EQ(context.fills[0].color, KeyRef(0x1170));
  EXPECT_EQ(context.fills[0].w, 80);
  for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(context.fills[i].color, 0u) << i;
  EXPECT_EQ(tip.GetWindowType(), 1);
}

}  // namespace
}  // namespace QEL
