#pragma once
// The base of every control that shows a picture of a coordinate space and maps between
// its pixels and that space. Pixels have their origin at the top-left corner, y down;
// centred coordinates at the control's centre (integer half sizes, width >> 1), y up;
// normalised coordinates are centred ones over the half sizes taken as doubles, so the
// control spans -1 to 1. The subclass reaches its world only through the four world
// primitives; every other mapping is built on them. Software-drawn views paint into the
// owned back bitmap and lay number labels over it.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/core/Rect.h"
#include "library/core/String.h"
#include "library/core/Vector.h"
#include "library/gui/Control.h"
#include "library/gui/DragDropClient.h"

namespace QEL {

class Bitmap;

// One text over the back bitmap; y is its vertical centre.
struct ViewTextEntry {
  // 0: the text starts at x; any other value: it is centred on x.
  std::int32_t centred = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  Color color;
  String text;
};

class ControlView : public Control, public DragDropClient {
 public:
  // Joins the program-wide drop-client list.
  explicit ControlView(Window* owner);
  ControlView(const ControlView&) = delete;
  ControlView& operator=(const ControlView&) = delete;
  ~ControlView() override;

  String GetClassName() const override { return u"ControlView"; }
  std::int32_t GetControlType() const override { return kTypeView; }

  // The base refuses every drop.
  bool CanDrop(void* source, const PointInt& screenPoint) override;
  void Drop(void* source, const PointInt& screenPoint) override;

  virtual PointInt GetMousePosition() const { return mousePosition; }
  virtual PointInt GetMouseDownPosition() const { return mouseDownPosition; }

  virtual Vector PixelToNormalized(double px, double py) const;
  // (cx, cy, 0, 0).
  virtual Vector PixelToCentered(double px, double py) const;
  virtual Vector PixelToWorld(double px, double py) const;
  // Pixel offsets, y down, at the reference point.
  virtual Vector PixelDeltaToWorld(const Vector& reference, double dx, double dy) const;
  virtual void NormalizedToPixel(double nx, double ny, double& px, double& py) const;
  virtual Vector NormalizedToCentered(double nx, double ny) const;
  virtual Vector NormalizedToWorld(double nx, double ny) const;
  virtual Vector NormalizedDeltaToWorld(const Vector& reference, double nx, double ny) const;
  virtual Vector CenteredToNormalized(double cx, double cy) const;
  // The world primitives: the base answers the zero vector.
  virtual Vector CenteredToWorld(double cx, double cy) const;
  virtual Vector CenteredDeltaToWorld(const Vector& reference, double cx, double cy) const;
  // Pixel position in x and y; w as the primitive answers it (0 behind a perspective viewer).
  virtual Vector WorldToPixel(const Vector& point) const;
  // z 0, w as the primitive answers it.
  virtual Vector WorldToNormalized(const Vector& point) const;
  virtual Vector WorldDirectionToNormalized(const Vector& direction) const;
  virtual Vector WorldToCentered(const Vector& point) const;
  virtual Vector WorldDirectionToCentered(const Vector& direction) const;

  // A label count rounded up to 1, 5, 10, 50 ... 100000.
  virtual std::int32_t RoundToNiceStep(std::int32_t count) const;
  // The first line of the grid origin + k x step a whole step or more below -1.
  virtual double GetGridStart(double origin, double step) const;

  // Delta since the last move, total since the press, both in pixels; the base does nothing.
  virtual void NavigatePan(const PointInt& delta, const PointInt& total);
  virtual void NavigateDolly(const PointInt& delta, const PointInt& total);
  virtual void NavigateZoom(const PointInt& delta, const PointInt& total);
  virtual void NavigateRoll(const PointInt& delta, const PointInt& total);
  virtual void NavigateRotate(const PointInt& delta, const PointInt& total);
  virtual void NavigateLook(const PointInt& delta, const PointInt& total);

  // Null until the first paint of a control with a size.
  virtual Bitmap* GetBackBitmap() const { return backBitmap; }
  virtual std::int32_t GetBackBitmapWidth() const;
  virtual std::int32_t GetBackBitmapHeight() const;
  // Positions in normalised coordinates; nothing without a back bitmap.
  virtual void DrawBackPoint(double nx, double ny, double size, const Color& color);
  virtual void DrawBackLine(const Vector& a, const Vector& b, const Color& color);
  virtual void DrawBackLineWide(const Vector& a, const Vector& b, const Color& color);
  // Dotted.
  virtual void DrawBackLineStyled(const Vector& a, const Vector& b, const Color& color);
  // The value rounded to three decimals and shown with two, later digits cut.
  virtual void AddText(double nx, double ny, double value, std::int32_t centred, const Color& color);
  const ArrayPtr<ViewTextEntry>& GetTexts() const { return texts; }
  // Opaque red; the subclasses draw their background here.
  virtual void ClearBackBitmap();
  // What the paint shows under the texts; the base only clears.
  virtual void RenderBitmap();

  // The 2D navigation: Alt + left pans, Alt + right zooms. True when the press or move was
  // taken here and the subclass must not handle it.
  virtual bool OnViewLButtonDown(std::int32_t flags, const PointInt& point);
  virtual bool OnViewLButtonUp(std::int32_t flags, const PointInt& point);
  virtual bool OnViewRButtonDown(std::int32_t flags, const PointInt& point);
  virtual bool OnViewRButtonUp(std::int32_t flags, const PointInt& point);
  virtual bool OnViewMButtonDown(std::int32_t flags, const PointInt& point);
  virtual bool OnViewMButtonUp(std::int32_t flags, const PointInt& point);
  virtual bool OnViewMouseMove(std::int32_t flags, const PointInt& point);
  // The six values of a 3-D mouse event; the base does nothing.
  virtual void OnSpaceMouseMotion(std::int32_t mode, const double (&values)[6]);

  void Paint(DrawContext& context) override;
  void OnKillFocus(Control* newFocus) override;

  static constexpr std::int32_t kCursorMove = 153;
  static constexpr std::int32_t kCursorScale = 154;
  static constexpr std::int32_t kCursorRotate = 155;

 protected:
  // The back bitmap of the control's size, made or remade when the size changed; kept as it
  // was for an empty control.
  void UpdateBackBitmap();
  void ClearTexts() { texts.DeleteAll(); }
  void SetMousePosition(const PointInt& point) { mousePosition = point; }
  void SetMouseDownPosition(const PointInt& point) { mouseDownPosition = point; }
  static bool IsAltDown();
  static bool IsShiftDown();

 private:
  void DrawBackSegment(const Vector& a, const Vector& b, double width, std::int32_t style, const Color& color);
  // The press of a 2D navigation with its cursor; the answer of the press handlers.
  bool StartNavigation(const PointInt& point, std::int32_t cursor);

  Bitmap* backBitmap = nullptr;
  ArrayPtr<ViewTextEntry> texts;
  PointInt mousePosition;
  PointInt mouseDownPosition;
};

}  // namespace QEL
