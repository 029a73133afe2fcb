#pragma once
// A grid of colour swatches, five rows by the creator's number of columns. It keeps no
// colours: while painting it asks its window for the colour of every swatch, and it
// announces left clicks, right clicks and double clicks on a swatch by its index.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/data/WindowHost.h"
#include "library/gui/Control.h"

namespace QEL {

// What the palette tells its window; code is the action.
struct PaletteNotification : ListAction {
  static constexpr std::int32_t kColorQuery = 0;
  static constexpr std::int32_t kClick = 1;
  static constexpr std::int32_t kRightClick = 2;
  static constexpr std::int32_t kDoubleClick = 3;

  // row x columns + column.
  std::int32_t index = 0;
  // The window answers a colour query here.
  mutable Color color{0.0, 0.0, 0.0, 1.0};
};

class ControlPalette : public Control {
 public:
  static constexpr std::int32_t kRows = 5;
  static constexpr std::int32_t kPitch = 22;
  static constexpr std::int32_t kSwatchSize = 20;

  ControlPalette(Window* window, std::int32_t columns);
  ~ControlPalette() override;

  String GetClassName() const override { return u"ControlPalette"; }
  std::int32_t GetControlType() const override { return kTypePalette; }

  std::int32_t GetRows() const { return rows; }
  std::int32_t GetColumns() const { return columns; }
  // Window client coordinates as last painted; the empty sentinel before.
  const RectInt& GetSwatchRect(std::int32_t index) const;

  std::int32_t GetWidth() const override { return columns * kPitch + 4; }
  std::int32_t GetHeight() const override { return rows * kPitch + 4; }
  void Paint(DrawContext& context) override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonDouble(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnKillFocus(Control* newFocus) override;

 private:
  // Every swatch that holds the window point, with the action.
  void AnnounceAt(const PointInt& point, std::int32_t action, bool firstOnly);
  PointInt ToWindow(const PointInt& point) const { return PointInt{point.x + GetX(), point.y + GetY()}; }
  bool HasWindowFocus() const;

  std::int32_t rows = kRows;
  std::int32_t columns;
  Array<RectInt> swatchRects;
  bool pressed = false;
  PointInt pressPoint;
};

}  // namespace QEL
