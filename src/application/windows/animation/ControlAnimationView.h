#pragma once
// The curve editor of the animation window: the window's tracks as curves of value over
// frame with their keys and tangent handles, over a grid, the audio waveform and the
// current-frame line. The user picks and drags keys, handles and whole tracks, adds keys
// with a right click, pans and zooms. What it changes lives in the document's tracks or in
// the window's shared view centre and scale; the window records the undo step at a press.
//
// Curve coordinates are (frame, value); centred pixels have their origin in the middle of
// the view, y up; the scale is frames per pixel in x and values per pixel in y.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Vector.h"
#include "library/view/ControlView.h"

namespace QEL {

class AnimationTrack;
class Data;
class WindowAnimation;
struct AnimationKey;

// One place drawn by the last render that a press can pick; x and y in centred pixels.
struct AnimationViewHit {
  static constexpr std::int32_t kCurve = 1;
  static constexpr std::int32_t kKey = 2;
  static constexpr std::int32_t kInTangent = 3;
  static constexpr std::int32_t kOutTangent = 4;

  // The selection kind the window takes when the hit is clicked.
  std::int32_t kind = 0;
  std::int32_t objectId = -1;
  AnimationTrack* track = nullptr;
  // Null for curve points.
  AnimationKey* key = nullptr;
  double x = 0.0;
  double y = 0.0;
};

class ControlAnimationView : public ControlView {
 public:
  // Cursor ids, which also tell whether a drag is running (128 and above).
  static constexpr std::int32_t kCursorCurve = 3;
  static constexpr std::int32_t kCursorCurves = 4;
  static constexpr std::int32_t kCursorKey = 5;
  static constexpr std::int32_t kCursorKeys = 6;
  static constexpr std::int32_t kCursorHandle = 7;
  static constexpr std::int32_t kCursorDragKey = 160;
  static constexpr std::int32_t kCursorDragHandle = 163;
  // Undo labels of the window's string class.
  static constexpr std::int32_t kLabelMiddleDrag = 0xA020;
  static constexpr std::int32_t kLabelPress = 0xA021;
  // Pixels within which a press or the pointer reaches a hit.
  static constexpr double kPickDistance = 16.0;
  static constexpr std::int32_t kMaxPieces = 128;

  explicit ControlAnimationView(WindowAnimation* owner);

  String GetClassName() const override { return u"ControlAnimationView"; }
  WindowAnimation* GetAnimationWindow() const { return animationWindow; }

  // The window's shared centre and scale; not owned.
  void SetViewData(Data* center, Data* scale);
  Data* GetViewCenter() const { return viewCenter; }
  Data* GetViewScale() const { return viewScale; }
  // A value of another kind becomes a Vector; nothing without view data.
  void SetCenter(const Vector& center);
  void SetScale(const Vector& scale);
  // The zero vector without view data or when the value is no Vector.
  Vector GetCenter() const;
  Vector GetScale() const;

  Vector CenteredToCurve(double a, double b) const;
  Vector CenteredDeltaToCurve(double da, double db) const;
  Vector CurveToCentered(double frame, double value) const;
  Vector CurveDeltaToCentered(double frames, double values) const;
  Vector CenteredToWorld(double cx, double cy) const override;
  Vector CenteredDeltaToWorld(const Vector& reference, double cx, double cy) const override;
  Vector WorldToCentered(const Vector& point) const override;
  Vector WorldDirectionToCentered(const Vector& direction) const override;

  // Dragging right or down moves the curves with the pointer.
  void NavigatePan(const PointInt& delta, const PointInt& total) override;
  // Right or up zooms in; each factor at least 0.1, each scale held within 0.001..100.
  void NavigateZoom(const PointInt& delta, const PointInt& total) override;

  // Background, waveform, grid, the tracks and the current-frame line; the hit list is
  // rebuilt on the way. A centre or scale that maps nothing (not finite, scale not positive)
  // leaves the background alone.
  void RenderBitmap() override;
  // The background colour (scheme key 0xE100) over the whole back bitmap.
  void ClearBackBitmap() override;
  void DrawGrid();
  void DrawWaveform();
  void DrawTrack(AnimationTrack* track, std::int32_t objectId);
  const Array<AnimationViewHit>& GetHits() const { return hits; }

  // Keys first unless a Shift key is held, then handles, then curve points. With many the
  // last hit within reach wins and many tells whether there were several (curve points of
  // one track count once); without, the nearest. Null when nothing is within reach.
  const AnimationViewHit* HitTest(const PointInt& point, bool& many) const;
  // A drag step in pixels (y down) applied to the window's selection, snapped as key frames
  // and values are; nothing is recorded here.
  void DragSelection(const PointInt& delta);

  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseMButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;
  void UpdateCursor(std::int32_t flags, const PointInt& point) override;
  // The cursor of what lies under the point; only while no drag runs.
  void OnMouseHover(const PointInt& point);
  bool OnMouseWheel(std::int32_t flags, const PointInt& point, std::int32_t delta) override;
  // Shift changes what lies under the pointer.
  bool OnKeyDown(std::int32_t keyCode, std::int32_t character, bool extended) override;
  bool OnKeyUp(std::int32_t keyCode, bool extended, std::int32_t virtualKey) override;

 protected:
  // The zoom of a drag of inward pixels (positive zooms in), and a scale held in its range.
  static double ZoomFactor(std::int32_t inward);
  static double ClampScale(double scale);

 private:
  // Centre and scale that map every curve point to a finite place.
  bool HasUsableMapping() const;
  Vector CurveToNormalized(double frame, double value) const;
  Vector CurveDeltaToNormalized(double frames, double values) const;
  void AddHit(std::int32_t kind, std::int32_t objectId, AnimationTrack* track, AnimationKey* key,
              const Vector& normalized);
  void DrawSegments(AnimationTrack* track, std::int32_t objectId, const Color& color);
  void DrawKeys(AnimationTrack* track, std::int32_t objectId);
  void EndDrag(const PointInt& point);
  void StartDrag(std::int32_t kind);

  WindowAnimation* animationWindow = nullptr;
  Data* viewCenter = nullptr;
  Data* viewScale = nullptr;
  Array<AnimationViewHit> hits;
  // Taken at the start of every render.
  double halfWidth = 0.0;
  double halfHeight = 0.0;
  Vector renderCenter;
  Vector renderScale;
  // Motion in curve units that snapping has not used yet.
  Vector dragRemainder;
};

}  // namespace QEL
