#pragma once
// The list that drops down from a combo control: a pop-up exactly as wide as the control,
// below it or above it when there is no room, scrolling when it fits neither. It holds the
// mouse capture for its whole life; a click on an item hands the item's value to its host,
// a click elsewhere after the pointer moved, or the loss of the focus, hands -1.
#include <cstdint>

#include "library/core/Rect.h"
#include "library/core/String.h"
#include "library/gui/PopupScroll.h"
#include "library/gui/Window.h"

namespace QEL {

// An entry of a drop-down list; an empty text is a separator line.
struct ComboItem {
  String text;
  // Client coordinates of the list window, laid out by the list.
  RectInt rect{0x40000000, 0x40000000, -0x40000000, -0x40000000};
  std::int32_t iconId = -1;
  std::int32_t value = -1;
};

// The owner of a drop-down list.
class ComboHost {
 public:
  virtual std::int32_t GetItemCount() = 0;
  // An empty item out of range.
  virtual ComboItem* GetItem(std::int32_t index) = 0;
  // -1 when nothing was chosen.
  virtual void OnSelect(std::int32_t value) = 0;

 protected:
  ComboHost() = default;
  ComboHost(const ComboHost&) = default;
  ComboHost& operator=(const ComboHost&) = default;
  ~ComboHost() = default;
};

class WindowCombo : public Window {
 public:
  // The anchor is the control's screen rectangle; the item holding the current value starts
  // highlighted.
  WindowCombo(ComboHost* host, const RectInt& anchor, std::int32_t currentValue, bool showIcons);
  ~WindowCombo() override;

  String GetClassName() const override { return u"WindowCombo"; }
  std::int32_t GetWindowType() const override { return 1; }
  void OnPaint(DrawContext& context, const RectInt& clientRect) override;
  void OnFocusLost() override;
  // Like the loss of the focus: nothing is chosen.
  void OnCaptureLost() override;
  void OnTimer(WindowTimer* entry, std::int32_t fireCount) override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;
  bool OnMouseWheel(std::int32_t flags, const PointInt& screenPoint, std::int32_t delta) override;

  // Clamped to 0 .. the largest offset.
  void ScrollBy(std::int32_t pixels);

  const RectInt& GetWindowRect() const { return windowRect; }
  const RectInt& GetItemsRect() const { return itemsRect; }
  const RectInt& GetUpButton() const { return scroll.upButton; }
  const RectInt& GetDownButton() const { return scroll.downButton; }
  ComboItem* GetHighlighted() const { return highlighted; }
  bool IsScrolling() const { return scroll.scrolling; }
  std::int32_t GetScrollOffset() const { return scroll.scrollOffset; }
  std::int32_t GetMaxScroll() const { return scroll.maxScroll; }
  bool HasMoved() const { return moved; }

 private:
  void Layout();
  ComboItem* ItemAt(const PointInt& point) const;

  ComboHost* host;
  RectInt anchor;
  RectInt windowRect{};
  bool showIcons;
  // The scroll timer, buttons, flags and offset.
  PopupScroll scroll;
  RectInt itemsRect{};
  ComboItem* highlighted = nullptr;
  PointInt firstPoint;
  bool entered = false;
  bool firstMoveSeen = false;
  bool moved = false;
  bool pressedInside = false;
};

}  // namespace QEL
