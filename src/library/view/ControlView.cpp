/*
 * Converts points between pixel, centred, normalised and world coordinates, paints through a back
 * bitmap and turns mouse drags into navigation. Centred coordinates have their origin in the
 * middle of the control with y pointing up, and the pixel and world conversions meet there. The
 * world conversions return default vectors and the Navigate methods are empty here, so a view with
 * a camera has to supply both. Paint sizes the bitmap, empties the text list, runs RenderBitmap
 * and then draws the queued texts over the result. A press sets the cursor id, and that id picks
 * the navigation for the moves that follow.
 */
#include "library/view/ControlView.h"

#include <cmath>
#include <limits>
#include <new>

#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"
#include "library/gui/WindowServices.h"
#include "library/image/Bitmap.h"
#include "library/view/ViewGrid.h"
#include "platform/win32/ui/Messages.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

constexpr std::int32_t kUiFont = 0x2700;

// Casting a double outside the integer range is undefined in C++, so both ends are clamped. The
// first test is negated because NaN fails every comparison and so ends at the minimum too.
std::int32_t Truncated(double value) {
  if (!(value > -2147483648.0)) return std::numeric_limits<std::int32_t>::min();
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

// Expects a channel from 0 to 1 and rounds it: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5,
// cut to 255.
std::uint8_t ChannelByte(double channel) {
  return static_cast<std::uint8_t>(static_cast<std::int32_t>(channel * 255.0 + 0.5) & 0xFF);
}

}  // namespace

ControlView::ControlView(Window* owner) : Control(owner), DragDropClient(owner, this) {
  SetCursorId(0);
  if (DragDropClientList* clients = GetWindowServices().GetDropClients()) clients->Add(this);
}

ControlView::~ControlView() {
  // The list holds a plain pointer to this view, so the view must leave it before it is gone.
  if (DragDropClientList* clients = GetWindowServices().GetDropClients()) clients->Remove(this);
  delete backBitmap;
  SetCursorId(0);
  texts.DeleteAll();
}

bool ControlView::CanDrop(void*, const PointInt&) { return false; }

void ControlView::Drop(void*, const PointInt&) {}

// In a view of 200 by 100, pixel 150, 20 becomes 50, 30. The half size is a whole number here and
// in NormalizedToPixel and WorldToPixel, so a pixel survives the way there and back unchanged.
Vector ControlView::PixelToCentered(double px, double py) const {
  return Vector{px - (GetWidth() >> 1), (GetHeight() >> 1) - py, 0.0, 0.0};
}

Vector ControlView::PixelToNormalized(double px, double py) const {
  const Vector c = PixelToCentered(px, py);
  return CenteredToNormalized(c.x, c.y);
}

Vector ControlView::PixelToWorld(double px, double py) const {
  const Vector c = PixelToCentered(px, py);
  return CenteredToWorld(c.x, c.y);
}

// A delta has no origin to shift, so only the flip of y remains.
Vector ControlView::PixelDeltaToWorld(const Vector& reference, double dx, double dy) const {
  return CenteredDeltaToWorld(reference, dx, -dy);
}

void ControlView::NormalizedToPixel(double nx, double ny, double& px, double& py) const {
  const Vector c = NormalizedToCentered(nx, ny);
  px = (GetWidth() >> 1) + c.x;
  py = (GetHeight() >> 1) - c.y;
}

Vector ControlView::NormalizedToCentered(double nx, double ny) const {
  return Vector{nx * GetWidth() * 0.5, ny * GetHeight() * 0.5, 0.0, 1.0};
}

Vector ControlView::NormalizedToWorld(double nx, double ny) const {
  return CenteredToWorld(GetWidth() * 0.5 * nx, GetHeight() * 0.5 * ny);
}

Vector ControlView::NormalizedDeltaToWorld(const Vector& reference, double nx, double ny) const {
  return CenteredDeltaToWorld(reference, GetWidth() * 0.5 * nx, GetHeight() * 0.5 * ny);
}

// Width and height are divisors, so the control needs an area before this is called.
Vector ControlView::CenteredToNormalized(double cx, double cy) const {
  return Vector{cx / (GetWidth() * 0.5), cy / (GetHeight() * 0.5), 0.0, 1.0};
}

Vector ControlView::CenteredToWorld(double, double) const { return Vector{}; }

Vector ControlView::CenteredDeltaToWorld(const Vector&, double, double) const { return Vector{}; }

// The w of WorldToCentered is handed through unscaled, while z is dropped.
Vector ControlView::WorldToPixel(const Vector& point) const {
  const Vector c = WorldToCentered(point);
  return Vector{(GetWidth() >> 1) + c.x, (GetHeight() >> 1) - c.y, 0.0, c.w};
}

Vector ControlView::WorldToNormalized(const Vector& point) const {
  const Vector c = WorldToCentered(point);
  return Vector{c.x / (GetWidth() * 0.5), c.y / (GetHeight() * 0.5), 0.0, c.w};
}

