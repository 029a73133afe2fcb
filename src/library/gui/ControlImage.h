#pragma once
// A view of a bound Bitmap on which the user picks a point or drags a rectangle, by mode:
// 0 view only, 1 rectangle, 2 cross, 3 cross in a contrast colour, 4 point with rulers below
// and right, 5 ruler below, 6 ruler right. Points are in image coordinates and always lie in
// the image area.
#include <cstdint>

#include "library/core/Rect.h"
#include "library/gui/Control.h"

namespace QEL {

class Bitmap;

// What the image sends its host and takes back: {kind, 0, x, y, width, height}.
struct ImageSelection {
  std::int32_t kind = 0;
  std::int32_t reserved = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

class ControlImage : public Control {
 public:
  static constexpr std::int32_t kCursorCross = 150;

  explicit ControlImage(Window* window) : Control(window) {}

  String GetClassName() const override { return u"ControlImage"; }
  std::int32_t GetControlType() const override { return kTypeImage; }
  std::int32_t GetWidth() const override;
  std::int32_t GetHeight() const override;
  // Placed with a size of 0 x 0 it takes the size of its bound bitmap.
  bool Create(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t layer) override;

  void SetMode(std::int32_t value) { mode = value; }
  std::int32_t GetMode() const { return mode; }
  // The image area in window coordinates.
  RectInt GetImageArea() const;
  PointInt GetAnchor() const { return anchor; }
  PointInt GetCurrent() const { return current; }
  // The record of the last selection sent; the host reads it when told of the action (whose
  // code is the record's kind) and may change it before the image takes it back.
  ImageSelection& GetSelection() { return selection; }
  // Takes the record back as SetValue does.
  void TakeSelection(const ImageSelection& record);

  void Paint(DrawContext& context) override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;
  void UpdateCursor(std::int32_t flags, const PointInt& point) override;
  void OnKillFocus(Control* newFocus) override;
  void OnWindowCreated(Window* created) override;

 private:
  const Bitmap* GetBitmap() const;
  PointInt ToImage(const PointInt& point) const;
  PointInt Clamp(const PointInt& point) const;
  void SendSelection();

  std::int32_t mode = 0;
  PointInt anchor{4, 4};
  PointInt current{50, 50};
  bool tracking = false;
  bool moved = false;
  ImageSelection selection;
};

}  // namespace QEL
