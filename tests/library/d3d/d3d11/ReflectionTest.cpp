/*
 * Renders the reflection maps of a small scene and checks them in three ways: by the device calls
 * in the call log, by the engine's constant block, and by the texels of the finished map. The path
 * is the same each time: add a mirror material or a probe, let the engine's update make its
 * target, collect the scene's draw events into the view, then run the view's reflection pass.
 * Targets must exist before the pass, and the constant block is read after it, holding what the
 * last upload left there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CubeFrameFixture.h"
#include "library/d3d/d3d11/D3D11Environment.h"
#include "library/d3d/d3d11/D3D11Texture.h"
#include "library/d3d/d3d11/D3D11ViewBuffer.h"
#include "library/d3d/d3d11/FloatMatrix.h"
#include "library/d3d/d3d11/MaterialProgramRecord.h"
#include "library/d3d/d3d11/ShaderDefinition.h"
#include "library/d3d/d3d11/ShaderProgram.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/shading/MaterialUniversal.h"
#include "library/data/Link.h"
#include "library/shading/NodeEnvironment.h"
#include "library/shading/NodeEnvironmentProbe.h"
#include "library/view/ControlView3D.h"
#include "platform/d3d11/CallLog.h"
#include "platform/d3d11/D3D11.h"
#include "support/ComRef.h"

namespace QEL::test {
namespace {

using D3D11Layer::CallLog::Records;
using D3D11Layer::CallRecord;

// The six-quad cube turned outwards, centred at height y.
CustomDataSurfacePoly* CubeAt(double y) {
  CustomDataSurfacePoly* mesh = SixQuadCube();
  // The eight corners are moved in place before Finished gets the mesh.
  SurfaceChannel* positions = mesh->GetChannel(CustomDataSurfacePoly::SlotPositions);
  for (std::int32_t i = 0; i < 8; ++i) positions->values[i].y += y;
  return Finished(mesh, true);
}

// The result keeps its w, so a caller that projects a point has to divide by it.
Vector Transformed(const Matrix& m, const Vector& v) {
  Vector out;
  Matrix::TransformVector(out, m, v);
  return out;
}

// The calls the log holds, in order, while the function runs.
template <typename Run>
std::vector<CallRecord> Logged(Run&& run) {
  // The log is shared by the whole process. Clearing it first drops the calls of the set-up, and
  // the records are copied out before it is cleared again. Calls of this function must not be
  // nested, as the inner one would empty the log and switch it off.
  D3D11Layer::CallLog::Clear();
  D3D11Layer::CallLog::SetEnabled(true);
  run();
  D3D11Layer::CallLog::SetEnabled(false);
  std::vector<CallRecord> records = Records();
  D3D11Layer::CallLog::Clear();
  return records;
}

// The render targets cleared, in order.
std::vector<const void*> ClearedTargets(const std::vector<CallRecord>& records) {
  // A clear logged without an object is kept as null, so that the number of targets still equals
  // the number of clears.
  std::vector<const void*> targets;
  for (const CallRecord& r : records)
    if (r.name == "ClearRenderTargetView") targets.push_back(r.objects.empty() ? nullptr : r.objects[0]);
  return targets;
}

// The vertex counts of the draws issued while the target was bound.
std::vector<std::int64_t> DrawsInto(const std::vector<CallRecord>& records, const void* target) {
  std::vector<std::int64_t> draws;
  // Follows the binding through the log: each OMSetRenderTargets decides anew whether the target
  // is bound in the first slot, and draws count until the next one. Draws before the first binding
  // are left out.
  bool bound = false;
  for (const CallRecord& r : records) {
    if (r.name == "OMSetRenderTargets") bound = r.values[0] > 0 && !r.objects.empty() && r.objects[0] == target;
    if (bound && (r.name == "Draw" || r.name == "DrawIndexed")) draws.push_back(r.values[0]);
  }
  return draws;
}

// Adds 1 for each match. The name is compared as a whole, so "Draw" does not count "DrawIndexed".
std::int32_t CountOf(const std::vector<CallRecord>& records, const std::string& name) {
  std::int32_t n = 0;
  for (const CallRecord& r : records) n += r.name == name;
  return n;
}

// The scene for the reflection tests: a red cube centred at (0, 2, 0), above the plane y = 0, a
// camera looking down at the origin and a 64 x 64 view. Tests add a mirror material or a probe to
// it.
class Reflections : public CubeFrame {
 protected:
  void SetUp() override {
    CubeFrame::SetUp();
    // Class registration is shared by the process, so a static runs it once however many tests use
    // the fixture; later tests see the stored result.
    static const bool registered =
        RegisterClass(u"MaterialUniversal", u"Universal", MaterialUniversal::kUniversalClassId, -1,
                      []() -> BaseClass* { return new MaterialUniversal; }, nullptr) &&
        RegisterClass(u"NodeEnvironmentProbe", u"Probe", NodeEnvironmentProbe::kProbeClassId, -1,
                      []() -> BaseClass* { return new NodeEnvironmentProbe; }, nullptr);
    ASSERT_TRUE(registered);
    node->SetGeometry(CubeAt(2.0));
    node->EvaluateGeometry(false);
    // Takes green and blue out of the cube's colour, so a reflected texel can be recognised by its
    // red channel alone.
    material.constants.diffuse[1] = material.constants.diffuse[2] = 0.0f;
    ASSERT_TRUE(record.InitDefaultAttributes());
    // Looking at the origin from above the mirror plane y = 0, lit by white ambient light only.
    LookAt(Vector{0, 3, 6, 1}, Vector{0, 0, 0, 1}, 60.0, 2);
    engine.ClearLights();
    engine.SetAmbient(Color{1.0, 1.0, 1.0, 1.0});
    view = std::make_unique<D3D11ViewBuffer>(&engine, 64, 64, 1);
    // The context holds plain pointers, so it can be filled only after the view exists.
    context = RenderContext{&document, &record, &engine, view.get()};
  }
  void TearDown() override {
    // The view was made on the engine and goes before the base class tears its own things down.
    view.reset();
    CubeFrame::TearDown();
  }

  // A universal material with its planar reflection on, 64 texels, no mirror node (the plane
  // y = 0).
  MaterialUniversal* AddMirrorMaterial() {
    // The material has to be in the document's library, since UpdateMaterials is given the
    // document and not the material. Returns null when the class cannot be created.
    BaseClass* object = CreateObjectOfClass(&document, nullptr, MaterialUniversal::kUniversalClassId);
    if (!object) return nullptr;
    document.GetClassLibrary()->AddObject(object, nullptr);
    auto* group = new DataContainer(u"", 0x200);
    group->SetBool(MaterialUniversal::kReflectanceSwitchId, true);
    group->SetBool(MaterialUniversal::kPlanarEnableId, true);
    group->SetFloat64(MaterialUniversal::kPlanarIntensityId, 1.0);
    // An index into the resolution choices, not a size. TexelOf relies on the 64 texels it stands
    // for.
    group->SetInt32(MaterialUniversal::kPlanarResolutionId, 0);
    object->GetAttributeTree()->SetContainer(0x200, group);
    return static_cast<MaterialUniversal*>(object);
  }

  // A probe at (4, 2, 0) with a 64 x 64 cube.
  NodeEnvironmentProbe* AddProbe() {
    auto* probe = dynamic_cast<NodeEnvironmentProbe*>(document.Add(NodeEnvironmentProbe::kProbeClassId));
    if (!probe) return nullptr;
    auto* group = new DataContainer(u"", 0x100);
    // The translation sits in the last column. It must agree with the position set beside it, as
    // both describe the same place. With the probe at x = 4 and the cube at x = 0, the cube lies
    // towards -x.
    Matrix world = Matrix::Identity();
    world.m[0][3] = 4.0;
    world.m[1][3] = 2.0;
    group->SetMatrix(Node::kWorldMatrixId, world);
    group->SetVector(Node::kWorldPositionId, Vector{4.0, 2.0, 0.0, 1.0});
    probe->GetAttributeTree()->SetContainer(0x100, group);
    probe->GetLevel3Attributes()->SetInt32(NodeEnvironmentProbe::kResolutionIndexId, 0);
    return probe;
  }

  // Draws the nodes through a collector that puts their events into the view. The events stay
  // there over several passes, until the test calls DeleteEvents.
  void Collect(Node* extra = nullptr) {
    TestView collector;
    collector.SetD3DView(view.get());
    collector.SetDocument(&document);
    node->Draw(&collector);
    if (extra) extra->Draw(&collector);
  }

  // Level 0 of a texture as float RGBA (from 8-bit BGRA).
  std::vector<std::array<float, 4>> ReadLevel0(ID3D11Texture2D* texture) {
    Ref<ID3D11Texture2D> staging;
    CopyToStaging(engine, texture, staging);
    std::vector<std::array<float, 4>> pixels;
    // An empty result tells the caller that no staging copy was made; the caller checks the size
    // before it indexes.
    if (!staging) return pixels;
    D3D11_TEXTURE2D_DESC desc{};
    texture->GetDesc(&desc);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    EXPECT_EQ(engine.GetContext()->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    for (UINT y = 0; y < desc.Height; ++y) {
      // Rows are stepped by RowPitch, which may be larger than four bytes times the width.
      const auto* row = static_cast<const std::uint8_t*>(mapped.pData) + std::size_t{mapped.RowPitch} * y;
      // Red and blue change places: the bytes 0, 0, 255, 255 become {1, 0, 0, 1}.
      for (UINT x = 0; x < desc.Width; ++x)
        pixels.push_back({row[4 * x + 2] / 255.0f, row[4 * x + 1] / 255.0f, row[4 * x] / 255.0f, row[4 * x + 3] / 255.0f});
    }
    engine.GetContext()->Unmap(staging, 0);
    return pixels;
  }

  // The texel of a 64 x 64 planar map where its mirrored camera sees a world point.
  static std::int32_t TexelOf(const D3D11Texture& planar, const Vector& point) {
    // Projects the point and turns -1..1 into 0..64. The y axis is flipped because rows count
    // downwards. A point on the axis gives x = 32 and y = 32, so index 32 * 64 + 32 = 2080. The
    // value 1.0 would give 64, one past the end, which is why both are clamped to 63.
    Matrix frustum;
    MultiplyMatrix(frustum, planar.GetMirroredProjection(), planar.GetMirroredView());
    const Vector clip = Transformed(frustum, point);
    const auto x = static_cast<std::int32_t>((clip.x / clip.w + 1.0) * 32.0);
    const auto y = static_cast<std::int32_t>((1.0 - clip.y / clip.w) * 32.0);
    return std::clamp(y, 0, 63) * 64 + std::clamp(x, 0, 63);
  }

  // The mirror material's planar target, made by the frame's material update.
  D3D11Texture* MirrorTarget() {
    // Returns a value, so it can use EXPECT but not ASSERT, which needs a void function. Failures
    // are recorded here and reported as null, and the test stops on its own ASSERT.
    MaterialUniversal* mirror = AddMirrorMaterial();
    EXPECT_NE(mirror, nullptr);
    EXPECT_TRUE(mirror && engine.UpdateMaterials(&document, view.get()));
    auto* planar = mirror ? dynamic_cast<D3D11Texture*>(engine.FindResource(mirror->GetPlanarResourceId())) : nullptr;
    EXPECT_TRUE(planar && planar->GetTargetView());
    return planar && planar->GetTargetView() ? planar : nullptr;
  }

  // The probe's cube target, made by the frame's environment update.
  D3D11Texture* ProbeTarget(NodeEnvironmentProbe* probe) {
    // The probe must be in the document already, since the update works from the document. Null
    // means no target, as in MirrorTarget.
    EXPECT_TRUE(engine.UpdateEnvironments(&document, view.get()));
    auto* cube = dynamic_cast<D3D11Texture*>(engine.FindResource(probe->GetProbeResourceId()));
    EXPECT_TRUE(cube && cube->GetTargetView());
    return cube && cube->GetTargetView() ? cube : nullptr;
  }

  // The view's reflection pass, with the calls it made.
  std::vector<CallRecord> RenderReflections() {
    return Logged([&] { EXPECT_TRUE(view->RenderReflectionMaps(context, D3DEngine::PassPlanarReflection)); });
  }

  CustomDataView record;
  std::unique_ptr<D3D11ViewBuffer> view;
  // Refers to the view above by plain pointer; replacing the view would mean filling it again.
  RenderContext context;
};

// Checks the mirrored camera first, then the constants the pass uploaded, then the calls it made.
TEST_F(Reflections, ThePlanarPassLooksFromTheMirroredCameraAndClipsAtThePlane) {
  D3D11Texture* planar = MirrorTarget();
  ASSERT_NE(planar, nullptr);
  Collect();
  // A line at the cube's height, well above the plane. If overlays were drawn into the map, it
  // would show up as a second draw beside the 36.
  const Vector ends[2] = {{0, 2, 0, 1}, {0, 4, 0, 1}};
  ASSERT_NE(view->CreateLinesEvent(nullptr, ends, 1, Color{1, 1, 1, 1}, false, false), nullptr);
  // Taken before the pass, which switches the engine to the mirrored view.
  const Matrix cameraView = engine.GetViewMatrix();
  const auto records = RenderReflections();

  // The camera at (0, 3, 6) is mirrored in y = 0, which turns only its height round: (0, -3, 6).
  const Vector eye = planar->GetMirroredPosition();
  EXPECT_NEAR(eye.x, 0.0, 1e-9);
  EXPECT_NEAR(eye.y, -3.0, 1e-9);
  EXPECT_NEAR(eye.z, 6.0, 1e-9);
  // A point seen in the mirror lies as deep and as far off the axis as its image below the
  // plane seen from the mirrored camera.
  for (const Vector& p : {Vector{0, 2, 0, 1}, Vector{1, 0.5, -2, 1}, Vector{-3, 4, 1, 1}}) {
    // For (0, 2, 0) both cameras find the point 39 / sqrt(45), about 5.81, along their axis. The
    // offset is compared as a squared distance, so that a mirrored sideways direction does not
    // matter.
    const Vector seen = Transformed(cameraView, p);
    const Vector image = Transformed(planar->GetMirroredView(), Vector{p.x, -p.y, p.z, 1.0});
    EXPECT_NEAR(image.z, seen.z, 1e-9) << p.x << " " << p.y << " " << p.z;
    EXPECT_NEAR(image.x * image.x + image.y * image.y, seen.x * seen.x + seen.y * seen.y, 1e-9);
  }
  float plane[4];
  std::memcpy(plane, engine.GetConstantBlock() + 1456, sizeof plane);
  EXPECT_FLOAT_EQ(plane[1], 1.0f) << "the clip plane keeps what lies above y = 0";
  EXPECT_FLOAT_EQ(plane[0], 0.0f);
  // With this offset the plane's value at a point is y - 0.0001: positive at the cube's height,
  // slightly negative on the mirror itself, which keeps the mirror's own surface out.
  EXPECT_FLOAT_EQ(plane[3], -0.0001f);
  // The bytes are compared exactly, so the expected matrix has to go through the same conversion
  // from double to float.
  const FloatMatrix mirrored = FloatMatrix::FromMatrix(planar->GetMirroredView());
  EXPECT_EQ(std::memcmp(engine.GetConstantBlock() + 64, mirrored.m, sizeof mirrored.m), 0)
      << "the pass draws with the mirrored view";

  EXPECT_EQ(ClearedTargets(records), std::vector<const void*>{planar->GetTargetView()});
  for (const CallRecord& r : records) {
    if (r.name == "ClearRenderTargetView") {
      EXPECT_EQ(r.DataAt<float>(3), 1.0f) << "opaque black";
    }
  }
  // Six quads of two triangles with three vertices each make 36.
  EXPECT_EQ(DrawsInto(records, planar->GetTargetView()), std::vector<std::int64_t>{36})
      << "the cube's faces only: no overlay, no edges";
  EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const CallRecord& r) {
    return r.name == "GenerateMips" && r.objects[0] == planar->GetShaderResourceView();
  }));
  bool clipped = false;
  // Looks through all variants of the material for one with the clip define switched on. A program
  // slot or its defines may be null, so both are tested before use.
  const ArrayPtr<ShaderProgram>& programs = engine.GetProgramRecord(&material)->GetPrograms();
  for (std::int32_t p = 0; p < programs.GetCount(); ++p) {
    const ShaderDefinition* defines = programs[p] ? programs[p]->GetDefines() : nullptr;
    for (std::int32_t i = 0; defines && i < defines->GetCount(); ++i)
      clipped = clipped || (defines->GetDefine(i).name == String(MaterialProgramRecord::kDefineClipPlane) &&
                            defines->GetDefine(i).value);
  }
  EXPECT_TRUE(clipped) << "the material's variant with the clip plane drew the pass";
  EXPECT_EQ(view->GetStatistics().Get(5, 0).count[view->GetStatistics().GetSlot()], 1);
  view->DeleteEvents();
}

TEST_F(Reflections, TheMirrorShowsTheRedCubeAboveItAndNothingBelowIt) {
  D3D11Texture* planar = MirrorTarget();
  ASSERT_NE(planar, nullptr);
  auto* below = static_cast<NodeSurfacePoly*>(document.Add(NodeSurfacePoly::kClassId));
  ASSERT_NE(below, nullptr);
  // The second cube is collected with the first, so the pass is offered both and has to drop this
  // one by the clip plane.
  below->SetGeometry(CubeAt(-2.5));
  below->EvaluateGeometry(false);
  Collect(below);
  RenderReflections();
  const auto pixels = ReadLevel0(planar->GetTexture());
  ASSERT_EQ(pixels.size(), 64u * 64u);
  // The texel is found from the cube's centre; the face in front of the centre covers it.
  const auto& reflected = pixels[TexelOf(*planar, Vector{0, 2, 0, 1})];
  EXPECT_GT(reflected[0], 0.5f) << "the red cube above the mirror";
  EXPECT_LT(reflected[1], 0.1f);
  EXPECT_LT(reflected[2], 0.1f);
  const auto& clipped = pixels[TexelOf(*planar, Vector{0, -2.5, 0, 1})];
  // Alpha is left out of the sum, since the target is cleared to opaque black and alpha is 1 even
  // where nothing was drawn.
  EXPECT_LT(clipped[0] + clipped[1] + clipped[2], 0.05f) << "the cube below the mirror is clipped away";
  EXPECT_LT(pixels[0][0] + pixels[0][1] + pixels[0][2], 0.05f) << "cleared to black";
  view->DeleteEvents();
}

TEST_F(Reflections, ProbesRenderTheirCubeAsTheirUpdateModeSays) {
  NodeEnvironmentProbe* probe = AddProbe();
  ASSERT_NE(probe, nullptr);
  // Without harmonics a rendered probe makes exactly one clear and one draw, which the counts
  // below depend on.
  probe->SetComputeHarmonics(false);
  D3D11Texture* cube = ProbeTarget(probe);
  ASSERT_NE(cube, nullptr);
  Collect();
  // Each row gives the mode and whether the first and the second pass should render. With kOnce
  // the first pass renders and marks the probe captured, so the second does nothing. The value 5
  // is none of the three modes and renders nothing.
  const struct {
    std::int32_t mode;
    bool first, second;
  } cases[] = {{NodeEnvironmentProbe::kNever, false, false},
               {NodeEnvironmentProbe::kOnce, true, false},
               {NodeEnvironmentProbe::kAlways, true, true},
               {5, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    probe->GetLevel3Attributes()->SetInt32(NodeEnvironmentProbe::kCaptureModeId, c.mode);
    // Forgets the previous row's capture; otherwise a row's first pass could be skipped because of
    // it.
    probe->SetCaptured(false);
    for (bool expected : {c.first, c.second}) {
      const auto records = RenderReflections();
      EXPECT_EQ(ClearedTargets(records).size(), expected ? 1u : 0u);
      EXPECT_EQ(DrawsInto(records, cube->GetTargetView()).size(), expected ? 1u : 0u);
    }
    EXPECT_EQ(probe->IsCaptured(), c.first);
  }
  view->DeleteEvents();
}

TEST_F(Reflections, AProbeRendersItsHarmonicsCubeFirstThenItsSixFacesAroundItself) {
  NodeEnvironmentProbe* probe = AddProbe();
  ASSERT_NE(probe, nullptr);
  D3D11Texture* cube = ProbeTarget(probe);
  ASSERT_NE(cube, nullptr);
  // The harmonics cube hangs below the reflection cube as its child and has a render target of its
  // own.
  D3D11Texture* harmonics = cube->GetChild();
  ASSERT_NE(harmonics, nullptr);
  ASSERT_NE(harmonics->GetTargetView(), nullptr);
  // The probe's own environment, which the harmonics cube integrates into.
  D3DResourceList* list = RegisterD3DResourceList();
  ASSERT_NE(list, nullptr);
  // The probe finds its resources through the list's id. The environment is handed to the list,
  // which is released by the same id at the end.
  probe->SetD3DResourceId(D3DResourceHolder::kEnvironment, list->GetResourceId());
  auto* environment = new D3D11Environment(&engine, probe);
  list->Add(environment);
  ASSERT_TRUE(environment->UpdateHarmonics(nullptr));
  Collect();

  auto records = RenderReflections();
  EXPECT_EQ(ClearedTargets(records), (std::vector<const void*>{harmonics->GetTargetView(), cube->GetTargetView()}));
  EXPECT_EQ(DrawsInto(records, harmonics->GetTargetView()), std::vector<std::int64_t>{36});
  // One draw of 36 vertices fills the cube target: the faces are not drawn one after the other.
  EXPECT_EQ(DrawsInto(records, cube->GetTargetView()), std::vector<std::int64_t>{36});
  // The three harmonics kernels run once, between the two cubes.
  std::vector<std::string> order;
  for (const CallRecord& r : records)
    if (r.name == "Dispatch" || r.name == "ClearRenderTargetView") order.push_back(r.name);
  EXPECT_EQ(order, (std::vector<std::string>{"ClearRenderTargetView", "Dispatch", "Dispatch", "Dispatch",
                                            "ClearRenderTargetView"}));
  // Each face looks from the probe along its own axis.
  const Vector centre = probe->GetWorldPosition();
  for (std::int32_t f = 0; f < 6; ++f) {
    float m[16];
    // The face matrices follow each other at 64 bytes apiece, 16 floats row by row, so face 2
    // starts at 576 + 128 = 704.
    std::memcpy(m, engine.GetConstantBlock() + 576 + 64 * f, sizeof m);
    const Vector& axis = D3D11Engine::GetCubeFaceDirection(f);
    // One unit from the probe along the face's axis. For the axis (1, 0, 0) that is (5, 2, 0), and
    // the face's view must take it to (0, 0, 1), straight ahead at distance one.
    const double p[4] = {centre.x + axis.x, centre.y + axis.y, centre.z + axis.z, 1.0};
    double out[4] = {};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) out[r] += m[4 * r + c] * p[c];
    EXPECT_NEAR(out[0], 0.0, 1e-5) << "face " << f;
    EXPECT_NEAR(out[1], 0.0, 1e-5) << "face " << f;
    EXPECT_NEAR(out[2], 1.0, 1e-5) << "face " << f;
  }
  // One bit per face, as the last draw left it: bit 0 is +x and bit 1 is -x.
  std::int32_t mask = 0;
  std::memcpy(&mask, engine.GetConstantBlock() + 1532, sizeof mask);
  EXPECT_TRUE(mask & 2) << "the cube lies towards -x of the probe";
  EXPECT_FALSE(mask & 1) << "and nothing of it towards +x";
  EXPECT_EQ(engine.GetReflectionIntensity(), 1.0);
  EXPECT_TRUE(probe->IsCaptured());

  DataContainer* entry = probe->GetExclusion(0);
  Link* link = entry ? entry->GetLink(NodeEnvironmentProbe::kExclusionLinkId) : nullptr;
  ASSERT_NE(link, nullptr);
  // The exclusion refers to the node by its object id within the document.
  link->SetTarget(&document, node->GetObjectId());
  ASSERT_TRUE(probe->IsExcluded(node));
  records = RenderReflections();
  // Both cubes are cleared although nothing goes into them, so the earlier picture does not
  // remain.
  EXPECT_EQ(ClearedTargets(records).size(), 2u);
  EXPECT_EQ(CountOf(records, "Draw"), 0) << "an excluded surface stays out of both cubes";
  view->DeleteEvents();
  ReleaseD3DResources(list->GetResourceId());
  // The probe outlives the list, so it must not keep the id of a released one.
  probe->SetD3DResourceId(D3DResourceHolder::kEnvironment, -1);
}

}  // namespace
}  // namespace QEL::test
