/*
 * Checks blend shapes through import and export. In a file a shape is a list of offsets for chosen
 * points, while an FbxShape in memory holds a full position for each control point of its mesh.
 * One test reads ball-shapes.fbx twice, as raw records and through the importer, and rebuilds the
 * positions from the records for comparison. The others export the grid from ShapedGrid and read
 * it back, once with this layer's importer and once with Assimp, so that a mistake made alike in
 * writing and reading still shows.
 */
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/fbx/FbxSdk.h"
#include "support/ExchangeFiles.h"

namespace {

using QEL::test::ExchangeFile;

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Looks at direct children only and takes the first whose third property is the given kind. The
// pointer refers into the parent's own list, so it lasts no longer than that record tree; null
// means no match.
const FbxRecord* FindRecord(const FbxRecord& parent, const std::string& name, const std::string& kind) {
  for (const FbxRecord& r : parent.children) {
    if (r.name == name && r.Text(2) == kind) return &r;
  }
  return nullptr;
}

// Searches depth first, the node itself before its children, and returns null when no mesh is
// found.
FbxMesh* FirstMesh(FbxNode* node) {
  if (node->GetMesh()) return node->GetMesh();
  for (int i = 0; i < node->GetChildCount(); ++i) {
    if (FbxMesh* mesh = FirstMesh(node->GetChild(i))) return mesh;
  }
  return nullptr;
}

// Needs at least one point, because the first one seeds both bounds.
double Extent(const FbxVector4* points, int count, int axis) {
  double low = points[0][axis], high = points[0][axis];
  for (int i = 1; i < count; ++i) {
    low = std::min(low, points[i][axis]);
    high = std::max(high, points[i][axis]);
  }
  return high - low;
}

class FbxShapeTest : public testing::Test {
 protected:
  void SetUp() override { manager = FbxManager::Create(); }
  void TearDown() override { manager->Destroy(); }

  FbxScene* Read(const std::vector<std::uint8_t>& bytes) {
    FbxImporter* importer = FbxImporter::Create(manager, "");
    FbxScene* read = FbxScene::Create(manager, "");
    EXPECT_TRUE(importer->InitializeFromMemory(bytes.data(), bytes.size()) && importer->Import(read));
    return read;
  }

  // A 3 x 3 grid of quads whose "Lift" shape raises the middle point and "Tilt" moves every
  // point, with the mesh's own points shuffled so that an offset mistaken for a position shows.
  FbxScene* ShapedGrid() {
    FbxScene* s = FbxScene::Create(manager, "");
    FbxMesh* mesh = FbxMesh::Create(s, "Grid");
    mesh->InitControlPoints(9);
    // The integer division gives the row and the remainder the column, so point 4 is at (1.5,
    // -0.25, 0.5). All nine places differ, which the Assimp test relies on to recognise a point by
    // its position.
    for (int i = 0; i < 9; ++i) mesh->GetControlPoints()[i] = FbxVector4(i % 3 + 0.5, i / 3 - 1.25, 0.125 * i);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 2; ++x) {
        mesh->BeginPolygon();
        // Goes round the quad instead of row by row: the first one is 0, 1, 4, 3. The nine points
        // make four quads.
        for (int v : {y * 3 + x, y * 3 + x + 1, (y + 1) * 3 + x + 1, (y + 1) * 3 + x}) mesh->AddPolygon(v);
        mesh->EndPolygon();
      }
    }
    FbxNode* node = FbxNode::Create(s, "Grid");
    node->SetNodeAttribute(mesh);
    s->GetRootNode()->AddChild(node);
    FbxBlendShape* blend = FbxBlendShape::Create(s, "Shapes");
    mesh->AddDeformer(blend);
    const char* names[] = {"Lift", "Tilt"};
    for (int c = 0; c < 2; ++c) {
      FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(s, names[c]);
      blend->AddBlendShapeChannel(channel);
      FbxShape* shape = FbxShape::Create(s, names[c]);
      shape->InitControlPoints(9);
      for (int i = 0; i < 9; ++i) {
        // Starts from the mesh's point because a shape stores positions. Lift adds 2 to the Z of
        // point 4 alone; Tilt adds 0, 0.25 or 0.5 to Y by column.
        FbxVector4 p = mesh->GetControlPoints()[i];
        if (c == 0 && i == 4) p[2] += 2.0;
        if (c == 1) p[1] += 0.25 * (i % 3);
        shape->GetControlPoints()[i] = p;
      }
      // One target shape per channel, so GetShape(0, c, 0) in the tests means deformer 0, channel
      // c, its single shape.
      channel->AddTargetShape(shape, 100.0);
    }
    return s;
  }

  FbxManager* manager = nullptr;
};

