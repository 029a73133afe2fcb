/*
 * Tests the environment node's cube strip, its lat-long directions and the projection to spherical
 * harmonics, plus the image change counter of a texture. A strip is one bitmap with six square
 * faces stacked downwards, so a side of n needs 6 * n rows. Sampling goes from a direction to a
 * face and then to a texel; the projection adds a step in front that turns u and v into a
 * direction.
 */
#include "library/shading/NodeEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

#include "library/core/Rect.h"
#include "library/data/DataContainer.h"
#include "library/image/Bitmap.h"
#include "library/shading/Texture.h"

namespace QEL {
namespace {

// A strip whose faces have the colours (face / 8, 0, 0).
Bitmap* MakeFaceStrip(std::int32_t side) {
  Bitmap* strip = Bitmap::CreateNew(RGBAFloat, side, 6 * side);
  for (std::int32_t face = 0; face < 6; ++face) {
    // The corners are inclusive. With a side of 4, face 2 fills rows 8 to 11.
    strip->DrawFill(PointInt{0, face * side}, PointInt{side - 1, face * side + side - 1},
                    Color{face / 8.0, 0.0, 0.0, 1.0});
  }
  return strip;
}

// The component of largest size picks the face, and its sign picks one of the pair: +x and -x are
// 0 and 1, y gives 2 and 3, z gives 4 and 5. The small other components keep the sample away from
// the face's edges.
TEST(NodeEnvironmentTest, StripFacesFollowTheCubeAxes) {
  NodeEnvironment node;
  node.SetStrip(MakeFaceStrip(4));
  const struct {
    Vector direction;
    std::int32_t face;
  } cases[] = {
      {{1, 0.1, 0.2, 0}, 0}, {{-1, 0.1, 0.2, 0}, 1}, {{0.1, 1, 0.2, 0}, 2},
      {{0.1, -1, 0.2, 0}, 3}, {{0.1, 0.2, 1, 0}, 4}, {{0.1, 0.2, -1, 0}, 5},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(node.SampleStrip(c.direction).red, c.face / 8.0, 1e-6) << c.face;
  }
}

TEST(NodeEnvironmentTest, StripTexelsAreAddressedAsOnTheGpu) {
  // On the +x face, -z runs to the right and -y downwards.
  Bitmap* strip = Bitmap::CreateNew(RGBAFloat, 4, 24);
  strip->SetPixel(PointInt{3, 3}, Color{1, 0, 0, 1});
  strip->SetPixel(PointInt{0, 0}, Color{0, 1, 0, 1});
  NodeEnvironment node;
  node.SetStrip(strip);
  // The offset to the right is (0.9 + 1) / 2 = 0.95 of the face, and 0.95 * 4 = 3.8 falls in texel
  // 3; the same holds downwards. This reaches the red corner, and the opposite signs reach the
  // green one.
  EXPECT_EQ(node.SampleStrip(Vector{1, -0.9, -0.9, 0}).red, 1.0);
  EXPECT_EQ(node.SampleStrip(Vector{1, 0.9, 0.9, 0}).green, 1.0);
}

TEST(NodeEnvironmentTest, MissingOrShortStripSamplesBlack) {
  NodeEnvironment node;
  EXPECT_EQ(node.SampleEnvironment(0.3, 0.3, 0, 0, true).red, 0.0);
  // Four pixels wide needs 24 rows, so 20 rows cannot hold six faces and the sample is black.
  node.SetStrip(Bitmap::CreateNew(RGBAFloat, 4, 20));
  EXPECT_EQ(node.SampleStrip(Vector{1, 0, 0, 0}).red, 0.0);
}

// An environment lit by its strip, as the projection walks its coordinates.
class StripEnvironment : public NodeEnvironment {
 public:
  // The last three arguments are ignored; the colour depends on the direction alone.
  Color SampleLatLong(double u, double v, double, double, bool) override { return SampleStrip(DirectionOf(u, v)); }
};

TEST(NodeEnvironmentTest, ProjectionOfALitFacePointsAlongItsAxis) {
  // One white face: the band-1 coefficient of that axis carries the light, with the sign of
  // its basis function (-y, z, -x).
  const struct {
    std::int32_t face;
    std::int32_t coefficient;
    double sign;
  } cases[] = {{0, 3, -1}, {1, 3, 1}, {2, 1, -1}, {3, 1, 1}, {4, 2, 1}, {5, 2, -1}};
  // The settings are shared by the cases, while node, strip and sums are made afresh so that no
  // light carries over.
  DataContainer harmonics(u"", 0x200);
  harmonics.SetBool(kHarmonicsComputeId, true);
  harmonics.SetFloat64(kHarmonicsIntensityId, 1.0);
  for (const auto& c : cases) {
    StripEnvironment node;
    Bitmap* strip = Bitmap::CreateNew(RGBAFloat, 8, 48);
    strip->DrawFill(PointInt{0, c.face * 8}, PointInt{7, c.face * 8 + 7}, Color{1, 1, 1, 1});
    node.SetStrip(strip);
    CustomDataSphericalHarmonics sh;
    Array<Vector> sums;
    ComputeEnvironmentSH(sh, sums, &harmonics, node, false);
    // The sign turns the expected coefficient positive. Face 0 lies along +x and its basis
    // function is -x, so sh[3] is negative there. The other two band-1 terms cancel over the face
    // by symmetry and stay near 0.
    EXPECT_GT(sh[c.coefficient].red * c.sign, 0.05) << c.face;
    for (std::int32_t k : {1, 2, 3}) {
      if (k != c.coefficient) {
        EXPECT_LT(std::fabs(sh[k].red), 0.01) << c.face << " " << k;
      }
    }
  }
}

// v runs from y = -1 at 0 to y = 1 at 1, and halfway the direction is horizontal with length 1.
TEST(NodeEnvironmentTest, DirectionsCoverTheSphere) {
  const Vector top = NodeEnvironment::DirectionOf(0.0, 0.0);
  const Vector bottom = NodeEnvironment::DirectionOf(0.0, 1.0);
  EXPECT_NEAR(top.y, -1.0, 1e-12);
  EXPECT_NEAR(bottom.y, 1.0, 1e-12);
  const Vector equator = NodeEnvironment::DirectionOf(0.25, 0.5);
  EXPECT_NEAR(std::hypot(equator.x, equator.z), 1.0, 1e-12);
}

// Setting the first image and clearing it count as changes, but setting the bitmap that is already
// there does not, hence 2 after three calls.
TEST(TextureTest, ReplacingTheImageCountsAsAChange) {
  Texture texture;
  texture.SetImageBitmap(Bitmap::CreateNew(RGBA8, 2, 2));
  texture.SetImageBitmap(texture.GetImageBitmap());
  texture.SetImageBitmap(nullptr);
  EXPECT_EQ(texture.GetImageChangeCount(), 2);
  EXPECT_EQ(Texture::FromObject(&texture), &texture);
}

}  // namespace
}  // namespace QEL
