#pragma once
// The drop-down choice control: a sunken field with the text (and optionally the icon) of
// the current value and a button with a down arrow. A press opens a drop-down list of its
// items; a choice writes the item's value into the bound integer attribute. Attribute panels
// fill it from the bound attribute's string entry, other windows with items of their own.
#include <cstdint>

#include "library/core/List.h"
#include "library/core/String.h"
#include "library/gui/Control.h"
#include "library/gui/WindowCombo.h"

namespace QEL {

struct Color;

class ControlCombo : public Control, public ComboHost {
 public:
  explicit ControlCombo(Window* owner);
  // The list and every item go with the control.
  ~ControlCombo() override;

  String GetClassName() const override { return u"ControlCombo"; }
  std::int32_t GetControlType() const override { return kTypeCombo; }
  std::int32_t GetHeight() const override;
  void Paint(DrawContext& context) override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnKillFocus(Control* newFocus) override;
  void ClosePopupWithoutChoice() override;

  // The last item with the value gives the shown text and icon; without one they stay.
  virtual void SetValue(std::int32_t newValue);
  virtual String GetText() const override { return text; }
  virtual std::int32_t GetIconId() const { return iconId; }
  virtual void SetShowIcons(bool value) { showIcons = value; }
  // Packed 0x00BBGGRR; they replace the scheme's colours.
  virtual void SetColors(const Color& background, const Color& foreground);
  virtual void SetButtonWidth(std::int32_t value) { buttonWidth = value; }
  // From the bound attribute; skipped while the list is open.
  virtual void Update();
  // Nothing when unbound, not an integer, or already the value.
  virtual void SelectValue(std::int32_t newValue);
  virtual void AddItem(String itemText, std::int32_t itemValue, std::int32_t itemIconId);
  virtual void RemoveItemAt(std::int32_t index);
  virtual void RemoveItemByValue(std::int32_t itemValue);
  virtual void ClearItems();

  std::int32_t GetItemCount() override { return items.GetCount(); }
  ComboItem* GetItem(std::int32_t index) override;
  void OnSelect(std::int32_t selected) override;

  std::int32_t GetValue() const { return value; }
  WindowCombo* GetPopup() const { return popup; }
  bool IsPressed() const { return pressed; }
  std::uint32_t GetBackColor() const { return backColor; }
  std::uint32_t GetTextColor() const { return textColor; }
  bool HasCustomColors() const { return customColors; }

 private:
  void ClosePopup();

  WindowCombo* popup = nullptr;
  ListPtr<ComboItem> items;
  String text;
  std::int32_t iconId = -1;
  std::int32_t value = -1;
  std::int32_t buttonWidth = 16;
  bool showIcons = false;
  bool customColors = false;
  std::uint32_t backColor = 0;
  std::uint32_t textColor = 0;
  bool pressed = false;
};

}  // namespace QEL
