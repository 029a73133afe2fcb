// How a window paints itself: always whole, into the back buffer its host copies to the
// screen, background first, then the header and every top-level control in list order.
#include "library/core/Profiler.h"
#include "library/gui/Control.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"
#include "library/gui/WindowServices.h"

namespace QEL {

namespace {

constexpr std::int32_t kBackgroundKey = 0x1100;
constexpr std::int32_t kLightLine = 0x1200;
constexpr std::int32_t kInnerLight = 0x1210;
constexpr std::int32_t kDarkLine = 0x1220;
constexpr std::int32_t kInnerDark = 0x1230;
// The keys of each state go in the order DrawTitleBar indexes them: left gradient colour, right
// gradient colour, title text.
constexpr std::int32_t kFocusedTitle[3] = {0x1300, 0x1310, 0x1320};
constexpr std::int32_t kUnfocusedTitle[3] = {0x1330, 0x1340, 0x1350};
constexpr std::int32_t kFocusedTitleFont = 0x2410;
constexpr std::int32_t kUnfocusedTitleFont = 0x2400;
// The gradient fills rows 0 to 14 and the dark line takes row 15, which together make the 16 rows
// of kHeaderRowHeight.
constexpr std::int32_t kTitleRowHeight = 15;
constexpr std::int32_t kHeaderRowHeight = 16;
constexpr std::int32_t kButtonPitch = 18;
constexpr std::int32_t kButtonSize = 16;
constexpr std::int32_t kBordersCounter = 1290;

double Channel(std::uint32_t color, std::int32_t shift) { return ((color >> shift) & 0xFF) / 255.0; }

// Mixes the channels at bits 0, 8 and 16 one by one and leaves the top byte zero. t runs from 0
// (start) to 1 (end). Adding 0.5 rounds to the nearest value: channels 0 and 255 at t = 0.5 give
// 127.5, stored as 128.
std::uint32_t Blend(std::uint32_t start, std::uint32_t end, double t) {
  std::uint32_t out = 0;
  for (std::int32_t shift = 0; shift <= 16; shift += 8) {
    const double c = Channel(start, shift) * (1.0 - t) + Channel(end, shift) * t;
    out |= (static_cast<std::uint32_t>(c * 255.0 + 0.5) & 0xFF) << shift;
  }
  return out;
}

}  // namespace


void Window::OnPaint(DrawContext& context, const RectInt& clientRect) {
  context.SetSizeMoveState(inSizeMove ? 1 : 0);
  ++paintCount;
  const WindowServices& services = GetWindowServices();
  // The generation must match as well, so a window whose preview belongs to an earlier drag is
  // painted normally. The preview replaces the whole picture, so this path clears the pending
  // redraw state too.
  if (services.IsDockingActive() && IsDocked() && previewGeneration == services.GetDockingGeneration()) {
    DrawDockPreview(context);
    dirtyControls.Clear();
    redrawFlags = 0;
    return;
  }
  context.FillRectangle(clientRect, context.GetSchemeColorRef(kBackgroundKey));
  std::int32_t top = 0;
  if (hasTitleBar) {
    DrawTitleBar(context);
    // The menu row and caption buttons start below the title bar, or at 0 without one.
    top = kHeaderRowHeight;
  }
  if (hasMenuRow) {
    DrawMenuRow(context, top);
    DrawCaptionButtons(context, top);
  }
  for (std::int32_t i = 0; i < controls.GetCount(); ++i) {
    Control* control = controls[i];
    if (control->GetParent() || !control->IsVisible(true)) continue;
    // The clip keeps a control from drawing over its neighbours; each push needs its pop before
    // the next control.
    context.PushClip(control->GetRect());
    control->Paint(context);
    context.PopClip();
  }
  // Everything has just been drawn, so requests for partial redraws are settled.
  dirtyControls.Clear();
  redrawFlags = 0;
}

void Window::DrawTitleBar(DrawContext& context) {
  const RectInt area = GetClientArea();
  const std::int32_t w = area.right - area.left;
  context.SetFont(hasFocus ? kFocusedTitleFont : kUnfocusedTitleFont);
  context.SetBackgroundMode(1);
  const std::int32_t* keys = hasFocus ? kFocusedTitle : kUnfocusedTitle;
  const std::uint32_t start = context.GetSchemeColorRef(keys[0]);
  const std::uint32_t end = context.GetSchemeColorRef(keys[1]);
  // One column a pixel wide per step. At width 200, column 100 gets t = 0.5 and the last one
  // 199/200, just short of the end colour. The cast avoids integer division, which would give 0
  // throughout; at width 0 the loop body, and so the division, is not reached.
  for (std::int32_t i = 0; i < w; ++i) {
    context.FillRectangle(i, 0, 1, kTitleRowHeight, Blend(start, end, static_cast<double>(i) / w));
  }
  context.SetTextColor(context.GetSchemeColorRef(keys[2]));
  String text = title;
  if (GetWindowServices().IsDebugMode()) {
    // Appends the paint and size counts, as in "Title (12 - 3)".
    text = text + u" (" + String::FromIntDefault(paintCount) + u" - " + String::FromIntDefault(sizeCount) + u")";
  }
  const RectInt textRect{4, 0, w - 4, kTitleRowHeight};
  const bool draggedAway = GetWindowServices().IsDockingActive() && IsDocked();
  // With 4 pixels of margin on both sides, a window 8 pixels wide or less has no room for text.
  if (textRect.left < textRect.right && !draggedAway) {
    context.DrawText(textRect, DrawContext::kTextVerticalCentre, static_cast<String&&>(text));
  }
  // The edge lines come after the gradient, which would otherwise cover them.
  context.DrawLineHorizontal(0, 0, w - 1, context.GetSchemeColorRef(kLightLine));
  context.DrawLineHorizontal(0, kTitleRowHeight, w, context.GetSchemeColorRef(kDarkLine));
  context.DrawLineVertical(0, 0, kTitleRowHeight, context.GetSchemeColorRef(kLightLine));
  context.DrawLineVertical(w - 1, 0, kHeaderRowHeight, context.GetSchemeColorRef(kDarkLine));
}

void Window::DrawMenuRow(DrawContext& context, std::int32_t top) {
  if (GetWindowServices().IsDockingActive() && IsDocked()) return;
  const RectInt area = GetClientArea();
  const std::int32_t w = area.right - area.left;
  if (windowMenuBoxPressed) {
    context.FillRectangle(windowMenuBox, context.GetSchemeColorRef(kLightLine));
    context.DrawBorder(windowMenuBox, 0, 1);
  } else {
    context.FillRectangle(windowMenuBox, context.GetSchemeColorRef(kBackgroundKey));
  }
  if (hasWindowMenuBox) context.DrawSymbol(PointInt{windowMenuBox.left + 1, windowMenuBox.top + 2}, 0, false, false);
  // The edge lies directly under the row: with a title bar top is 16, so it spans y 32 to 34.
  context.DrawEdgeHorizontal(RectInt{0, top + kHeaderRowHeight, w, top + kHeaderRowHeight + 2});
}

// Lays the buttons out from right to left, so the first in the list is the rightmost. At width 200
// the first covers x 182 to 198 and the second 164 to 180. Each rect is stored in its button on
// the way, so a paint after a resize also moves the buttons' recorded positions.
void Window::DrawCaptionButtons(DrawContext& context, std::int32_t top) {
  const RectInt area = GetClientArea();
  std::int32_t x = area.right - area.left - kButtonPitch;
  for (std::int32_t i = 0; i < captionButtons.GetCount(); ++i, x -= kButtonPitch) {
    WindowButton* button = captionButtons[i];
    button->rect = RectInt{x, top, x + kButtonSize, top + kButtonSize};
    const bool enabled = IsButtonEnabled(button->buttonId);
    const bool pressed = button == pressedButton;
    context.FillRectangle(button->rect, context.GetSchemeColorRef(kBackgroundKey));
    context.DrawSymbol(PointInt{button->rect.left, button->rect.top}, button->symbol, !enabled, pressed);
    // Buttons of kind 2 get no pressed border; for them only the symbol shows the press.
    if (pressed && button->kind != 2) {
      ProfilerScope scope(kBordersCounter);
      context.DrawBorderSides(button->rect, 0xF1, context.GetSchemeColorRef(kInnerDark),
                              context.GetSchemeColorRef(kInnerLight));
    }
  }
}

}  // namespace QEL
