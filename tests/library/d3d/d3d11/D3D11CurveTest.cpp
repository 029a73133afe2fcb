/*
 * Builds the vertex buffers of small hand-made curves, reads them back and compares vertex counts,
 * positions and colours with values worked out by hand. The first test goes through the drawn
 * curve, the second through the edit overlay, which keeps a pointer to its curve and is rebuilt
 * after the flags and weights change. Engine and device context come from the fixture, and the
 * scheme colours from a global setting that the second test must put back.
 */
#include "library/d3d/d3d11/D3D11Curve.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "EngineTargetFixture.h"
#include "library/d3d/d3d11/D3D11VertexBuffer.h"
#include "library/geometry/CustomDataCurve.h"

namespace QEL {
namespace {

class Curves : public test::EngineTarget {
 protected:
  std::vector<CurveVertex> Vertices(const D3D11VertexBuffer* buffer) { return ReadVertices<CurveVertex>(buffer); }
};

// A fragment of n samples along x with parameters 0 .. 1, and n control points.
CurveFragment* Fragment(std::int32_t n) {
  // The caller gets a bare pointer, adds it to a curve's fragment list and does not delete it.
  auto* fragment = new CurveFragment;
  fragment->samples.Resize(n);
  fragment->points.Resize(n);
  for (std::int32_t i = 0; i < n; ++i) {
    fragment->samples[i].position = {static_cast<double>(i), 0, 0, 1};
    fragment->samples[i].tangent = {1, 0, 0, 0};
    fragment->samples[i].normal = {0, 1, 0, 0};
    // With n = 3 the parameters are 0, 0.5 and 1; a lone sample takes 0, which avoids dividing by
    // zero.
    fragment->samples[i].parameter = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
    // Control points lie at y = 1 and samples at y = 0, so a vertex shows which of the two it came
    // from.
    fragment->points[i].position = {static_cast<double>(i), 1, 0, 1};
  }
  return fragment;
}

TEST_F(Curves, LinesJoinConsecutiveSamplesAndALoneSampleIsOnlyAPoint) {
  CustomDataCurve curve;
  curve.GetFragments().Add(Fragment(3));
  curve.GetFragments().Add(Fragment(1));
  D3D11Curve resource(engine, nullptr);
  D3D11Curve::Options options;
  options.showPoints = true;
  options.tangentWhiskers = true;
  // The alpha of 0.1 must not reach the vertices, which are expected to have alpha 1.
  options.nodeColor = {0.25, 0.5, 0.75, 0.1};
  options.displaySize = 2;
  resource.Build(curve, options, nullptr);
  ASSERT_TRUE(resource.IsReady());
  EXPECT_EQ(resource.GetBuffer(D3D11Curve::BufferSamples)->GetVertexCount(), 4);
  EXPECT_EQ(resource.GetBuffer(D3D11Curve::BufferLines)->GetVertexCount(), 4) << "two segments of the first fragment";
  // Each of the 3 + 1 samples gets a whisker of two vertices, the lone sample included.
  EXPECT_EQ(resource.GetBuffer(D3D11Curve::BufferTangents)->GetVertexCount(), 8);
  EXPECT_EQ(resource.GetBuffer(D3D11Curve::BufferNormals)->GetVertexBuffer(), nullptr) << "normal whiskers off";
  const auto lines = Vertices(resource.GetBuffer(D3D11Curve::BufferLines));
  ASSERT_EQ(lines.size(), 4u);
  // Each segment stores both its ends, 0-1 and then 1-2, so the middle sample appears twice.
  const float xs[4] = {0, 1, 1, 2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i].position[0], xs[i]);
    EXPECT_EQ(lines[i].color[0], 0.25f);
    EXPECT_EQ(lines[i].color[3], 1.0f) << "curve vertices are opaque";
  }
  const auto whiskers = Vertices(resource.GetBuffer(D3D11Curve::BufferTangents));
  ASSERT_EQ(whiskers.size(), 8u);
  EXPECT_FLOAT_EQ(whiskers[1].position[0], 3.0f) << "1.5 x the display size along the tangent";
  EXPECT_FLOAT_EQ(whiskers[1].color[1], 0.9f);

