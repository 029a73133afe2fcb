/*
 * Checks how a surface mesh reads itself back from bytes that were altered after writing. A cube
 * is written as a known good record, single 32-bit fields are overwritten at fixed offsets, and
 * the bytes go into a fresh mesh whose Read must accept or refuse them. Short input, counts that
 * do not fit and indices outside their arrays are refused, while a stored capacity passes through
 * a read and a write unchanged. The offsets hold for this one cube only, so a change of the record
 * layout needs new ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "../MeshFixtures.h"
#include "RecordBytes.h"
#include "library/core/MemoryStream.h"

namespace QEL {
namespace {

// The record of a cube with positions, edges and linked faces and no other channel:
// bounds and id list (73 bytes), slot 0 from 73 (values at 82, quads at 346), seven empty
// slots, vertices from 449, edges from 841, faces from 1137, the two trailing values.
constexpr int kValueCount = 78;
// An array stores its capacity, its count 4 bytes later, then its elements. The 6 quads of four
// 32-bit corners therefore fill 346 to 442, and the seven empty slots take the 7 bytes up to 449.
constexpr int kQuadCapacity = 338;
constexpr int kQuads = 346;
constexpr int kVertexCount = 453;
constexpr int kEdgeCapacity = 841;
constexpr int kEdgeCount = 845;
constexpr int kEdges = 849;
constexpr int kFaceCount = 1141;
constexpr int kFaces = 1145;
constexpr int kSize = 1441;

std::vector<std::uint8_t> CubeRecord() {
  std::unique_ptr<CustomDataSurfacePoly> cube(MeshFixtures::Cube());
  cube->BuildEdges();
  cube->LinkEdgesToFaces();
  MemoryStream stream;
  cube->Write(stream);
  return RecordBytes::Of(stream);
}

using RecordBytes::Put;

bool ReadRecord(const std::vector<std::uint8_t>& bytes) {
  CustomDataSurfacePoly mesh;
  return RecordBytes::ReadInto(bytes, mesh);
}

TEST(MeshRecordReader, TheUnchangedRecordReads) {
  const auto bytes = CubeRecord();
  // Guards the fixed offsets: if the layout changes in length, this fails before the mutation
  // cases become hard to explain.
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kSize));
  EXPECT_TRUE(ReadRecord(bytes));
}

TEST(MeshRecordReader, EveryTruncationFails) {
  const auto bytes = CubeRecord();
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    EXPECT_FALSE(ReadRecord(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + length))) << length;
  }
}

TEST(MeshRecordReader, CountsAndIndicesOutsideTheDataAreRefused) {
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> mutate;
    bool reads;
  };
  // The cube has 8 positions, 12 edges and 6 faces, so 8, 12 and 6 are the first indices out of
  // range. A quad takes 16 bytes, an edge 24 and a face 48: kQuads + 16 * 5 + 12 is the fourth
  // corner of the last quad.
  const Case cases[] = {
      {"count above capacity", [](auto& b) { Put(b, kEdgeCount, 40); }, false},
      {"negative count", [](auto& b) { Put(b, kValueCount, -1); }, false},
      {"huge count and capacity", [](auto& b) { Put(b, kEdgeCapacity, 0x7FFFFFFF), Put(b, kEdgeCount, 0x7FFFFFFF); },
       false},
      {"huge capacity only", [](auto& b) { Put(b, kQuadCapacity, 0x7FFFFFFF); }, true},
      {"corner past the values", [](auto& b) { Put(b, kQuads + 4, 8); }, false},
      {"negative corner", [](auto& b) { Put(b, kQuads + 16 * 5 + 12, -3); }, false},
      {"fewer vertices than positions", [](auto& b) { Put(b, kVertexCount, 7); }, false},
      {"edge end past the positions", [](auto& b) { Put(b, kEdges + 24 * 3 + 4, 8); }, false},
      {"edge face past the faces", [](auto& b) { Put(b, kEdges + 24 * 11 + 12, 6); }, false},
      {"edge face below -1", [](auto& b) { Put(b, kEdges + 8, -2); }, false},
      {"face edge past the edges", [](auto& b) { Put(b, kFaces + 48 * 2 + 32 + 8, 12); }, false},
      {"fewer faces than quads", [](auto& b) { Put(b, kFaceCount, 5); }, false},
      {"a material id is not an index", [](auto& b) { Put(b, kFaces + 12, 123456); }, true},
  };
  for (const Case& c : cases) {
    auto bytes = CubeRecord();
    c.mutate(bytes);
    EXPECT_EQ(ReadRecord(bytes), c.reads) << c.name;
  }
}

// A capacity is kept to be written again but never allocated: the size reported is what
// the mesh holds.
TEST(MeshRecordReader, HugeStoredCapacitiesAreKeptButNotCountedAsMemory) {
  struct Case {
    const char* name;
    int offset;
  } cases[] = {{"values", kValueCount - 4}, {"quads", kQuadCapacity}, {"vertices", kVertexCount - 4},
               {"edges", kEdgeCapacity},    {"faces", kFaceCount - 4}};
  for (const Case& c : cases) {
    auto bytes = CubeRecord();
    Put(bytes, c.offset, 0x7FFFFFFF);
    CustomDataSurfacePoly mesh;
    ASSERT_TRUE(RecordBytes::ReadInto(bytes, mesh)) << c.name;
    // Room for 0x7FFFFFFF elements would take gigabytes, so a size below 1 MiB shows that the
    // stored capacity did not enter the sum.
    EXPECT_LT(mesh.GetMemorySize(), 1 << 20) << c.name;
    MemoryStream written;
    ASSERT_TRUE(mesh.Write(written)) << c.name;
    EXPECT_EQ(RecordBytes::Of(written), bytes) << c.name;
  }
}

}  // namespace
}  // namespace QEL
