/*
 * Checks how a polygon mesh becomes GPU buffers plus a list of draw commands. Build turns the
 * faces into triangles, groups them by material, splits the groups where the texture wrapping
 * changes, and fills further buffers for edges, shadows and the optional overlays; Draw then
 * replays the commands with the materials they name. Most tests build the same cube, read the
 * buffers back and compare them with positions and normals taken from the mesh. The last two draw,
 * which also needs a default material and uploaded constants.
 */
#include "library/d3d/d3d11/D3D11Surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "EngineTargetFixture.h"
#include "library/d3d/d3d11/D3D11VertexBuffer.h"
#include "library/d3d/d3d11/DefaultMaterialConstants.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/ManagerHistory.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/shading/DefaultMaterial.h"
#include "library/shading/Material.h"

namespace QEL {
namespace {

class MaterialDocument : public Document {
 public:
  // The library is declared last and so destroyed first, while the history and attributes of the
  // document still exist.
  MaterialDocument() : attributes(u"Document", 0xA00), library(this) {}
  String GetClassName() const override { return u"MaterialDocument"; }
  ClassLibrary* GetClassLibrary() override { return &library; }
  ManagerHistory* GetHistory() override { return &history; }
  DataContainer* GetAttributes() override { return &attributes; }
  // A material of this document with that GPU resource id; answers its object id.
  std::int32_t AddMaterial(std::int32_t resourceId) {
    // Ids start at 100 and rise with the object count, so the first material is 100 and the next
    // 101. This keeps them apart from the resource ids, which appear in the draw commands.
    const std::int32_t id = 100 + library.GetObjectCount();
    // The store frees the object with its attributes.
    DataContainer* tree = new DataContainer(u"Material", Material::kClassId);
    // The id is set before AddObject, so the material already carries it when the library takes it
    // in.
    tree->SetInt32(BaseClass::kObjectIdId, id);
    Material* material = new Material;
    material->SetDocument(this, tree);
    material->SetResourceId(resourceId);
    library.AddObject(material, nullptr);
    return id;
  }