Vector ControlView::WorldDirectionToNormalized(const Vector& direction) const {
  const Vector c = WorldDirectionToCentered(direction);
  return Vector{c.x / (GetWidth() * 0.5), c.y / (GetHeight() * 0.5), 0.0, c.w};
}

Vector ControlView::WorldToCentered(const Vector&) const { return Vector{}; }

Vector ControlView::WorldDirectionToCentered(const Vector&) const { return Vector{}; }

// The namespace qualifier picks the free function; without it the method would call itself without
// end. The same holds for GetGridStart below.
std::int32_t ControlView::RoundToNiceStep(std::int32_t count) const { return QEL::RoundToNiceStep(count); }

double ControlView::GetGridStart(double origin, double step) const { return QEL::GetGridStart(origin, step); }

// The first point is the step since the last mouse move, the second the total since the press, as
// OnViewMouseMove passes them.
void ControlView::NavigatePan(const PointInt&, const PointInt&) {}
void ControlView::NavigateDolly(const PointInt&, const PointInt&) {}
void ControlView::NavigateZoom(const PointInt&, const PointInt&) {}
void ControlView::NavigateRoll(const PointInt&, const PointInt&) {}
void ControlView::NavigateRotate(const PointInt&, const PointInt&) {}
void ControlView::NavigateLook(const PointInt&, const PointInt&) {}

std::int32_t ControlView::GetBackBitmapWidth() const { return backBitmap ? backBitmap->GetWidth() : 0; }

std::int32_t ControlView::GetBackBitmapHeight() const { return backBitmap ? backBitmap->GetHeight() : 0; }

void ControlView::DrawBackPoint(double nx, double ny, double size, const Color& color) {
  // The bitmap places points in normalised coordinates itself.
  if (!backBitmap || !std::isfinite(nx) || !std::isfinite(ny)) return;
  backBitmap->DrawPoint(PointFloat{nx, ny}, size, color);
}

// Unlike DrawBackPoint, this converts both ends to pixels before the bitmap sees them. Only x and
// y of the vectors count.
void ControlView::DrawBackSegment(const Vector& a, const Vector& b, double width, std::int32_t style,
                                  const Color& color) {
  if (!backBitmap) return;
  PointFloat from, to;
  NormalizedToPixel(a.x, a.y, from.x, from.y);
  NormalizedToPixel(b.x, b.y, to.x, to.y);
  backBitmap->DrawLine(from, to, width, style, color);
}

void ControlView::DrawBackLine(const Vector& a, const Vector& b, const Color& color) {
  DrawBackSegment(a, b, 1.0, 0, color);
}

void ControlView::DrawBackLineWide(const Vector& a, const Vector& b, const Color& color) {
  DrawBackSegment(a, b, 2.0, 0, color);
}

void ControlView::DrawBackLineStyled(const Vector& a, const Vector& b, const Color& color) {
  DrawBackSegment(a, b, 1.0, 2, color);
}

void ControlView::AddText(double nx, double ny, double value, std::int32_t centred, const Color& color) {
  // Rounded to three decimals first, so that only the third decides, then cut to two.
  const double scaled = value * 1000.0 + (value < 0.0 ? -0.5 : 0.5);
  // 0.2996 gives 300.1, cut to 300, and shows as 0.30; 0.2994 gives 299.9, cut to 299, and shows
  // as 0.29.
  const double rounded = Truncated(scaled) / 1000.0;
  // The nudge away from zero catches products just below a whole number: 0.29 * 100 is
  // 28.999999999999996 in a double and would be cut to 28.
  const double cut = std::trunc(rounded * 100.0 + (rounded < 0.0 ? -1e-9 : 1e-9)) / 100.0;
  auto* entry = new (std::nothrow) ViewTextEntry;
  if (!entry) return;
  double px = 0.0, py = 0.0;
  NormalizedToPixel(nx, ny, px, py);
  entry->centred = centred;
  entry->x = Truncated(px);
  entry->y = Truncated(py);
  entry->color = color;
  // A small negative value such as -0.004 is cut to negative zero, which equals 0.0 and is
  // replaced by it, so no minus sign can appear.
  entry->text = String::FromDouble(cut == 0.0 ? 0.0 : cut, 1, 2);
  // The list frees the entries it has taken in DeleteAll; one it refuses still belongs to this
  // method.
  if (!texts.Add(entry)) delete entry;
}

void ControlView::ClearBackBitmap() {
  if (!backBitmap) return;
  // The second corner is the last pixel, hence the minus one.
  backBitmap->DrawFill(PointInt{0, 0}, PointInt{backBitmap->GetWidth() - 1, backBitmap->GetHeight() - 1},
                       Color{1.0, 0.0, 0.0, 1.0});
}

void ControlView::RenderBitmap() { ClearBackBitmap(); }

// Allocates only when the size has changed. With no area the old bitmap stays, so callers must not
// take its presence as a sign that there is something to show.
void ControlView::UpdateBackBitmap() {
  const std::int32_t width = GetWidth(), height = GetHeight();
  if (width <= 0 || height <= 0) return;
  if (backBitmap && backBitmap->GetWidth() == width && backBitmap->GetHeight() == height) return;
  delete backBitmap;
  backBitmap = Bitmap::CreateNew(RGBA8, width, height);
}

