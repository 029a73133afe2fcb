/*
 * Draws a colour gradient as a bar with key handles and turns mouse gestures into edits of the
 * bound gradient. Mouse points arrive relative to the control and are shifted into window
 * coordinates, where the bar and handles lie, so the bar is laid out before a hit test or a
 * position is computed. A press stores the key it hit in selectedKey, and the move and release
 * handlers work on that pointer. Before an edit the snapshot notification goes out; it may replace
 * the gradient, so the gradient is fetched again afterwards.
 */
#include "library/gui/ControlGradient.h"

#include <new>

#include "library/data/CustomData.h"
#include "library/data/CustomDataGradient.h"
#include "library/data/Data.h"
#include "library/gui/ControlColor.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"
#include "library/gui/ColorPicker.h"

namespace QEL {

namespace {

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

}  // namespace

ControlGradient::~ControlGradient() {
  if (Window* owner = GetWindow()) owner->SetCursorId(0);
}

CustomDataGradient* ControlGradient::GetGradient() const {
  const Data* value = GetData(0);
  if (!value || value->GetKind() != DataKindCustom) return nullptr;
  CustomData* custom = value->GetCustomData();
  if (!custom || custom->GetClassId() != CustomDataGradient::kClassId) return nullptr;
  return static_cast<CustomDataGradient*>(custom);
}

// The 6 pixel margins leave room for the handles, which reach 5 pixels to either side of their
// key: a key at position 0 has its hit area from rect.left + 1 to rect.left + 11.
void ControlGradient::LayoutBar() {
  const RectInt rect = GetRect();
  barRect = RectInt{rect.left + 6, rect.top, rect.right - 6, rect.top + 18};
}

// Needs an up-to-date barRect. For a bar from 10 to 210, a key at 0.25 gives kx = 10 + 50 = 60 and
// a hit area from 55 to 65.
RectInt ControlGradient::GetKeyRect(const GradientKey& key) const {
  const std::int32_t kx = barRect.left + static_cast<std::int32_t>((barRect.right - barRect.left) * key.position);
  return RectInt{kx - 5, barRect.bottom + 3, kx + 5, barRect.bottom + 15};
}

void ControlGradient::PickKey(const PointInt& point) {
  selectedKey = nullptr;
  CustomDataGradient* gradient = GetGradient();
  if (!gradient) return;
  LayoutBar();
  const PointInt at{point.x + GetX(), point.y + GetY()};
  for (std::int32_t i = 0; i < gradient->GetKeys().GetCount(); ++i) {
    GradientKey* key = gradient->GetKeys()[i];
    if (key && ContainsWithEdges(GetKeyRect(*key), at)) {
      selectedKey = key;
      return;
    }
  }
}

// A bar without width answers -1.0, which the callers' test for 0 to 1 rejects.
double ControlGradient::PositionAt(std::int32_t windowX) const {
  const std::int32_t width = barRect.right - barRect.left;
  return width > 0 ? static_cast<double>(windowX - barRect.left) / width : -1.0;
}

void ControlGradient::BeginChange() {
  if (changeBegun) return;
  // Set ahead of the notification, so a nested call returns at once.
  changeBegun = true;
  NotifyValue();
}

std::int32_t ControlGradient::KeyIndex(const GradientKey* key) const {
  const CustomDataGradient* gradient = GetGradient();
  for (std::int32_t i = 0; gradient && i < gradient->GetKeys().GetCount(); ++i) {
    if (gradient->GetKeys()[i] == key) return i;
  }
  return -1;
}

void ControlGradient::SortKeys(CustomDataGradient& gradient) {
  const std::int32_t count = gradient.GetKeys().GetCount();
  // The sort bounds are inclusive, hence count - 1.
  if (count > 1) SortGradientKeys(gradient.GetKeys().GetItems(), 0, count - 1);
}

void ControlGradient::Paint(DrawContext& context) {
  const RectInt rect = GetRect();
  // From 17 pixels on, the bar is at least 5 wide, so the division by width below cannot meet a
  // zero.
  if (rect.right - rect.left < 17) return;
  LayoutBar();
  const CustomDataGradient* gradient = GetGradient();
  const std::int32_t width = barRect.right - barRect.left;
  if (gradient) {
    for (std::int32_t i = 0; i < width; ++i) {
      const Color color = gradient->GetColorAt(static_cast<double>(i) / width);
      context.FillRectangle(RectInt{barRect.left + i, barRect.top, barRect.left + i + 1, barRect.bottom},
                            ClampedColorRef(color));
    }
  }
  context.DrawBorderSides(barRect, 0xF1, context.GetSchemeColorRef(0x1230), context.GetSchemeColorRef(0x1210));
  // With no button held, selectedKey is just the handle under the pointer, left by UpdateCursor;
  // dropping it keeps that handle from being painted as selected.
  if (!leftHeld && !rightHeld) selectedKey = nullptr;
  if (!gradient) return;
  const std::int32_t my = rect.top + 24;
  for (std::int32_t k = 0; k < gradient->GetKeys().GetCount(); ++k) {
    const GradientKey* key = gradient->GetKeys()[k];
    if (!key) continue;
    const std::int32_t kx = barRect.left + static_cast<std::int32_t>(width * key->position);
    const std::uint32_t pointer = key == selectedKey ? kWhite : kBlack;
    // Four rows of 1, 3, 5 and 7 pixels form a triangle that points up at the bar.
    for (std::int32_t row = 0; row < 4; ++row) {
      context.FillRectangle(RectInt{kx - row, my - 5 + row, kx + row + 1, my - 4 + row}, pointer);
    }
    context.DrawRectangle(kx - 4, my, 9, 9, kBlack);
    context.DrawRectangle(kx - 3, my + 1, 7, 7, kWhite);
    context.FillRectangle(RectInt{kx - 2, my + 2, kx + 3, my + 7}, ClampedColorRef(key->color));
  }
}

void ControlGradient::OnMouseLButtonDown(std::int32_t, const PointInt& point) {
  // The two buttons lock each other out, so the release of one cannot act on a key picked by the
  // other.
  if (!GetGradient() || !IsEnabled(false) || rightHeld) return;
  PickKey(point);
  lastX = point.x;
  lastY = point.y;
  leftHeld = true;
  changeBegun = false;
  TakeFocus();
  SetCapture();
  Redraw();
}

void ControlGradient::OnMouseLButtonDouble(std::int32_t, const PointInt& point) {
  if (!IsEnabled(false) || rightHeld) return;
  leftHeld = true;
  doublePending = true;
  changeBegun = false;
  PickKey(point);
  // A double click beside the handles leaves doublePending set, and the button release then adds
  // the key.
  if (!selectedKey) return;
  Color chosen = selectedKey->color;
  if (ColorPicker::Run(selectedKey->color, chosen) == ColorPicker::kResultOk) {
    BeginChange();
    // The snapshot may have restored the gradient: the key is looked up again.
    PickKey(point);
    if (selectedKey) selectedKey->color = chosen;
  }
  NotifyChange();
  Redraw();
}

void ControlGradient::OnMouseLButtonUp(std::int32_t, const PointInt& point) {
  if (!leftHeld) return;
  ReleaseCapture();
  if (CustomDataGradient* gradient = GetGradient(); gradient && !selectedKey && doublePending) {
    LayoutBar();
    const double t = PositionAt(point.x + GetX());
    if (t >= 0.0 && t <= 1.0) {
      // Sampled before the key goes in, so the new key takes the colour the bar already shows at
      // that place.
      const Color shown = gradient->GetColorAt(t);
      BeginChange();
      gradient = GetGradient();
      auto* key = gradient ? new (std::nothrow) GradientKey : nullptr;
      if (key) {
        key->position = t;
        key->color = shown;
        // The array owns the key once Add succeeds; on failure it is still ours to delete.
        if (gradient->GetKeys().Add(key)) {
          SortKeys(*gradient);
          selectedKey = key;
        } else {
          delete key;
        }
      }
    }
  }
  leftHeld = false;
  doublePending = false;
  changeBegun = false;
  NotifyChange();
  Redraw();
}

void ControlGradient::OnMouseMove(std::int32_t, const PointInt& point) {
  CustomDataGradient* gradient = GetGradient();
  // Purely vertical movement is ignored, since a key has no vertical position.
  if (!IsEnabled(false) || !gradient || !leftHeld || !selectedKey || point.x == lastX) return;
  lastX = point.x;
  lastY = point.y;
  LayoutBar();
  const double t = PositionAt(point.x + GetX());
  if (t >= 0.0 && t <= 1.0) {
    GradientKey* moving = selectedKey;
    // The index is taken before the snapshot, so that afterwards the same slot can be checked for
    // the same pointer before the key is written to. Sorting may move the key, so the index is
    // looked up afresh on the next move.
    const std::int32_t index = KeyIndex(moving);
    BeginChange();
    // A snapshot restored in place leaves the key where it was; one that replaced the
    // gradient ends the drag.
    gradient = GetGradient();
    if (gradient && index >= 0 && index < gradient->GetKeys().GetCount() && gradient->GetKeys()[index] == moving) {
      moving->position = t;
      SortKeys(*gradient);
      NotifyChange();
    } else {
      selectedKey = nullptr;
    }
  }
  Redraw();
}

void ControlGradient::OnMouseRButtonDown(std::int32_t, const PointInt& point) {
  if (!GetGradient() || !IsEnabled(false) || leftHeld) return;
  PickKey(point);
  rightHeld = true;
  TakeFocus();
  SetCapture();
  Redraw();
}

void ControlGradient::OnMouseRButtonUp(std::int32_t, const PointInt&) {
  if (!rightHeld) return;
  ReleaseCapture();
  rightHeld = false;
  if (selectedKey) {
    // The key is removed by its index, because the pointer may be stale once BeginChange has run.
    const std::int32_t index = KeyIndex(selectedKey);
    changeBegun = false;
    BeginChange();
    CustomDataGradient* gradient = GetGradient();
    if (gradient && index >= 0 && index < gradient->GetKeys().GetCount()) {
      gradient->RemoveKey(gradient->GetKeys()[index]);
      NotifyChange();
    }
    selectedKey = nullptr;
  }
  Redraw();
}

void ControlGradient::UpdateCursor(std::int32_t, const PointInt& point) {
  Window* owner = GetWindow();
  if (!owner) return;
  // While a button is held the picked key stays fixed, so a drag across other handles does not
  // switch to one of them.
  if (!leftHeld && !rightHeld) PickKey(point);
  owner->SetCursorId(selectedKey || leftHeld || rightHeld ? kCursorHand : 0);
}

void ControlGradient::OnKillFocus(Control*) {
  // With both flags cleared, a later move or release of the interrupted gesture returns without an
  // edit.
  leftHeld = rightHeld = false;
  ReleaseCapture();
  ReleasePreviousFocus();
}

}  // namespace QEL
