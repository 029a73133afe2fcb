#pragma once
// Shows a bitmap attribute at an adjustable zoom inside a scrolling area: centred with a
// white frame when smaller than the view, panned with Alt and the left button, zoomed
// between 0.1 and 10 with Alt and the right button. The zoom lives in a Float64 value the
// owning window provides. Only the part of the zoomed image that the view shows is ever
// resampled, so memory follows the view's size, not the zoom.
#include <cstdint>

#include "library/core/Rect.h"
#include "library/gui/ControlScroll.h"

namespace QEL {

class Bitmap;
class Data;

class ControlImageView : public ControlScroll {
 public:
  static constexpr double kMinimumZoom = 0.1;
  static constexpr double kMaximumZoom = 10.0;
  static constexpr std::int32_t kPanCursor = 153;
  static constexpr std::int32_t kZoomCursor = 154;

  explicit ControlImageView(Window* window);
  ~ControlImageView() override;

  String GetClassName() const override { return u"ControlImageView"; }
  std::int32_t GetControlType() const override { return kTypeImageView; }

  // Not owned.
  void SetZoomValue(Data* value) { zoom = value; }
  Data* GetZoomValue() const { return zoom; }
  // The stored zoom; 0 when it is not a finite Float64.
  double GetZoom() const;
  // The zoomed image's size and its visible part made again, filtered unless a drag is
  // under way.
  virtual void RebuildScaled();

  void LayoutContent() override;
  void Paint(DrawContext& context) override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;
  void UpdateCursor(std::int32_t flags, const PointInt& point) override;
  bool OnMouseWheel(std::int32_t flags, const PointInt& point, std::int32_t delta) override;
  void OnWindowCreated(Window* created) override;
  // A missing record, or one whose code is 2, means the bitmap changed.
  void SetValue(std::int64_t value) override;

  // The visible part of the zoomed image; null without an image.
  const Bitmap* GetScaled() const { return scaled; }
  bool IsDragging() const { return dragging; }

 private:
  const Bitmap* GetSource() const;
  // The zoom the sizes are computed with: the stored one, at most the maximum.
  double GetEffectiveZoom() const;
  bool HasZoomedImage() const { return zoomedWidth > 0 && zoomedHeight > 0; }
  // The part of the zoomed image under the view, resampled when what it shows changed.
  void UpdateVisible(bool filter);
  void StartDrag(const PointInt& point, std::int32_t cursor);

  Data* zoom = nullptr;
  Bitmap* scaled = nullptr;
  PointInt lastPoint;
  PointInt pressPoint;
  bool dragging = false;
  std::int32_t zoomedWidth = 0;
  std::int32_t zoomedHeight = 0;
  // What the visible part was made from: the zoomed rectangle it covers and how.
  RectInt scaledArea = kEmptyRectSentinel;
  double scaledZoom = 0.0;
  const Bitmap* scaledSource = nullptr;
  bool scaledFiltered = false;
};

}  // namespace QEL
