/*
 * Checks the vertex buffers of the mesh editing overlay on a small strip of two quads. Rebuild
 * reads the mesh's display flags, weights and edit flags and fills separate buffers for points,
 * edges, faces, centres and normals; the overlay type decides which buffers exist and whether
 * hidden elements are left out. The tests read the buffers back from the GPU and compare counts
 * and colours. The weight test also draws the result, after uploading the constants.
 */
#include "library/d3d/d3d11/D3D11SurfaceEdit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "EngineTargetFixture.h"
#include "library/d3d/d3d11/D3D11VertexBuffer.h"
#include "library/geometry/CustomDataSurfacePoly.h"

namespace QEL {
namespace {

using SurfaceEdits = test::EngineTarget;

// Two quads side by side with their edges; every element shown unless told otherwise.
std::unique_ptr<CustomDataSurfacePoly> MakeStrip(bool shown) {
  auto mesh = std::make_unique<CustomDataSurfacePoly>();
  SurfaceChannel* positions = mesh->CreateChannel(CustomDataSurfacePoly::SlotPositions, 6, 2);
  // Points 0 to 2 form the row y = 0 and points 3 to 5 the row y = 1, so point 4 lies at (1, 1).
  for (std::int32_t i = 0; i < 6; ++i) positions->values[i] = {static_cast<double>(i % 3), static_cast<double>(i / 3), 0, 1};
  const std::int32_t quads[2][4] = {{0, 1, 4, 3}, {1, 2, 5, 4}};
  mesh->GetVertices().Resize(6);
  mesh->GetFaces().Resize(2);
  for (std::int32_t f = 0; f < 2; ++f) {
    for (std::int32_t k = 0; k < 4; ++k) positions->corners[f][k] = quads[f][k];
  }
  // Edges come from the face corners, so those are filled in first, and edge flags can only be set
  // once the edges exist.
  mesh->BuildEdges();
  const std::uint32_t flag = shown ? MeshDisplayFlags::kShown : 0;
  for (std::int32_t i = 0; i < 6; ++i) mesh->GetVertices()[i].displayFlags = flag;
  for (std::int32_t e = 0; e < mesh->GetEdges().GetCount(); ++e) mesh->GetEdges()[e].displayFlags = flag;
  for (std::int32_t f = 0; f < 2; ++f) mesh->GetFaces()[f].displayFlags = flag;
  return mesh;
}

TEST_F(SurfaceEdits, HiddenElementsLeaveTheEditOverlayEmptyWhileAPreviewShowsEverything) {
  auto mesh = MakeStrip(false);
  const std::int32_t edges = mesh->GetEdges().GetCount();
  // Two quads have eight sides, and the side between points 1 and 4 is shared, which leaves 7.
  ASSERT_EQ(edges, 7);
  D3D11SurfaceEdit edit(engine, mesh.get(), D3D11SurfaceEdit::TypeEdit);
  ASSERT_TRUE(edit.Rebuild(nullptr));
  ASSERT_TRUE(edit.IsReady());
  for (auto b : {D3D11SurfaceEdit::BufferPoints, D3D11SurfaceEdit::BufferEdges, D3D11SurfaceEdit::BufferFaces,
                 D3D11SurfaceEdit::BufferCentres, D3D11SurfaceEdit::BufferNormals}) {
    EXPECT_EQ(edit.GetBuffer(b)->GetVertexCount(), 0) << "buffer " << b;
  }
  D3D11SurfaceEdit mirror(engine, mesh.get(), D3D11SurfaceEdit::TypeMirror);
  ASSERT_TRUE(mirror.Rebuild(nullptr));
  // A mirror preview ignores the display flags: two vertices for each of 7 edges, and two
  // triangles for each of 2 quads.
  EXPECT_EQ(mirror.GetBuffer(D3D11SurfaceEdit::BufferEdges)->GetVertexCount(), 2 * edges);
  EXPECT_EQ(mirror.GetBuffer(D3D11SurfaceEdit::BufferFaces)->GetVertexCount(), 12);
  EXPECT_EQ(mirror.GetBuffer(D3D11SurfaceEdit::BufferPoints), nullptr);

  D3D11SurfaceEdit colours(engine, mesh.get(), D3D11SurfaceEdit::TypeDisplayColors);
  ASSERT_TRUE(colours.Rebuild(nullptr));
  EXPECT_EQ(colours.GetBuffer(D3D11SurfaceEdit::BufferEdges), nullptr) << "no edges without channel 4 either";
  const auto faces = ReadVertices<EditFaceVertex>(colours.GetBuffer(D3D11SurfaceEdit::BufferFaces));
  ASSERT_EQ(faces.size(), 12u);
  for (const auto& v : faces) {
    EXPECT_EQ(v.color[0], 0.0f);
    EXPECT_EQ(v.color[3], 1.0f) << "opaque black without display colours";
  }
}

TEST_F(SurfaceEdits, WeightsRampTheFaceColoursWhateverTheSelection) {
  class Scheme : public D3D11EngineSettings {
   public:
    Color GetSchemeColor(std::int32_t key) const override {
      if (key == 0x9130) return {0, 0, 1, 1};
      if (key == 0x9230) return {1, 0, 0, 1};
      // Green for all other keys means a face coloured from the wrong key fails both the red and
      // the blue check.
      return {0, 1, 0, 1};
    }
  } scheme;
  SetD3D11EngineSettings(&scheme);
  auto mesh = MakeStrip(true);
  mesh->SetEditFlags(D3D11SurfaceEdit::kWeights | D3D11SurfaceEdit::kSeeThroughFaces);
  // Points 0 and 3, the left column, weigh 1 and should come out red; the others weigh 0 and
  // should be blue.
  for (std::int32_t i = 0; i < 6; ++i) mesh->GetVertices()[i].weight = i % 3 == 0 ? 1.0f : 0.0f;
  // Selected and hot would normally be a reason to recolour face 1; the weights have to win.
  mesh->GetFaces()[1].displayFlags |= MeshDisplayFlags::kSelected | MeshDisplayFlags::kHot;
  D3D11SurfaceEdit edit(engine, mesh.get(), D3D11SurfaceEdit::TypeEdit);
  const bool built = edit.Rebuild(nullptr);
  // The settings pointer refers to the local scheme, so it is cleared before the assertion below
  // can leave the test early.
  SetD3D11EngineSettings(nullptr);
  ASSERT_TRUE(built);
  EXPECT_TRUE(edit.IsSeeThrough());
  const auto faces = ReadVertices<EditFaceVertex>(edit.GetBuffer(D3D11SurfaceEdit::BufferFaces));
  ASSERT_EQ(faces.size(), 12u);
  // Face 0 corners 0, 1, 4, 0, 4, 3: positions 0 and 3 weigh 1.
  const std::int32_t positions[12] = {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4};
  for (int c = 0; c < 12; ++c) {
    const bool heavy = positions[c] % 3 == 0;
    EXPECT_EQ(faces[c].color[0], heavy ? 1.0f : 0.0f) << "corner " << c;
    EXPECT_EQ(faces[c].color[2], heavy ? 0.0f : 1.0f) << "corner " << c;
    EXPECT_EQ(faces[c].color[3], 0.5f) << "see-through faces are half transparent";
  }
  EXPECT_EQ(edit.GetBuffer(D3D11SurfaceEdit::BufferPoints)->GetVertexCount(), 6);
  EXPECT_EQ(edit.GetBuffer(D3D11SurfaceEdit::BufferCentres)->GetVertexCount(), 2);
  // A normal is a line with two ends, so two faces give 4 vertices.
  EXPECT_EQ(edit.GetBuffer(D3D11SurfaceEdit::BufferNormals)->GetVertexCount(), 4);
  UploadConstants();
  EXPECT_TRUE(edit.Draw(context, true, true));
}

}  // namespace
}  // namespace QEL
