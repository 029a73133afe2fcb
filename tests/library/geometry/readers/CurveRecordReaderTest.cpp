/*
 * Writes one valid curve record, overwrites single fields at fixed byte offsets and reads the
 * result back. Bad fragment counts, degrees and array counts must make the read fail. Other odd
 * values are accepted and then bounded by Tessellate, and oversized capacities survive a round
 * trip unchanged. The offsets hold only for the exact curve that CurveRecord builds, so the two
 * must change together.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "RecordBytes.h"
#include "library/core/MemoryStream.h"
#include "library/geometry/CustomDataCurve.h"

namespace QEL {
namespace {

// One open fragment of three points with four samples. Offsets: fragment count 65, the
// fragment from 69 (degree at 74, points capacity and count at 102 and 106, points from
// 110, spans from 662, samples from 694), material at the end.
constexpr int kFragmentCount = 65;
constexpr int kInterpolation = 69;
// A single byte, which puts the degree at 73 + 1 = 74 and the integers after it off four-byte
// alignment.
constexpr int kClosed = 73;
constexpr int kDegree = 74;
constexpr int kSubdivision = 78;
constexpr int kCount = 82;
constexpr int kPointCapacity = 102;
constexpr int kPointCount = 106;
// Each array stores its capacity and then its count, four bytes later. Three points fill 110 to
// 662, or 184 bytes each, and two spans fill 670 to 694, or 12 bytes each.
constexpr int kSpanCount = 666;
constexpr int kSpanCapacity = 662;
constexpr int kSampleCount = 698;

std::vector<std::uint8_t> CurveRecord() {
  CustomDataCurve curve;
  auto* fragment = new CurveFragment;
  for (int i = 0; i < 3; ++i) {
    CurveControlPoint point;
    point.position = {double(i), double(i * i), 0, 1};
    fragment->points.Add(point);
  }
  fragment->interpolation = CurveFragment::Linear;
  fragment->points.Resize(3);
  // Needs the points and the interpolation set above: three points on an open linear curve give
  // two spans.
  fragment->RebuildSpans();
  // The samples are only resized, not computed, which fixes their number at 4 whatever
  // tessellation would give.
  fragment->samples.Resize(4);
  curve.GetFragments().Add(fragment);
  MemoryStream stream;
  curve.Write(stream);
  return RecordBytes::Of(stream);
}

using RecordBytes::Put;

// Reads into a new curve on each call, so no state carries over. The fragment count is reported
// after a failed read too.
bool ReadRecord(const std::vector<std::uint8_t>& bytes, int* fragments = nullptr) {
  CustomDataCurve curve;
  const bool ok = RecordBytes::ReadInto(bytes, curve);
  if (fragments) *fragments = curve.GetFragments().GetCount();
  return ok;
}

TEST(CurveRecordReader, TheUnchangedRecordReadsAndEveryTruncationFails) {
  const auto bytes = CurveRecord();
  std::int32_t spanCount = 0, sampleCount = 0;
  // Copied bytewise because the offsets are not aligned for an integer. The two counts confirm the
  // offsets, so a changed layout shows up here first.
  std::memcpy(&spanCount, &bytes[kSpanCount], 4);
  std::memcpy(&sampleCount, &bytes[kSampleCount], 4);
  ASSERT_EQ(spanCount, 2);
  ASSERT_EQ(sampleCount, 4);
  // 698 + 4 for the sample count, 4 * 104 for the samples and 8 for the material make 1126 bytes.
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kSampleCount + 4 + 4 * 104 + 8));
  int fragments = 0;
  EXPECT_TRUE(ReadRecord(bytes, &fragments));
  EXPECT_EQ(fragments, 1);
  // Tries each shorter length from 0, the empty record, to 1125.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    EXPECT_FALSE(ReadRecord(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + length))) << length;
  }
}

TEST(CurveRecordReader, BadCountsAndDegreesAreRefused) {
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> mutate;
  };
  // The huge point and sample counts raise the capacity as well, so that the count does not exceed
  // it and the refusal has to come from another check. A fragment count of 2 asks for a second
  // fragment where only the 8 material bytes are left.
  const Case cases[] = {
      {"huge fragment count", [](auto& b) { Put(b, kFragmentCount, 0x7FFFFFFF); }},
      {"negative fragment count", [](auto& b) { Put(b, kFragmentCount, -5); }},
      {"more fragments than stored", [](auto& b) { Put(b, kFragmentCount, 2); }},
      {"degree 0", [](auto& b) { Put(b, kDegree, 0); }},
      {"negative degree", [](auto& b) { Put(b, kDegree, -3); }},
      {"degree above the cap", [](auto& b) { Put(b, kDegree, CurveFragment::kMaximumDegree + 1); }},
      {"degree 20000", [](auto& b) { Put(b, kDegree, 20000); }},
      {"points above their capacity", [](auto& b) { Put(b, kPointCount, 17); }},
      {"negative point count", [](auto& b) { Put(b, kPointCount, -1); }},
      {"huge point count", [](auto& b) { Put(b, kPointCapacity, 0x7FFFFFFF), Put(b, kPointCount, 0x7FFFFFFF); }},
      {"huge sample count", [](auto& b) { Put(b, kSampleCount - 4, 0x7FFFFFFF), Put(b, kSampleCount, 0x7FFFFFFF); }},
  };
  for (const Case& c : cases) {
    auto bytes = CurveRecord();
    c.mutate(bytes);
    EXPECT_FALSE(ReadRecord(bytes)) << c.name;
  }
}

// The expected numbers come from the two linear spans: a huge count is held to 65 steps per span,
// 2 * 65 + 1 = 131 samples, and a negative one is raised to 1 step, 2 + 1 = 3. An open B-spline of
// degree 3 needs four control points, so three give no samples, while the closed one reuses its
// points and gives 4.
TEST(CurveRecordReader, StoredDegreesAndCountsAreBoundedWhenTessellated) {
  struct Case {
    const char* name;
    std::int32_t interpolation, subdivision, count, degree;
    bool closed;
    std::int32_t samples;
  } cases[] = {
      {"count 200000", CurveFragment::Linear, CurveFragment::FixedCount, 200000, 1, false, 2 * 65 + 1},
      {"count INT32_MAX", CurveFragment::Linear, CurveFragment::FixedCount, 0x7FFFFFFF, 1, false, 2 * 65 + 1},
      {"negative count", CurveFragment::Linear, CurveFragment::FixedCount, -7, 1, false, 2 + 1},
      {"count 200000 by length", CurveFragment::Linear, CurveFragment::UniformLength, 200000, 1, false, 2 * 65 + 1},
      {"closed degree above the point count", CurveFragment::BSpline, CurveFragment::ControlPoints, 8,
       CurveFragment::kMaximumDegree, true, 0},
      {"closed degree of the point count", CurveFragment::BSpline, CurveFragment::ControlPoints, 8, 3, true, 4},
      {"open degree above the point count", CurveFragment::BSpline, CurveFragment::ControlPoints, 8, 3, false, 0},
  };
  for (const Case& c : cases) {
    auto bytes = CurveRecord();
    Put(bytes, kInterpolation, c.interpolation);
    bytes[kClosed] = c.closed ? 1 : 0;
    Put(bytes, kDegree, c.degree);
    Put(bytes, kSubdivision, c.subdivision);
    Put(bytes, kCount, c.count);
    CustomDataCurve curve;
    // The read has to accept these values, since the limits under test are applied in Tessellate.
    ASSERT_TRUE(RecordBytes::ReadInto(bytes, curve)) << c.name;
    CurveFragment& fragment = *curve.GetFragments()[0];
    fragment.Tessellate(CurveNodeSettings{});
    EXPECT_EQ(fragment.samples.GetCount(), c.samples) << c.name;
  }
}

// Only the capacity is changed and the count still matches the stored elements, so the record is
// valid. The memory size must stay below 1 MiB, and writing must give back the same bytes,
// including the odd capacity.
TEST(CurveRecordReader, HugeStoredCapacitiesAreKeptButNotCountedAsMemory) {
  struct Case {
    const char* name;
    int offset;
  } cases[] = {{"points", kPointCapacity}, {"spans", kSpanCapacity}, {"samples", kSampleCount - 4}};
  for (const Case& c : cases) {
    auto bytes = CurveRecord();
    Put(bytes, c.offset, 0x7FFFFFFF);
    CustomDataCurve curve;
    ASSERT_TRUE(RecordBytes::ReadInto(bytes, curve)) << c.name;
    EXPECT_LT(curve.GetMemorySize(), 1 << 20) << c.name;
    MemoryStream written;
    ASSERT_TRUE(curve.Write(written)) << c.name;
    EXPECT_EQ(RecordBytes::Of(written), bytes) << c.name;
  }
}

}  // namespace
}  // namespace QEL