 private:
  DataContainer attributes;
  ManagerHistory history;
  ClassLibrary library;
};

// A cube of six quads, corners (+-1, +-1, +-1), with edges and without normals.
// The default material as the default effect wants it: 48 bytes of constants.
class OpaqueMaterial : public Material {
 public:
  std::int32_t GetConstantBlockSize() const override { return sizeof(constants); }
  const void* GetConstantBlock() const override { return &constants; }
  DefaultMaterialConstants constants;
};

// The caller owns the mesh.
CustomDataSurfacePoly* MakeCube() {
  auto* mesh = new CustomDataSurfacePoly;
  const std::int32_t quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  SurfaceChannel* positions = mesh->CreateChannel(CustomDataSurfacePoly::SlotPositions, 8, 6);
  for (std::int32_t i = 0; i < 8; ++i) {
    // The bits of the index pick the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
    // binary 101 and lies at (1, -1, 1), and face 0 with corners 0, 1, 3, 2 is the side z = -1.
    positions->values[i] = {i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0, 1.0};
  }
  mesh->GetVertices().Resize(8);
  mesh->GetFaces().Resize(6);
  for (std::int32_t f = 0; f < 6; ++f) {
    for (std::int32_t k = 0; k < 4; ++k) positions->corners[f][k] = quads[f][k];
  }
  mesh->BuildEdges();
  return mesh;
}

class Surfaces : public test::EngineTarget {
 protected:
  std::vector<ShadedVertex> Shaded(const D3D11Surface& surface) {
    return ReadVertices<ShadedVertex>(surface.GetBuffer(D3D11Surface::BufferShaded));
  }
  // The command list as (kind, value or count) pairs.
  static std::vector<std::pair<int, int>> Commands(const D3D11Surface& surface) {
    // The second number depends on the kind: vertex count for a draw, flag for shading, and both
    // wrap modes packed into one number for a sampler, so wrapU 2 with wrapV 1 reads as 3 * 2 + 1
    // = 7. Other kinds, such as material, give their value.
    std::vector<std::pair<int, int>> out;
    const auto& commands = surface.GetBuffer(D3D11Surface::BufferShaded)->GetCommands();
    for (std::int32_t i = 0; i < commands.GetCount(); ++i) {
      const DrawCommand& c = *commands[i];
      out.push_back({c.kind, c.kind == DrawCommand::KindDraw      ? c.count
                             : c.kind == DrawCommand::KindShading ? c.flag
                             : c.kind == DrawCommand::KindSampler ? 3 * c.wrapU + c.wrapV
                                                                  : c.value});
    }
    return out;
  }
};

using Pairs = std::vector<std::pair<int, int>>;

TEST_F(Surfaces, ACubeWithoutMaterialsGivesOneRunOfThirtySixVerticesAndItsEdges) {
  std::unique_ptr<CustomDataSurfacePoly> cube(MakeCube());
  D3D11Surface surface(engine, nullptr, true);
  D3D11Surface::Options options;
  options.smoothShading = true;
  surface.Build(*cube, options, nullptr);
  ASSERT_TRUE(surface.IsReady());
  // Six quads of two triangles each make 6 * 2 * 3 = 36 vertices.
  EXPECT_EQ(surface.GetBuffer(D3D11Surface::BufferShaded)->GetVertexCount(), 36);
  EXPECT_EQ(Commands(surface), (Pairs{{DrawCommand::KindShading, 0}, {DrawCommand::KindMaterial, -1}, {DrawCommand::KindDraw, 36}}));
  D3D11VertexBuffer* edges = surface.GetBuffer(D3D11Surface::BufferEdges);
  EXPECT_EQ(edges->GetVertexCount(), 8);
  // The edge buffer is indexed: the 8 corners are stored once and 12 edges take two indices each.
  EXPECT_EQ(edges->GetIndexCount(), 24);
  EXPECT_NE(edges->GetIndexBuffer(), nullptr);
  EXPECT_EQ(surface.GetBuffer(D3D11Surface::BufferShadow)->GetVertexCount(), 36);
  // A switched-off overlay still has its buffer object, just without GPU memory, whereas the
  // tangent buffer below is missing altogether.
  EXPECT_EQ(surface.GetBuffer(D3D11Surface::BufferVertices)->GetVertexBuffer(), nullptr) << "poly vertices off";
  EXPECT_EQ(surface.GetBuffer(D3D11Surface::BufferFaceNormals)->GetVertexBuffer(), nullptr) << "poly normals off";
  EXPECT_EQ(surface.GetBuffer(D3D11Surface::BufferFaceTangents), nullptr);

  // Front corners 0, 1, 2, 0, 2, 3 of face 0 with its flat normal; no tangent frame, no mapping.
  const auto vertices = Shaded(surface);
  ASSERT_EQ(vertices.size(), 36u);
  // These are point numbers: corner slots 2 and 3 of face 0 hold points 3 and 2.
  const std::int32_t face0[6] = {0, 1, 3, 0, 3, 2};
  const Vector normal = cube->GetFaceNormal(0);
  for (int c = 0; c < 6; ++c) {
    const Vector& p = cube->GetChannel(0)->values[face0[c]];
    EXPECT_EQ(vertices[c].position[0], static_cast<float>(p.x)) << c;
    EXPECT_EQ(vertices[c].position[1], static_cast<float>(p.y)) << c;
    EXPECT_EQ(vertices[c].position[2], static_cast<float>(p.z)) << c;
    EXPECT_EQ(vertices[c].normal[2], static_cast<float>(normal.z)) << c;
    for (float t : {vertices[c].tangent[0], vertices[c].binormal[1], vertices[c].texcoord[0], vertices[c].texcoord[1]}) {
      EXPECT_EQ(t, 0.0f) << "corner " << c << " has no tangent frame and no mapping";
    }
  }
}

TEST_F(Surfaces, FlippedNormalsDrawOnlyTheBackSideReversed) {
  std::unique_ptr<CustomDataSurfacePoly> cube(MakeCube());
  D3D11Surface surface(engine, nullptr, true);
  D3D11Surface::Options options;
  options.flipNormals = true;
  surface.Build(*cube, options, nullptr);
  const auto vertices = Shaded(surface);
  ASSERT_EQ(vertices.size(), 36u);
  const std::int32_t quad[4] = {0, 1, 3, 2};
  // Corner slots of the two triangles in reverse winding. Looked up in the quad they give points
  // 3, 1, 0 and 3, 0, 2.
  const std::int32_t order[6] = {2, 1, 0, 2, 0, 3};
  const Vector normal = cube->GetFaceNormal(0);
  for (int c = 0; c < 6; ++c) {
    const Vector& p = cube->GetChannel(0)->values[quad[order[c]]];
    EXPECT_EQ(vertices[c].position[0], static_cast<float>(p.x)) << c;
    EXPECT_EQ(vertices[c].position[1], static_cast<float>(p.y)) << c;
    EXPECT_EQ(vertices[c].normal[2], static_cast<float>(-normal.z)) << "negated on the back, corner " << c;
  }
  // Smooth shading was not asked for here, and the shading command carries 1 instead of 0.
  EXPECT_EQ(Commands(surface), (Pairs{{DrawCommand::KindShading, 1}, {DrawCommand::KindMaterial, -1}, {DrawCommand::KindDraw, 36}}));

  D3D11Surface both(engine, nullptr, true);
  options.doubleSided = true;
  both.Build(*cube, options, nullptr);
  // Both sides are now stored, 36 vertices each, and each side starts with its own material
  // command even though the material is the same.
  EXPECT_EQ(both.GetBuffer(D3D11Surface::BufferShaded)->GetVertexCount(), 72);
  EXPECT_EQ(Commands(both), (Pairs{{DrawCommand::KindShading, 1}, {DrawCommand::KindMaterial, -1}, {DrawCommand::KindDraw, 36},
                                   {DrawCommand::KindMaterial, -1}, {DrawCommand::KindDraw, 36}}));
}

TEST_F(Surfaces, FacesAreGroupedByMaterialAndSplitBySampler) {
  MaterialDocument document;
  const std::int32_t a = document.AddMaterial(70), b = document.AddMaterial(80);
  std::unique_ptr<CustomDataSurfacePoly> cube(MakeCube());
  FaceArray& faces = cube->GetFaces();
  // Material a has faces 0, 2, 3 and 5, so 24 vertices in one run; b has face 1 alone, and 999
  // names no object. The material commands carry the resource ids 70 and 80, not these object ids.
  const std::int32_t ids[6] = {a, b, a, a, 999, a};
  for (std::int32_t f = 0; f < 6; ++f) faces[f].frontMaterialId = ids[f];
  D3D11Surface::Options options;
  options.smoothShading = true;
  D3D11Surface surface(engine, nullptr, true);
  surface.Build(*cube, options, &document);
  EXPECT_EQ(Commands(surface), (Pairs{{DrawCommand::KindShading, 0},
                                      {DrawCommand::KindMaterial, 70},
                                      {DrawCommand::KindDraw, 24},
                                      {DrawCommand::KindMaterial, 80},
                                      {DrawCommand::KindDraw, 6},
                                      {DrawCommand::KindMaterial, -1},
                                      {DrawCommand::KindDraw, 6}}))
      << "an id naming no object draws with the default material";

  // Face 3 sits in the middle of a's group. Faces 0 and 2 come before it with 12 vertices, then
  // the sampler changes to 7 for its 6 vertices, and it has to return to 0 for face 5 or that face
  // would inherit the wrapping.
  faces[3].wrapU = 2;
  faces[3].wrapV = 1;
  D3D11Surface wrapped(engine, nullptr, true);
  // The faces stay grouped by their own material ids, which is why there are still three material
  // commands although each says -1.
  options.alwaysUseNodeColor = true;
  wrapped.Build(*cube, options, &document);
  EXPECT_EQ(Commands(wrapped), (Pairs{{DrawCommand::KindShading, 0},
                                      {DrawCommand::KindMaterial, -1},
                                      {DrawCommand::KindDraw, 12},
                                      {DrawCommand::KindSampler, 7},
                                      {DrawCommand::KindDraw, 6},
                                      {DrawCommand::KindSampler, 0},
                                      {DrawCommand::KindDraw, 6},
                                      {DrawCommand::KindMaterial, -1},
                                      {DrawCommand::KindDraw, 6},
                                      {DrawCommand::KindMaterial, -1},
                                      {DrawCommand::KindDraw, 6}}))
      << "always the node colour: every run names no material";

  // This edits the commands of a finished surface without building it again; index 0 is the
  // shading command, so index 1 is the first material.
  wrapped.ReplaceMaterialId(-1, 5);
  EXPECT_EQ(Commands(wrapped)[1], (std::pair<int, int>{DrawCommand::KindMaterial, 5}));
}

TEST_F(Surfaces, OverlaysStandOffAlongTheAveragedNormals) {
  std::unique_ptr<CustomDataSurfacePoly> cube(MakeCube());
  D3D11Surface::Options options;
  options.polyVertices = true;
  options.polyNormals = true;
  options.displayOffset = 0.01;
  options.displaySize = 0.5;
  D3D11Surface surface(engine, nullptr, true);
  surface.Build(*cube, options, nullptr);
  const auto points = ReadBuffer(surface.GetBuffer(D3D11Surface::BufferVertices)->GetVertexBuffer());
  // One point is three floats, 12 bytes, with no normal or colour beside it; corner 7 therefore
  // starts at byte 84.
  ASSERT_EQ(points.size(), 8u * 12);
  float corner7[3];
  std::memcpy(corner7, points.data() + 7 * 12, 12);
  // Corner (1, 1, 1) moves out along (1, 1, 1) / sqrt 3 by twice the offset.
  const float out = static_cast<float>(1 + 0.02 / std::sqrt(3.0));
  // Three faces meet at the corner, so its averaged normal has equal parts in x, y and z, and each
  // coordinate grows to about 1.0115.
  for (float v : corner7) EXPECT_NEAR(v, out, 1e-6);
  const auto whiskers = ReadBuffer(surface.GetBuffer(D3D11Surface::BufferFaceNormals)->GetVertexBuffer());
  // One line of two points for each of the 6 faces. It starts at the face centre, without the
  // offset given to the points, and its length is displaySize.
  ASSERT_EQ(whiskers.size(), 12u * 12);
  float start[3], end[3];
  std::memcpy(start, whiskers.data(), 12);
  std::memcpy(end, whiskers.data() + 12, 12);
  const Vector n = cube->GetFaceNormal(0);
  EXPECT_NEAR(start[2], -1, 1e-6) << "the centre of face 0 at z = -1";
  EXPECT_NEAR(end[2] - start[2], 0.5 * n.z, 1e-6);
}

TEST_F(Surfaces, WithoutPositionsTheSurfaceIsNotReadyAndDrawsNothing) {
  CustomDataSurfacePoly empty;
  D3D11Surface surface(engine, nullptr, true);
  surface.Build(empty, D3D11Surface::Options{}, nullptr);
  EXPECT_FALSE(surface.IsReady());
  // An unready surface counts as drawn, so a mesh without positions does not make the frame fail.
  EXPECT_TRUE(surface.Draw(context, 0, false));
  EXPECT_TRUE(surface.Rebuild(nullptr)) << "no node";
  EXPECT_FALSE(surface.IsReady());
}

TEST_F(Surfaces, TheShadedCubeIsDrawnWhereItIs) {
  std::unique_ptr<CustomDataSurfacePoly> cube(MakeCube());
  D3D11Surface::Options options;
  D3D11Surface surface(engine, nullptr, true);
  surface.Build(*cube, options, nullptr);
  Matrix world;
  world.SetIdentity();
  // Scaled to a quarter and moved by 0.5, the cube spans -0.25 to 0.25 in x and y and 0.25 to 0.75
  // in z, which keeps it within a depth range of 0 to 1.
  world.m[0][0] = world.m[1][1] = world.m[2][2] = 0.25;
  world.m[2][3] = 0.5;
  engine->SetWorldMatrix(world);
  engine->SetShadingMode(1);
  static OpaqueMaterial material;
  SetDefaultMaterial(&material);
  // The matrix and shading mode are set before the upload and the upload comes before the draw, so
  // the draw sees this test's values.
  UploadConstants();
  surface.Draw(context, 0, false);
  // The default material is global; left in place it would stop the next test from getting the
  // program's own one.
  SetDefaultMaterial(nullptr);
  const auto pixels = Read();
  EXPECT_GT(At(pixels, 32, 32)[3], 0.0f) << "the cube covers the centre";
  EXPECT_EQ(At(pixels, 4, 4)[3], 0.0f);
}

TEST_F(Surfaces, WithoutADefaultMaterialOfTheDocumentTheProgramsOwnDrawsInTheNodeColour) {
  std::unique_ptr<CustomDataSurfacePoly> cube(MakeCube());
  D3D11Surface surface(engine, nullptr, true);
  surface.Build(*cube, D3D11Surface::Options{}, nullptr);
  Material* fallback = GetDefaultMaterial(nullptr);
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->GetClassName(), String(u"MaterialDefault"));
  // A grey of 0.3 goes in first, so finding the node's colour afterwards shows that the draw wrote
  // it.
  fallback->SetColorConstants(Color{0.3, 0.3, 0.3, 1.0});
  UploadConstants();
  surface.Draw(context, 0, false);
  const Color node = surface.GetColor();
  float rows[12];
  // The block is read after the draw as 12 floats, 48 bytes. Floats 4 to 7 hold the node colour,
  // and float 0 holds a fifth of its red: a red of 0.5 would give 0.1.
  std::memcpy(rows, fallback->GetConstantBlock(), sizeof rows);
  EXPECT_EQ(rows[4], static_cast<float>(node.red));
  EXPECT_EQ(rows[5], static_cast<float>(node.green));
  EXPECT_EQ(rows[7], static_cast<float>(node.alpha));
  EXPECT_EQ(rows[0], static_cast<float>(node.red * 0.2));
}

}  // namespace
}  // namespace QEL
