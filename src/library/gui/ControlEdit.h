#pragma once
// The single-line value editor: shows the bound value (a number, one component of a vector
// or a text), lets the user edit it as text and writes it back when the edit ends. Numeric
// edits may carry spin buttons that step, drag and reset the value; path and font edits a
// browse button that fills the field from a picker.
#include <cstdint>

#include "library/core/Rect.h"
#include "library/core/String.h"
#include "library/gui/Control.h"
#include "library/gui/MenuData.h"
#include "library/gui/WindowTimer.h"

namespace QEL {

class ControlEdit : public Control, public MenuHost {
 public:
  // Button kinds.
  static constexpr std::int32_t kButtonNone = 0;
  static constexpr std::int32_t kButtonSpin = 1;
  static constexpr std::int32_t kButtonOpenFile = 2;
  static constexpr std::int32_t kButtonSaveFile = 3;
  static constexpr std::int32_t kButtonFolder = 4;
  static constexpr std::int32_t kButtonFont = 5;
  // Edit types with an effect of their own.
  static constexpr std::int32_t kTypeAngle = 3;
  static constexpr std::int32_t kTypeTime = 4;
  static constexpr std::int32_t kTypeByteSize = 5;
  // Spin states.
  static constexpr std::int32_t kSpinIdle = 0;
  static constexpr std::int32_t kSpinDragging = 1;
  static constexpr std::int32_t kSpinReset = 2;
  static constexpr std::int32_t kSpinUp = 3;
  static constexpr std::int32_t kSpinDown = 4;
  // Context-menu commands (string class 25).
  static constexpr std::int32_t kMenuStringClass = 25;
  static constexpr std::int32_t kCommandCut = 0xB000;
  static constexpr std::int32_t kCommandCopy = 0xB001;
  static constexpr std::int32_t kCommandPaste = 0xB002;
  static constexpr std::int32_t kMeasuredCharacters = 1024;
  static constexpr std::int32_t kCaretPeriod = 500;
  static constexpr std::int32_t kSpinFirstPeriod = 500;
  static constexpr std::int32_t kSpinRepeatPeriod = 80;

  explicit ControlEdit(Window* window);
  ~ControlEdit() override;

  String GetClassName() const override { return u"ControlEdit"; }
  std::int32_t GetControlType() const override { return kTypeEdit; }
  // The stored height, or 18 when the group's layout leaves it to the control.
  std::int32_t GetHeight() const override {
    const std::int32_t stored = Control::GetHeight();
    return stored > 0 ? stored : 18;
  }

  void SetEditType(std::int32_t value) { editType = value; }
  std::int32_t GetEditType() const { return editType; }
  void SetButtonKind(std::int32_t value) { buttonKind = value; }
  std::int32_t GetButtonKind() const { return buttonKind; }
  void SetBrowsePath(String value) { browsePath = value; }
  void SetFileFilter(String value) { fileFilter = value; }
  String GetBrowsePath() const { return browsePath; }
  String GetFileFilter() const { return fileFilter; }
  // The filter the browse button hands to the file dialog.
  String GetBrowseFilter() const;

  void MeasureCharacters(DrawContext& context);
  // Positions past the measured characters read the last measured boundary.
  std::int32_t GetCharacterX(std::int32_t index) const;
  std::int32_t HitTestCharacter(std::int32_t x) const;
  void ScrollToCaret();
  void ShowContextMenu(const PointInt& point);
  void CopySelection(bool cut);
  void Paste();
  void InsertText(const String& inserted);
  String TakeText(bool remove, bool backward);
  void NotifyTextChanged();

  // The display text of a number: thousandths at most, no trailing zeros, saturated at 1e9.
  static String FormatNumber(double value, bool integer);
  // False, with out untouched, for text that is not a number.
  static bool ParseNumber(const String& text, bool integer, double& out);
  void LoadText();
  void Commit();
  void SetNumericValue(double value, bool beginChange);
  void AddToValue(double delta, bool beginChange);
  void Step();
  void ResetToDefault();

