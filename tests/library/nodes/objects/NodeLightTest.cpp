/*
 * Checks the light node from its attributes to the values a renderer consumes: angle limits,
 * enabled rows, shading constants, ambient sum, symbols, picking, bounds and its link to Direct3D
 * resources. The light type decides nearly everything, so many tests loop over a table, rewrite
 * the attributes of one light and compare the outcome. Ambient lights report through
 * GetAmbientContribution, other types through GetConstants. The last tests create the resource
 * registry themselves before they use resource ids, and the order of those calls matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ObjectsFixture.h"
#include "support/TestView.h"
#include "library/core/PickHitList.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/view/PickRequest.h"

namespace QEL::test {
namespace {

using NodeLightTest = ObjectsTest;

TEST_F(NodeLightTest, NewLightIsAWhitePointLightWithShadows) {
  auto* light = AddUnder<NodeLight>(nullptr, NodeLight::kClassId);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->GetType(), NodeLight::kPoint);
  EXPECT_EQ(light->GetMaxRange(), 100.0);
  EXPECT_EQ(light->GetAttenuationIntensity(), 1.0);
  EXPECT_EQ(Own(light)->GetInt32(NodeLight::kDecayTypeId), 2);
  EXPECT_TRUE(light->IsShadowEnabled());
  EXPECT_EQ(light->GetSpotlightConeAngle(), 30.0);
  EXPECT_EQ(light->GetSpotlightPenumbraAngle(), 45.0);
  // -1 stands for no GPU record yet; the last test expects another value once the engine has
  // updated its lights.
  EXPECT_EQ(light->GetResourceId(), -1);
  EXPECT_EQ(light->GetIconId(), 82);
  EXPECT_EQ(light->GetNearPlane(), 0.1);
  EXPECT_EQ(light->GetFarPlane(), 1000.0);
  // The field of view equals the penumbra angle of 45 degrees, not the cone angle of 30, so a
  // projection built from it spans the whole lit area.
  EXPECT_EQ(light->GetFieldOfView(), 45.0);
}

// The angle just edited wins and the other one gives way. A cone of 60 pushes the penumbra from 45
// up to 60; a penumbra of 20 pulls the cone from 30 down to 20. The other two rows cause no
// conflict and must leave the second angle alone.
TEST_F(NodeLightTest, EditingEitherAngleKeepsTheConeInsideThePenumbra) {
  auto* light = AddUnder<NodeLight>(nullptr, NodeLight::kClassId);
  struct Case {
    std::int32_t edited;
    double value;
    double cone, penumbra;
  } cases[] = {
      {NodeLight::kConeAngleId, 60.0, 60.0, 60.0},
      {NodeLight::kPenumbraAngleId, 20.0, 20.0, 20.0},
      {NodeLight::kConeAngleId, 10.0, 10.0, 45.0},
      {NodeLight::kPenumbraAngleId, 90.0, 30.0, 90.0},
  };
  for (const Case& c : cases) {
    // Both angles go back to 30 and 45 for each case, since the call below changes the stored
    // values.
    Own(light)->SetFloat64(NodeLight::kConeAngleId, 30.0);
    Own(light)->SetFloat64(NodeLight::kPenumbraAngleId, 45.0);
    Own(light)->SetFloat64(c.edited, c.value);
    // The id tells the light which angle was edited and therefore which one to keep.
    light->OnAttributesChanged(c.edited);
    EXPECT_EQ(light->GetSpotlightConeAngle(), c.cone) << std::hex << c.edited << " " << c.value;
    EXPECT_EQ(light->GetSpotlightPenumbraAngle(), c.penumbra) << std::hex << c.edited << " " << c.value;
  }
}

TEST_F(NodeLightTest, RowsAreEnabledByTypeAndShadowSwitches) {
  auto* light = AddUnder<NodeLight>(nullptr, NodeLight::kClassId);
  // Types are 0 ambient, 1 point, 2 spot and 3 directional. The rows come in pairs that differ in
  // one setting: the fade distance needs the fade model and is refused for directional lights, and
  // the filter search needs filter type 2, while type 1 is enough for the randomize row.
  struct Case {
    std::int32_t type;
    bool fadeModel;
    std::int32_t filter;
    std::int32_t id;
    bool enabled;
  } cases[] = {
      {0, false, 0, NodeLight::kMaxRangeId, false},       {0, false, 0, NodeLight::kIntensityId, true},
      {0, false, 0, NodeLight::kDecayTypeId, false},      {0, false, 0, NodeLight::kConeAngleId, false},
      {0, false, 0, NodeLight::kEnableShadowsId, false},  {1, false, 0, NodeLight::kMaxRangeId, true},
      {3, false, 0, NodeLight::kMaxRangeId, false},       {2, false, 0, NodeLight::kDepthId, true},
      {1, false, 0, NodeLight::kFadeDistanceId, false},   {1, true, 0, NodeLight::kFadeDistanceId, true},
      {3, true, 0, NodeLight::kFadeDistanceId, false},    {3, false, 0, NodeLight::kShadowMapSizeId, true},
      {2, false, 0, NodeLight::kShadowMapSizeId, false},  {3, false, 0, NodeLight::kShadowMapBoundaryId, true},
      {1, false, 2, NodeLight::kFilterSearchId, true},    {1, false, 1, NodeLight::kFilterSearchId, false},
      {1, false, 0, NodeLight::kFilterSamplesId, false},  {1, false, 1, NodeLight::kFilterRandomizeId, true},
      {0, false, 0, NodeLight::kTypeId, true},            {0, false, 0, Node::kColorId, true},
  };
  for (const Case& c : cases) {
    // The three settings that steer the rows are written for each case, so no state is carried
    // over from the row before.
    Own(light)->SetInt32(NodeLight::kTypeId, c.type);
    Own(light)->SetBool(NodeLight::kFadeDistanceModelId, c.fadeModel);
    Own(light)->SetInt32(NodeLight::kFilterTypeId, c.filter);
    EXPECT_EQ(light->IsAttributeEnabled(c.id), c.enabled) << "type " << c.type << " id " << std::hex << c.id;
  }
  // Both shadow switches gate the shadow rows of a directional light.
  Own(light)->SetInt32(NodeLight::kTypeId, 3);
  Own(light)->SetBool(NodeLight::kShadowMapEnabledId, false);
  EXPECT_FALSE(light->IsAttributeEnabled(NodeLight::kShadowMapSizeId));
  // The first switch is turned on again so that the second one is tested alone. With shadows off
  // in general, the row of the first switch is disabled too.
  Own(light)->SetBool(NodeLight::kShadowMapEnabledId, true);
  Own(light)->SetBool(NodeLight::kEnableShadowsId, false);
  EXPECT_FALSE(light->IsAttributeEnabled(NodeLight::kShadowMapBoundaryId));
  EXPECT_FALSE(light->IsAttributeEnabled(NodeLight::kShadowMapEnabledId));
}

// The resolution is 64 doubled index times, so index 4 gives 1024 and 6 gives 4096; other indexes
// fall back to 512. The filter count is index + 2 from 0 to 14 and falls back to 2. Index 7 shows
// that the two ranges differ: it is too large for a resolution, yet still gives 9 taps.
TEST_F(NodeLightTest, ShadowHelpersMapTheirIndexes) {
  struct Case {
    std::int32_t index, resolution, taps;
  } cases[] = {{0, 64, 2}, {1, 128, 3}, {2, 256, 4}, {3, 512, 5}, {4, 1024, 6}, {6, 4096, 8},
               {7, 512, 9}, {14, 512, 16}, {15, 512, 2}, {-1, 512, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(NodeLight::GetShadowMapResolution(c.index), c.resolution) << c.index;
    EXPECT_EQ(NodeLight::GetShadowFilterCount(c.index), c.taps) << c.index;
  }
}

TEST_F(NodeLightTest, IconsFollowTheType) {
  auto* light = AddUnder<NodeLight>(nullptr, NodeLight::kClassId);
  // Type 4 does not exist and has to give -1 instead of the icon of some other type.
  const std::int32_t icons[][2] = {{0, 80}, {1, 82}, {2, 83}, {3, 81}, {4, -1}};
  for (const auto& icon : icons) {
    Own(light)->SetInt32(NodeLight::kTypeId, icon[0]);
    EXPECT_EQ(light->GetIconId(), icon[1]) << icon[0];
  }
}

// Without the fade model, 1 / intensity = 0.5 goes into the one coefficient that the decay type
// selects. With it, the constant term is 1 / (2 * 4) = 0.125, and the linear or quadratic term is
// that value divided by the distance or its square: 0.125 / 4 = 0.03125 and 0.125 / 16 =
// 0.0078125.
TEST_F(NodeLightTest, RendererConstantsFollowTheAttenuationRules) {
  auto* light = AddUnder<NodeLight>(nullptr, NodeLight::kClassId);
  Own(light)->SetFloat64(NodeLight::kIntensityId, 2.0);
  Own(light)->SetFloat64(NodeLight::kFadeDistanceId, 4.0);
  struct Case {
    bool fade;
    std::int32_t decay;
    double c0, c1, c2;
  } cases[] = {{false, 0, 0.5, 0, 0},        {false, 1, 0, 0.5, 0},     {false, 2, 0, 0, 0.5},
               {true, 0, 0.125, 0, 0},       {true, 1, 0.125, 0.03125, 0}, {true, 2, 0.125, 0, 0.0078125}};
  for (const Case& c : cases) {
    Own(light)->SetBool(NodeLight::kFadeDistanceModelId, c.fade);
    Own(light)->SetInt32(NodeLight::kDecayTypeId, c.decay);
    LightConstants constants;
    // The second argument is the index of the shadow map resolution. 3 stands for 512, which is
    // why the texel size below is 4 / 512.
    light->GetConstants(constants, 3);
    EXPECT_DOUBLE_EQ(constants.attenuation[0], c.c0) << c.fade << c.decay;
    EXPECT_DOUBLE_EQ(constants.attenuation[1], c.c1) << c.fade << c.decay;
    EXPECT_DOUBLE_EQ(constants.attenuation[2], c.c2) << c.fade << c.decay;
    EXPECT_EQ(constants.shadowKind, 1);
    EXPECT_EQ(constants.texelSize, 4.0 / 512);
  }
}

TEST_F(NodeLightTest, SpotConstantsHaveConeLimitsAndAPerspectiveShadow) {
  auto* light = AddUnder<NodeLight>(nullptr, NodeLight::kClassId);
  Own(light)->SetInt32(NodeLight::kTypeId, NodeLight::kSpot);
  Update();
  LightConstants c;
  light->GetConstants(c, 5);
  // The stored angles are full openings, while the constants hold cosines of the half angles: 30
  // degrees gives cos(15), 45 gives cos(22.5). The inner limit is therefore the larger number.
  EXPECT_NEAR(c.innerCone, std::cos(15.0 * std::acos(-1.0) / 180.0), 1e-12);
  EXPECT_NEAR(c.outerCone, std::cos(22.5 * std::acos(-1.0) / 180.0), 1e-12);
  EXPECT_EQ(c.shadowKind, 2);
  // This points against the beam: the cone of such a light is drawn towards +z, and the constant
  // holds the direction back to the light.
  EXPECT_VECTOR_NEAR(c.direction, 0, 0, -1);
  EXPECT_DOUBLE_EQ(c.depthBias, 0.1 * 0.1 / 100.0);
  // Index 5 stands for 64 * 32 = 2048 texels.
  EXPECT_EQ(c.texelSize, 4.0 / 2048);
  // Equal angles keep the outer limit just outside the inner one.
  Own(light)->SetFloat64(NodeLight::kPenumbraAngleId, 30.0);
  light->GetConstants(c, 5);
  // Both half angles are now 15 degrees, so the cosines would be equal. The gap of 0.001 keeps the
  // difference between the limits from becoming zero.
  EXPECT_NEAR(c.innerCone - c.outerCone, 0.001, 1e-12);
}

// Zero, NaN, infinite and unknown settings are written straight into the container, and whatever
// GetConstants returns must still be finite. OnAttributesChanged is not called, so the angles
// arrive without the correction that an edit would bring.
TEST_F(NodeLightTest, DegenerateStoredValuesGiveFiniteConstants) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  auto* light = AddUnder<NodeLight>(nullptr, NodeLight::kClassId);
  // The rows cover zero intensity and zero fade distance (both are divisors), a range of 0 or of
  // 0.01, which is below the near plane of 0.1, a decay type of 7, an unusable shadow size for
  // directional lights, and broken colour parts.
  struct Case {
    std::int32_t type;
    bool fade;
    std::int32_t decay;
    double intensity, fadeDistance, range, penumbra, shadowSize, red;
  } cases[] = {{1, false, 2, 0.0, 1.0, 100, 45, 16, 1},    {1, true, 2, 0.0, 0.0, 100, 45, 16, 1},
               {1, true, 1, 1.0, 0.0, 100, 45, 16, 1},     {2, false, 2, 1.0, 1.0, 0.0, 45, 16, 1},
               {3, false, 2, 1.0, 1.0, 0.0, 45, 16, 1},    {2, false, 2, 1.0, 1.0, 0.01, 0.0, 16, 1},
               {1, false, 7, 1.0, 1.0, 100, 45, 16, 1},    {1, false, 2, kNaN, 1.0, 100, 45, 16, 1},
               {1, true, 2, kNaN, kNaN, 100, 45, 16, 1},   {1, true, 1, 1.0, kNaN, 100, 45, 16, 1},
               {2, false, 2, 1.0, 1.0, kNaN, kNaN, 16, 1}, {3, false, 2, kNaN, 1.0, 100, 45, 16, 1},
               {3, false, 2, kInf, 1.0, 100, 45, 16, 1},   {3, false, 2, 1.0, 1.0, 100, 45, 0.0, 1},
               {3, false, 2, 1.0, 1.0, 100, 45, kNaN, 1},  {3, false, 2, 1.0, 1.0, 100, 45, -kInf, 1},
               {3, false, 2, 1.0, 1.0, 100, 45, 16, kNaN}, {1, false, 2, 1.0, 1.0, 100, 45, 16, kInf}};
  for (const Case& c : cases) {
    // The same light serves all rows, so each pass writes the full set of values; a NaN left from
    // one row would otherwise spoil the next.
    DataContainer* own = Own(light);
    own->SetInt32(NodeLight::kTypeId, c.type);
    own->SetBool(NodeLight::kFadeDistanceModelId, c.fade);
    own->SetInt32(NodeLight::kDecayTypeId, c.decay);
    own->SetFloat64(NodeLight::kIntensityId, c.intensity);
    own->SetFloat64(NodeLight::kFadeDistanceId, c.fadeDistance);
    own->SetFloat64(NodeLight::kMaxRangeId, c.range);
    own->SetFloat64(NodeLight::kConeAngleId, 0.0);
    own->SetFloat64(NodeLight::kPenumbraAngleId, c.penumbra);
    own->SetFloat64(NodeLight::kShadowMapSizeId, c.shadowSize);
    own->SetColor(NodeLight::kLightColorId, Color{c.red, 0.5, 0.25, 1.0});
    LightConstants k;
    light->GetConstants(k, 3);
    const double values[] = {k.attenuation[0], k.attenuation[1], k.attenuation[2], k.depthBias, k.innerCone,
                             k.outerCone,      k.color.red,      k.color.green,    k.color.blue, k.color.alpha};
    for (double value : values) {
      EXPECT_TRUE(std::isfinite(value)) << c.type << " " << c.intensity << " " << c.range << " " << c.red;
    }
    // With all three coefficients at zero, the usual falloff 1 / (c0 + c1 * d + c2 * d * d) would
    // divide by zero. The unknown decay type must end up with a usable coefficient as well.
    EXPECT_GT(k.attenuation[0] + k.attenuation[1] + k.attenuation[2], 0.0) << "decay " << c.decay;
    EXPECT_TRUE(IsFinite(k.shadowProjection)) << c.type << " " << c.range << " " << c.shadowSize;
    EXPECT_TRUE(IsFinite(light->GetProjectionMatrix())) << c.penumbra;
  }
}

// A directional light has no distance falloff to carry its intensity, so the intensity is
// multiplied into the colour: 2.0 * 0.5 = 1.0. A spotlight keeps 0.5, because its intensity sits
// in the attenuation. Negative or NaN factors count as 0, and alpha stays at 1.
TEST_F(NodeLightTest, DirectionalColourIsScaledByTheIntensityAndAmbientSumStaysFinite) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  auto* light = AddUnder<NodeLight>(nullptr, NodeLight::kClassId);
  struct Case {
    std::int32_t type;
    double intensity, red, expectedRed;
  } cases[] = {{3, 2.0, 0.5, 1.0}, {3, 0.0, 0.5, 0.0}, {3, kNaN, 0.5, 0.0}, {3, -1.0, 0.5, 0.0},
               {2, 2.0, 0.5, 0.5}, {3, 1.0, kNaN, 0.0}, {0, kNaN, 0.5, 0.0}, {0, 0.5, 0.5, 0.25}};
  for (const Case& c : cases) {
    Own(light)->SetInt32(NodeLight::kTypeId, c.type);
    Own(light)->SetFloat64(NodeLight::kIntensityId, c.intensity);
    Own(light)->SetColor(NodeLight::kLightColorId, Color{c.red, 0.5, 0.5, 1.0});
    Color color;
    // Ambient lights take the other route: their colour, already scaled by the intensity, comes
    // from the ambient sum and not from the constants.
    if (c.type == NodeLight::kAmbient) {
      ASSERT_TRUE(light->GetAmbientContribution(color));
    } else {
      LightConstants k;
      light->GetConstants(k, 3);
      color = k.color;
    }
    // An exact comparison also catches a NaN, since NaN is not equal to any number.
    EXPECT_EQ(color.red, c.expectedRed) << c.type << " " << c.intensity << " " << c.red;
    EXPECT_EQ(color.alpha, 1.0);
  }
}

TEST_F(NodeLightTest, AmbientLightsOnlyFeedTheAmbientSum) {
  auto* light = AddUnder<NodeLight>(nullptr, NodeLight::kClassId);
  Own(light)->SetInt32(NodeLight::kTypeId, NodeLight::kAmbient);
  Own(light)->SetColor(NodeLight::kLightColorId, Color{0.5, 0.25, 1.0, 1.0});
  Own(light)->SetFloat64(NodeLight::kIntensityId, 0.5);
  Color ambient;
  ASSERT_TRUE(light->GetAmbientContribution(ambient));
  // Each colour part is multiplied by the intensity: 0.5 * 0.5 = 0.25 for red and 1.0 * 0.5 = 0.5
  // for blue.
  EXPECT_EQ(ambient.red, 0.25);
  EXPECT_EQ(ambient.blue, 0.5);
  LightConstants c;
  light->GetConstants(c, 3);
  EXPECT_EQ(c.shadowKind, 0);
  // For another type the default decay would put 1 / intensity here, so the zero shows that no
  // falloff is filled in for an ambient light.
  EXPECT_EQ(c.attenuation[2], 0.0);
  light->GetNodeGroup()->SetBool(Node::kVisibleEditorId, false);
  // A light hidden in the editor reports false, so a caller can skip it and leave its sum
  // unchanged.
  EXPECT_FALSE(light->GetAmbientContribution(ambient));
}

// Segments per list: L1 holds the cross (3, unless the spotlight got its gizmo), the
// direction line (1) and the cone (4 rays, a tick, 32 rims); L2 the penumbra (37).
TEST_F(NodeLightTest, ShapeListsByTypeDirect3DAndOwnView) {
  auto* light = AddUnder<NodeLight>(nullptr, NodeLight::kClassId);
  // A directional light has 3 + 1 = 4 segments and a spotlight 3 + 1 + 37 = 41. With Direct3D the
  // spotlight drops its cross and has 38. In its own view the gizmo goes as well, but the cross
  // does not come back. The point light keeps its cross beside the gizmo.
  struct Case {
    std::int32_t type;
    bool direct3d;
    bool ownView;
    std::int32_t first, second, gizmoShape;
  } cases[] = {
      {0, false, false, 3, 0, -1}, {1, true, false, 3, 0, 4},   {3, false, false, 4, 0, -1},
      {2, false, false, 41, 37, -1}, {2, true, false, 38, 37, 5}, {2, true, true, 38, 37, -1},
  };
  for (const Case& c : cases) {
    Own(light)->SetInt32(NodeLight::kTypeId, c.type);
    TestView own;
    own.SetProjection(c.ownView ? ControlView3D::kSpotlight : ControlView3D::kFront, Vector{0, 0, 0, 1}, 20.0, 200, 200);
    own.SetDocument(&document);
    // The id is set in each case, so the projection type alone decides whether this is the light's
    // own view.
    own.SetLightNodeId(light->GetObjectId());
    renderer.Clear();
    own.SetD3DView(c.direct3d ? &renderer : nullptr);
    light->Draw(&own);
    const std::int32_t lists = own.GetLineBatches().GetCount();
    // Drawing must not leave an empty second batch behind: types without a penumbra have exactly
    // one list.
    ASSERT_EQ(lists, c.second ? 2 : 1) << c.type << c.direct3d << c.ownView;
    EXPECT_EQ(own.GetLineBatches()[0]->segments.GetCount(), c.first) << c.type << c.direct3d << c.ownView;
    if (c.second) {
      EXPECT_EQ(own.GetLineBatches()[1]->segments.GetCount(), c.second);
    }
    const auto gizmos = Events(D3DRenderEvent::KindGizmo);
    if (c.gizmoShape < 0) {
      EXPECT_TRUE(gizmos.empty()) << c.type << c.direct3d << c.ownView;
    } else {
      ASSERT_EQ(gizmos.size(), 1u);
      EXPECT_EQ(gizmos[0]->shape, c.gizmoShape);
    }
  }
}

TEST_F(NodeLightTest, SpotlightCirclesHaveTheConeAndPenumbraRadii) {
  auto* light = AddUnder<NodeLight>(nullptr, NodeLight::kClassId);
  Own(light)->SetInt32(NodeLight::kTypeId, NodeLight::kSpot);
  Place(light, Vector{0, 0, 0});
  light->Draw(&view);
  ASSERT_EQ(view.GetLineBatches().GetCount(), 2);
  const ViewLineBatch& cone = *view.GetLineBatches()[0];
  const ViewLineBatch& penumbra = *view.GetLineBatches()[1];
  // The first ray of each list runs from the light to the circle's top point at depth 1.
  const VectorPair& coneRay = cone.segments[4];
  const VectorPair& penumbraRay = penumbra.segments[0];
  // At depth 1 the radii are the tangents of the half angles: tan(15) = 0.2679 for the cone and
  // tan(22.5) = 0.4142 for the penumbra.
  EXPECT_NEAR(coneRay.second.y, 0.2679, 1e-4);
  EXPECT_NEAR(penumbraRay.second.y, 0.4142, 1e-4);
  EXPECT_NEAR(coneRay.second.z, 1.0, 1e-12);
  // 32 rim segments, each a chord of the circle.
  const double chord = 2.0 * std::tan(22.5 * std::acos(-1.0) / 180.0) * std::sin(std::acos(-1.0) / 32.0);
  for (std::int32_t i = 5; i < 37; ++i) EXPECT_NEAR(Length(penumbra.segments[i]), chord, 1e-12);
  // Unselected: lines in 0x2330, the second list at three quarters.
  EXPECT_NEAR(cone.color.red, 0x80 / 255.0, 1e-12);
  EXPECT_NEAR(penumbra.color.red, 0.75 * 0x80 / 255.0, 1e-12);
}

TEST_F(NodeLightTest, GizmoTakesTheOwnColourUnlessARelativeIsSelected) {
  auto* light = AddUnder<NodeLight>(nullptr, NodeLight::kClassId);
  // Green without any red is chosen so that the light's own colour cannot be mistaken for the
  // selection colour, which has full red and no green.
  light->GetAttributeTree()->GetContainer(0x200)->SetColor(NodeLight::kLightColorId, Color{0.0, 0.5, 0.0, 1.0});
  UseDirect3D();
  light->Draw(&view);
  ASSERT_EQ(Events(D3DRenderEvent::KindGizmo).size(), 1u);
  EXPECT_EQ(Events(D3DRenderEvent::KindGizmo)[0]->color.green, 0.5);
  // The gizmo is scaled by the view's size factor at the light's position, so the expected value
  // is computed from the view and not fixed as a number.
  EXPECT_EQ(Events(D3DRenderEvent::KindGizmo)[0]->matrix.m[0][0], 0.04 * view.GetGizmoSizeAt(Vector{0, 0, 0, 1}));
  // Entry 0 is read again after the second Draw, so the event of the first one has to go.
  renderer.Clear();
  Library().AddToSelection(ClassLibrary::kSelectionNodes, light, nullptr);
  light->Draw(&view);
  EXPECT_EQ(Events(D3DRenderEvent::KindGizmo)[0]->color.red, 1.0);
  EXPECT_EQ(Events(D3DRenderEvent::KindGizmo)[0]->color.green, 0.0);
}

// Unlike the camera's frame, which adds one hit for its whole rim, a light adds a hit for each rim
// segment in reach. Code that counts hits therefore cannot treat them as separate objects; all of
// them name the same node.
TEST_F(NodeLightTest, PickingARimAddsOneHitPerSegmentAndNoneInItsOwnView) {
  auto* light = AddUnder<NodeLight>(nullptr, NodeLight::kClassId);
  Own(light)->SetInt32(NodeLight::kTypeId, NodeLight::kSpot);
  Place(light, Vector{0, 0, 0});
  // Seen from the Top, the spotlight's circles lie edge on along x at z = 1: a pick there
  // crosses many rim segments of both circles.
  view.SetProjection(ControlView3D::kTop, Vector{0, 0, 0, 1}, 20.0, 200, 200);
  PickRequest request;
  request.point = Vector{0.1, 0, 1, 1};
  request.radius = 0.05;
  PickResult result;
  light->Pick(&view, &result, &request);
  EXPECT_GT(result.GetHits().GetCount(), 2);
  for (std::int32_t i = 0; i < result.GetHits().GetCount(); ++i) EXPECT_EQ(result.GetHits()[i]->node, light);

  // The request is unchanged. Through the light's own view the same symbol must not be pickable,
  // just as its gizmo is not drawn there.
  view.SetProjection(ControlView3D::kSpotlight, Vector{0, 0, 0, 1}, 20.0, 200, 200);
  view.SetLightNodeId(light->GetObjectId());
  PickResult none;
  light->Pick(&view, &none, &request);
  EXPECT_EQ(none.GetHits().GetCount(), 0);
}

// A point light has no extent, so its box is the single point at its position. For a spotlight the
// wider circle counts: rp = tan(22.5) = 0.4142 at depth 1. The tick raises the upper side to 1.5 *
// rp, about 0.621.
TEST_F(NodeLightTest, BoundsOfASpotCoverThePenumbraCircle) {
  auto* light = AddUnder<NodeLight>(nullptr, NodeLight::kClassId);
  Place(light, Vector{0, 0, 0});
  BoundingBox point = light->GetBounds(Matrix::Identity());
  EXPECT_VECTOR_NEAR(point.maximum, 0, 0, 0);
  Own(light)->SetInt32(NodeLight::kTypeId, NodeLight::kSpot);
  const BoundingBox spot = light->GetBounds(Matrix::Identity());
  const double rp = std::tan(22.5 * std::acos(-1.0) / 180.0);
  EXPECT_NEAR(spot.maximum.y, 1.5 * rp, 1e-12);
  EXPECT_NEAR(spot.minimum.y, -rp, 1e-12);
  EXPECT_NEAR(spot.maximum.x, rp, 1e-12);
  EXPECT_NEAR(spot.maximum.z, 1.0, 1e-12);
}

}  // namespace
}  // namespace QEL::test

namespace QEL::test {
namespace {

// Camera and Spotlight views measure from the node they look through.
TEST_F(NodeLightTest, ViewsThroughANodeScaleByTheDistanceFromIt) {
  auto* light = AddUnder<NodeLight>(nullptr, NodeLight::kClassId);
  auto* camera = AddUnder<NodeCamera>(nullptr, NodeCamera::kClassId);
  Place(light, Vector{0, 0, -10});
  Place(camera, Vector{0, 3, -4});
  // The factor is 0.2 times the distance from the node to the point asked for. The light at (0, 0,
  // -10) is 10 away from the origin, which gives 2.0; the camera at (0, 3, -4) is 5 away, which
  // gives 1.0.
  struct Case {
    std::int32_t type;
    double scale;
  } cases[] = {{ControlView3D::kSpotlight, 0.2 * 10.0}, {ControlView3D::kCamera, 0.2 * 5.0}};
  for (const Case& c : cases) {
    TestView through;
    through.SetProjection(c.type, Vector{0, 0, 0, 1}, 20.0, 200, 200);
    through.SetDocument(&document);
    // Both ids are set in both cases, so the view type has to pick the right node.
    through.SetLightNodeId(light->GetObjectId());
    through.SetCameraNodeId(camera->GetObjectId());
    EXPECT_NEAR(through.GetGizmoSizeAt(Vector{0, 0, 0, 1}), c.scale, 1e-12) << c.type;
    // Asked a second time, the view must give the same answer; the first call may not leave
    // anything behind that changes it.
    EXPECT_NEAR(through.GetGizmoSizeAt(Vector{0, 0, 0, 1}), c.scale, 1e-12) << c.type;
  }
}

}  // namespace
}  // namespace QEL::test

namespace QEL::test {
namespace {

TEST_F(NodeLightTest, EveryEvaluationMarksTheGpuResourcesAndDeletionReleasesThem) {
  // The registry has to exist before a list can be registered in it, and the list supplies the id
  // that the light stores below.
  CreateD3DResourceRegistry();
  D3DResourceList* list = RegisterD3DResourceList();
  ASSERT_NE(list, nullptr);
  auto* resource = new D3DResource(nullptr, D3DResource::KindLight, 17);
  list->Add(resource);
  auto* light = AddUnder<NodeLight>(nullptr, NodeLight::kClassId);
  light->SetResourceId(list->GetResourceId());
  EXPECT_EQ(light->GetResourceId(), list->GetResourceId());
  Update();
  // The flag is cleared after Update, so if it is set later, the Evaluate call below did it.
  resource->SetDirty(false);
  // Nothing changed, and still the renderer is asked to refresh the light's constants.
  light->Evaluate(0);
  EXPECT_TRUE(resource->IsDirty());
  // The id is read now because the light no longer exists after the next call.
  const std::int32_t id = light->GetResourceId();
  root->DeleteChildren(nullptr);
  // Deleting the light has to take its resource list out of the registry too, otherwise the id
  // would still find it.
  EXPECT_EQ(FindD3DResources(id), nullptr);
  FreeD3DResourceRegistry();
  // Freeing and creating again leaves an empty registry behind instead of none, and nothing
  // registered here remains in it.
  CreateD3DResourceRegistry();
}

}  // namespace
}  // namespace QEL::test

namespace QEL::test {
namespace {

// The renderer reaches a light's GPU record through the id the light node keeps: a point light of
// the scene gets its record and one of the light table's slots.
TEST_F(ObjectsTest, TheRendererMakesTheRecordOfASceneLight) {
  CreateD3DResourceRegistry();
  D3D11Engine engine{D3D11Engine::kRenderEngineId};
  // The engine must be initialised before UpdateLights can give the light a record.
  ASSERT_TRUE(engine.InitCommon());
  auto* light = AddUnder<NodeLight>(root, NodeLight::kClassId);
  ASSERT_NE(light, nullptr);
  light->GetLevel2Attributes()->SetInt32(NodeLight::kTypeId, NodeLight::kPoint);
  ASSERT_TRUE(engine.UpdateLights(&document, nullptr, false));
  // UpdateLights writes the new id into the node. The light starts with -1, so any other value
  // shows that a record was assigned, and the lookup after it shows that the engine knows that id.
  EXPECT_NE(light->GetResourceId(), -1);
  EXPECT_NE(engine.FindResource(light->GetResourceId()), nullptr);
  EXPECT_TRUE(engine.IsLightInUse(1));
  engine.Shutdown();
}

}  // namespace
}  // namespace QEL::test
