/*
 * Checks how D3D11VertexBuffer is filled, uploaded and drawn. A test allocates room for vertices
 * and optional indices, adds them with optional draw commands, calls UnlockBuffers to create the
 * GPU buffers, and then calls Render. Results are judged by the pixels of a red and a green
 * triangle read back from the fixture's target, by the buffer's own accessors, or by the timing
 * samples a view receives. Constants are uploaded before each render whose pixels or timings are
 * expected.
 */
#include "library/d3d/d3d11/D3D11VertexBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "EngineTargetFixture.h"
#include "library/d3d/d3d11/D3DView.h"
#include "library/d3d/d3d11/GlobalConstantBlock.h"

namespace QEL {
namespace {

using VertexBuffers = test::EngineTarget;

// Seven floats, 28 bytes, the stride that the first test asserts for the polygon program. Vertices
// are copied as raw bytes, so this layout has to match the program's.
struct PolyVertex {
  float position[3];
  float color[4];
};

PolyVertex Corner(float x, float y, float r, float g, float b) { return {{x, y, 0.5f}, {r, g, b, 1}}; }

// Two triangles side by side: the left one red, the right one green.
void AddTwoTriangles(D3D11VertexBuffer& buffer) {
  // Between x = -0.1 and 0.1 nothing is covered, so a pixel probed on one side tells of that
  // side's triangle alone. Vertices 0 to 2 are the left triangle and 3 to 5 the right one.
  const PolyVertex corners[6] = {Corner(-1, -1, 1, 0, 0), Corner(-0.1f, -1, 1, 0, 0), Corner(-1, 1, 1, 0, 0),
                                 Corner(0.1f, -1, 0, 1, 0), Corner(1, -1, 0, 1, 0),    Corner(1, 1, 0, 1, 0)};
  for (const PolyVertex& v : corners) buffer.AddVertex(&v);
}

TEST_F(VertexBuffers, VerticesPastTheCountAreDroppedAndUnfilledSlotsAreZero) {
  D3D11VertexBuffer buffer(engine, engine->GetProgram(D3D11Engine::ProgramPolygons));
  ASSERT_EQ(buffer.GetStride(), 28);
  ASSERT_TRUE(buffer.Allocate(4, 3));
  const PolyVertex v = Corner(1, 2, 3, 4, 5);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(buffer.AddVertex(&v));
  // Room was made for three indices, so the fourth and fifth are refused.
  for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(buffer.AddIndex(i), i < 3);
  const std::uint8_t* data = buffer.GetVertexData();
  EXPECT_EQ(std::memcmp(data + 2 * 28, &v, 28), 0);
  // Bytes 84 to 111 belong to the fourth vertex, which has not been added yet. They must be zero,
  // because a partly filled buffer is uploaded as it stands.
  for (int b = 3 * 28; b < 4 * 28; ++b) ASSERT_EQ(data[b], 0) << "byte " << b << " of the unfilled vertex";
  EXPECT_TRUE(buffer.AddVertex(&v));
  EXPECT_FALSE(buffer.AddVertex(&v)) << "a fifth vertex past the count of four";
  // A refused vertex must not move the cursor.
  EXPECT_EQ(buffer.GetVertexCursor(), 4);
  // Uploading ends the filling phase: the processor-side pointers become null, so data taken above
  // must not be used from here on.
  buffer.UnlockBuffers();
  EXPECT_NE(buffer.GetVertexBuffer(), nullptr);
  EXPECT_NE(buffer.GetIndexBuffer(), nullptr);
  EXPECT_EQ(buffer.GetVertexData(), nullptr);
  EXPECT_EQ(buffer.GetIndexData(), nullptr);

  D3D11VertexBuffer empty(engine, engine->GetProgram(D3D11Engine::ProgramPolygons));
  // A count of zero is accepted and yields no GPU buffers, while a negative count is refused.
  ASSERT_TRUE(empty.Allocate(0));
  empty.UnlockBuffers();
  EXPECT_EQ(empty.GetVertexBuffer(), nullptr);
  EXPECT_EQ(empty.GetIndexBuffer(), nullptr);
  EXPECT_FALSE(empty.Allocate(-1));
}

// Command lists draw consecutive ranges; what the counts leave out stays undrawn.
TEST_F(VertexBuffers, DrawCommandsDrawConsecutiveRanges) {
  struct Case {
    const char* what;
    std::vector<DrawCommand> commands;
    bool left, right;
  };
  DrawCommand sampler;
  sampler.kind = DrawCommand::KindSampler;
  sampler.wrapU = 2;
  sampler.wrapV = 1;
  DrawCommand shading;
  shading.kind = DrawCommand::KindShading;
  shading.flag = 1;
  // Commands left at their default kind are draw ranges, so a count is all they need.
  DrawCommand three;
  three.count = 3;
  DrawCommand six;
  six.count = 6;
  // A range starts where the one before it ended: two ranges of three cover vertices 0 to 2 and 3
  // to 5. Sampler and shading commands in between must not move that start.
  const std::vector<Case> cases = {
      {"two ranges of three", {three, three}, true, true},
      {"one range of three", {three}, true, false},
      {"sampler and shading commands between ranges", {shading, three, sampler, three}, true, true},
      {"one range of all six", {six}, true, true},
      {"no commands", {}, false, false},
  };
  for (const Case& c : cases) {
    D3D11VertexBuffer buffer(engine, engine->GetProgram(D3D11Engine::ProgramPolygons));
    ASSERT_TRUE(buffer.Allocate(6));
    AddTwoTriangles(buffer);
    for (const DrawCommand& command : c.commands) buffer.AddCommand(command);
    buffer.UnlockBuffers();
    // The cases share one target, so pixels of the case before have to go first.
    Clear();
    UploadConstants();
    buffer.Render(context, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 0, true, true);
    const auto pixels = Read();
    EXPECT_EQ(At(pixels, 4, 60)[0], c.left ? 1.0f : 0.0f) << c.what;
    EXPECT_EQ(At(pixels, 60, 60)[1], c.right ? 1.0f : 0.0f) << c.what;
  }
}

TEST_F(VertexBuffers, WithoutCommandsEverythingDrawsAndNothingWithoutAGpuBuffer) {
  D3D11VertexBuffer buffer(engine, engine->GetProgram(D3D11Engine::ProgramPolygons));
  ASSERT_TRUE(buffer.Allocate(6, 3));
  AddTwoTriangles(buffer);
  // Vertices 0 to 2 are uploaded but not indexed, so the left triangle must stay undrawn.
  for (std::uint32_t i : {3u, 4u, 5u}) buffer.AddIndex(i);
  buffer.UnlockBuffers();
  UploadConstants();
  buffer.Render(context, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 0, false, true);
  auto pixels = Read();
  EXPECT_EQ(At(pixels, 4, 60)[0], 0.0f) << "the index list names only the right triangle";
  EXPECT_EQ(At(pixels, 60, 60)[1], 1.0f);

  // Without this the green triangle of the first render would still be there and fail the check
  // below.
  Clear();
  D3D11VertexBuffer unlocked(engine, engine->GetProgram(D3D11Engine::ProgramPolygons));
  ASSERT_TRUE(unlocked.Allocate(6));
  AddTwoTriangles(unlocked);
  unlocked.Render(context, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 0, false, true);
  pixels = Read();
  EXPECT_EQ(At(pixels, 60, 60)[1], 0.0f) << "before UnlockBuffers there is nothing to draw";
}

TEST_F(VertexBuffers, TheLightCountComesBackAfterTheCommands) {
  engine->SetLightCount(5);
  D3D11VertexBuffer buffer(engine, engine->GetProgram(D3D11Engine::ProgramPolygons));
  ASSERT_TRUE(buffer.Allocate(3));
  // The buffer has room for three vertices, so the right triangle's vertices are dropped and just
  // the left one is kept.
  AddTwoTriangles(buffer);
  DrawCommand material;
  material.kind = DrawCommand::KindMaterial;
  material.value = 12345;
  buffer.AddCommand(material);
  DrawCommand draw;
  draw.count = 3;
  buffer.AddCommand(draw);
  buffer.UnlockBuffers();
  UploadConstants();
  // Rendering runs a material command on the way, and the engine's count set above must still be
  // there afterwards.
  buffer.Render(context, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 0, true, true);
  EXPECT_EQ(engine->GetLightCount(), 5);
}

// Which statistics entries a render feeds, pass by pass.
class TimedView : public D3DView {
 public:
  explicit TimedView(D3D11Engine* engine) : D3DView(engine, nullptr, nullptr) {}
  // Stores the samples in the order they arrive, so the tests can check the sequence as well as
  // the number.
  void AddTime(std::int32_t group, std::int32_t entry, double seconds) override {
    EXPECT_GE(seconds, 0.0);
    samples.push_back({group, entry});
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> samples;
};

TEST_F(VertexBuffers, EveryDrawMaterialAndWholeRenderIsTimedUnderTheCurrentPass) {
  using Samples = std::vector<std::pair<std::int32_t, std::int32_t>>;
  DrawCommand material;
  material.kind = DrawCommand::KindMaterial;
  material.value = 12345;
  DrawCommand three;
  three.count = 3;
  DrawCommand none;
  none.count = 0;
  struct Case {
    const char* what;
    std::int32_t pass;
    bool useCommands;
    Samples expected;
  };
  // Entry 10 is a material, 9 a draw and 8 the whole render, which comes last because it ends
  // last. Without commands the list is ignored and one draw covers everything. The empty range
  // adds no sample, and pass 3 skips the material.
  const std::vector<Case> cases = {
      {"without commands one draw", 2, false, {{2, 9}, {2, 8}}},
      {"material, two draws and an empty one", 1, true, {{1, 10}, {1, 9}, {1, 9}, {1, 8}}},
      {"a shadow pass applies no material", 3, true, {{3, 9}, {3, 9}, {3, 8}}},
  };
  for (const Case& c : cases) {
    D3D11VertexBuffer buffer(engine, engine->GetProgram(D3D11Engine::ProgramPolygons));
    ASSERT_TRUE(buffer.Allocate(6));
    AddTwoTriangles(buffer);
    for (const DrawCommand& command : {material, three, none, three}) buffer.AddCommand(command);
    buffer.UnlockBuffers();
    UploadConstants();
    TimedView view(engine);
    // The shared context is copied, so it is not left pointing at a view that ends with this
    // iteration.
    RenderContext timed = context;
    timed.view = &view;
    engine->SetCurrentPass(c.pass);
    buffer.Render(timed, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 0, c.useCommands, true);
    EXPECT_EQ(view.samples, c.expected) << c.what;
  }
  engine->SetCurrentPass(0);
  // Nothing was allocated or uploaded, so even the sample for the whole render must be missing.
  D3D11VertexBuffer unlocked(engine, engine->GetProgram(D3D11Engine::ProgramPolygons));
  TimedView view(engine);
  RenderContext timed = context;
  timed.view = &view;
  unlocked.Render(timed, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 0, true, true);
  EXPECT_TRUE(view.samples.empty()) << "nothing to draw is not timed";
}

}  // namespace
}  // namespace QEL
