#pragma once
// A push button with a text, an icon or a picture. A button with a menu opens it after a
// 500 ms press or at once on a right click, beside its right edge; the chosen item goes to
// the host as the button's command.
#include <cstdint>

#include "library/gui/Control.h"
#include "library/gui/MenuData.h"
#include "library/gui/WindowTimer.h"

namespace QEL {

class Bitmap;

class ControlButton : public Control, public MenuHost {
 public:
  static constexpr std::int32_t kHoverPeriod = 25;
  static constexpr std::int32_t kMenuDelay = 500;

  // The menu is not owned; null makes a plain button.
  ControlButton(Window* window, MenuData* menu);
  ~ControlButton() override;

  String GetClassName() const override { return u"ControlButton"; }
  std::int32_t GetControlType() const override { return kTypeButton; }
  std::int32_t GetHeight() const override;

  virtual void SetIcon(std::int32_t id, std::int32_t x, std::int32_t y);
  virtual void SetIconStyled(std::int32_t style, std::int32_t id, std::int32_t x, std::int32_t y);
  // -1 without an icon.
  std::int32_t GetIconId() const { return iconId; }
  // Takes the picture over.
  virtual void SetBitmap(Bitmap* picture, std::int32_t x, std::int32_t y);
  // The menu at the screen point beside the right edge, run until a choice.
  void OpenMenu();
  bool IsPressed() const { return pressed; }
  bool IsHot() const { return hot; }

  void Paint(DrawContext& context) override;
  bool Refresh() override;
  bool IsCommandEnabled(std::int32_t commandId, bool defaultValue) override;
  bool IsCommandChecked(std::int32_t commandId, bool defaultValue) override;
  bool IsCommandVisible(std::int32_t, bool defaultValue) override { return defaultValue; }
  String GetCommandText(std::int32_t, String value) override { return value; }
  void OnMenuCommand(std::int32_t commandId) override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;
  void OnKillFocus(Control* newFocus) override;
  void OnTimer(WindowTimer& timer, std::int32_t fireCount) override;

 private:
  Bitmap* bitmap = nullptr;
  std::int32_t bitmapX = 0;
  std::int32_t bitmapY = 0;
  std::int32_t iconStyle = 4;
  std::int32_t iconId = -1;
  std::int32_t iconX = 0;
  std::int32_t iconY = 0;
  bool pressed = false;
  bool hot = false;
  WindowTimer hoverTimer;
  WindowTimer menuTimer;
  bool painted = false;
  bool paintedPressedHot = false;
  bool paintedChecked = false;
  bool paintedEnabled = false;
  MenuData* menu;
  bool menuOpen = false;
};

}  // namespace QEL
