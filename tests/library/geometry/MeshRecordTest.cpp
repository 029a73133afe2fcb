/*
 * Checks the surface mesh as a stored record and as geometry. One group writes meshes to a
 * MemoryStream, reads them back and compares fields, capacities or whole byte images, which also
 * serve to compare copies, transformed copies and taken contents. Another covers array growth,
 * bounds, transforms, mirroring, mapping channels and material ids. The last test follows the list
 * of object ids through edits, clones, appends, compaction and a round trip, and expects it to
 * match the faces each time it is collected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "MeshFixtures.h"
#include "library/core/Matrix.h"
#include "library/core/MemoryStream.h"
#include "library/data/CustomData.h"
#include "library/data/MergeOptions.h"
#include "library/geometry/GeometryKinds.h"

namespace QEL {
namespace {

using MeshFixtures::Cube;
using MeshFixtures::Make;

// Writes the mesh and reads it into a new one. The position goes back to 0 because writing leaves
// it at the end, and nothing may remain afterwards: the reader has to consume exactly what the
// writer produced.
std::unique_ptr<CustomDataSurfacePoly> RoundTrip(const CustomDataSurfacePoly& mesh, std::int64_t* size = nullptr) {
  MemoryStream stream;
  EXPECT_TRUE(mesh.Write(stream));
  if (size) *size = stream.GetSize();
  stream.SetPosition(0);
  auto copy = std::make_unique<CustomDataSurfacePoly>();
  EXPECT_TRUE(copy->Read(stream));
  EXPECT_EQ(stream.GetRemaining(), 0);
  return copy;
}

TEST(MeshRecord, ANewMeshIs113BytesAndReadsBackEmpty) {
  CustomDataSurfacePoly mesh;
  EXPECT_EQ(mesh.GetResourceId(), -1);
  EXPECT_FALSE(mesh.GetStoredBounds().valid);
  // Bounds that are not valid still have w set to 1.
  EXPECT_EQ(mesh.GetStoredBounds().minimum.w, 1.0);
  std::int64_t size = 0;
  auto copy = RoundTrip(mesh, &size);
  EXPECT_EQ(size, 113);
  for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(copy->GetChannel(slot), nullptr);
  EXPECT_EQ(copy->GetVertices().GetCount(), 0);
  EXPECT_EQ(copy->GetFaces().GetCount(), 0);
}

TEST(MeshRecord, ChannelsZeroAndFiveRoundTripWithTheirCapacities) {
  std::unique_ptr<CustomDataSurfacePoly> mesh(Cube(true));
  mesh->BuildEdges();
  mesh->LinkEdgesToFaces();
  // Makes the mapping channel longer than the positions, so that a reader using one count for both
  // channels would fail.
  mesh->GetChannel(5)->values.Resize(20);
  mesh->GetVertices()[3].aux = 77;
  mesh->GetVertices()[3].color = {0.25, 0.5, 0.75, 1};
  mesh->GetFaces()[2].frontMaterialId = 12;
  mesh->SetAuxValue(-4);
  mesh->SetEditFlags(0x840);
  // The list must be rebuilt after the material change above. Faces 0 and 1 contribute -1 first
  // and face 2 then adds 12, which gives the order checked below.
  mesh->RebuildObjectIds();
  auto copy = RoundTrip(*mesh);
  for (int slot : {1, 2, 3, 4, 6, 7}) EXPECT_EQ(copy->GetChannel(slot), nullptr) << slot;
  for (int slot : {0, 5}) {
    const SurfaceChannel* a = mesh->GetChannel(slot);
    const SurfaceChannel* b = copy->GetChannel(slot);
    ASSERT_NE(b, nullptr);
    // Capacity is part of the record, so it has to survive as well as the count.
    EXPECT_EQ(b->values.GetCapacity(), a->values.GetCapacity());
    EXPECT_EQ(b->values.GetCount(), a->values.GetCount());
    EXPECT_EQ(b->corners.GetCapacity(), a->corners.GetCapacity());
    ASSERT_EQ(b->corners.GetCount(), 6);
    for (int i = 0; i < a->values.GetCount(); ++i) EXPECT_EQ(b->values[i].x, a->values[i].x);
    for (int f = 0; f < 6; ++f)
      for (int k = 0; k < 4; ++k) EXPECT_EQ(b->corners[f][k], a->corners[f][k]);
  }
  EXPECT_EQ(copy->GetEdges().GetCount(), 12);
  EXPECT_EQ(copy->GetEdges()[5].face1, mesh->GetEdges()[5].face1);
  EXPECT_EQ(copy->GetVertices()[3].aux, 77);
  EXPECT_EQ(copy->GetVertices()[3].color.blue, 0.75);
  EXPECT_EQ(copy->GetFaces()[2].frontMaterialId, 12);
  EXPECT_EQ(copy->GetFaces()[2].edges[3], mesh->GetFaces()[2].edges[3]);
  EXPECT_EQ(copy->GetAuxValue(), -4);
  EXPECT_EQ(copy->GetEditFlags(), 0x840u);
  ASSERT_EQ(copy->GetObjectIdCount(), 2);
  EXPECT_EQ(copy->GetObjectId(0), -1);
  EXPECT_EQ(copy->GetObjectId(1), 12);
  // Written again, the copy gives the same bytes.
  MemoryStream first, second;
  mesh->Write(first);
  copy->Write(second);
  ASSERT_EQ(first.GetSize(), second.GetSize());
  EXPECT_EQ(std::memcmp(first.GetData(), second.GetData(), first.GetSize()), 0);
}

TEST(MeshRecord, KindsAreMadeByTheRegistryAndClonesAreDeep) {
  // The registry is shared by the whole program, so it is emptied before the count is checked and
  // again afterwards, to keep these kinds out of other tests.
  ClearCustomDataRegistry();
  ASSERT_TRUE(RegisterGeometryCustomData());
  std::unique_ptr<CustomData> base(CreateCustomData(0x2300));
  ASSERT_NE(base, nullptr);
  EXPECT_TRUE(base->GetClassName() == String(u"CustomDataSurface"));
  std::unique_ptr<CustomData> made(CreateCustomData(0x2310));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetClassId(), 0x2310);
  // A new object starts without references; the unique_ptr here is what deletes it.
  EXPECT_EQ(made->GetReferenceCount(), 0);
  std::unique_ptr<CustomData> curve(CreateCustomData(0x2400));
  ASSERT_NE(curve, nullptr);
  EXPECT_TRUE(curve->GetClassName() == String(u"CustomDataCurve"));
  EXPECT_EQ(GetCustomDataCount(), 3);
  ClearCustomDataRegistry();

  std::unique_ptr<CustomDataSurfacePoly> cube(Cube());
  cube->SetResourceId(-1);
  std::unique_ptr<CustomDataSurfacePoly> clone(static_cast<CustomDataSurfacePoly*>(cube->Clone()));
  // Writing to the clone must not reach the original, which would happen if the two shared channel
  // storage.
  clone->GetChannel(0)->values[0].x = 9;
  EXPECT_EQ(cube->GetChannel(0)->values[0].x, 0.0);
  EXPECT_EQ(clone->GetFaces().GetCount(), 6);
  EXPECT_EQ(clone->GetResourceId(), -1);
}

TEST(MeshRecord, ACopyOverAnotherMeshKeepsNothingOfItButItsStorageAndResource) {
  std::unique_ptr<CustomDataSurfacePoly> target(Cube());
  target->SetResourceId(7);
  target->BuildAccelerator();
  ASSERT_NE(target->GetAccelerator(), nullptr);
  // The address of the first position, kept to tell whether the copy writes into the existing
  // buffer or allocates another.
  const Vector* positions = &target->GetChannel(CustomDataSurfacePoly::SlotPositions)->values[0];
  std::unique_ptr<CustomDataSurfacePoly> moved(Cube());
  moved->GetChannel(CustomDataSurfacePoly::SlotPositions)->values[0].x = -4.0;
  target->CopyFrom(*moved);
  EXPECT_EQ(target->GetAccelerator(), nullptr) << "a ray structure of the faces copied over";
  EXPECT_EQ(target->GetResourceId(), 7);
  EXPECT_EQ(&target->GetChannel(CustomDataSurfacePoly::SlotPositions)->values[0], positions)
      << "storage of the same capacity is written over";
  EXPECT_EQ(target->GetChannel(CustomDataSurfacePoly::SlotPositions)->values[0].x, -4.0);
  // A 4 by 4 grid has 5 * 5 = 25 points and 16 faces, more than the cube, so this copy has to grow
  // the target.
  std::unique_ptr<CustomDataSurfacePoly> grid(MeshFixtures::Grid(4, 4));
  target->CopyFrom(*grid);
  EXPECT_EQ(target->GetChannel(CustomDataSurfacePoly::SlotPositions)->values.GetCount(), 25);
  EXPECT_EQ(target->GetFaces().GetCount(), 16);
  // Equal sizes show that no channel or array of the cube is left over.
  EXPECT_EQ(target->GetMemorySize(), grid->GetMemorySize());
}

std::vector<unsigned char> Bytes(const CustomDataSurfacePoly& mesh) {
  MemoryStream stream;
  EXPECT_TRUE(mesh.Write(stream));
  return std::vector<unsigned char>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// A lit cube whose points and normals hold the values a transform treats apart: negative
// zeros, infinities and a NaN.
std::unique_ptr<CustomDataSurfacePoly> SpecialCube() {
  std::unique_ptr<CustomDataSurfacePoly> mesh(Cube(true));
  mesh->BuildEdges();
  mesh->LinkEdgesToFaces();
  // Computed before the special values go in; otherwise the infinity and the NaN would spread into
  // the normals.
  mesh->ComputeNormals(60.0);
  SurfaceChannel& positions = *mesh->GetChannel(CustomDataSurfacePoly::SlotPositions);
  positions.values[0] = Vector{-0.0, 0.0, -0.0, 1.0};
  positions.values[1].y = std::numeric_limits<double>::infinity();
  positions.values[2].z = std::numeric_limits<double>::quiet_NaN();
  mesh->GetChannel(CustomDataSurfacePoly::SlotNormals)->values[0].x = -0.0;
  return mesh;
}

// The refreshed world copy is CopyFrom followed by Transform to the bit, record and capacity,
// into a fresh mesh, one of another size and one already holding a copy; a refreshed copy
// is CopyFrom; so is a mesh that takes another's contents, which keeps its own resource and
// drops its ray structure.
TEST(MeshRecord, TransformedCopiesAndTakenContentsMatchACopy) {
  const std::unique_ptr<CustomDataSurfacePoly> source = SpecialCube();
  // Maps x to -2y, y to 1.5x and z to z - 3.25, so (1, 2, 3) becomes (-4, 1.5, -0.25).
  Matrix turned = Matrix::Identity();
  turned.m[0][0] = 0.0;
  turned.m[0][1] = -2.0;
  turned.m[1][0] = 1.5;
  turned.m[1][1] = 0.0;
  turned.m[2][3] = -3.25;
  // Equal to the identity under == but not in its bits, so a shortcut for the identity must not
  // change any sign of zero.
  Matrix signedZeros = Matrix::Identity();
  signedZeros.m[0][1] = -0.0;
  for (const Matrix& matrix : {Matrix::Identity(), turned, signedZeros}) {
    std::unique_ptr<CustomDataSurfacePoly> expected(static_cast<CustomDataSurfacePoly*>(source->Clone()));
    expected->Transform(matrix);
    std::unique_ptr<CustomDataSurfacePoly> fresh = std::make_unique<CustomDataSurfacePoly>();
    std::unique_ptr<CustomDataSurfacePoly> resized(MeshFixtures::Grid(5, 3, true));
    std::unique_ptr<CustomDataSurfacePoly> again(static_cast<CustomDataSurfacePoly*>(source->Clone()));
    // One position and one edge flag are disturbed, so a copy that assumed the target still
    // matched the source would be caught.
    again->GetChannel(CustomDataSurfacePoly::SlotPositions)->values[3].x = 9.0;
    again->GetEdges()[2].flags ^= MeshFlags::kHardEdge;
    for (CustomDataSurfacePoly* target : {fresh.get(), resized.get(), again.get()}) {
      target->CopyTransformedFrom(*source, matrix);
      // The second call runs on a target that already holds the result; it must start from the
      // source again and not apply the matrix twice.
      target->CopyTransformedFrom(*source, matrix);
      EXPECT_TRUE(Bytes(*target) == Bytes(*expected));
    }
  }
  std::unique_ptr<CustomDataSurfacePoly> copied(MeshFixtures::Grid(2, 2));
  copied->CopyFrom(*source);
  std::unique_ptr<CustomDataSurfacePoly> refreshed(static_cast<CustomDataSurfacePoly*>(source->Clone()));
  // One normal component and one vertex weight are overwritten, and CopyFrom has to restore both.
  refreshed->GetChannel(CustomDataSurfacePoly::SlotNormals)->values[1].y = -0.0;
  refreshed->GetVertices()[0].weight = 0.5f;
  refreshed->CopyFrom(*source);
  EXPECT_TRUE(Bytes(*refreshed) == Bytes(*copied));
  std::unique_ptr<CustomDataSurfacePoly> taker(MeshFixtures::Grid(2, 2));
  taker->SetResourceId(11);
  taker->BuildAccelerator();
  std::unique_ptr<CustomDataSurfacePoly> given(static_cast<CustomDataSurfacePoly*>(source->Clone()));
  // The taker had an id and a ray structure of its own: the id stays, while the ray structure was
  // built for the old faces and has to go.
  taker->TakeContents(*given);
  EXPECT_TRUE(Bytes(*taker) == Bytes(*copied));
  EXPECT_EQ(taker->GetResourceId(), 11);
  EXPECT_EQ(taker->GetAccelerator(), nullptr);
}

TEST(MeshRecord, GrownRecordsStartFromTheirDefaults) {
  CustomDataSurfacePoly mesh;
  mesh.GetVertices().Resize(3);
  mesh.GetVertices()[2].aux = 5;
  mesh.GetVertices()[2].color.red = 1;
  // Shrinking and growing again brings record 2 back into use; it must hold defaults, not the
  // values written before.
  mesh.GetVertices().Resize(1);
  mesh.GetVertices().Resize(40);
  EXPECT_EQ(mesh.GetVertices()[2].aux, 0);
  EXPECT_EQ(mesh.GetVertices()[2].color.red, 0.0);
  EXPECT_EQ(mesh.GetVertices().GetCapacity(), 40);
  mesh.GetFaces().Resize(2);
  const MeshFace& face = mesh.GetFaces()[1];
  EXPECT_EQ(face.frontMaterialId, -1);
  EXPECT_EQ(face.backMaterialId, -1);
  EXPECT_EQ(face.edges[0], -1);
  EXPECT_EQ(face.edges[3], -1);
  // Two faces already take room for 16, the smallest capacity seen in these tests.
  EXPECT_EQ(mesh.GetFaces().GetCapacity(), 16);
}

// An array grown for a copy that writes every record keeps the records it had and takes
// the capacity Resize would, as the record stores it.
TEST(MeshRecord, UnfilledGrowthKeepsRecordsAndCapacity) {
  // Starting from two faces with room for 16, 3 stays inside that room, 16 fills it exactly and 40
  // forces a larger block.
  for (int n : {3, 16, 40}) {
    CustomDataSurfacePoly filled, unfilled;
    for (CustomDataSurfacePoly* mesh : {&filled, &unfilled}) {
      ASSERT_TRUE(mesh->GetFaces().Resize(2));
      mesh->GetFaces()[1].aux = 7;
    }
    ASSERT_TRUE(filled.GetFaces().Resize(n));
    ASSERT_TRUE(unfilled.GetFaces().ResizeUnfilled(n));
    EXPECT_EQ(unfilled.GetFaces().GetCount(), n);
    EXPECT_EQ(unfilled.GetFaces().GetCapacity(), filled.GetFaces().GetCapacity()) << n;
    // Only the two records that existed before are read; the ones added by ResizeUnfilled hold
    // nothing to rely on until they are written.
    EXPECT_EQ(unfilled.GetFaces()[1].aux, 7);
    EXPECT_EQ(unfilled.GetFaces()[0].frontMaterialId, -1);
  }
  CustomDataSurfacePoly mesh;
  // A negative count is refused and the array stays as it was.
  EXPECT_FALSE(mesh.GetVertices().ResizeUnfilled(-1));
  EXPECT_EQ(mesh.GetVertices().GetCount(), 0);
}

// The edge list is built in room for every side and handed over trimmed: its capacity, which
// the record stores, is the edge count (at least 16), on rebuilds too, and growing it
// afterwards keeps every edge.
TEST(MeshRecord, BuiltEdgesKeepTheCapacityOfTheirCount) {
  std::unique_ptr<CustomDataSurfacePoly> cube(Cube());
  cube->BuildEdges();
  // Six quads have 24 sides and each edge is shared by two of them, which leaves 12, below the
  // minimum room of 16.
  EXPECT_EQ(cube->GetEdges().GetCount(), 12);
  EXPECT_EQ(cube->GetEdges().GetCapacity(), 16);
  std::unique_ptr<CustomDataSurfacePoly> sphere(MeshFixtures::NoisySphere(10, 0.0));
  // Without the weld, faces that touch would not share points and the edge count would be higher.
  sphere->WeldVertices(1e-10, true);
  // The second pass replaces a list that is already trimmed, and must neither add to it nor keep
  // spare room.
  for (int pass = 0; pass < 2; ++pass) {
    sphere->BuildEdges();
    EXPECT_EQ(sphere->GetEdges().GetCount(), 1200);
    EXPECT_EQ(sphere->GetEdges().GetCapacity(), 1200);
  }
  // Taken by value, because Add has to reallocate at full capacity and a reference into the old
  // block would dangle.
  const MeshEdge last = sphere->GetEdges()[1199];
  ASSERT_TRUE(sphere->GetEdges().Add(MeshEdge{}));
  EXPECT_EQ(sphere->GetEdges()[1199].vertex0, last.vertex0);
  EXPECT_EQ(sphere->GetEdges()[1199].vertex1, last.vertex1);
  CustomDataSurfacePoly empty;
  empty.BuildEdges();
  // Without faces nothing is allocated, so the minimum of 16 does not apply.
  EXPECT_EQ(empty.GetEdges().GetCapacity(), 0);
}

TEST(MeshGeometry, BoundsTransformAndTranslate) {
  CustomDataSurfacePoly empty;
  EXPECT_FALSE(empty.GetBounds(Matrix::Identity()).valid);
  // A single point without faces is enough for valid bounds, so they come from the points.
  std::unique_ptr<CustomDataSurfacePoly> one(Make({{2, 3, 4}}, {}));
  const BoundingBox box = one->GetBounds(Matrix::Identity());
  EXPECT_TRUE(box.valid);
  EXPECT_EQ(box.minimum.x, 2.0);
  EXPECT_EQ(box.maximum.z, 4.0);

  std::unique_ptr<CustomDataSurfacePoly> cube(Cube());
  MeshFixtures::Finish(*cube);
  Matrix move = Matrix::Identity();
  // Translation sits in the fourth column, so point 1 moves in x from 1 to 6.
  move.m[0][3] = 5;
  cube->Transform(move);
  EXPECT_EQ(cube->GetChannel(0)->values[1].x, 6.0);
  const Vector n = cube->GetChannel(1)->values[0];
  // The offset has w = 0, which leaves the w of the points at 1; normals are directions and must
  // not move.
  cube->Translate({0, 0, -1, 0});
  EXPECT_EQ(cube->GetChannel(0)->values[1].z, -1.0);
  EXPECT_EQ(cube->GetChannel(0)->values[1].w, 1.0);
  EXPECT_EQ(cube->GetChannel(1)->values[0].x, n.x);
}

TEST(MeshGeometry, MirrorReversesWindingOnlyAcrossOnePlane) {
  struct Case {
    int type;
    double sx;
    bool reversed;
  };
  // One reflection turns the faces inside out, so types 0 and 2 reverse the corners. With type 3
  // two reflections cancel and the order stays.
  for (const Case& c : {Case{0, -1, true}, Case{2, 1, true}, Case{3, -1, false}, Case{6, 1, false}}) {
    std::unique_ptr<CustomDataSurfacePoly> mesh(Make({{1, 2, 3}, {2, 2, 3}, {2, 3, 3}, {1, 3, 3}}, {{0, 1, 2, 3}, {0, 1, 2, 2}}));
    mesh->Mirror(c.type, false);
    EXPECT_EQ(mesh->GetChannel(0)->values[1].x, 2 * c.sx) << c.type;
    const CornerQuad& quad = mesh->GetChannel(0)->corners[0];
    const CornerQuad& tri = mesh->GetChannel(0)->corners[1];
    if (c.reversed) {
      // Corners 0 and 2 change places and corner 3 stays, so {0, 1, 2, 3} becomes {2, 1, 0, 3}.
      EXPECT_EQ(quad[0], 2);
      EXPECT_EQ(quad[2], 0);
      EXPECT_EQ(quad[3], 3);
      EXPECT_EQ(tri[0], 2);
      // The fourth corner follows the new third one, so {0, 1, 2, 2} becomes {2, 1, 0, 0} and is
      // still a triangle.
      EXPECT_EQ(tri[3], 0);
    } else {
      EXPECT_EQ(quad[0], 0);
      EXPECT_EQ(tri[3], 2);
    }
  }
  std::unique_ptr<CustomDataSurfacePoly> kept(Cube());
  kept->Mirror(6, true);
  EXPECT_EQ(kept->GetVertices().GetCount(), 16);
  EXPECT_EQ(kept->GetChannel(0)->corners.GetCount(), 12);
  // Face 11 is the copy of face 5. Copied faces refer to the second set of points, so its first
  // corner 7 becomes 8 + 7.
  EXPECT_EQ(kept->GetChannel(0)->corners[11][0], 8 + 7);
}

TEST(MeshGeometry, MappingChannelsColoursAndFaceGroupDefaults) {
  std::unique_ptr<CustomDataSurfacePoly> mesh(Cube(true));
  // Mapping index i lives in slot 5 + i. Slot 6 is empty here, so the call must leave slot 5 alone
  // and create nothing.
  mesh->CopyMappingChannel(1, 0);
  EXPECT_NE(mesh->GetChannel(5), nullptr);
  EXPECT_EQ(mesh->GetChannel(6), nullptr);
  mesh->CopyMappingChannel(0, 2);
  ASSERT_NE(mesh->GetChannel(7), nullptr);
  EXPECT_EQ(mesh->GetChannel(7)->values[2].x, 1.0);
  // By the same offset index 3 would be slot 8, past the last slot 7; the call only has to return
  // without harm.
  mesh->CopyMappingChannel(0, 3);
  mesh->ResetChannel4();
  ASSERT_NE(mesh->GetChannel(4), nullptr);
  EXPECT_EQ(mesh->GetChannel(4)->values.GetCount(), 8);
  EXPECT_EQ(mesh->GetChannel(4)->values[7].z, 1.0);
  EXPECT_EQ(mesh->GetChannel(4)->corners[3][2], 2);

  mesh->RebuildObjectIds();
  ASSERT_EQ(mesh->GetObjectIdCount(), 1);
  EXPECT_EQ(mesh->GetObjectId(0), -1);
  FaceArray& faces = mesh->GetFaces();
  // The values lie on both sides of the threshold 16 used below: 15 must be left out and 16
  // included.
  const int groups[6] = {0, 3, 15, 16, 17, 40};
  for (int f = 0; f < 6; ++f) faces[f].shadingGroup = groups[f];
  mesh->SetFaceGroupDefaults(9, 16, true, false);
  for (int f = 0; f < 6; ++f) EXPECT_EQ(faces[f].frontMaterialId, groups[f] >= 16 ? 9 : -1) << f;
  // Only ids still at -1 are filled in. Face 0 takes 4, while face 4 keeps the 9 from the first
  // call and gets 4 on its back only.
  mesh->SetFaceGroupDefaults(4, 0, true, true);
  EXPECT_EQ(faces[0].frontMaterialId, 4);
  EXPECT_EQ(faces[4].frontMaterialId, 9);
  EXPECT_EQ(faces[4].backMaterialId, 4);
  // The list was refreshed by the call itself: every -1 is gone, and 4 and 9 remain.
  EXPECT_EQ(mesh->GetObjectIdCount(), 2);
  MergeOptions merge;
  const std::int32_t merged[2] = {4, 9};
  // The table has to hold the ids before SetMapping can give them new values.
  ASSERT_TRUE(merge.AllocateIdTable(merged, 2));
  merge.SetMapping(4, 40);
  merge.SetMapping(9, 90);
  mesh->RemapObjectIds(nullptr, &merge);
  EXPECT_EQ(faces[0].frontMaterialId, 40);
  EXPECT_EQ(faces[4].frontMaterialId, 90);
}

std::vector<std::int32_t> ListedIds(const CustomDataSurfacePoly& mesh) {
  std::vector<std::int32_t> ids;
  for (int i = 0; i < mesh.GetObjectIdCount(); ++i) ids.push_back(mesh.GetObjectId(i));
  return ids;
}

// Front then back material of each face in face order, each id once.
std::vector<std::int32_t> IdsOfFaces(const CustomDataSurfacePoly& mesh) {
  // Kept in order of first appearance with a linear search, because the listed ids are compared by
  // position too; a sorted set would lose that order.
  std::vector<std::int32_t> ids;
  const FaceArray& faces = mesh.GetFaces();
  for (int f = 0; f < faces.GetCount(); ++f) {
    for (std::int32_t id : {faces[f].frontMaterialId, faces[f].backMaterialId}) {
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
  }
  return ids;
}

// The dependency collection skips meshes whose faces cannot have changed since their list
// was built; after every kind of change it must still list exactly the faces' materials.
TEST(MeshRecord, CollectedIdsFollowEveryFaceChange) {
  // With neither argument given no id is replaced, and the call only brings the list up to date.
  auto collect = [](CustomDataSurfacePoly& mesh) {
    mesh.RemapObjectIds(nullptr, nullptr);
    EXPECT_EQ(ListedIds(mesh), IdsOfFaces(mesh));
  };
  std::unique_ptr<CustomDataSurfacePoly> mesh(Cube(true));
  collect(*mesh);
  // Nothing changed since the call before, so this one may skip the faces and must still leave the
  // right list.
  collect(*mesh);
  mesh->GetFaces()[2].frontMaterialId = 7;
  collect(*mesh);
  EXPECT_EQ(ListedIds(*mesh), (std::vector<std::int32_t>{-1, 7}));

  // Cloned while its list is current, so the copy may carry the list over as it is.
  std::unique_ptr<CustomDataSurfacePoly> current(static_cast<CustomDataSurfacePoly*>(mesh->Clone()));
  collect(*current);
  mesh->GetFaces()[4].backMaterialId = 8;
  // Cloned while the list is out of date: the copy must not pass for current, or id 8 would be
  // missing from it.
  std::unique_ptr<CustomDataSurfacePoly> changed(static_cast<CustomDataSurfacePoly*>(mesh->Clone()));
  collect(*changed);
  EXPECT_EQ(ListedIds(*changed), (std::vector<std::int32_t>{-1, 7, 8}));
  collect(*mesh);

  std::unique_ptr<CustomDataSurfacePoly> other(Cube(true));
  other->GetFaces()[0].frontMaterialId = 9;
  // The appended mesh is handed over with release(), so this test no longer deletes it. Its faces
  // come after the existing ones, which puts id 9 at the end of the list.
  mesh->AppendMesh(other.release(), true);
  collect(*mesh);
  EXPECT_EQ(ListedIds(*mesh).back(), 9);

  for (int f = 0; f < 6; ++f) mesh->GetFaces()[f].flags |= MeshFlags::kDeleted;
  // Faces marked as deleted still count until Compact removes them.
  collect(*mesh);
  ASSERT_TRUE(mesh->Compact());
  collect(*mesh);
  // Only the appended faces are left, and the first of them has 9 in front and -1 behind, hence
  // this order.
  EXPECT_EQ(ListedIds(*mesh), (std::vector<std::int32_t>{9, -1}));

  mesh->GetFaces()[1].frontMaterialId = 5;
  // Written while the list lags behind the new id 5, so the mesh read back must take its ids from
  // the faces and not rely on the stored list.
  collect(*RoundTrip(*mesh));
}

}  // namespace
}  // namespace QEL
