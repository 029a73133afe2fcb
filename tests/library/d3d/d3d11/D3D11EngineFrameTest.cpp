/*
 * Checks the data an engine prepares for a frame: camera matrices, draw constants, light records,
 * shadow slots, the frustum test and material resources. The fixture holds one initialised engine
 * and one document, whose library takes the lights and materials that a test adds. A test sets
 * values on the engine or the document, runs the matching update, then reads the constant block,
 * the records or the resource ids. For lights, UpdateLights gathers the document's lights into
 * records and UploadLights then sends the records to the buffer, after which the count is read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "EngineFixture.h"
#include "library/d3d/d3d11/D3D11Buffers.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11Light.h"
#include "library/d3d/d3d11/D3D11Material.h"
#include "library/d3d/d3d11/D3D11ShadowArray.h"
#include "library/d3d/d3d11/D3DResourceHolder.h"
#include "library/d3d/d3d11/ShaderDefinition.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/ManagerHistory.h"
#include "library/nodes/Node.h"
#include "library/shading/Material.h"
#include "platform/d3d11/D3D11.h"

namespace QEL {
namespace {

using test::EngineTest;

class FrameDocument : public Document {
 public:
  FrameDocument() : attributes(u"Document", 0), library(this) {}
  String GetClassName() const override { return u"FrameDocument"; }
  ClassLibrary* GetClassLibrary() override { return &library; }
  ManagerHistory* GetHistory() override { return &history; }
  DataContainer* GetAttributes() override { return &attributes; }

  DataContainer attributes;
  ManagerHistory history;
  // Declared last, so the attributes and the history exist when the library is handed this
  // document, and are still alive when it is destroyed, as members go in reverse order.
  ClassLibrary library;
};

// An attribute tree with the groups 0x100 and 0x200; the object keeps it for its life.
DataContainer* MakeTree() {
  auto* tree = new DataContainer(u"Object", 0);
  tree->SetContainer(0x100, new DataContainer(u"Node", 0x1000));
  tree->SetContainer(0x200, new DataContainer(u"Settings", 0));
  return tree;
}

// A light with a single resource slot. Type and visibility are written to the attribute tree,
// where the engine's light update finds them; the tests use type 0 for ambient lights.
class TestLight : public BaseClass, public D3DResourceHolder {
 public:
  // The document's store frees the object and its tree.
  TestLight(Document* document, std::int32_t type, bool visible) {
    SetDocument(document, MakeTree());
    GetAttributes()->SetBool(0x2110, visible);
    GetLevel2Attributes()->SetInt32(0x3000, type);
  }
  // The id may still be -1 here, when no update gave the light a resource.
  ~TestLight() override { ReleaseD3DResources(resourceId); }
  std::int32_t GetClassId() const override { return 0x1310; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  // Only slot 0 exists; for another slot the answer is -1, meaning no resource, and the setter
  // below ignores the call.
  std::int32_t GetD3DResourceId(std::int32_t slot) const override { return slot == 0 ? resourceId : -1; }
  void SetD3DResourceId(std::int32_t slot, std::int32_t id) override {
    if (slot == 0) resourceId = id;
  }
  std::int32_t resourceId = -1;
};

// A light resource that asks for a planar shadow, as a shadowed spot light's rebuild does.
class ShadowedLight : public D3D11Light {
 public:
  ShadowedLight(D3D11Engine* engine, BaseClass* node) : D3D11Light(engine, node) {
    // This is only the request. What the light was granted stands in its record, which reads
    // ShadowNone when no slot is left.
    requestedShadowKind = D3D11LightData::ShadowPlanar;
  }
};

class FrameTest : public EngineTest {
 protected:
  void SetUp() override {
    // The base class prepares the surroundings first. A fatal failure in SetUp keeps the test body
    // from running, so the tests can rely on an initialised engine.
    EngineTest::SetUp();
    ASSERT_TRUE(engine.InitCommon());
  }
  TestLight* AddLight(std::int32_t type, bool visible = true) {
    auto* light = new TestLight(&document, type, visible);
    document.library.AddObject(light, nullptr);
    return light;
  }
  float BlockFloat(std::int32_t offset) const {
    float value = 0.0f;
    // Copied out rather than read through a cast pointer, so alignment and aliasing rules do not
    // matter.
    std::memcpy(&value, engine.GetConstantBlock() + offset, sizeof(value));
    return value;
  }
  FloatMatrix BlockMatrix(std::int32_t offset) const {
    FloatMatrix matrix;
    std::memcpy(matrix.m, engine.GetConstantBlock() + offset, sizeof(matrix.m));
    return matrix;
  }

  // Declared before the document, so it is destroyed after it: the lights in the document's
  // library release their resources while the engine is still alive.
  D3D11Engine engine{D3D11Engine::kRenderEngineId};
  FrameDocument document;
};

TEST_F(FrameTest, OrthographicCameraLooksDownItsDirection) {
  // The up vector has length 2, yet the expected rows have length 1, so the camera must normalise
  // it. The last column is the negated eye position.
  ASSERT_TRUE(engine.SetOrthoCamera(Vector{1, 2, 3, 1}, Vector{0, 0, 1, 0}, Vector{0, 2, 0, 0}, 8.0, 4.0));
  const Matrix& view = engine.GetViewMatrix();
  const double expected[4][4] = {{1, 0, 0, -1}, {0, 1, 0, -2}, {0, 0, 1, -3}, {0, 0, 0, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(view.m[r][c], expected[r][c]) << r << c;
  const Matrix& projection = engine.GetProjectionMatrix();
  // The scale is 2 / width and 2 / height: 2 / 8 = 0.25 and 2 / 4 = 0.5.
  EXPECT_DOUBLE_EQ(projection.m[0][0], 0.25);
  EXPECT_DOUBLE_EQ(projection.m[1][1], 0.5);
  // Together with the offset of 0.5 this maps view depths from -100000 to 100000 onto 0 to 1. The
  // eye plane lies at 0.5, so geometry behind the eye stays in range too.
  EXPECT_DOUBLE_EQ(projection.m[2][2], 1.0 / 200000.0);
  EXPECT_DOUBLE_EQ(projection.m[2][3], 0.5);
  EXPECT_DOUBLE_EQ(projection.m[3][3], 1.0);
  EXPECT_FLOAT_EQ(engine.GetFloatView().m[1][3], -2.0f);
  EXPECT_FLOAT_EQ(engine.GetFloatProjection().m[0][0], 0.25f);

  // An up vector along the direction leaves no plane to span: the first two rows are zero.
  ASSERT_TRUE(engine.SetOrthoCamera(Vector{0, 0, 0, 1}, Vector{0, 0, 1, 0}, Vector{0, 0, 5, 0}, 2.0, 2.0));
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(engine.GetViewMatrix().m[r][c], 0.0);
  // The direction row is still valid, and the call above reports success despite the unusable up
  // vector.
  EXPECT_EQ(engine.GetViewMatrix().m[2][2], 1.0);
}

TEST_F(FrameTest, DrawConstantsCombineProjectionViewAndWorld) {
  Matrix view = Matrix::Identity();
  view.m[0][3] = 5.0;
  Matrix projection = Matrix::Identity();
  projection.m[0][0] = 2.0;
  projection.m[3][2] = 1.0;
  Matrix world = Matrix::Identity();
  world.m[1][1] = 3.0;
  engine.SetViewProjection(view, projection);
  // The view and projection matrices are put into the block by separate calls; the combined and
  // world matrices are read after UpdateDrawConstants.
  engine.WriteConstantMatrix(GlobalConstantBlock::kView, engine.GetFloatView());
  engine.WriteConstantMatrix(GlobalConstantBlock::kProjection, engine.GetFloatProjection());
  engine.SetWorldMatrix(world);
  engine.SetPointSize(4.0);
  engine.SetLineWidth(2.5);
  engine.SetReflectionIntensity(0.75);
  ASSERT_TRUE(engine.UpdateDrawConstants());

  const FloatMatrix combined = BlockMatrix(GlobalConstantBlock::kCombined);
  EXPECT_FLOAT_EQ(combined.m[0][0], 2.0f);
  // The order is projection x view x world: the scale of 2 acts on the view's offset of 5 and
  // gives 10. Multiplying view by projection instead would leave 5.
  EXPECT_FLOAT_EQ(combined.m[0][3], 10.0f);
  EXPECT_FLOAT_EQ(combined.m[1][1], 3.0f);
  EXPECT_FLOAT_EQ(combined.m[3][2], 1.0f);
  EXPECT_FLOAT_EQ(combined.m[3][3], 1.0f);
  EXPECT_FLOAT_EQ(BlockMatrix(GlobalConstantBlock::kWorld).m[1][1], 3.0f);
  EXPECT_FLOAT_EQ(BlockFloat(GlobalConstantBlock::kPointSize), 4.0f);
  EXPECT_FLOAT_EQ(BlockFloat(GlobalConstantBlock::kLineWidth), 2.5f);
  EXPECT_FLOAT_EQ(BlockFloat(GlobalConstantBlock::kReflectionIntensity), 0.75f);
}

TEST_F(FrameTest, DirectionalLightsTakeRecordsOneToFifteenOnly) {
  engine.SetAmbient(Color{0.2, 0.3, 0.4, 1.0});
  // Index i goes to record i + 1, so 0 to 14 fill records 1 to 15. Index 15 would fall past the
  // last record, and -1 would overwrite the ambient light in record 0.
  const struct {
    std::int32_t index;
    bool accepted;
  } cases[] = {{0, true}, {14, true}, {15, false}, {-1, false}, {-2, false}, {1000, false}};
  for (const auto& row : cases) {
    EXPECT_EQ(engine.SetDirectionalLight(row.index, Vector{0, -1, 0, 0}, Color{0.5, 0.6, 0.7, 1.0}), row.accepted)
        << row.index;
  }
  // Record 0 is still the ambient light.
  const D3D11LightData& ambient = engine.GetLightRecord(0);
  EXPECT_EQ(ambient.type, D3D11LightData::TypeAmbient);
  EXPECT_FLOAT_EQ(ambient.ambient[1], 0.3f);
  const D3D11LightData& first = engine.GetLightRecord(1);
  EXPECT_EQ(first.type, D3D11LightData::TypeDirectional);
  EXPECT_FLOAT_EQ(first.diffuse[2], 0.7f);
  // The one colour passed in serves as both the diffuse and the specular colour.
  EXPECT_FLOAT_EQ(first.specular[0], 0.5f);
  EXPECT_FLOAT_EQ(first.direction[1], -1.0f);
  EXPECT_TRUE(engine.IsLightInUse(15));
  ASSERT_TRUE(engine.UploadLights());
  // Records 0, 1 and 15 are in use: the count is the number of used records, not the highest index
  // plus one.
  EXPECT_EQ(engine.GetLightCount(), 3);
  // Clearing takes the ambient record away as well, hence a count of 0 after the next upload.
  engine.ClearLights();
  ASSERT_TRUE(engine.UploadLights());
  EXPECT_EQ(engine.GetLightCount(), 0);
}

TEST_F(FrameTest, UploadedLightRecordsReachTheLightBufferByteForByte) {
  engine.SetAmbient(Color{0.25, 0.5, 0.75, 1.0});
  engine.SetDirectionalLight(2, Vector{0.0, 0.0, -1.0, 0.0}, Color{1.0, 0.5, 0.0, 1.0});
  ASSERT_TRUE(engine.UploadLights());

  ID3D11Device* device = engine.GetDevice();
  // The CPU cannot read the light buffer itself, so it is copied to a staging buffer. Starting
  // from the same description keeps the sizes equal, as CopyResource requires; a staging buffer
  // may have no bind flags.
  D3D11_BUFFER_DESC desc{};
  engine.GetLightBuffer()->GetBuffer()->GetDesc(&desc);
  desc.Usage = D3D11_USAGE_STAGING;
  desc.BindFlags = 0;
  desc.MiscFlags = 0;
  desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  ID3D11Buffer* staging = nullptr;
  ASSERT_GE(device->CreateBuffer(&desc, nullptr, &staging), 0);
  engine.GetContext()->CopyResource(staging, engine.GetLightBuffer()->GetBuffer());
  D3D11_MAPPED_SUBRESOURCE mapped{};
  // Mapping for reading without the do-not-wait flag blocks until the copy has finished, so no
  // extra synchronisation is needed.
  ASSERT_GE(engine.GetContext()->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), 0);
  const auto* bytes = static_cast<const std::uint8_t*>(mapped.pData);
  EXPECT_EQ(std::memcmp(bytes, &engine.GetLightRecord(0), kLightRecordSize), 0);
  // Directional light 2 sits in record 3. Its fields are read at fixed byte offsets, not through
  // the struct, so a shifted member makes the test fail.
  const std::uint8_t* third = bytes + 3 * kLightRecordSize;
  std::int32_t type = 0;
  float diffuse[3] = {};
  float direction[3] = {};
  std::memcpy(&type, third, sizeof(type));
  std::memcpy(diffuse, third + 20, sizeof(diffuse));
  std::memcpy(direction, third + 56, sizeof(direction));
  EXPECT_EQ(type, D3D11LightData::TypeDirectional);
  EXPECT_EQ(diffuse[1], 0.5f);
  EXPECT_EQ(direction[2], -1.0f);
  engine.GetContext()->Unmap(staging, 0);
  staging->Release();
}

TEST_F(FrameTest, TwentyLightsFillFifteenRecordsAndAmbientLightsAddUp) {
  for (int i = 0; i < 20; ++i) AddLight(1);
  AddLight(1, false);
  for (int i = 0; i < 2; ++i) {
    TestLight* ambient = AddLight(0);
    // Two ambient lights of 0.6 add up to 1.2, and the expected result is held at 1.0.
    ambient->GetLevel2Attributes()->SetColor(0x3010, Color{0.6, 0.6, 0.6, 1.0});
    ambient->GetLevel2Attributes()->SetFloat64(0x3110, 1.0);
  }
  ASSERT_TRUE(engine.UpdateLights(&document, nullptr, false));
  ASSERT_TRUE(engine.UploadLights());
  // Fifteen of the twenty lights plus the ambient record. The five lights left over and the hidden
  // one get no record.
  EXPECT_EQ(engine.GetLightCount(), 16);
  for (std::int32_t i = 0; i < kLightRecordCount; ++i) EXPECT_TRUE(engine.IsLightInUse(i)) << i;
  EXPECT_FLOAT_EQ(engine.GetAmbientFloat()[0], 1.0f);
  EXPECT_FLOAT_EQ(engine.GetLightRecord(0).ambient[2], 1.0f);
  // Lights keep their resources: one per light, the ambient ones and the hidden one none.
  std::int32_t withResource = 0;
  for (std::int32_t i = 0; i < document.library.GetObjectCount(); ++i) {
    // The cast holds because this test puts nothing but TestLight objects into the library.
    auto* light = static_cast<TestLight*>(document.library.GetObject(i));
    if (engine.FindResource(light->resourceId)) ++withResource;
  }
  EXPECT_EQ(withResource, 20);
}

TEST_F(FrameTest, ALightOverTheShadowLimitGetsItsShadowBackWhenASlotFrees) {
  // With the value 8 here, eight of the nine lights below get a shadow map.
  document.attributes.SetInt32(0x1900, 8);
  std::vector<TestLight*> lights;
  for (int i = 0; i < 9; ++i) {
    TestLight* light = AddLight(2);
    // The resource is registered before the first update, so that UpdateLights finds a light which
    // asks for a shadow.
    D3DResourceList* list = RegisterD3DResourceList();
    light->SetD3DResourceId(0, list->GetResourceId());
    list->Add(new ShadowedLight(&engine, light));
    lights.push_back(light);
  }
  // The record is returned by value and looked up anew on each call, so every check sees the state
  // after the latest update.
  auto grant = [&](TestLight* light) {
    return static_cast<D3D11Light*>(engine.FindResource(light->resourceId))->GetRecord();
  };
  ASSERT_TRUE(engine.UpdateLights(&document, nullptr, false));
  EXPECT_EQ(grant(lights[7]).shadowKind, D3D11LightData::ShadowPlanar);
  EXPECT_EQ(grant(lights[7]).shadowIndex, 7);
  EXPECT_EQ(grant(lights[8]).shadowKind, D3D11LightData::ShadowNone);
  // The ninth light keeps its place in record 9 and goes on shining; it only loses the shadow.
  EXPECT_EQ(engine.GetLightRecord(9).shadowKind, D3D11LightData::ShadowNone);
  EXPECT_EQ(engine.GetPlanarShadows()->GetMapCount(), 8);

  // With light 2 hidden the later lights move up by one: light 8 becomes the eighth visible one,
  // takes shadow index 7 and moves from record 9 to record 8.
  lights[2]->GetAttributes()->SetBool(0x2110, false);
  ASSERT_TRUE(engine.UpdateLights(&document, nullptr, false));
  EXPECT_EQ(grant(lights[8]).shadowKind, D3D11LightData::ShadowPlanar);
  EXPECT_EQ(grant(lights[8]).shadowIndex, 7);
  EXPECT_EQ(engine.GetLightRecord(8).shadowIndex, 7);
}

class BoxNode : public Node {
 public:
  // The node has no document, so it owns its tree through the smart pointer. The tree must be
  // attached before GetAttributes is used to fill it.
  BoxNode(const Vector& minimum, const Vector& maximum, bool valid, const Matrix& world) : tree(MakeTree()) {
    SetAttributeTree(tree.get());
    DataContainer* group = GetAttributes();
    group->SetMatrix(kWorldMatrixId, world);
    group->SetVector(kBoundsMinimumId, minimum);
    group->SetVector(kBoundsMaximumId, maximum);
    group->SetBool(kBoundsValidId, valid);
  }
  std::unique_ptr<DataContainer> tree;
};

TEST_F(FrameTest, FrustumTestKeepsBoxesThatReachTheClipVolume) {
  // Camera at the origin looking down +z, 90 degrees both ways, near 1, far 100.
  Matrix frustum;
  // These terms give depth 0 at z = 1 and depth 1 at z = 100: (100 x 100 - 100) / 99 = 100,
  // divided by w = 100. As w is z, a point is inside sideways while |x| <= z.
  frustum.m[0][0] = 1.0;
  frustum.m[1][1] = 1.0;
  frustum.m[2][2] = 100.0 / 99.0;
  frustum.m[2][3] = -100.0 / 99.0;
  frustum.m[3][2] = 1.0;
  const Matrix identity = Matrix::Identity();
  Matrix moved = Matrix::Identity();
  // This shifts a box at z 9 to 11 to z -41 to -39, behind the eye, so the test fails if the world
  // matrix is ignored.
  moved.m[2][3] = -50.0;
  // The touching box has an edge at x = 10, z = 10, exactly on the side plane, and is kept. The
  // ground box has no corner inside the volume, as each is behind the eye or past the far plane,
  // but it spans the view; testing corners for being inside would wrongly drop it.
  const struct {
    const char* name;
    Vector minimum;
    Vector maximum;
    bool valid;
    Matrix world;
    bool inside;
  } cases[] = {
      {"ahead", {-1, -1, 9, 1}, {1, 1, 11, 1}, true, identity, true},
      {"behind the eye", {-1, -1, -11, 1}, {1, 1, -9, 1}, true, identity, false},
      {"moved behind by its matrix", {-1, -1, 9, 1}, {1, 1, 11, 1}, true, moved, false},
      {"off to the side", {30, -1, 9, 1}, {40, 1, 11, 1}, true, identity, false},
      {"touching the side plane", {10, -1, 9, 1}, {20, 1, 10, 1}, true, identity, true},
      {"beyond the far plane", {-1, -1, 150, 1}, {1, 1, 160, 1}, true, identity, false},
      {"ground plane around the camera", {-500, -2, -500, 1}, {500, -1, 500, 1}, true, identity, true},
      {"not valid", {-1, -1, 9, 1}, {1, 1, 11, 1}, false, identity, false},
  };
  for (const auto& row : cases) {
    BoxNode node(row.minimum, row.maximum, row.valid, row.world);
    EXPECT_EQ(engine.IsNodeInFrustum(frustum, &node), row.inside) << row.name;
  }
  // A null node counts as outside.
  EXPECT_FALSE(engine.IsNodeInFrustum(frustum, nullptr));
}

class TestMaterial : public Material {
 public:
  explicit TestMaterial(Document* document) { SetDocument(document, MakeTree()); }
  std::int32_t GetClassId() const override { return 0x3001; }
  ShaderDefinition* GetShaderDefinition(CustomDataView*) override { return definition.get(); }
  // Counting the calls lets the test see how often the engine refills the block.
  void FillConstantBlock() override { ++fills; }
  std::unique_ptr<ShaderDefinition> definition;
  int fills = 0;
};

class SurfaceResource : public D3DResource {
 public:
  SurfaceResource(D3D11Engine* engine, std::int32_t id, std::int32_t* materialId)
      : D3DResource(engine, KindSurface, id), materialId(materialId) {}
  // The id is changed only where it equals the old one, so a surface that uses another material is
  // left alone.
  void ReplaceMaterialId(std::int32_t oldId, std::int32_t newId) override {
    if (*materialId == oldId) *materialId = newId;
  }
  // Points at a variable of the test, which must outlive this resource; the test can then read the
  // id without asking the resource.
  std::int32_t* materialId;
};

TEST_F(FrameTest, MaterialsGetResourcesAndSurfacesFollowARenewedId) {
  auto* material = new TestMaterial(&document);
  document.library.AddObject(material, nullptr);
  ASSERT_TRUE(engine.UpdateMaterials(&document, nullptr));
  const std::int32_t firstId = material->GetResourceId();
  ASSERT_GE(firstId, 0);
  // The dynamic cast gives null for a resource of another type, which the next line catches.
  auto* resource = dynamic_cast<D3D11Material*>(engine.FindResource(firstId));
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(resource->GetMaterial(), material);
  EXPECT_EQ(resource->GetKind(), D3DResource::KindMaterial);
  EXPECT_EQ(material->fills, 2);

  // An unchanged material costs a lookup and keeps its resource.
  ASSERT_TRUE(engine.UpdateMaterials(&document, nullptr));
  EXPECT_EQ(engine.FindResource(firstId), resource);

  std::int32_t surfaceMaterial = firstId;
  std::int32_t otherEngineMaterial = firstId;
  D3DResourceList* surfaces = RegisterD3DResourceList();
  surfaces->Add(new SurfaceResource(&engine, engine.GetEngineId(), &surfaceMaterial));
  // This resource belongs to another engine by its id alone; its engine pointer is null.
  surfaces->Add(new SurfaceResource(nullptr, D3D11Engine::kWindowEngineId, &otherEngineMaterial));
  // With its resource gone the material gets a new id at the next update, and surfaces that still
  // hold the old id have to be told.
  ReleaseD3DResources(firstId);
  ASSERT_TRUE(engine.UpdateMaterials(&document, nullptr));
  const std::int32_t secondId = material->GetResourceId();
  EXPECT_NE(secondId, firstId);
  EXPECT_NE(engine.FindResource(secondId), nullptr);
  EXPECT_EQ(surfaceMaterial, secondId);
  // An engine renews only the surfaces that carry its own id.
  EXPECT_EQ(otherEngineMaterial, firstId);
  // Released by hand while the two integers that the surface resources point at still exist.
  ReleaseD3DResources(surfaces->GetResourceId());
  ReleaseD3DResources(secondId);
}

}  // namespace
}  // namespace QEL