  // A curve without fragments leaves the resource not ready, yet Draw reports success: nothing to
  // draw is no failure.
  CustomDataCurve empty;
  D3D11Curve none(engine, nullptr);
  none.Build(empty, options, nullptr);
  EXPECT_FALSE(none.IsReady());
  EXPECT_TRUE(none.Draw(context));
}

TEST_F(Curves, TheEditOverlayWrapsSpansAndRampsByWeight) {
  CustomDataCurve curve;
  CurveFragment* fragment = Fragment(3);
  curve.GetFragments().Add(fragment);
  for (std::int32_t i = 0; i < 3; ++i) fragment->points[i].flags = D3D11CurveEdit::kPointShown;
  // Only the middle point shows handles: two lines make four vertices, and their outer ends make
  // two.
  fragment->points[1].flags |= D3D11CurveEdit::kPointHandles;
  fragment->points[1].inTangent = {-0.5, 0, 0, 0};
  fragment->points[1].outTangent = {0.5, 0, 0, 0};
  fragment->spans.Resize(1);
  // With three points, index 3 is one past the last and wraps to 0, so the span closes the
  // polygon.
  fragment->spans[0] = {2, 3, D3D11CurveEdit::kSpanShown};
  D3D11CurveEdit overlay(engine, &curve);
  ASSERT_TRUE(overlay.Rebuild(nullptr));
  ASSERT_TRUE(overlay.IsReady());
  EXPECT_EQ(overlay.GetBuffer(D3D11CurveEdit::BufferControlPoints)->GetVertexCount(), 3);
  EXPECT_EQ(overlay.GetBuffer(D3D11CurveEdit::BufferHandleLines)->GetVertexCount(), 4);
  EXPECT_EQ(overlay.GetBuffer(D3D11CurveEdit::BufferHandleEnds)->GetVertexCount(), 2);
  EXPECT_EQ(overlay.GetBuffer(D3D11CurveEdit::BufferCurveLines)->GetVertexCount(), 4);
  EXPECT_EQ(overlay.GetBuffer(D3D11CurveEdit::BufferCurveSamples)->GetVertexCount(), 3);
  const auto polygon = Vertices(overlay.GetBuffer(D3D11CurveEdit::BufferPolygon));
  ASSERT_EQ(polygon.size(), 2u);
  EXPECT_EQ(polygon[0].position[0], 2.0f) << "span (count - 1, count) runs from the last point";
  EXPECT_EQ(polygon[1].position[0], 0.0f) << "to the first";

  // With weights shown, points ramp from the plain to the selected colour whatever their flags.
  class Scheme : public D3D11EngineSettings {
   public:
    // Any other key answers green, so a lookup with the wrong key would show up in the green
    // channel.
    Color GetSchemeColor(std::int32_t key) const override {
      if (key == 0x8100) return {0, 0, 1, 0.5};
      if (key == 0x8200) return {1, 0, 0, 1};
      return {0, 1, 0, 1};
    }
  } scheme;
  SetD3D11EngineSettings(&scheme);
  fragment->flags = D3D11CurveEdit::kFragmentWeights;
  fragment->points[0].selectionWeight = 1;
  fragment->points[1].selectionWeight = 0.5;
  // Point 2 is flagged as selected but gets no weight; it must stay plain blue.
  fragment->points[2].flags |= D3D11CurveEdit::kPointSelected;
  // The result is kept and asserted only after the reset, because a failed ASSERT returns at once
  // and would leave the global setting pointing at the destroyed local scheme.
  const bool rebuilt = overlay.Rebuild(nullptr);
  SetD3D11EngineSettings(nullptr);
  ASSERT_TRUE(rebuilt);
  const auto points = Vertices(overlay.GetBuffer(D3D11CurveEdit::BufferControlPoints));
  ASSERT_EQ(points.size(), 3u);
  // Weight 0.5 mixes blue and red to (0.5, 0, 0.5). Alpha stays at the plain colour's 0.5 even at
  // full weight, although the selected colour has alpha 1.
  const float want[3][4] = {{1, 0, 0, 0.5f}, {0.5f, 0, 0.5f, 0.5f}, {0, 0, 1, 0.5f}};
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(points[i].color[c], want[i][c]) << "point " << i << " channel " << c;
  }
  EXPECT_TRUE(overlay.Draw(context));
}

}  // namespace
}  // namespace QEL
