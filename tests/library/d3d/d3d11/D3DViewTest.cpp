/*
 * Covers two jobs of D3DView: ordering and executing render events, and setting up an engine
 * before drawing. The sorting tests put probes into collections made by the view, call SortEvents,
 * and compare the order of execution with the expected one. The set-up tests describe a view in a
 * CustomDataView record, pass it in a RenderContext to RenderView, and read the outcome from an
 * engine whose scene updates are replaced by stubs. Matrices here keep the translation in the
 * fourth column.
 */
#include "library/d3d/d3d11/D3DView.h"

#include <gtest/gtest.h>

#include <vector>

#include "RenderEventProbe.h"
#include "library/d3d/d3d11/D3DRenderEventKinds.h"

namespace QEL {
namespace {

using test::Probe;

struct SortCase {
  const char* what;
  // Sort key and depth along the viewing direction of each event, in list order.
  std::vector<std::pair<std::int32_t, double>> events;
  // Indices into events, in the order in which they must be executed.
  std::vector<int> drawn;
};

TEST(D3DView, SortDrawsByKeyThenNearestFirstAndTransparentSurfacesBackToFront) {
  // The lower key is drawn first; depth only decides between equal keys. In the second case both
  // events with key 8 precede the one with key 16, though that one is nearest, and depth 2 comes
  // before depth 9, giving 2, 1, 0. For key 16 the depth order is reversed, so in the third case
  // depth 7 is drawn before depth 1.
  const SortCase cases[] = {
      {"same key: nearest first", {{8, 5}, {8, 1}, {8, 3}}, {1, 2, 0}},
      {"a transparent surface after every opaque one, whatever its depth", {{16, 0.5}, {8, 9}, {8, 2}}, {2, 1, 0}},
      {"two transparent surfaces: farthest first", {{16, 1}, {16, 7}, {8, 4}}, {2, 1, 0}},
      {"overlay text after overlay lines after the scene", {{33, 0}, {32, 0}, {8, 100}, {4, 100}}, {3, 2, 1, 0}},
      {"more events than the insertion-sort range",
       {{8, 9}, {8, 8}, {8, 7}, {8, 6}, {8, 5}, {16, 1}, {16, 2}, {8, 4}, {8, 3}, {8, 2}, {8, 1}, {8, 0}},
       {11, 10, 9, 8, 7, 4, 3, 2, 1, 0, 6, 5}},
  };
  for (const SortCase& c : cases) {
    D3DView view(nullptr, nullptr, nullptr);
    // Looking down +z from the origin: the depth is the position's z.
    view.SetViewMatrix(Matrix::Identity());
    std::vector<int> order;
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      D3DRenderEventCollection* collection =
          view.CreateRenderEventCollection(c.events[i].first, Vector{0, 0, c.events[i].second, 1});
      ASSERT_NE(collection, nullptr);
      // The probe carries the event's list index, so the recorded order can be compared directly
      // with drawn.
      collection->Add(new Probe(order, static_cast<int>(i)));
    }
    view.SortEvents();
    RenderContext context;
    for (std::int32_t i = 0; i < view.GetEvents().GetCount(); ++i) view.GetEvents()[i]->Execute(context);
    EXPECT_EQ(order, c.drawn) << c.what;
  }
}

TEST(D3DView, DepthIsMeasuredAlongTheViewMatrixThirdRow) {
  D3DView view(nullptr, nullptr, nullptr);
  // Turns the third row into (0, 1, 0, 10). For the position (7, 3, 100, 1) the depth is then 3 +
  // 10 = 13; using the world z instead would give 110.
  Matrix v = Matrix::Identity();
  v.m[2][0] = 0;
  v.m[2][2] = 0;
  v.m[2][1] = 1;
  v.m[2][3] = 10;
  view.SetViewMatrix(v);
  D3DRenderEventCollection* collection = view.CreateRenderEventCollection(8, Vector{7, 3, 100, 1});
  // The depth is read after sorting, not straight after the collection is made.
  view.SortEvents();
  EXPECT_DOUBLE_EQ(collection->GetDepth(), 13.0);
}

TEST(D3DView, CollectionExecutesEveryItemAndAnswersTrueOnlyWhenAllDid) {
  std::vector<int> order;
  D3DRenderEventCollection collection(8, Vector{});
  collection.Add(new Probe(order, 0));
  // This probe answers false. The one after it must still run, so a failure changes the result of
  // the collection without cutting it short.
  collection.Add(new Probe(order, 1, false));
  collection.Add(new Probe(order, 2));
  RenderContext context;
  EXPECT_FALSE(collection.Execute(context));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(collection.GetKind(), D3DRenderEvent::KindCollection);
}

TEST(D3DView, BaseViewMakesNoEventsAndIsNamedUnknown) {
  D3DView view(nullptr, nullptr, nullptr);
  EXPECT_EQ(view.GetName(), String(u"Unknown"));
  // The base class answers null and adds nothing to its event list, so code that works with a
  // plain D3DView must expect null from these calls.
  EXPECT_EQ(view.CreateMatrixEvent(nullptr, -1, Matrix::Identity()), nullptr);
  EXPECT_EQ(view.CreateLightEvent(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(view.GetEvents().GetCount(), 0);
  EXPECT_FALSE(view.Init(64, 64));
}

TEST(D3DView, GizmoWorldMatrixMovesTheOrientationToThePosition) {
  // A quarter turn about z, which takes x to y. The expected matrix keeps this rotation and has
  // (1, 2, 3) as its translation; multiplying in the other order would rotate the position to (-2,
  // 1, 3).
  Matrix turn = Matrix::Identity();
  turn.m[0][0] = 0;
  turn.m[0][1] = -1;
  turn.m[1][0] = 1;
  turn.m[1][1] = 0;
  const D3DRenderEventGizmo gizmo(3, Vector{1, 2, 3, 1}, Vector{}, turn, Color{}, false);
  const Matrix w = gizmo.GetWorldMatrix();
  EXPECT_DOUBLE_EQ(w.m[0][1], -1.0);
  EXPECT_DOUBLE_EQ(w.m[1][0], 1.0);
  EXPECT_DOUBLE_EQ(w.m[0][3], 1.0);
  EXPECT_DOUBLE_EQ(w.m[1][3], 2.0);
  EXPECT_DOUBLE_EQ(w.m[2][3], 3.0);
}

}  // namespace
}  // namespace QEL

#include <string>

#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"

namespace QEL {
namespace {

// An engine whose scene updates say where they were called and fail where told.
class UpdateEngine : public D3D11Engine {
 public:
  UpdateEngine() : D3D11Engine(kRenderEngineId) {}
  // The selected variant is logged under its own name, so the cases can tell which lights were
  // asked for.
  bool UpdateLights(Document*, D3DView*, bool selected) override { return Note(selected ? "lights(selected)" : "lights"); }
  bool UpdateEnvironments(Document*, D3DView*) override { return Note("environments"); }
  bool UpdateTextures(Document*, D3DView*) override { return Note("textures"); }
  bool UpdateMaterials(Document*, D3DView*) override { return Note("materials"); }
  std::string calls;
  std::string failing;

