/*
 * Checks how a displacement modifier moves the points of a flat grid by the colour of a linked
 * texture, which coordinates it samples, and when it runs again. The tests share one path: add a
 * grid, attach the modifier, link a texture that records its samples, write any settings, then
 * update the document and read the evaluated mesh. Links and settings must be in place before the
 * update, because the mesh read afterwards is the one that update built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "MeshModifierFixture.h"
#include "library/data/Link.h"

namespace QEL::test {
namespace {

class DisplaceModifierTest : public MeshModifierTest {
 protected:
  // The target is given by object id, and a null target becomes -1. A failed ASSERT_NE leaves this
  // helper only, so the calling test goes on.
  static void LinkTo(NodeModifierDisplace* displace, BaseClass* target, Document& document) {
    Link* link = displace->GetTextureLink();
    ASSERT_NE(link, nullptr);
    link->SetTarget(&document, target ? target->GetObjectId() : -1);
  }
};

// A white sample's offset: the brightness is the sum times 0.3333333, not an exact third.
constexpr double kWhite = (3.0 * 0.3333333 - 0.5) * 0.1;

TEST_F(DisplaceModifierTest, TheTextureColourMovesTheFlatGridByTheThresholdsAndDirection) {
  const struct {
    const char* name;
    bool textured;
    Color color;
    std::int32_t direction;
    double strength;
    double maximum;
    Vector offset;
  } cases[] = {
      {"no texture is black", false, {}, 0, 0.1, 1.0, {0.0, -0.05, 0.0, 0.0}},
      {"white along the normal", true, {1.0, 1.0, 1.0, 1.0}, 0, 0.1, 1.0, {0.0, kWhite, 0.0, 0.0}},
      {"white held at the centre", true, {1.0, 1.0, 1.0, 1.0}, 0, 0.1, 0.5,
       {0.0, (1.5 * 0.3333333 - 0.5) * 0.1, 0.0, 0.0}},
      {"negative strength", true, {1.0, 1.0, 1.0, 1.0}, 0, -0.1, 1.0, {0.0, -kWhite, 0.0, 0.0}},
      {"red as a vector", true, {1.0, 0.0, 0.0, 1.0}, 4, 0.1, 1.0, {0.05, -0.05, -0.05, 0.0}},
      {"white along x", true, {1.0, 1.0, 1.0, 1.0}, 1, 0.1, 1.0, {kWhite, 0.0, 0.0, 0.0}},
      {"white along z", true, {1.0, 1.0, 1.0, 1.0}, 3, 0.1, 1.0, {0.0, 0.0, kWhite, 0.0}},
      {"another direction", true, {1.0, 1.0, 1.0, 1.0}, 9, 0.1, 1.0, {0.0, 0.0, 0.0, 0.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Node* grid = AddFlatGrid();
    // Built before the modifier is attached, so it holds the undisplaced points that the offsets
    // are measured from.
    std::unique_ptr<CustomDataSurfacePoly> base = Build(grid);
    auto* displace = Attach<NodeModifierDisplace>(grid);
    if (c.textured) LinkTo(displace, AddTexture(c.color), document);
    DataContainer& values = *displace->GetLevel3Attributes();
    values.SetInt32(NodeModifierDisplace::kDirectionId, c.direction);
    values.SetFloat64(NodeModifierDisplace::kStrengthId, c.strength);
    values.SetFloat64(NodeModifierDisplace::kMaximumThresholdId, c.maximum);
    const CustomDataSurfacePoly& mesh = Evaluated(grid);
    ASSERT_TRUE(IsSound(mesh));
    const std::vector<Vector> points = Positions(mesh);
    // 16 segments make 17 points a side, and 17 * 17 = 289.
    ASSERT_EQ(points.size(), 289u);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Vector& from = base->GetChannel(0)->values[static_cast<std::int32_t>(i)];
      EXPECT_NEAR(points[i].x - from.x, c.offset.x, 1e-12);
      EXPECT_NEAR(points[i].y - from.y, c.offset.y, 1e-12);
      EXPECT_NEAR(points[i].z - from.z, c.offset.z, 1e-12);
      EXPECT_EQ(points[i].w, 1.0);
    }
  }
}

// Sampling goes by face corner, not by shared point: 256 quads * 4 corners = 1024 samples for 289
// points. Coordinates at the far edge are held at 0.9999, below 1.
TEST_F(DisplaceModifierTest, EveryCornerIsSampledOnceAndTheFarEdgeJustInside) {
  Node* grid = AddFlatGrid();
  auto* displace = Attach<NodeModifierDisplace>(grid);
  ColorTexture* texture = AddTexture({1.0, 1.0, 1.0, 1.0});
  LinkTo(displace, texture, document);
  Evaluated(grid);
  EXPECT_EQ(texture->samples.size(), 256u * 4u);
  bool farCorner = false;
  for (const Vector& s : texture->samples) {
    EXPECT_LE(s.x, 0.9999);
    EXPECT_LE(s.y, 0.9999);
    if (s.x == 0.9999 && s.y == 0.9999) farCorner = true;
  }
  EXPECT_TRUE(farCorner);
}

TEST_F(DisplaceModifierTest, ATargetThatIsNoTextureSamplesBlack) {
  Node* grid = AddFlatGrid();
  auto* displace = Attach<NodeModifierDisplace>(grid);
  Node* other = AddFlatGrid();
  LinkTo(displace, other, document);
  EXPECT_EQ(displace->GetTexture(), nullptr);
  EXPECT_NEAR(Positions(Evaluated(grid))[0].y, -0.05, 1e-12);
}

TEST_F(DisplaceModifierTest, AChangedLinkedTextureRunsOnlyTheDisplacementAgain) {
  Node* grid = AddFlatGrid();
  auto* displace = Attach<NodeModifierDisplace>(grid);
  ColorTexture* linked = AddTexture({1.0, 1.0, 1.0, 1.0});
  ColorTexture* unlinked = AddTexture({1.0, 1.0, 1.0, 1.0});
  LinkTo(displace, linked, document);
  Evaluated(grid);
  EXPECT_NEAR(Positions(*static_cast<CustomDataSurfacePoly*>(grid->GetEvaluatedGeometry()))[0].y, kWhite, 1e-12);

  // Marks the end of the event list, so that the counts below cover the next update alone. That
  // update is called directly, since Evaluated would raise all flags on the grid and hide what the
  // texture alone causes.
  std::int32_t first = events.GetListedCount();
  unlinked->SetChangeFlags(Texture::kChangeFlag);
  Library().Update();
  EXPECT_EQ(CountEvents(first, u"Modifier Displace"), 0);
  EXPECT_EQ(CountEvents(first, u"Surface Poly Plane"), 0);

  first = events.GetListedCount();
  // The colour is a plain field, so assigning it signals nothing; the change flag on the next line
  // does.
  linked->color = Color{0.0, 0.0, 0.0, 1.0};
  linked->SetChangeFlags(Texture::kChangeFlag);
  Library().Update();
  EXPECT_EQ(CountEvents(first, u"Modifier Displace"), 1);
  EXPECT_EQ(CountEvents(first, u"Surface Poly Plane"), 0);
  EXPECT_NEAR(Positions(*static_cast<CustomDataSurfacePoly*>(grid->GetEvaluatedGeometry()))[0].y, -0.05, 1e-12);
}

// The grid spans x from -2 to 2 and its owner is moved by 10. Coordinates 1 sample from the
// object's own -2, while coordinates 2 sample from -2 + 10 = 8.
TEST_F(DisplaceModifierTest, WorldCoordinatesFollowTheOwnerAndObjectOnesDoNot) {
  const struct {
    std::int32_t coordinates;
    double sampledX;
  } cases[] = {{1, -2.0}, {2, 8.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.coordinates);
    Node* grid = AddFlatGrid();
    grid->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{10.0, 0.0, 0.0, 1.0});
    auto* displace = Attach<NodeModifierDisplace>(grid);
    ColorTexture* texture = AddTexture({1.0, 1.0, 1.0, 1.0});
    LinkTo(displace, texture, document);
    displace->GetLevel3Attributes()->SetInt32(NodeModifierDisplace::kCoordinatesId, c.coordinates);
    Evaluated(grid);
    // Without samples the minimum below would stay at its starting value of 1e9.
    ASSERT_FALSE(texture->samples.empty());
    double smallest = 1e9;
    for (const Vector& s : texture->samples) smallest = std::min(smallest, s.x);
    EXPECT_DOUBLE_EQ(smallest, c.sampledX);
  }
}

}  // namespace
}  // namespace QEL::test
