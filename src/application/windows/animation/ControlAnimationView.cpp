/*
 * Draws animation curves, keys and tangent handles into a back bitmap and lets the mouse select
 * and drag them. RenderBitmap takes a snapshot of centre, scale and half size, and the drawing
 * methods map through that snapshot to a normalised range of -1 to 1. While drawing, they fill a
 * list of hit points in pixels from the middle, which HitTest searches for presses and hovering. A
 * press records an undo step, sets the window's selection and starts a drag; OnMouseMove then
 * passes pointer steps to DragSelection, which edits the keys in place. Navigation works on the
 * live centre and scale instead of the snapshot.
 */
#include "application/windows/animation/ControlAnimationView.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "application/AudioSystem.h"
#include "application/Library.h"
#include "application/PreferencesGrid.h"
#include "application/windows/animation/AnimationGrid.h"
#include "application/windows/animation/WindowAnimation.h"
#include "library/core/MessageDispatcher.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/core/Solvers.h"
#include "library/data/AnimationTrack.h"
#include "library/data/Data.h"
#include "library/data/DocumentInterface.h"
#include "library/gui/WindowServices.h"
#include "library/image/Bitmap.h"

namespace QEL {

namespace {

constexpr std::int32_t kBackgroundKey = 0xE100;
constexpr std::int32_t kLabelKey = 0xE110;
constexpr std::int32_t kAxisKey = 0xE200;
constexpr std::int32_t kStepLineKey = 0xE210;
constexpr std::int32_t kSubdivisionKey = 0xE220;
constexpr std::int32_t kHandleLineKey = 0xE300;
constexpr std::int32_t kHandlePointKey = 0xE310;
constexpr std::int32_t kCurrentCurveKey = 0xE400;
constexpr std::int32_t kSelectedKeyKey = 0xE410;
constexpr std::int32_t kSelectedHandleLineKey = 0xE420;
constexpr std::int32_t kSelectedHandlePointKey = 0xE430;
constexpr std::int32_t kMirrorHandleLineKey = 0xE440;
constexpr std::int32_t kMirrorHandlePointKey = 0xE450;
constexpr std::int32_t kCurrentFrameKey = 0xE820;
constexpr std::int32_t kKeyFlagUnified = 0x8;
constexpr std::int32_t kKeyFlagPicked = 0x20;
// Normalised curve length per drawn piece, indexed by the window's curve precision. A curve of
// length 2, the width of the view, asks for 20, 80 or 200 pieces.
constexpr double kTolerances[] = {0.1, 0.025, 0.01};
constexpr double kZoomRate = 0.003;
constexpr double kMinimumZoomFactor = 0.1;
constexpr double kMinimumScale = 0.001;
constexpr double kMaximumScale = 100.0;
// A handle is drawn at a quarter of its tangent. DragSelection multiplies by 4 to undo this, so
// the two have to change together or the tip no longer follows the pointer.
constexpr double kHandleShare = 0.25;
constexpr double kKeySize = 5.0;
constexpr double kHandleSize = 4.0;
const Color kWaveformColor{0.5, 0.5, 0.5, 1.0};

Color SchemeColor(std::int32_t key) {
  // The scheme's own background grey when no scheme is loaded.
  Color color{80 / 255.0, 80 / 255.0, 80 / 255.0, 1.0};
  GetWindowServices().GetSchemeColorValue(key, color);
  // The scheme's alpha is overwritten, so the view's scheme colours are opaque.
  color.alpha = 1.0;
  return color;
}

double Clamped(double value, double low, double high) {
  // The negated test sends NaN to the low end, so the result is a number as long as the limits
  // are.
  if (!(value >= low)) return low;
  return value > high ? high : value;
}

// The first root of the cubic in 0..1 in the solver's order, or the fallback.
double FirstRootInUnit(const double (&coefficients)[4], double fallback) {
  double roots[3];
  const std::int32_t count = SolveCubic(coefficients, roots);
  for (std::int32_t i = 0; i < count; ++i) {
    if (roots[i] >= 0.0 && roots[i] <= 1.0) return roots[i];
  }
  // With no crossing in the segment the caller gets its own end back, 0 or 1, and draws up to
  // there.
  return fallback;
}

double Distance(const Vector& a, const Vector& b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

// Inward and outward motion of the same size cancel: 100 gives 1 / 1.3 and -100 gives 1.3. The
// lower limit is met inward past 3000, and ClampScale bounds the outward side.
double ControlAnimationView::ZoomFactor(std::int32_t inward) {
  double factor = 1.0;
  if (inward > 0) factor = 1.0 / (1.0 + kZoomRate * inward);
  if (inward < 0) factor = 1.0 - kZoomRate * inward;
  return factor < kMinimumZoomFactor ? kMinimumZoomFactor : factor;
}

double ControlAnimationView::ClampScale(double scale) {
  // NaN fails the comparison and becomes the smallest scale, so a broken value does not survive a
  // zoom.
  if (!(scale >= kMinimumScale)) return kMinimumScale;
  return scale > kMaximumScale ? kMaximumScale : scale;
}

ControlAnimationView::ControlAnimationView(WindowAnimation* owner) : ControlView(owner), animationWindow(owner) {}

// Controls given the same two Data objects share one view, because the getters read them anew on
// each call. With null pointers the setters do nothing and the getters return a default vector.
void ControlAnimationView::SetViewData(Data* center, Data* scale) {
  viewCenter = center;
  viewScale = scale;
}

void ControlAnimationView::SetCenter(const Vector& center) {
  if (viewCenter) viewCenter->SetVector(center);
}

void ControlAnimationView::SetScale(const Vector& scale) {
  if (viewScale) viewScale->SetVector(scale);
}

Vector ControlAnimationView::GetCenter() const {
  // The kind is checked before the vector is read, so Data of another kind counts as no value.
  const Vector* value = viewCenter && viewCenter->GetKind() == DataKindVector ? viewCenter->GetVector() : nullptr;
  return value ? *value : Vector{};
}

Vector ControlAnimationView::GetScale() const {
  const Vector* value = viewScale && viewScale->GetKind() == DataKindVector ? viewScale->GetVector() : nullptr;
  return value ? *value : Vector{};
}

// Takes pixels from the middle of the control, with b counted upwards, to a frame and a value. The
// scale is frames or values per pixel.
Vector ControlAnimationView::CenteredToCurve(double a, double b) const {
  const Vector c = GetCenter(), s = GetScale();
  return Vector{c.x + s.x * a, c.y + s.y * b, 0.0, 0.0};
}

Vector ControlAnimationView::CenteredDeltaToCurve(double da, double db) const {
  const Vector s = GetScale();
  return Vector{s.x * da, s.y * db, 0.0, 0.0};
}

// Nothing guards the division here, so a zero scale gives infinity or NaN. The drawing code relies
// on HasUsableMapping to turn such a view away.
Vector ControlAnimationView::CurveToCentered(double frame, double value) const {
  const Vector c = GetCenter(), s = GetScale();
  return Vector{(frame - c.x) / s.x, (value - c.y) / s.y, 0.0, 1.0};
}

Vector ControlAnimationView::CurveDeltaToCentered(double frames, double values) const {
  const Vector s = GetScale();
  return Vector{frames / s.x, values / s.y, 0.0, 0.0};
}

Vector ControlAnimationView::CenteredToWorld(double cx, double cy) const { return CenteredToCurve(cx, cy); }

Vector ControlAnimationView::CenteredDeltaToWorld(const Vector&, double cx, double cy) const {
  return CenteredDeltaToCurve(cx, cy);
}

Vector ControlAnimationView::WorldToCentered(const Vector& point) const { return CurveToCentered(point.x, point.y); }

Vector ControlAnimationView::WorldDirectionToCentered(const Vector& direction) const {
  return CurveDeltaToCentered(direction.x, direction.y);
}

void ControlAnimationView::NavigatePan(const PointInt& delta, const PointInt&) {
  Vector center = GetCenter();
  // Pixel y runs down and values run up, so x is negated and y is not. The curves then follow the
  // pointer in both directions.
  const Vector step = CenteredDeltaToCurve(-delta.x, delta.y);
  center.x += step.x;
  center.y += step.y;
  SetCenter(center);
}

void ControlAnimationView::NavigateZoom(const PointInt& delta, const PointInt&) {
  Vector scale = GetScale();
  // Motion to the right zooms into time and motion upwards zooms into values, each axis on its
  // own.
  scale.x = ClampScale(ZoomFactor(delta.x) * scale.x);
  scale.y = ClampScale(ZoomFactor(-delta.y) * scale.y);
  SetScale(scale);
}

// Tests the snapshot and not the live centre and scale, so it means something once RenderBitmap
// has filled the render fields.
bool ControlAnimationView::HasUsableMapping() const {
  const Vector c = renderCenter, s = renderScale;
  return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(s.x) && std::isfinite(s.y) && s.x > 0.0 &&
         s.y > 0.0 && halfWidth > 0.0 && halfHeight > 0.0;
}

// With centre 50, scale 0.5 and a half width of 200, frame 100 lies 100 pixels right of the middle
// and maps to 0.5.
Vector ControlAnimationView::CurveToNormalized(double frame, double value) const {
  return Vector{(frame - renderCenter.x) / renderScale.x / halfWidth,
                (value - renderCenter.y) / renderScale.y / halfHeight, 0.0, 1.0};
}

Vector ControlAnimationView::CurveDeltaToNormalized(double frames, double values) const {
  return Vector{frames / renderScale.x / halfWidth, values / renderScale.y / halfHeight, 0.0, 0.0};
}

void ControlAnimationView::ClearBackBitmap() {
  Bitmap* back = GetBackBitmap();
  if (!back) return;
  back->DrawFill(PointInt{0, 0}, PointInt{back->GetWidth() - 1, back->GetHeight() - 1}, SchemeColor(kBackgroundKey));
}

void ControlAnimationView::RenderBitmap() {
  // Bitmap and hit list are emptied before the early return, so an unusable view shows plain
  // background and nothing in it can be picked.
  ClearBackBitmap();
  hits.RemoveAll();
  halfWidth = GetWidth() * 0.5;
  halfHeight = GetHeight() * 0.5;
  // One snapshot serves the whole render and the hit points it leaves, even if the shared centre
  // or scale changes afterwards.
  renderCenter = GetCenter();
  renderScale = GetScale();
  if (!GetBackBitmap() || !animationWindow || !HasUsableMapping()) return;
  // Drawn from back to front: waveform, grid, curves with their keys, then the line of the current
  // frame.
  if (animationWindow->IsWaveformShown()) DrawWaveform();
  if (animationWindow->IsGridShown()) DrawGrid();
  const Array<AnimationTrackEntry>& tracks = animationWindow->GetTracks();
  const bool selectedOnly = animationWindow->IsSelectedOnly();
  for (std::int32_t i = 0; i < tracks.GetCount(); ++i) {
    AnimationTrack* track = tracks[i].track;
    if (!track || (selectedOnly && (track->GetFlags() & AnimationTrack::kFlagSelected) == 0)) continue;
    DrawTrack(track, tracks[i].objectId);
  }
  if (Document* document = Services().GetCurrentDocument()) {
    const double x = CurveToNormalized(document->GetCurrentFrame(), 0.0).x;
    DrawBackLineWide(Vector{x, -1.0, 0.0, 0.0}, Vector{x, 1.0, 0.0, 0.0}, SchemeColor(kCurrentFrameKey));
  }
}

void ControlAnimationView::DrawGrid() {
  Library* library = GetProgramLibrary();
  const PreferencesGrid* grid = library ? library->grid : nullptr;
  if (!grid || !HasUsableMapping()) return;
  const double width = halfWidth * 2.0, height = halfHeight * 2.0;
  const Vector origin = CurveToNormalized(0.0, 0.0);
  const Vector steps = CurveDeltaToNormalized(grid->GetCurveGridTimeStep(), grid->GetCurveGridValueStep());
  const std::int32_t timeCount = grid->GetCurveGridSubdivisions();
  const std::int32_t valueCount = grid->GetCurveGridValueSubdivisions();

  const Color subdivision = SchemeColor(kSubdivisionKey);
  // The normalised range is 2 wide, so width * steps.x is twice the pixel distance of a step. The
  // ruler passes the same measure to this helper.
  if (AreSubdivisionsShown(width * steps.x, timeCount)) {
    ForEachGridLine(origin.x, steps.x / timeCount, 1.0, [&](double x, double) {
      DrawBackLineStyled(Vector{x, -1.0, 0.0, 0.0}, Vector{x, 1.0, 0.0, 0.0}, subdivision);
    });
  }
  if (AreSubdivisionsShown(height * steps.y, valueCount)) {
    ForEachGridLine(origin.y, steps.y / valueCount, 1.0, [&](double y, double) {
      DrawBackLineStyled(Vector{-1.0, y, 0.0, 0.0}, Vector{1.0, y, 0.0, 0.0}, subdivision);
    });
  }

  // Step lines follow the subdivisions and the axes follow both, so the stronger line stays
  // visible where they coincide.
  const Color stepLine = SchemeColor(kStepLineKey);
  const double everyX = GridLineInterval(64.0, width * steps.x);
  const double everyY = GridLineInterval(64.0, height * steps.y);
  ForEachGridLine(origin.x, steps.x, everyX, [&](double x, double) {
    DrawBackLine(Vector{x, -1.0, 0.0, 0.0}, Vector{x, 1.0, 0.0, 0.0}, stepLine);
  });
  ForEachGridLine(origin.y, steps.y, everyY, [&](double y, double) {
    DrawBackLine(Vector{-1.0, y, 0.0, 0.0}, Vector{1.0, y, 0.0, 0.0}, stepLine);
  });

  const Color axis = SchemeColor(kAxisKey);
  // The lines through frame 0 and value 0 are drawn when they lie inside the view.
  if (origin.x >= -1.0 && origin.x <= 1.0) {
    DrawBackLineWide(Vector{origin.x, -1.0, 0.0, 0.0}, Vector{origin.x, 1.0, 0.0, 0.0}, axis);
  }
  if (origin.y >= -1.0 && origin.y <= 1.0) {
    DrawBackLineWide(Vector{-1.0, origin.y, 0.0, 0.0}, Vector{1.0, origin.y, 0.0, 0.0}, axis);
  }

  if (!animationWindow || !animationWindow->AreValueLabelsShown()) return;
  const Color label = SchemeColor(kLabelKey);
  ForEachGridLine(origin.y, steps.y, everyY, [&](double y, double index) {
    const double value = index == 0.0 ? 0.0 : height * (renderScale.y * y) * 0.5 + renderCenter.y;
    AddText(-0.995, y, value, 0, label);
  });
}

void ControlAnimationView::DrawWaveform() {
  Library* library = GetProgramLibrary();
  const AudioSystem* audio = library ? library->audio : nullptr;
  // Without a waveform every level is 0: nothing to show.
  if (!audio || !audio->GetWaveform() || !HasUsableMapping()) return;
  const Vector origin = CurveToNormalized(0.0, 0.0);
  const double frameWidth = CurveDeltaToNormalized(1.0, 0.0).x;
  // Two pixels in normalised units: 4 / 400 is 0.01 at a width of 400, which makes 200 columns
  // across the view.
  const double step = 4.0 / (halfWidth * 2.0);
  // The sound begins at frame 0, so drawing starts there or at the left edge, whichever is further
  // right.
  const double start = origin.x > -1.0 ? origin.x : -1.0;
  // Stops before the count is formed, because a start or frame width that is not finite would make
  // the cast or the frame numbers meaningless.
  if (!std::isfinite(start) || !(frameWidth > 0.0) || !std::isfinite(frameWidth) || start >= 1.0) return;
  const auto count = static_cast<std::int64_t>(std::ceil((1.0 - start) / step));
  for (std::int64_t i = 0; i < count; ++i) {
    const double x = start + static_cast<double>(i) * step;
    // x does not lie left of the origin here except by rounding, and the absolute value keeps such
    // an error from giving a frame below 0.
    const double frame = std::fabs(x - origin.x) / frameWidth;
    // The level is asked for the whole span of frames one column covers, not for a single frame.
    const double level = audio->GetWaveformLevel(frame, frame + step / frameWidth);
    DrawBackLine(Vector{x, origin.y - 4.0 * level, 0.0, 0.0}, Vector{x, origin.y + 4.0 * level, 0.0, 0.0},
                 kWaveformColor);
  }
}

void ControlAnimationView::AddHit(std::int32_t kind, std::int32_t objectId, AnimationTrack* track,
                                  AnimationKey* key, const Vector& normalized) {
  // Stored in pixels from the middle, so the pick distance is the same in both directions whatever
  // the shape of the control.
  hits.Add(AnimationViewHit{kind, objectId, track, key, normalized.x * halfWidth, normalized.y * halfHeight});
}

void ControlAnimationView::DrawTrack(AnimationTrack* track, std::int32_t objectId) {
  if (!track || track->GetKeyCount() == 0 || !animationWindow || !HasUsableMapping()) return;
  const AnimationSelection& selection = animationWindow->GetSelection();
  // The curve takes the highlight colour when the track itself is selected. A selected key or
  // tangent leaves it in the track's colour.
  const bool current = selection.kind == AnimationSelection::kTrack && selection.track == track;
  // Keys and handles come after the curve, so they lie on top of it.
  DrawSegments(track, objectId, current ? SchemeColor(kCurrentCurveKey) : track->GetColour());
  DrawKeys(track, objectId);
}

void ControlAnimationView::DrawSegments(AnimationTrack* track, std::int32_t objectId, const Color& color) {
  // Normalised width of one frame. With a half width of 200 and scale 0.5 it is 0.01, so the view
  // reaches 100 frames to either side of the centre.
  const double perFrame = 1.0 / (halfWidth * 2.0 * renderScale.x * 0.5);
  const double leftFrame = renderCenter.x - 1.0 / perFrame;
  const double rightFrame = renderCenter.x + 1.0 / perFrame;
  std::int32_t precision = animationWindow->GetCurvePrecision();
  // An unknown precision falls back to the middle tolerance, which also keeps the table index in
  // range.
  if (precision < 0 || precision > 2) precision = 1;
  const double tolerance = kTolerances[precision];
  const bool stepTrack = (track->GetFlags() & AnimationTrack::kFlagStep) != 0;
  const double minimum = track->GetMinimum(), maximum = track->GetMaximum();
  const std::int32_t count = track->GetKeyCount();
  for (std::int32_t i = 0; i + 1 < count; ++i) {
    const AnimationKey& ka = *track->EditKey(i);
    const AnimationKey& kb = *track->EditKey(i + 1);
    const double fa = ka.frame, fb = kb.frame;
    const double ga = (fa - renderCenter.x) * perFrame;
    // Keys are in frame order, so once a segment begins right of the view all later ones do too.
    // One that ends left of it is merely skipped.
    if (ga > 1.0) break;
    const double gb = (fb - renderCenter.x) * perFrame;
    if (gb < -1.0) continue;
    double l = ka.outDx, p = ka.outDy, m = kb.inDx, q = kb.inDy;
    const double va = ka.value;
    double vb = kb.value;
    // A held segment becomes a level line at the first key's value: both value tangents are 0 and
    // the end value is set to the start value.
    if ((ka.flags & AnimationKey::kFlagHold) || stepTrack) {
      l = m = 1.0;
      p = q = 0.0;
      vb = va;
    }
    const double d = fb - fa, e = vb - va;
    const double reach = std::fabs(l) + std::fabs(m);
    // Time tangents that together exceed four times the key distance are scaled back. All four
    // parts shrink by the same factor, which keeps the slopes: for d = 10 and l = 30, m = -30, k
    // is 40 / 60. Two keys on one frame give k = 0.
    if (reach > 4.0 * std::fabs(d)) {
      const double k = 4.0 * std::fabs(d) / reach;
      l *= k;
      p *= k;
      m *= k;
      q *= k;
    }
    // Cubic in t that starts at fa and ends at fb, leaving with slope l and arriving with slope
    // -m, because the in tangent points back from its key. With d = 10, l = 10 and m = -10 the
    // first two terms vanish and the frame is fa + 10 * t.
    const double frameCubic[4] = {l - m - 2.0 * d, 3.0 * d - 2.0 * l + m, l, fa};
    const double valueCubic[4] = {p - q - 2.0 * e, 3.0 * e - 2.0 * p + q, p, va};
    auto pointAt = [&](double t, bool& outside) {
      // The cubic can overshoot its keys in time; the clamp keeps the drawn curve between them.
      const double frame = Clamped(((frameCubic[0] * t + frameCubic[1]) * t + frameCubic[2]) * t + fa, fa, fb);
      const double value = ((valueCubic[0] * t + valueCubic[1]) * t + valueCubic[2]) * t + va;
      outside = value < minimum || value > maximum;
      return CurveToNormalized(frame, value);
    };
    double start = 0.0, end = 1.0;
    // Subtracting the edge's frame from the constant term turns the crossing of that edge into a
    // root, so start and end are the curve parameters where the segment enters and leaves the
    // view.
    if (ga < -1.0) start = FirstRootInUnit({frameCubic[0], frameCubic[1], frameCubic[2], fa - leftFrame}, 0.0);
    if (gb > 1.0) end = FirstRootInUnit({frameCubic[0], frameCubic[1], frameCubic[2], fa - rightFrame}, 1.0);

    Vector samples[9];
    bool outside[9];
    double length = 0.0;
    // Nine samples of the whole segment estimate its drawn length, from which the number of pieces
    // follows.
    for (std::int32_t j = 0; j <= 8; ++j) {
      samples[j] = pointAt(j / 8.0, outside[j]);
      if (j > 0) length += Distance(samples[j - 1], samples[j]);
    }
    const double wanted = length / tolerance;
    std::int32_t pieces = 0;
    // Compared as a double before the cast, so a huge or infinite length cannot overflow the
    // integer. A NaN length fails both tests and leaves 0 pieces.
    if (wanted >= kMaxPieces) {
      pieces = kMaxPieces;
    } else if (wanted > 0.0) {
      pieces = static_cast<std::int32_t>(wanted);
    }
    auto drawPiece = [&](const Vector& a, const Vector& b, bool dotted) {
      if (dotted) {
        DrawBackLineStyled(a, b, color);
      } else {
        DrawBackLine(a, b, color);
      }
    };
    // Short segments reuse the nine samples. The last sample gets no hit point of its own.
    if (pieces <= 8) {
      for (std::int32_t j = 0; j < 8; ++j) {
        drawPiece(samples[j], samples[j + 1], outside[j] && outside[j + 1]);
        AddHit(AnimationViewHit::kCurve, objectId, track, nullptr, samples[j]);
      }
      continue;
    }
    Vector previous = samples[0];
    bool previousOutside = outside[0];
    for (std::int32_t j = 1; j <= pieces; ++j) {
      const double t = static_cast<double>(j) / pieces;
      bool pointOutside = false;
      const Vector point = pointAt(t, pointOutside);
      // Pieces before the left edge are skipped, but previous still moves along, so the first
      // drawn piece begins outside and reaches the edge without a gap.
      if (t >= start) {
        drawPiece(previous, point, previousOutside && pointOutside);
        AddHit(AnimationViewHit::kCurve, objectId, track, nullptr, point);
      }
      previous = point;
      previousOutside = pointOutside;
      // Tested after drawing, so the piece that crosses the right edge is still drawn.
      if (t >= end) break;
    }
  }
}

void ControlAnimationView::DrawKeys(AnimationTrack* track, std::int32_t objectId) {
  const AnimationSelection& selection = animationWindow->GetSelection();
  const std::int32_t keyDisplay = animationWindow->GetKeyDisplay();
  const std::int32_t tangentDisplay = animationWindow->GetTangentDisplay();
  const bool onTrack = selection.kind != AnimationSelection::kNothing && selection.track == track;
  // Display 0 shows keys on all drawn tracks, 2 on the selected track and other values on none. A
  // hidden key gets no hit point and cannot be picked.
  const bool showKeys = keyDisplay == 0 || (keyDisplay == 2 && onTrack);
  const bool stepTrack = (track->GetFlags() & AnimationTrack::kFlagStep) != 0;
  const Color handleLine = SchemeColor(kHandleLineKey), handlePoint = SchemeColor(kHandlePointKey);
  const Color selectedLine = SchemeColor(kSelectedHandleLineKey), selectedPoint = SchemeColor(kSelectedHandlePointKey);
  const Color mirrorLine = SchemeColor(kMirrorHandleLineKey), mirrorPoint = SchemeColor(kMirrorHandlePointKey);
  const Color selectedKey = SchemeColor(kSelectedKeyKey);
  const std::int32_t count = track->GetKeyCount();
  for (std::int32_t i = 0; i < count; ++i) {
    AnimationKey* key = track->EditKey(i);
    const bool chosen = selection.key == key && onTrack;
    const Vector at = CurveToNormalized(key->frame, key->value);
    if (showKeys) {
      const bool lit = (chosen && selection.kind == AnimationSelection::kKey) || (key->flags & kKeyFlagPicked);
      DrawBackPoint(at.x, at.y, kKeySize, lit ? selectedKey : track->GetColour());
      AddHit(AnimationViewHit::kKey, objectId, track, key, at);
    }
    // Tangent display 0 shows all handles, 2 those of the selected key and 3 those of the selected
    // track. Step tracks show none, as their segments ignore tangents.
    const bool handles = !stepTrack && (tangentDisplay == 0 || (tangentDisplay == 2 && chosen) ||
                                        (tangentDisplay == 3 && onTrack));
    if (!handles) continue;
    const bool unified = (key->flags & kKeyFlagUnified) != 0;
    auto drawHandle = [&](double dx, double dy, std::int32_t kind, std::int32_t mirroredBy) {
      const Vector delta = CurveDeltaToNormalized(kHandleShare * dx, kHandleShare * dy);
      const Vector tip{at.x + delta.x, at.y + delta.y, 0.0, 1.0};
      const bool selected = chosen && selection.kind == kind;
      // On a unified key the opposite handle moves along, so it gets a colour of its own while its
      // partner is selected.
      const bool mirrored = chosen && unified && selection.kind == mirroredBy;
      DrawBackLine(at, tip, selected ? selectedLine : mirrored ? mirrorLine : handleLine);
      DrawBackPoint(tip.x, tip.y, kHandleSize, selected ? selectedPoint : mirrored ? mirrorPoint : handlePoint);
      AddHit(kind, objectId, track, key, tip);
    };
    // The first key has no segment before it and the last none after it, so those handles are left
    // out.
    if (i > 0) drawHandle(key->inDx, key->inDy, AnimationViewHit::kInTangent, AnimationViewHit::kOutTangent);
    if (i + 1 < count) drawHandle(key->outDx, key->outDy, AnimationViewHit::kOutTangent, AnimationViewHit::kInTangent);
  }
}

// Looks for keys, then tangents, then curves, and stops at the first group with a match. With many
// false on entry the nearest point wins; with true every point in reach counts and the last one is
// returned. On a match many then tells whether more than one was counted. The result points into
// hits and is valid until the next render.
const AnimationViewHit* ControlAnimationView::HitTest(const PointInt& point, bool& many) const {
  const Vector at = PixelToCentered(point.x, point.y);
  const bool counting = many;
  const AnimationViewHit* best = nullptr;
  std::int32_t found = 0;
  auto search = [&](std::int32_t lowKind, std::int32_t highKind, bool oncePerTrack) {
    double bestDistance = kPickDistance;
    for (std::int32_t i = 0; i < hits.GetCount(); ++i) {
      const AnimationViewHit& hit = hits[i];
      if (hit.kind < lowKind || hit.kind > highKind) continue;
      if (counting) bestDistance = kPickDistance;
      const double distance = std::hypot(hit.x - at.x, hit.y - at.y);
      if (!(distance < bestDistance)) continue;
      // A curve leaves many hit points, added one after the other, so a run from the same track
      // counts once.
      if (!oncePerTrack || !best || best->track != hit.track) ++found;
      bestDistance = distance;
      best = &hit;
    }
  };
  // Holding Shift skips the keys, which makes a handle or curve lying under a key reachable.
  if (!IsShiftDown()) search(AnimationViewHit::kKey, AnimationViewHit::kKey, false);
  if (!best) search(AnimationViewHit::kInTangent, AnimationViewHit::kOutTangent, false);
  if (!best) search(AnimationViewHit::kCurve, AnimationViewHit::kCurve, true);
  if (!best) return nullptr;
  many = found > 1;
  return best;
}

void ControlAnimationView::DragSelection(const PointInt& delta) {
  if (!animationWindow) return;
  const AnimationSelection selection = animationWindow->GetSelection();
  AnimationTrack* track = selection.track;
  if (!track) return;
  const double timeStep = animationWindow->GetKeyTimeStep();
  const double valueStep = animationWindow->GetKeyValueStep(*track);
  // Pixel y runs down, so it is negated to make upward motion raise the value.
  const Vector motion = CenteredDeltaToCurve(delta.x, -delta.y);
  // Motion is gathered here and what a snap does not use is kept, so slow dragging still adds up
  // to a step. If 10.3 snaps to frame 10, the 0.3 counts towards the next move.
  dragRemainder.x += motion.x;
  dragRemainder.y += motion.y;
  // A broken mapping or key value must not poison the motion still to come.
  auto keepRemainder = [&](double& remainder, double unused) { remainder = std::isfinite(unused) ? unused : 0.0; };
  constexpr double kLowestFrame = std::numeric_limits<std::int32_t>::min();
  constexpr double kHighestFrame = std::numeric_limits<std::int32_t>::max();
  const std::int32_t count = track->GetKeyCount();
  switch (selection.kind) {
    case AnimationSelection::kKey: {
      const std::int32_t index = KeyIndexInTrack(*track, selection.key);
      if (index < 0) return;
      AnimationKey& key = *selection.key;
      const double frame = SnapToStep(key.frame + dragRemainder.x, timeStep);
      const double value = SnapToStep(key.value + dragRemainder.y, valueStep);
      // Has to run before the key is changed, since it is worked out from the old frame. Motion
      // cut off afterwards by a neighbour is not kept.
      keepRemainder(dragRemainder.x, key.frame + dragRemainder.x - frame);
      keepRemainder(dragRemainder.y, key.value + dragRemainder.y - value);
      double low = kLowestFrame, high = kHighestFrame;
      if (index > 0) low = track->EditKey(index - 1)->frame;
      if (index + 1 < count) high = track->EditKey(index + 1)->frame;
      // The key may reach its neighbours' frames but not pass them, so the order holds. The limits
      // also keep the cast inside the int32 range.
      key.frame = static_cast<std::int32_t>(Clamped(std::isfinite(frame) ? frame : key.frame, low, high));
      key.value = value;
      animationWindow->SetSelection(selection.kind, selection.objectId, track, selection.key);
      break;
    }
    case AnimationSelection::kInTangent:
    case AnimationSelection::kOutTangent: {
      if (KeyIndexInTrack(*track, selection.key) < 0) return;
      AnimationKey& key = *selection.key;
      const bool in = selection.kind == AnimationSelection::kInTangent;
      double& dx = in ? key.inDx : key.outDx;
      double& dy = in ? key.inDy : key.outDy;
      // Undoes the quarter length at which handles are drawn. Tangents are not snapped, so the
      // whole remainder is used up.
      dx += 4.0 * dragRemainder.x;
      // An in tangent may not point forward in time, nor an out tangent back; it stops upright at
      // 0.
      if (in ? dx > 0.0 : dx < 0.0) dx = 0.0;
      dy += 4.0 * dragRemainder.y;
      dragRemainder = Vector{};
      // The opposite tangent becomes the exact negative, so both handles lie on one line through
      // the key.
      if (key.flags & kKeyFlagUnified) {
        (in ? key.outDx : key.inDx) = -dx;
        (in ? key.outDy : key.inDy) = -dy;
      }
      break;
    }
    case AnimationSelection::kTrack: {
      // Protects the reads of the first and last key below.
      if (count == 0) return;
      // The first key is snapped and the whole track moves by the same amount, which keeps the
      // spacing of the keys even where the others are off the step. It is copied because the loop
      // changes the original.
      const AnimationKey first = track->GetKey(0);
      const double frame = SnapToStep(first.frame + dragRemainder.x, timeStep);
      const double value = SnapToStep(first.value + dragRemainder.y, valueStep);
      keepRemainder(dragRemainder.x, first.frame + dragRemainder.x - frame);
      keepRemainder(dragRemainder.y, first.value + dragRemainder.y - value);
      // Every key keeps its place in the int32 range, so the order of the frames holds.
      const double shift = Clamped(std::trunc(frame - first.frame), kLowestFrame - first.frame,
                                   kHighestFrame - track->GetKey(count - 1).frame);
      const double offset = std::isfinite(value - first.value) ? value - first.value : 0.0;
      for (std::int32_t i = 0; i < count; ++i) {
        AnimationKey* key = track->EditKey(i);
        key->frame = static_cast<std::int32_t>(key->frame + shift);
        key->value += offset;
      }
      break;
    }
    default:
      break;
  }
}

void ControlAnimationView::StartDrag(std::int32_t kind) {
  // The cursor id is also the drag state: OnMouseMove drags while one of the drag cursors is set.
  SetCursorId(kind == AnimationSelection::kTrack || kind == AnimationSelection::kKey ? kCursorDragKey
                                                                                      : kCursorDragHandle);
  SetCapture();
  dragRemainder = Vector{};
}

void ControlAnimationView::EndDrag(const PointInt& point) {
  // Ends the drag state before hovering picks a new cursor for the point under the pointer.
  SetCursorId(0);
  OnMouseHover(point);
  RedrawWindow();
  if (MessageDispatcher* dispatcher = Services().GetMessageDispatcher()) {
    dispatcher->Send(u"ControlAnimationView", MESSAGE_UI_TOOLBAR_TIMELINE_REBUILD, 0);
  }
}

void ControlAnimationView::OnMouseLButtonDown(std::int32_t flags, const PointInt& point) {
  if (OnViewLButtonDown(flags, point)) return;
  SetMousePosition(point);
  if (!animationWindow) return;
  bool many = false;
  if (const AnimationViewHit* found = HitTest(point, many)) {
    // Copied, because found points into the hit list and a render empties that list.
    const AnimationViewHit hit = *found;
    // The undo step is taken before the drag can change a key.
    animationWindow->RecordAnimationChange(hit.objectId, hit.track, kLabelPress);
    // The hit kind is passed on as the selection kind, so both sets of kinds need the same
    // numbering.
    animationWindow->SetSelection(hit.kind, hit.objectId, hit.track, hit.key);
    StartDrag(hit.kind);
  } else {
    animationWindow->SetSelection(AnimationSelection::kNothing, -1, nullptr, nullptr);
  }
  RedrawWindow();
}

void ControlAnimationView::OnMouseLButtonUp(std::int32_t flags, const PointInt& point) {
  if (OnViewLButtonUp(flags, point)) return;
  EndDrag(point);
}

void ControlAnimationView::OnMouseRButtonDown(std::int32_t flags, const PointInt& point) {
  if (OnViewRButtonDown(flags, point) || !animationWindow) return;
  // A key is inserted at the clicked frame and value when something is selected; with no selection
  // the click does nothing more.
  if (animationWindow->GetSelection().kind == AnimationSelection::kNothing) return;
  const Vector curve = PixelToWorld(point.x, point.y);
  animationWindow->AddInsertKey({curve.x, curve.y});
}

void ControlAnimationView::OnMouseRButtonUp(std::int32_t flags, const PointInt& point) { OnViewRButtonUp(flags, point); }

void ControlAnimationView::OnMouseMButtonDown(std::int32_t flags, const PointInt& point) {
  if (OnViewMButtonDown(flags, point) || !animationWindow) return;
  SetMousePosition(point);
  // The middle button drags the existing selection from wherever it is pressed, without a hit
  // test, so the pointer need not be on a small key or handle.
  const AnimationSelection& selection = animationWindow->GetSelection();
  if (selection.kind == AnimationSelection::kNothing) return;
  animationWindow->RecordAnimationChange(selection.objectId, selection.track, kLabelMiddleDrag);
  StartDrag(selection.kind);
}

void ControlAnimationView::OnMouseMButtonUp(std::int32_t flags, const PointInt& point) {
  if (OnViewMButtonUp(flags, point)) return;
  EndDrag(point);
}

void ControlAnimationView::OnMouseMove(std::int32_t flags, const PointInt& point) {
  // Read before the view handler gets the new point, because the drag needs the step from the
  // previous position.
  const PointInt last = GetMousePosition();
  if (OnViewMouseMove(flags, point)) return;
  const std::int32_t cursor = GetCursorId();
  // Relies on the drag cursor ids being numbered together, from the key one to the handle one.
  if (cursor < kCursorDragKey || cursor > kCursorDragHandle) return;
  DragSelection(PointInt{point.x - last.x, point.y - last.y});
  if (animationWindow) animationWindow->InvalidateViews();
}

void ControlAnimationView::UpdateCursor(std::int32_t, const PointInt& point) { OnMouseHover(point); }

void ControlAnimationView::OnMouseHover(const PointInt& point) {
  if (!HasToolCursor()) return;
  // Asks HitTest to count all matches, so the cursor can tell one key or curve from several on top
  // of each other.
  bool many = true;
  const AnimationViewHit* hit = HitTest(point, many);
  std::int32_t cursor = 0;
  if (hit && hit->kind == AnimationViewHit::kCurve) cursor = many ? kCursorCurves : kCursorCurve;
  if (hit && hit->kind == AnimationViewHit::kKey) cursor = many ? kCursorKeys : kCursorKey;
  // Relies on the tangent kinds having the highest numbers.
  if (hit && hit->kind >= AnimationViewHit::kInTangent) cursor = kCursorHandle;
  SetCursorId(cursor);
}

bool ControlAnimationView::OnMouseWheel(std::int32_t, const PointInt&, std::int32_t delta) {
  // NavigateZoom negates y again, so a positive delta zooms in: 120 multiplies the value scale by
  // 1 / 1.36. With x at 0 the time zoom factor is 1.
  NavigateZoom(PointInt{0, -delta}, PointInt{0, 0});
  if (animationWindow) animationWindow->InvalidateViews();
  return true;
}

bool ControlAnimationView::OnKeyDown(std::int32_t, std::int32_t, bool) {
  // Shift changes what HitTest finds, so the cursor is chosen again without waiting for the mouse
  // to move. Returning false leaves the key unhandled.
  OnMouseHover(GetMousePosition());
  return false;
}

bool ControlAnimationView::OnKeyUp(std::int32_t, bool, std::int32_t) {
  OnMouseHover(GetMousePosition());
  return false;
}

}  // namespace QEL