 private:
  bool Note(const std::string& call) {
    // Logged before the result is decided, so a failing call still appears in calls, followed by a
    // space like the others.
    calls += call + " ";
    return call != failing;
  }
};

struct SetupCase {
  const char* what;
  std::int32_t viewType;
  // Value stored in attribute 0x1030: 0 for headlights, 1 for the scene's lights, 2 for the
  // selected lights only.
  std::int32_t lighting;
  std::string failing;
  bool result;
  std::string calls;
};

TEST(D3DViewSetup, EngineUpdatesRunInOrderAndTheFirstFailureStopsTheSetUp) {
  // With lighting 0 the engine's UpdateLights is not called at all. When the environment update
  // fails, textures and materials are not reached and RenderView answers false.
  const SetupCase cases[] = {
      {"headlights", 1, 0, "", true, "environments textures materials "},
      {"scene lights", 1, 1, "", true, "lights environments textures materials "},
      {"selected lights", 1, 2, "", true, "lights(selected) environments textures materials "},
      {"a failing light update", 1, 1, "lights", false, "lights "},
      {"a failing environment update", 1, 0, "environments", false, "environments "},
      {"a failing material update", 1, 0, "materials", false, "environments textures materials "},
  };
  for (const SetupCase& c : cases) {
    // A new engine for each case, because calls only grows.
    UpdateEngine engine;
    engine.failing = c.failing;
    D3DView view(&engine, nullptr, nullptr);
    CustomDataView record;
    ASSERT_TRUE(record.InitDefaultAttributes());
    // Written after the defaults are in place, so that the two values under test replace them and
    // the rest of the record stays at its defaults.
    record.GetAttributes()->SetInt32(CustomDataView::kViewTypeId, c.viewType);
    record.GetAttributes()->SetInt32(0x1030, c.lighting);
    // The first member can stay null because the stubbed updates ignore their arguments.
    RenderContext context{nullptr, &record, &engine, &view};
    EXPECT_EQ(view.RenderView(context), c.result) << c.what;
    EXPECT_EQ(engine.calls, c.calls) << c.what;
  }
}

TEST(D3DViewSetup, HeadlightsOfTheFrontViewShineAlongZWithGreyAmbient) {
  UpdateEngine engine;
  D3DView view(&engine, nullptr, nullptr);
  CustomDataView record;
  ASSERT_TRUE(record.InitDefaultAttributes());
  record.GetAttributes()->SetInt32(CustomDataView::kViewTypeId, 1);
  record.GetAttributes()->SetInt32(0x1030, 0);
  RenderContext context{nullptr, &record, &engine, &view};
  ASSERT_TRUE(view.RenderView(context));
  EXPECT_FLOAT_EQ(engine.GetAmbientFloat()[0], 0.3f);
  EXPECT_TRUE(engine.IsOrthographic());
  // The headlights are a pair with opposite directions, +z in slot 1 and -z in slot 2, so surfaces
  // facing either way along the axis receive light.
  EXPECT_EQ(engine.GetLightRecord(1).type, D3D11LightData::TypeDirectional);
  EXPECT_FLOAT_EQ(engine.GetLightRecord(1).direction[2], 1.0f);
  EXPECT_FLOAT_EQ(engine.GetLightRecord(2).direction[2], -1.0f);
  EXPECT_FLOAT_EQ(engine.GetLightRecord(1).diffuse[0], 0.5f);

  // Scene lights: no headlights are set.
  UpdateEngine lit;
  D3DView litView(&lit, nullptr, nullptr);
  record.GetAttributes()->SetInt32(0x1030, 1);
  RenderContext litContext{nullptr, &record, &lit, &litView};
  ASSERT_TRUE(litView.RenderView(litContext));
  // The stubbed UpdateLights sets no light itself, so a used slot 1 could only come from the
  // headlights.
  EXPECT_FALSE(lit.IsLightInUse(1));
}

TEST(D3DViewSetup, AnEmptyViewKindKeepsThePreviousCamera) {
  UpdateEngine engine;
  D3DView view(&engine, nullptr, nullptr);
  Matrix kept = Matrix::Identity();
  // A translation of 7 marks the camera; a view matrix newly computed or reset to identity would
  // lose it.
  kept.m[0][3] = 7;
  engine.SetViewMatrix(kept);
  CustomDataView record;
  ASSERT_TRUE(record.InitDefaultAttributes());
  record.GetAttributes()->SetInt32(CustomDataView::kViewTypeId, 0);
  RenderContext context{nullptr, &record, &engine, &view};
  // View type 0 counts as success, although no camera is set for it.
  EXPECT_TRUE(view.RenderView(context));
  EXPECT_DOUBLE_EQ(engine.GetViewMatrix().m[0][3], 7.0);
}

}  // namespace
}  // namespace QEL
