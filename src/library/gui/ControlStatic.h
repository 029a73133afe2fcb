#pragma once
// The label of an attribute row: the attribute's name, an optional second text (the
// component suffix of a vector row) and, at its left edge, the key indicator of the bound
// value. Clicks select the attribute; the indicator (left) or the whole label (right) asks
// for the key menu. ControlText is a plain text in one font, optionally wrapped.
#include <cstdint>

#include "library/gui/Control.h"

namespace QEL {

class ControlStatic : public Control {
 public:
  static constexpr std::int32_t kHeight = 18;
  static constexpr std::int32_t kFont = 0x2510;

  explicit ControlStatic(Window* window);

  String GetClassName() const override { return u"ControlStatic"; }
  std::int32_t GetControlType() const override { return kTypeStatic; }
  std::int32_t GetHeight() const override { return kHeight; }
  bool HasToolTip(const PointInt&) const override { return false; }
  void Paint(DrawContext& context) override;
  bool Refresh() override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonUp(std::int32_t flags, const PointInt& point) override;

  virtual void SetSecondText(String value) { secondText = value; }
  virtual String GetSecondText() const { return secondText; }

  const RectInt& GetKeyRect() const { return keyRect; }
  const RectInt& GetTextRect() const { return textRect; }
  const RectInt& GetSecondTextRect() const { return secondTextRect; }

 private:
  struct PaintState {
    bool highlighted = false;
    bool partial = false;
    bool enabled = true;
    std::int32_t keyState = 0;
    bool operator==(const PaintState& other) const {
      return highlighted == other.highlighted && partial == other.partial && enabled == other.enabled &&
             keyState == other.keyState;
    }
  };
  PaintState ReadState();
  void Press(const PointInt& point);
  PointInt ToScreen(const PointInt& point) const;

  String secondText;
  RectInt keyRect = kEmptyRectSentinel;
  RectInt textRect = kEmptyRectSentinel;
  RectInt secondTextRect = kEmptyRectSentinel;
  bool painted = false;
  PaintState paintedState;
  bool keyPressed = false;
};

class ControlText : public Control {
 public:
  explicit ControlText(Window* window, std::int32_t fontId = 0x2560);

  String GetClassName() const override { return u"ControlText"; }
  std::int32_t GetControlType() const override { return kTypeText; }
  void Paint(DrawContext& context) override;

  virtual void SetWrap(bool value) { wrap = value; }
  virtual bool GetWrap() const { return wrap; }
  void SetFontId(std::int32_t value) { fontId = value; }
  std::int32_t GetFontId() const { return fontId; }

 private:
  std::int32_t fontId;
  bool wrap = false;
};

}  // namespace QEL
