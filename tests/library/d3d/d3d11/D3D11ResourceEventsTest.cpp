/*
 * Follows a drawable object from its first render event to the draw, with fake hooks standing
 * between the view and the object. Creating an event asks the hooks for the object's id, makes and
 * builds a resource where the engine has none or a dirty one, and stores the id; executing the
 * event finds the resource again by that id and calls the draw hook. Two engines share one owner,
 * so the tests can tell per-engine state from per-object state.
 */
#include "library/d3d/d3d11/D3D11ResourceEvents.h"

#include <gtest/gtest.h>

#include <memory>

#include "EngineFixture.h"
#include "library/d3d/d3d11/D3D11View.h"
#include "library/d3d/d3d11/D3DResource.h"

namespace QEL::test {
namespace {

// An object of the document as the hooks see it: where its resource id lives, whether it has
// geometry at all.
struct Owner {
  std::int32_t id = -1;
  bool geometry = true;
};

struct Counts {
  int made = 0;
  int built = 0;
  int drawn = 0;
};
// Global because the hooks below capture nothing; SetUp resets it, or tallies would carry over
// from one test to the next.
Counts counts;

class FakeResource : public D3DResource {
 public:
  // The engine's id goes to the base, and FindForEngine tells the two engines' resources apart by
  // it.
  FakeResource(D3D11Engine* engine) : D3DResource(engine, KindSurface, engine->GetEngineId()) {}
  bool Rebuild(Document*) override {
    ++counts.built;
    return true;
  }
};

const D3DResourceOwnerHooks kHooks = [] {
  D3DResourceOwnerHooks hooks;
  hooks.getId = [](const void* owner, std::int32_t& id) {
    const auto* o = static_cast<const Owner*>(owner);
    id = o->id;
    return o->geometry;
  };
  // The hook receives a const owner, yet the new id has to be written back into it, hence the
  // cast.
  hooks.setId = [](const void* owner, std::int32_t id) { const_cast<Owner*>(static_cast<const Owner*>(owner))->id = id; };
  hooks.make = [](D3D11Engine* engine, const D3DRenderEvent&) -> D3DResource* {
    ++counts.made;
    return new FakeResource(engine);
  };
  hooks.draw = [](D3DResource*, RenderContext&, const D3DRenderEvent&) {
    ++counts.drawn;
    return true;
  };
  return hooks;
}();

class ResourceEventTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    counts = Counts{};
    SetD3DResourceOwnerHooks(D3DRenderEvent::KindSurface, &kHooks);
  }
  void TearDown() override {
    // The hooks go first, then the resources, while both engines still exist: they are fixture
    // members and are destroyed only after TearDown.
    SetD3DResourceOwnerHooks(D3DRenderEvent::KindSurface, nullptr);
    if (owner.id >= 0) ReleaseD3DResources(owner.id);
    EngineTest::TearDown();
  }
  // The pointer is just a handle for the hooks, which cast it back to Owner; no real NodeSurface
  // stands behind it.
  NodeSurface* Node() { return reinterpret_cast<NodeSurface*>(&owner); }

  Owner owner;
  D3D11Engine first{D3D11Engine::kWindowEngineId};
  D3D11Engine second{D3D11Engine::kHeadsetEngineId};
  D3D11View view{&first};
  D3D11View other{&second};
};

TEST_F(ResourceEventTest, TheFirstEventRegistersAndBuildsLaterOnesReuse) {
  D3DRenderEvent* event = view.CreateSurfaceEvent(nullptr, Node(), 0, false, false);
  ASSERT_NE(event, nullptr);
  ASSERT_GE(owner.id, 0) << "the object got its new id";
  EXPECT_EQ(event->GetResourceId(), owner.id);
  EXPECT_EQ(counts.made, 1);
  EXPECT_EQ(counts.built, 1);
  view.CreateSurfaceEvent(nullptr, Node(), 0, false, false);
  EXPECT_EQ(counts.made, 1) << "a second event in the frame reuses the resource";
  RenderContext context{nullptr, nullptr, &first, &view};
  EXPECT_TRUE(event->Execute(context));
  EXPECT_EQ(counts.drawn, 1);
}

TEST_F(ResourceEventTest, AChangedObjectIsRebuiltPerEngineAtThatEnginesNextEvent) {
  view.CreateSurfaceEvent(nullptr, Node(), 0, false, false);
  other.CreateSurfaceEvent(nullptr, Node(), 0, false, false);
  ASSERT_EQ(counts.made, 2);
  D3DResourceList* list = FindD3DResources(owner.id);
  ASSERT_NE(list, nullptr);
  D3DResource* secondsBefore = list->FindForEngine(second.GetEngineId());
  SetD3DResourcesDirty(owner.id, true);
  view.CreateSurfaceEvent(nullptr, Node(), 0, false, false);
  // Two resources existed and the dirty one of the first engine was replaced through the make
  // hook, giving 3. The second engine has had no event since, so it keeps its old, still dirty
  // resource.
  EXPECT_EQ(counts.made, 3);
  EXPECT_FALSE(list->FindForEngine(first.GetEngineId())->IsDirty());
  EXPECT_EQ(list->FindForEngine(second.GetEngineId()), secondsBefore) << "the other engine's waits for its own event";
  EXPECT_TRUE(secondsBefore->IsDirty());
}

TEST_F(ResourceEventTest, AnObjectWithoutGeometryGetsNothingAndDrawsNothing) {
  owner.geometry = false;
  D3DRenderEvent* event = view.CreateSurfaceEvent(nullptr, Node(), 0, false, false);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(owner.id, -1);
  EXPECT_EQ(event->GetResourceId(), -1);
  RenderContext context{nullptr, nullptr, &first, &view};
  EXPECT_TRUE(event->Execute(context));
  EXPECT_EQ(counts.made + counts.drawn, 0);
}

TEST_F(ResourceEventTest, AResourceGoneBeforeTheDrawAnswersTrue) {
  D3DRenderEvent* event = view.CreateSurfaceEvent(nullptr, Node(), 0, false, false);
  ReleaseD3DResources(owner.id);
  // Without this TearDown would release the same id a second time.
  owner.id = -1;
  RenderContext context{nullptr, nullptr, &first, &view};
  EXPECT_TRUE(event->Execute(context));
  EXPECT_EQ(counts.drawn, 0);
}

}  // namespace
}  // namespace QEL::test
