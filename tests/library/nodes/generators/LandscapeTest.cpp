/*
 * Tests how a landscape turns a flat grid into heights, from noise settings or from a linked
 * texture. The fixture makes one landscape node; most tests write its attributes, call Build and
 * read channel 0 for positions and channel 5 for the coordinates where the height was sampled.
 * Both channels are read at the same index, so the tests count on one texture value per vertex in
 * the same order. The last test goes through the library update instead, to see that a texture
 * edit reaches the node's own mesh.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Link.h"
#include "library/data/Noise.h"
#include "library/nodes/generators/NodeSurfacePolyLandscape.h"
#include "library/shading/Texture.h"

namespace QEL::test {

namespace {

// A texture of one colour.
class FlatTexture : public Texture {
 public:
  Color SampleRaw(double, double, double) override { return color; }
  // Public so that a test can change the colour between builds; the assignment alone notifies
  // nobody.
  Color color{1.0, 1.0, 1.0, 1.0};
};

// A texture whose colour is the coordinate it is sampled at.
class CoordinateTexture : public Texture {
 public:
  // Copying w into blue lets the height reveal the third coordinate as well as u and v.
  Color SampleRaw(double u, double v, double w) override { return Color{u, v, w, 1.0}; }
};

class LandscapeTest : public GeneratorTest {
 protected:
  void SetUp() override {
    GeneratorTest::SetUp();
    RegisterSurfacePrimitives();
    // The test textures declare no class id of their own, so the Texture class has to be
    // registered for them.
    if (!FindClassInfo(Texture::kClassId))
      RegisterClass(u"Texture", u"Texture", Texture::kClassId, -1, Texture::NewObject, Texture::BuildAttributeTemplate);
    landscape = Add<NodeSurfacePolyLandscape>();
    ASSERT_NE(landscape, nullptr);
  }

  template <typename Kind>
  Kind* AddTexture() {
    // The document is set before Init and the library receives the texture last. The test keeps
    // the pointer for use and does not delete it.
    auto* texture = new Kind;
    texture->SetDocument(&document, nullptr);
    EXPECT_TRUE(texture->Init());
    Library().AddObject(texture, nullptr);
    return texture;
  }

  void Link(BaseClass* texture) {
    // Inside this class the plain name Link means the method, so the type needs its namespace.
    QEL::Link* link = Values(landscape).GetLink(NodeSurfacePolyLandscape::kTextureLinkId);
    ASSERT_NE(link, nullptr);
    link->SetTarget(&document, texture ? texture->GetObjectId() : -1);
  }

  static void Range(const CustomDataSurfacePoly& mesh, std::int32_t axis, double& low, double& high) {
    // Starting from reversed infinities lets the first value replace both limits. A mesh without
    // vertices leaves low above high. NaN values are passed over by these comparisons, so this is
    // no substitute for IsSound.
    low = std::numeric_limits<double>::infinity();
    high = -low;
    const SurfaceChannel& positions = *mesh.GetChannel(0);
    for (std::int32_t i = 0; i < positions.values.GetCount(); ++i) {
      const Vector& p = positions.values[i];
      const double v = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }

  NodeSurfacePolyLandscape* landscape = nullptr;
};

TEST_F(LandscapeTest, DefaultsAreACentredGridOfNoiseHeightsInTheUnitRange) {
  const std::int32_t first = events.GetListedCount();
  auto mesh = Build(landscape);
  ASSERT_TRUE(IsSound(*mesh));
  const MeshCounts counts = CountsOf(*mesh);
  // 64 segments each way give 65 * 65 = 4225 vertices and 64 * 64 = 4096 quads.
  EXPECT_EQ(counts.vertices, 4225);
  EXPECT_EQ(counts.faces, 4096);
  EXPECT_EQ(counts.triangles, 0);
  for (std::int32_t f = 0; f < counts.faces; ++f) ASSERT_EQ(mesh->GetFaces()[f].shadingGroup, 1);
  double low, high;
  Range(*mesh, 0, low, high);
  EXPECT_DOUBLE_EQ(low, -2.0);
  EXPECT_DOUBLE_EQ(high, 2.0);
  Range(*mesh, 2, low, high);
  EXPECT_DOUBLE_EQ(low, -2.0);
  EXPECT_DOUBLE_EQ(high, 2.0);
  Range(*mesh, 1, low, high);
  EXPECT_GE(low, 0.0);
  EXPECT_LE(high, 1.0);
  // The range test alone would accept a flat plane, so the heights must also differ.
  EXPECT_LT(low, high);
  const std::vector<EventRecord> logged = EventsSince(first);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].source, String(u"Surface Poly Landscape"));
  // The faces carry group number 1, while the name is looked up at index 0.
  EXPECT_EQ(static_cast<NodeSurfacePoly*>(landscape)->GetShadingGroupName(0), String(u"Main Surface"));
}

TEST_F(LandscapeTest, NoiseHeightsFollowTheSettingsAndTheLimits) {
  Values(landscape).SetFloat64(NodeSurfacePolyLandscape::kNoiseScaleId, 2.5);
  // The fraction is dropped: 3.9 is expected to act as a noise depth of 3, as set below.
  Values(landscape).SetFloat64(NodeSurfacePolyLandscape::kNoiseRoughnessId, 3.9);
  auto mesh = Build(landscape);
  // Builds the expected noise independently from the node's noise container, then overrides the
  // fields that the landscape supplies itself.
  std::unique_ptr<NoiseParameters> noise(Noise::CreateParameters(
      *Values(landscape).GetContainer(NodeSurfacePolyLandscape::kNoiseId)));
  noise->amplitude = 0.25;
  noise->frequency = 2.5;
  noise->depth = 3;
  const SurfaceChannel& positions = *mesh->GetChannel(0);
  const SurfaceChannel& texture = *mesh->GetChannel(5);
  for (std::int32_t i : {0, 17, 2000, 4224}) {
    // Noise is sampled at the texture coordinate, not at the x and z position, so it does not
    // depend on the terrain's size.
    const double h = Noise::Fractal2D(*noise, 0.0, texture.values[i].x, texture.values[i].y);
    EXPECT_DOUBLE_EQ(positions.values[i].y, std::clamp(h, 0.0, 1.0)) << i;
  }
  // A lower limit above the upper one: the upper one wins everywhere.
  Values(landscape).SetFloat64(NodeSurfacePolyLandscape::kNoiseLowerLimitId, 0.6);
  Values(landscape).SetFloat64(NodeSurfacePolyLandscape::kNoiseUpperLimitId, 0.4);
  Values(landscape).SetFloat64(NodeSurfacePolyLandscape::kHeightId, 2.0);
  mesh = Build(landscape);
  double low, high;
  Range(*mesh, 1, low, high);
  // Raising to the lower limit first and then capping gives min(max(h, 0.6), 0.4) = 0.4 for any h,
  // and a height of 2 makes it 0.8.
  EXPECT_DOUBLE_EQ(low, 0.8);
  EXPECT_DOUBLE_EQ(high, 0.8);
}

TEST_F(LandscapeTest, ALinkedTextureGivesTheHeightsWithoutLimits) {
  auto* flat = AddTexture<FlatTexture>();
  Link(flat);
  Values(landscape).SetFloat64(NodeSurfacePolyLandscape::kHeightId, 3.0);
  // Would cap the heights at 0.2 * 3 = 0.6 if it applied to textures; the white case expects
  // almost 3.
  Values(landscape).SetFloat64(NodeSurfacePolyLandscape::kNoiseUpperLimitId, 0.2);
  const struct {
    Color color;
    double y;
  } cases[] = {
      {{1.0, 1.0, 1.0, 1.0}, 3.0 * 3.0 * 0.3333333},
      {{0.0, 0.0, 0.0, 1.0}, 0.0},
      {{0.3, 0.0, 0.0, 1.0}, 0.3 * 0.3333333 * 3.0},
  };
  for (const auto& c : cases) {
    flat->color = c.color;
    auto mesh = Build(landscape);
    double low, high;
    Range(*mesh, 1, low, high);
    EXPECT_DOUBLE_EQ(low, c.y);
    EXPECT_DOUBLE_EQ(high, c.y);
  }
  // Each vertex samples its own texture coordinate, wrapped into [0, 1).
  auto* coordinates = AddTexture<CoordinateTexture>();
  Link(coordinates);
  auto mesh = Build(landscape);
  const SurfaceChannel& positions = *mesh->GetChannel(0);
  const SurfaceChannel& texture = *mesh->GetChannel(5);
  // With 65 vertices in a row these are the first vertex, its neighbour, one step in both
  // directions, the centre (32 * 65 + 32) and the last.
  for (std::int32_t i : {0, 1, 66, 2112, 4224}) {
    const double s = std::fmod(texture.values[i].x, 1.0);
    const double t = std::fmod(texture.values[i].y, 1.0);
    // The 0.5 is the third coordinate passed to the texture. For s = 0.25 and t = 0.5 the height
    // is 1.25 * 0.3333333 * 3, just under 1.25.
    EXPECT_DOUBLE_EQ(positions.values[i].y, (s + t + 0.5) * 0.3333333 * 3.0) << i;
  }
  // A link to something that is no texture, or to a deleted one, falls back to the noise.
  Node* other = document.Add(ClassId::Node);
  Link(other);
  auto noise = Build(landscape);
  Link(nullptr);
  auto none = Build(landscape);
  EXPECT_EQ(positions.values.GetCount(), noise->GetChannel(0)->values.GetCount());
  for (std::int32_t i = 0; i < positions.values.GetCount(); ++i) {
    ASSERT_EQ(noise->GetChannel(0)->values[i].y, none->GetChannel(0)->values[i].y);
    // Back on noise, the upper limit of 0.2 applies again and is scaled by the height of 3.
    ASSERT_LE(none->GetChannel(0)->values[i].y, 3.0 * 0.2);
  }
}

TEST_F(LandscapeTest, OriginCornerAndNegativeExtentsKeepTheFacesUp) {
  const struct {
    double width;
    double depth;
    bool centred;
    double xLow, xHigh, zLow, zHigh;
  } cases[] = {
      {4.0, 4.0, false, 0.0, 4.0, 0.0, 4.0},
      {-4.0, 4.0, true, -2.0, 2.0, -2.0, 2.0},
      {4.0, -3.0, true, -2.0, 2.0, -1.5, 1.5},
      {-4.0, -4.0, true, -2.0, 2.0, -2.0, 2.0},
  };
  // Flat terrain makes the sign of y in a normal depend on the winding alone.
  Values(landscape).SetFloat64(NodeSurfacePolyLandscape::kHeightId, 0.0);
  Values(landscape).SetInt32(NodeSurfacePolyLandscape::kWidthSegmentsId, 16);
  Values(landscape).SetInt32(NodeSurfacePolyLandscape::kDepthSegmentsId, 16);
  for (const auto& c : cases) {
    // Gives a different label for each row: 44, -36, 37 and -44.
    SCOPED_TRACE(c.width * 10 + c.depth);
    Values(landscape).SetFloat64(NodeSurfacePolyLandscape::kWidthId, c.width);
    Values(landscape).SetFloat64(NodeSurfacePolyLandscape::kDepthId, c.depth);
    Values(landscape).SetBool(NodeSurfacePolyLandscape::kOriginCenterId, c.centred);
    auto mesh = Build(landscape);
    double low, high;
    Range(*mesh, 0, low, high);
    EXPECT_DOUBLE_EQ(low, c.xLow);
    EXPECT_DOUBLE_EQ(high, c.xHigh);
    Range(*mesh, 2, low, high);
    EXPECT_DOUBLE_EQ(low, c.zLow);
    EXPECT_DOUBLE_EQ(high, c.zHigh);
    for (std::int32_t f = 0; f < mesh->GetFaces().GetCount(); ++f) ASSERT_GT(FaceNormal(*mesh, f).y, 0.0) << f;
    // Vertex normals come from the mesh itself, so they are checked apart from the face winding.
    for (std::int32_t v = 0; v < mesh->GetChannel(0)->values.GetCount(); ++v)
      ASSERT_GT(mesh->GetVertexNormal(v).y, 0.0) << v;
  }
}

TEST_F(LandscapeTest, StoredValuesOutsideTheirRangesBuildSafely) {
  const struct {
    double segments;
    double roughness;
    std::int32_t vertices;
  } cases[] = {{0, 1e9, 17 * 17}, {-5, std::numeric_limits<double>::quiet_NaN(), 17 * 17}, {1e6, -3, 513 * 513}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.segments);
    Values(landscape).SetInt32(NodeSurfacePolyLandscape::kWidthSegmentsId, static_cast<std::int32_t>(c.segments));
    Values(landscape).SetInt32(NodeSurfacePolyLandscape::kDepthSegmentsId, static_cast<std::int32_t>(c.segments));
    Values(landscape).SetFloat64(NodeSurfacePolyLandscape::kNoiseRoughnessId, c.roughness);
    // An infinite height must still give finite positions, since IsSound rejects anything else.
    Values(landscape).SetFloat64(NodeSurfacePolyLandscape::kHeightId, std::numeric_limits<double>::infinity());
    auto mesh = Build(landscape);
    EXPECT_TRUE(IsSound(*mesh));
    EXPECT_EQ(CountsOf(*mesh).vertices, c.vertices);
  }
  // The limits apply while building; the stored attribute keeps the value that was set.
  EXPECT_EQ(Values(landscape).GetFloat64(NodeSurfacePolyLandscape::kNoiseRoughnessId), -3.0);
}

TEST_F(LandscapeTest, ATextureEditRebuildsTheTerrain) {
  auto* flat = AddTexture<FlatTexture>();
  Link(flat);
  Library().SetOrderDirty();
  Library().Update();
  ASSERT_TRUE(landscape->DependsOn(flat));
  ASSERT_NE(landscape->GetMesh(), nullptr);
  EXPECT_DOUBLE_EQ(landscape->GetMesh()->GetChannel(0)->values[0].y, 3.0 * 0.3333333);
  flat->color = Color{0.0, 0.0, 0.0, 1.0};
  // Read after the first update, so only the rebuild caused by the edit is counted.
  const std::int32_t first = events.GetListedCount();
  // Changing the colour field sends no signal, so the flag is what tells the library that
  // dependents need a rebuild. The links are unchanged, so the order need not be marked dirty
  // again.
  flat->SetChangeFlags(Texture::kChangeFlag);
  Library().Update();
  EXPECT_EQ(landscape->GetMesh()->GetChannel(0)->values[0].y, 0.0);
  const std::vector<EventRecord> logged = EventsSince(first);
  // Exactly one event: the edit must cause a rebuild, and must not cause it twice.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].source, String(u"Surface Poly Landscape"));
}

}  // namespace

}  // namespace QEL::test