// The limits 2 and 9 belong to ShapedGrid. Its coordinates are multiples of 0.125, so taking the
// mesh's point away on writing and adding it on reading loses nothing to rounding, and the strict
// comparison holds.
void ExpectSameShapes(FbxMesh* written, FbxMesh* read) {
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->GetShapeCount(), written->GetShapeCount());
  for (int c = 0; c < 2; ++c) {
    const FbxShape* a = written->GetShape(0, c, 0);
    const FbxShape* b = read->GetShape(0, c, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->GetName(), a->GetName());
    ASSERT_EQ(b->GetControlPointsCount(), 9);
    for (int i = 0; i < 9; ++i) {
      for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(b->GetControlPoints()[i][k], a->GetControlPoints()[i][k]) << c << " " << i;
    }
  }
}

// The file's shapes are offsets for the points Indexes lists; the read shape is the mesh
// with those offsets added, every other point where the mesh has it.
TEST_F(FbxShapeTest, AnotherProgramsShapesAreTheMeshPlusTheFilesOffsets) {
  const std::string path = ExchangeFile("ball-shapes.fbx");
  ASSERT_FALSE(path.empty()) << "ball-shapes.fbx is missing";
  const std::vector<std::uint8_t> bytes = ReadBytes(path);

  FbxRecord records;
  std::uint32_t version = 0;
  std::string error;
  ASSERT_EQ(ReadFbxRecords(bytes.data(), bytes.size(), records, version, error), FbxReadResult::kOk) << error;
  const FbxRecord* objects = records.Find("Objects");
  ASSERT_NE(objects, nullptr);
  const FbxRecord* base = FindRecord(*objects, "Geometry", "Mesh");
  ASSERT_NE(base, nullptr);
  const FbxRecordProperty* basePoints = base->Find("Vertices")->Array(0);

  FbxScene* read = Read(bytes);
  FbxMesh* mesh = FirstMesh(read->GetRootNode());
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->GetDeformerCount(FbxDeformer::eBlendShape), 1);
  ASSERT_EQ(mesh->GetShapeCount(), 2);
  const int count = mesh->GetControlPointsCount();
  // Vertices is one flat array of x, y, z triples, hence three numbers for each control point.
  ASSERT_EQ(static_cast<size_t>(count) * 3, basePoints->ArraySize());
  int squashAxisChecked = 0;
  for (int c = 0; c < 2; ++c) {
    const FbxShape* shape = mesh->GetShape(0, c, 0);
    ASSERT_NE(shape, nullptr);
    const FbxRecord* file = nullptr;
    for (const FbxRecord& r : objects->children) {
      // Shape records are matched by finding the shape's name inside the record's second property.
      // The loop does not stop at a match, so the last one counts.
      if (r.name == "Geometry" && r.Text(2) == "Shape" && r.Long(0) != 0 &&
          r.Text(1).find(shape->GetName()) != std::string::npos) {
        file = &r;
      }
    }
    ASSERT_NE(file, nullptr) << shape->GetName();
    const FbxRecordProperty* indexes = file->Find("Indexes")->Array(0);
    const FbxRecordProperty* offsets = file->Find("Vertices")->Array(0);
    ASSERT_GT(indexes->ArraySize(), 0u);
    std::vector<FbxVector4> expected(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      expected[i] = FbxVector4(basePoints->ArrayDouble(3 * i), basePoints->ArrayDouble(3 * i + 1), basePoints->ArrayDouble(3 * i + 2));
    }
    for (size_t i = 0; i < indexes->ArraySize(); ++i) {
      // Entry i of Indexes names the point that offsets 3i to 3i + 2 belong to. If entry 2 were 7,
      // offsets 6, 7 and 8 would be added to point 7.
      FbxVector4& p = expected[static_cast<size_t>(indexes->ArrayLong(i))];
      for (int k = 0; k < 3; ++k) p[k] += offsets->ArrayDouble(3 * i + k);
    }
    ASSERT_EQ(shape->GetControlPointsCount(), count) << shape->GetName();
    for (int i = 0; i < count; ++i) {
      for (int k = 0; k < 3; ++k) ASSERT_NEAR(shape->GetControlPoints()[i][k], expected[i][k], 1e-6) << shape->GetName() << " " << i;
    }
    if (std::string(shape->GetName()) == "Squash") {
      // Squashed along one axis: far flatter than the ball along it, as wide along another.
      double least = 1e9, most = 0;
      for (int axis = 0; axis < 3; ++axis) {
        // Compares the shape's width with the ball's along the same axis, so the test does not
        // depend on the ball's size or on which axis was squashed.
        const double ratio = Extent(shape->GetControlPoints(), count, axis) / Extent(mesh->GetControlPoints(), count, axis);
        least = std::min(least, ratio);
        most = std::max(most, ratio);
      }
      EXPECT_LT(least, 0.75);
      EXPECT_GE(most, 0.99);
      ++squashAxisChecked;
    }
  }
  // Without this count, a file with no shape named Squash would pass with the flatness check never
  // run.
  EXPECT_EQ(squashAxisChecked, 1);
}