  // State the tests and the panel read.
  const String& GetEditText() const { return text; }
  std::int32_t GetCaret() const { return caret; }
  std::int32_t GetSelectionStart() const { return selStart; }
  std::int32_t GetSelectionEnd() const { return selEnd; }
  std::int32_t GetScrollX() const { return scrollX; }
  bool IsEditing() const { return editing; }
  bool IsModified() const { return modified; }
  bool IsCaretHidden() const { return caretHidden; }
  bool HasValue() const { return hasValue; }
  std::int32_t GetValueClass() const { return valueClass; }
  std::int32_t GetSpinState() const { return spinState; }
  double GetDragRemainder() const { return dragRemainder; }
  // The field, spin and browse areas in window client coordinates, as last laid out.
  RectInt GetBoxRect() const { return boxRect; }
  RectInt GetSpinRect() const { return spinRect; }
  RectInt GetSpinUpRect() const { return spinUpRect; }
  RectInt GetSpinDownRect() const { return spinDownRect; }
  RectInt GetBrowseRect() const { return browseRect; }
  void Layout();

  void Paint(DrawContext& context) override;
  bool Refresh() override;
  bool IsCommandEnabled(std::int32_t commandId, bool defaultValue) override;
  bool IsCommandVisible(std::int32_t commandId, bool defaultValue) override {
    return Control::IsCommandVisible(commandId, defaultValue);
  }
  bool IsCommandChecked(std::int32_t commandId, bool defaultValue) override {
    return Control::IsCommandChecked(commandId, defaultValue);
  }
  String GetCommandText(std::int32_t commandId, String value) override {
    return Control::GetCommandText(commandId, value);
  }
  void OnMenuCommand(std::int32_t) override {}
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonDouble(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseMButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;
  void UpdateCursor(std::int32_t flags, const PointInt& point) override;
  void OnKillFocus(Control* newFocus) override;
  bool OnKeyDown(std::int32_t keyCode, std::int32_t character, bool extended) override;
  bool OnKeyUp(std::int32_t keyCode, bool extended, std::int32_t virtualKey) override;
  void OnTimer(WindowTimer& timer, std::int32_t fireCount) override;

 private:
  void StartEditing(const PointInt& windowPoint);
  bool IsThirdClick(const PointInt& windowPoint) const;
  void SelectAll();
  void PressButtons(const PointInt& windowPoint);
  void PressSpin(const PointInt& windowPoint);
  void ReleaseSpin(bool rightButton);
  void ReleaseBrowse(const PointInt& windowPoint);
  void ArrowStep(bool up);
  void RestartCaret();
  void ClearSelection() { selStart = selEnd = -1; }
  void MarkTextChanged();
  PointInt ToWindow(const PointInt& point) const;
  double GetCurrentNumber() const;
  // Within the descriptor's range; NaN reads as 0.
  double Clamp(double x) const;
  void DrawSpinButtons(DrawContext& context);
  void DrawBrowseButton(DrawContext& context);

  String text;
  RectInt textRect{};
  RectInt boxRect{};
  std::int32_t editType = 0;
  std::int32_t buttonKind = kButtonNone;
  std::int32_t spinState = kSpinIdle;
  RectInt spinPressedRect{};
  RectInt spinRect{};
  RectInt spinUpRect{};
  RectInt spinDownRect{};
  double dragRemainder = 0.0;
  bool spinRepeatFirst = false;
  bool resetInside = false;
  bool spinPressed = false;
  bool fastStep = false;
  PointInt dragLast{};
  WindowTimer spinTimer;
  RectInt browseRect{};
  String browsePath;
  String fileFilter;
  bool browsePressed = false;
  bool browseHot = false;
  std::int32_t charX[kMeasuredCharacters + 1] = {};
  bool charXDirty = true;
  std::int32_t valueClass = 0;
  bool hasValue = false;
  bool editing = false;
  bool caretHidden = false;
  bool menuOpen = false;
  std::int32_t caret = 0;
  std::int32_t scrollX = 0;
  std::int32_t anchor = -1;
  std::int32_t selStart = -1;
  std::int32_t selEnd = -1;
  WindowTimer caretTimer;
  bool modified = false;
  bool pressedHere = false;
  // The double click that selected everything: a press soon after it on the same spot is
  // the third click and keeps the whole text selected.
  bool selectedAllByDouble = false;
  std::uint32_t selectAllTime = 0;
  PointInt selectAllPoint{0, 0};
  bool paintedIdle = false;
  String paintedText;
  bool paintedEnabled = false;
  std::int32_t paintedKeyState = 0;
  bool upPressedLook = false;
  bool downPressedLook = false;
};

}  // namespace QEL
