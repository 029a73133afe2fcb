#pragma once
// The command tool bar: one row of the element modes, the display toggles, the three
// snapping combos and the window-layout combo, undo and redo, and the buttons that open the
// animation, render-setup and render windows. Every press is a command of the command
// handler, which also answers each button's enabled and checked look at every paint.
#include <cstdint>

#include "application/windows/WindowToolBar.h"

namespace QEL {

class ControlCombo;

class WindowToolBarCommand : public WindowToolBar {
 public:
  static constexpr std::int32_t kClassId = 0x910;
  static constexpr std::int32_t kCollectionId = 0x100;
  static constexpr std::int32_t kLayoutComboId = 0x1620;
  static constexpr std::int32_t kComboWidth = 110;

  // Floating without a frame.
  explicit WindowToolBarCommand(Frame* parentFrame);

  String GetClassName() const override { return u"WindowToolBarCommand"; }
  std::int32_t GetClassId() const override { return kClassId; }
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  bool IsControlEnabled(Control* control) override;
  bool IsControlChecked(Control* control) override;
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  void ControlNotifyChange(Control* control) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  void Build();
  const Sizes& GetSizes() const { return sizes; }
  ControlCollection* GetCollection() const { return collection; }

 private:
  void AddAttributeCombo(std::int32_t attributeId, std::int32_t stringClass, std::int32_t backgroundKey,
                         std::int32_t textKey);

  Sizes sizes;
  ControlCollection* collection = nullptr;
};

}  // namespace QEL
