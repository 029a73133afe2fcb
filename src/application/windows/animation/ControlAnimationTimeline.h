#pragma once
// The frame ruler under the curve editor. It shares the editor's time axis (centre and scale
// in x; y stays the editor's own), shows the keys of the selected tracks as boxes and the
// current frame as an indicator with its time code. A click sets the current frame, the
// indicator drags it, and the key boxes drag their keys along time as one undo step.
#include <cstdint>

#include "application/windows/animation/ControlAnimationView.h"
#include "library/core/Array.h"
#include "library/core/Rect.h"

namespace QEL {

class AnimationTrack;
struct AnimationKey;

// A key box of the last paint, in control pixels.
struct AnimationKeyBox {
  std::int32_t objectId = -1;
  AnimationTrack* track = nullptr;
  AnimationKey* key = nullptr;
  RectInt rect;
};

// A key under the press.
struct AnimationPickedKey {
  std::int32_t objectId = -1;
  AnimationTrack* track = nullptr;
  AnimationKey* key = nullptr;
};

class ControlAnimationTimeline : public ControlAnimationView {
 public:
  static constexpr std::int32_t kCursorOver = 8;
  static constexpr std::int32_t kCursorDrag = 161;
  static constexpr std::int32_t kMinWidth = 16;
  static constexpr std::int32_t kMinHeight = 4;

  explicit ControlAnimationTimeline(WindowAnimation* owner) : ControlAnimationView(owner) {}

  String GetClassName() const override { return u"ControlAnimationTimeline"; }

  // Only x is replaced; y and z stay the curve editor's and w becomes 0.
  void SetCenter(const Vector& center);
  void SetScale(const Vector& scale);

  Vector CenteredToCurve(double a) const;
  Vector CenteredDeltaToCurve(double da) const;
  Vector CurveToCentered(double frame) const;
  Vector CurveDeltaToCentered(double frames) const;
  Vector CenteredToWorld(double cx, double cy) const override;
  Vector CenteredDeltaToWorld(const Vector& reference, double cx, double cy) const override;
  Vector WorldToCentered(const Vector& point) const override;
  Vector WorldDirectionToCentered(const Vector& direction) const override;

  // Time only: the curve editor's values stay where they are.
  void NavigatePan(const PointInt& delta, const PointInt& total) override;
  void NavigateZoom(const PointInt& delta, const PointInt& total) override;

  // The frame under the control column, rounded and held in the play range.
  void SetFrameAtPixel(std::int32_t x);
  // Collects the key boxes of the last paint holding the point (edges inside); their count.
  std::int32_t PickKeyBoxes(const PointInt& point);
  const Array<AnimationKeyBox>& GetKeyBoxes() const { return keyBoxes; }
  const Array<AnimationPickedKey>& GetPickedKeys() const { return pickedKeys; }
  // The indicator's hit rectangle of the last paint; none until the current frame was shown.
  bool HasIndicator() const { return hasIndicator; }
  const RectInt& GetIndicatorRect() const { return indicatorRect; }
  bool IsDraggingFrame() const { return draggingFrame; }
  bool IsDraggingKeys() const { return draggingKeys; }

  // Straight into the context: the ruler keeps no back bitmap, so the curve editor's render
  // must not run here.
  void Paint(DrawContext& context) override;
  void RenderBitmap() override {}

  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseMButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;
  void UpdateCursor(std::int32_t flags, const PointInt& point) override;
  void OnMouseHover(const PointInt& point);
  bool OnMouseWheel(std::int32_t flags, const PointInt& point, std::int32_t delta) override;
  bool OnKeyDown(std::int32_t keyCode, std::int32_t character, bool extended) override;
  bool OnKeyUp(std::int32_t keyCode, bool extended, std::int32_t virtualKey) override;
  void OnKillFocus(Control* newFocus) override;

 private:
  // Centre and scale that map every frame to a finite place.
  bool HasUsableMapping() const;
  double FrameToNormalized(double frame) const;
  // Control column of a normalised x.
  std::int32_t NormalizedToColumn(double x) const;
  void PaintTicks(DrawContext& context, const RectInt& rect);
  void PaintKeyBoxes(DrawContext& context, const RectInt& rect);
  void PaintCurrentFrame(DrawContext& context, const RectInt& rect);
  // A picked key whose track still holds it; its index there, else -1.
  static std::int32_t IndexOf(const AnimationPickedKey& picked);
  void DragKeys(const PointInt& point);
  void EndDrags();

  Array<AnimationKeyBox> keyBoxes;
  Array<AnimationPickedKey> pickedKeys;
  RectInt indicatorRect;
  bool hasIndicator = false;
  bool draggingFrame = false;
  bool draggingKeys = false;
  PointInt pressPoint;
  std::int32_t pressFrame = 0;
  std::int32_t pressKeyFrame = 0;
};

}  // namespace QEL
