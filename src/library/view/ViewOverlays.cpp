/*
 * Collects the flat drawings laid over a 3D view, in pixels, as strips of connected points and as
 * text entries. The Build functions work out positions and append through AddStrip and AddText,
 * which give each entry to the list or delete it. GetRenderFrameBars decides whether and where the
 * render frame leaves bars, and its results feed BuildRenderFrameMask.
 */
#include "library/view/ViewOverlays.h"

#include <cmath>
#include <initializer_list>
#include <new>

namespace QEL {

namespace {

void AddStrip(ViewOverlays& overlays, std::initializer_list<PointFloat> points, const Color& color, double width,
              bool flag) {
  auto* strip = new (std::nothrow) ViewOverlayStrip;
  if (!strip) return;
  for (const PointFloat& p : points) strip->points.AddPoint(p);
  strip->color = color;
  strip->width = width;
  strip->flag = flag;
  if (!overlays.strips.Add(strip)) delete strip;
}

void AddText(ViewOverlays& overlays, std::int32_t style, const String& text, const RectInt& rectangle) {
  auto* entry = new (std::nothrow) ViewOverlayText;
  if (!entry) return;
  entry->style = style;
  entry->text = text;
  entry->rectangle = rectangle;
  if (!overlays.texts.Add(entry)) delete entry;
}

}  // namespace

void BuildTitleOverlay(ViewOverlays& overlays, const ViewTitle& title) {
  // A zero, negative or NaN frame time, or one so small that its inverse overflows, shows as 0;
  // 0.04 gives 25.
  const double fps = title.frameTime > 0.0 && std::isfinite(1.0 / title.frameTime) ? 1.0 / title.frameTime : 0.0;
  const String rate = String::FromDouble(fps, 1, 2);
  String text = title.title;
  if (title.debugMode) {
    text = text + u" (" + String::FromIntDefault(title.frameCounter) + u" - " + rate + u" FPS)";
  } else if (title.showFrameRate) {
    text = text + u" (" + rate + u" FPS)";
  }
  AddText(overlays, 0, text, RectInt{4, 4, title.viewWidth, 36});

  const std::int32_t n = title.valueLabel.GetLength();
  if (n == 0) return;
  const std::int32_t x = title.valuePosition.x, y = title.valuePosition.y;
  // Six pixels per character plus two, centred on x: five characters at x = 100 take 32 pixels,
  // from 84 to 116, and the band runs from 82 to 118.
  const std::int32_t left = x - ((6 * n + 2) >> 1);
  const std::int32_t right = left + 6 * n + 2;
  Color band = title.valueBackground;
  band.alpha = 0.7;
  AddStrip(overlays, {PointFloat{left - 2.0, y + 4.0}, PointFloat{right + 2.0, y + 4.0}}, band, 12.0, false);
  AddText(overlays, 1, title.valueLabel, RectInt{left, y, right, y + 10});
}

void BuildActiveBorder(ViewOverlays& overlays, std::int32_t width, std::int32_t height, const Color& color) {
  // The last pixel column and row are at size - 1; repeating the first point closes the outline.
  const double r = width - 1.0, b = height - 1.0;
  AddStrip(overlays, {PointFloat{0, 0}, PointFloat{r, 0}, PointFloat{r, b}, PointFloat{0, b}, PointFloat{0, 0}}, color,
           3.0, false);
}

void BuildRubberBand(ViewOverlays& overlays, const RectInt& rectangle, const Color& color) {
  const double l = rectangle.left, t = rectangle.top, r = rectangle.right, b = rectangle.bottom;
  AddStrip(overlays, {PointFloat{l, t}, PointFloat{r, t}, PointFloat{r, b}, PointFloat{l, b}, PointFloat{l, t}}, color,
           1.0, true);
}

bool GetRenderFrameBars(bool frameShown, double renderAspect, double viewportAspect, std::int32_t width,
                        std::int32_t height, bool& vertical, double& bar) {
  // The negated comparisons also reject NaN. On false, vertical and bar keep what the caller had
  // in them.
  if (!frameShown || !(renderAspect > 0.0) || !(viewportAspect > 0.0)) return false;
  if (!std::isfinite(renderAspect) || !std::isfinite(viewportAspect)) return false;
  // In a 1920 x 1080 viewport a render aspect of 1 gives side bars of (1920 - 1080) / 2 = 420, and
  // an aspect of 2 gives bars of (1080 - 960) / 2 = 60 above and below. This relies on
  // viewportAspect matching width / height.
  if (renderAspect < viewportAspect) {
    vertical = true;
    bar = (width - height * renderAspect) * 0.5;
  } else {
    vertical = false;
    bar = (height - width / renderAspect) * 0.5;
  }
  return true;
}

void BuildRenderFrameMask(ViewOverlays& overlays, bool vertical, double bar, std::int32_t width, std::int32_t height,
                          const Color& color) {
  Color mask = color;
  mask.alpha = static_cast<double>(0.3f);
  // Each bar is one thick line along its middle: a bar of 420 is drawn at x = 210 with thickness
  // 420, covering 0 to 420.
  const double c = bar * 0.5;
  const double thickness = static_cast<double>(static_cast<float>(bar));
  const double w = width, h = height;
  if (vertical) {
    AddStrip(overlays, {PointFloat{c, 0}, PointFloat{c, h}}, mask, thickness, false);
    AddStrip(overlays, {PointFloat{w - c, 0}, PointFloat{w - c, h}}, mask, thickness, false);
  } else {
    AddStrip(overlays, {PointFloat{0, c}, PointFloat{w, c}}, mask, thickness, false);
    AddStrip(overlays, {PointFloat{0, h - c}, PointFloat{w, h - c}}, mask, thickness, false);
  }
}

}  // namespace QEL
