#pragma once
// The base of the tool bars: a window without frame or title bar whose gripper strip, on
// the left of a horizontal bar or on top of a vertical one, takes the title bar's place.
// Tool bars never take the keyboard focus, and every one stands in the list of open tool windows for as long as it exists, so that the
// shortcuts of its context reach it.
#include <cstdint>

#include "library/gui/Window.h"

namespace QEL {

class Control;
class ControlButton;
class ControlCollection;
class MenuData;

class WindowToolBar : public Window {
 public:
  static constexpr std::int32_t kHorizontal = 0;
  static constexpr std::int32_t kVertical = 1;
  // The gripper side's inset and the other side's.
  static constexpr std::int32_t kGripperInset = 14;
  static constexpr std::int32_t kSideInset = 1;
  static constexpr std::int32_t kGripperCounter = 1290;

  ~WindowToolBar() override;

  String GetClassName() const override { return u"WindowToolBar"; }
  bool IsCloseEnabled() const override { return false; }

  std::int32_t GetOrientation() const { return orientation; }
  std::int32_t GetLeftInset() const { return orientation == kHorizontal ? kGripperInset : kSideInset; }
  std::int32_t GetTopInset() const { return orientation == kHorizontal ? kSideInset : kGripperInset; }
  // From the insets to the full width and height.
  RectInt GetClientArea() const override;

  // The number of dot pairs a gripper of that length draws, and the offset of the first;
  // 0 when it draws only its strip.
  static std::int32_t GetGripperDots(std::int32_t length, std::int32_t& firstOffset);

  void OnPaint(DrawContext& context, const RectInt& clientRect) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  // The button and icon sizes of a tool bar in one size mode.
  struct Sizes {
    std::int32_t iconKind;
    std::int32_t button;
    std::int32_t iconOffset;
    std::int32_t separator;
  };

 protected:
  WindowToolBar(Frame* parentFrame, std::int32_t orientation);

  // The General preference that selects the small buttons, read once by each bar.
  static bool IsSmallMode();
  // Joins the open tool windows.
  void FinishConstruction();
  // Creates the host in the frame with the rectangle; without a frame a floating window of
  // that size. On success in a frame the controls are initialised, the bar listens to the
  // messages and joins the window registry.
  bool CreateHost(Frame* parentFrame, const RectInt& rect, std::int32_t context, bool withRegistry);
  void DrawGripper(DrawContext& context);

  // A button of the command's shortcut record appended to the collection: none when the
  // command has no record. The menu is the flyout's and stays the caller's.
  ControlButton* AddCommandButton(ControlCollection* collection, std::int32_t commandId, const Sizes& sizes,
                                  MenuData* menu);
  // A separator across the collection's direction; a spacer draws nothing.
  void AddSeparator(ControlCollection* collection, const Sizes& sizes, bool spacer);
  // Appends the control, placed at the origin with its size, as an item with the offsets.
  void AddItem(ControlCollection* collection, Control* control, std::int32_t width, std::int32_t height,
               std::int32_t offsetX, std::int32_t offsetY);

  std::int32_t orientation;
  bool hostCreated = false;
};

}  // namespace QEL