TEST_F(FbxShapeTest, WrittenShapesReadBackAsTheSamePositions) {
  FbxScene* scene = ShapedGrid();
  FbxScene* read = Read(FbxExporter::WriteToMemory(scene, false));
  ExpectSameShapes(FirstMesh(scene->GetRootNode()), FirstMesh(read->GetRootNode()));
}

// The independent reader adds the written offsets to its own copy of the mesh's points.
TEST_F(FbxShapeTest, AssimpReadsTheWrittenShapesAsOffsets) {
  FbxScene* scene = ShapedGrid();
  FbxMesh* mesh = FirstMesh(scene->GetRootNode());
  const std::vector<std::uint8_t> bytes = FbxExporter::WriteToMemory(scene, false);
  Assimp::Importer importer;
  // The format hint is needed because bytes in memory have no file extension, and the zero flags
  // ask for no post-processing.
  const aiScene* read = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "fbx");
  ASSERT_NE(read, nullptr) << importer.GetErrorString();
  ASSERT_EQ(read->mNumMeshes, 1u);
  const aiMesh* m = read->mMeshes[0];
  ASSERT_EQ(m->mNumAnimMeshes, 2u);
  for (unsigned a = 0; a < 2; ++a) {
    const aiAnimMesh* shape = m->mAnimMeshes[a];
    const FbxShape* written = mesh->GetShape(0, static_cast<int>(a), 0);
    ASSERT_EQ(shape->mNumVertices, m->mNumVertices);
    for (unsigned v = 0; v < m->mNumVertices; ++v) {
      // Assimp gives a vertex per corner; its place names the control point.
      int point = -1;
      // Neighbouring grid points are a whole unit apart in X or Y, so at most one can lie within
      // 1e-5 of the vertex. The four quads have sixteen corners, and several corners lead to the
      // same control point.
      for (int i = 0; i < mesh->GetControlPointsCount(); ++i) {
        const FbxVector4& p = mesh->GetControlPoints()[i];
        if (std::fabs(p[0] - m->mVertices[v].x) + std::fabs(p[1] - m->mVertices[v].y) + std::fabs(p[2] - m->mVertices[v].z) < 1e-5) point = i;
      }
      ASSERT_GE(point, 0) << v;
      const FbxVector4& expected = written->GetControlPoints()[point];
      // Assimp stores coordinates as floats by default, which is why the tolerance is wider than
      // in the round trip through this layer.
      EXPECT_NEAR(shape->mVertices[v].x, expected[0], 1e-5) << a << " " << point;
      EXPECT_NEAR(shape->mVertices[v].y, expected[1], 1e-5) << a << " " << point;
      EXPECT_NEAR(shape->mVertices[v].z, expected[2], 1e-5) << a << " " << point;
    }
  }
}

}  // namespace