void ControlView::Paint(DrawContext& context) {
  const RectInt rect = GetRect();
  UpdateBackBitmap();
  // Must come before RenderBitmap, where drawing can queue new texts through AddText; otherwise
  // the texts of earlier paints would pile up.
  texts.DeleteAll();
  RenderBitmap();
  if (backBitmap && GetWidth() > 0 && GetHeight() > 0) {
    context.DrawBitmap(PointInt{rect.left, rect.top}, backBitmap);
    context.SetFont(kUiFont);
    for (std::int32_t i = 0; i < texts.GetCount(); ++i) {
      const ViewTextEntry& entry = *texts[i];
      const SizeInt size = context.GetTextExtent(entry.text);
      // Entries are relative to the control, so its corner is added. The text is always centred
      // vertically on its point, horizontally only on request: 40 by 12 at 100, 50 gets a top of
      // 44 and spans 100 to 140, or 80 to 120 when centred.
      RectInt box{entry.x + rect.left, entry.y + rect.top - size.cy / 2, 0, 0};
      box.right = box.left + size.cx;
      box.bottom = box.top + size.cy;
      if (entry.centred) {
        box.left -= size.cx / 2;
        box.right -= size.cx / 2;
      }
      context.SetBackgroundMode(1);
      // Red goes into the lowest byte, the COLORREF order of Windows, so pure green is 0x00FF00.
      context.SetTextColor(ChannelByte(entry.color.red) | (ChannelByte(entry.color.green) << 8) |
                           (ChannelByte(entry.color.blue) << 16));
      context.DrawText(box, DrawContext::kTextVerticalCentre, entry.text);
    }
  }
  context.DrawBorder(rect, 1, 1);
}

// Losing the focus ends a drag midway: the cursor id, which doubles as the drag state, is cleared
// along with the capture.
void ControlView::OnKillFocus(Control*) {
  SetCursorId(0);
  ReleaseCapture();
  ReleasePreviousFocus();
}

bool ControlView::IsAltDown() { return (::GetKeyState(VK_LMENU) & 0x8000) || (::GetKeyState(VK_RMENU) & 0x8000); }

bool ControlView::IsShiftDown() {
  return (::GetKeyState(VK_LSHIFT) & 0x8000) || (::GetKeyState(VK_RSHIFT) & 0x8000);
}

// Returns false in one case only: the view is enabled, has a tool cursor and Alt is up. A drag
// starts only with Alt held, when the cursor id and the capture are set together. The start point
// is stored earlier, since OnViewMouseMove measures its total from it.
bool ControlView::StartNavigation(const PointInt& point, std::int32_t cursor) {
  if (!IsEnabled(true)) return true;
  mouseDownPosition = point;
  TakeFocus();
  if (!HasToolCursor()) return true;
  if (!IsAltDown()) return false;
  SetCursorId(cursor);
  SetCapture();
  return true;
}

bool ControlView::OnViewLButtonDown(std::int32_t, const PointInt& point) { return StartNavigation(point, kCursorMove); }

bool ControlView::OnViewRButtonDown(std::int32_t, const PointInt& point) {
  return StartNavigation(point, kCursorScale);
}

// Sets neither cursor id nor capture, so a middle press starts no navigation by itself.
bool ControlView::OnViewMButtonDown(std::int32_t, const PointInt& point) {
  if (!IsEnabled(true)) return true;
  mouseDownPosition = point;
  TakeFocus();
  return !HasToolCursor();
}

bool ControlView::OnViewLButtonUp(std::int32_t, const PointInt&) {
  if (!IsEnabled(true)) return true;
  if (HasMouseCapture()) ReleaseCapture();
  return false;
}

bool ControlView::OnViewMButtonUp(std::int32_t flags, const PointInt& point) { return OnViewLButtonUp(flags, point); }

bool ControlView::OnViewRButtonUp(std::int32_t, const PointInt&) {
  if (!IsEnabled(true)) return true;
  ReleaseCapture();
  SetCursorId(0);
  return true;
}

bool ControlView::OnViewMouseMove(std::int32_t, const PointInt& point) {
  if (!IsEnabled(true)) return true;
  const PointInt delta{point.x - mousePosition.x, point.y - mousePosition.y};
  const PointInt total{point.x - mouseDownPosition.x, point.y - mouseDownPosition.y};
  // Updated after the step is taken, and also while no drag runs, so that a new drag does not
  // begin with a jump from an old position. With the last point at 100, 100 and the press at 90,
  // 100, a move to 104, 97 gives a step of 4, -3 and a total of 14, -3.
  mousePosition = point;
  switch (GetCursorId()) {
    case kCursorMove: NavigatePan(delta, total); break;
    case kCursorRotate: return true;
    case kCursorScale: NavigateZoom(delta, total); break;
    default: return false;
  }
  if (Window* window = GetWindow()) window->RefreshViews();
  return true;
}

void ControlView::OnSpaceMouseMotion(std::int32_t, const double (&)[6]) {}

}  // namespace QEL
