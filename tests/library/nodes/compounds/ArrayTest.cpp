/*
 * Exercises the cubic, circular and curve array nodes, which repeat a source node and place the
 * copies by their attribute values. A test builds an array, writes counts, offsets or modes into
 * its values, regenerates it and reads the transforms of the generated copies. The source comes
 * from AddCompound, or from AddCube or AddLine followed by BindSourcesToChildren, which has to run
 * after the child is added and before regeneration. Other tests feed in zero, negative, huge and
 * NaN values or very heavy sources, and check that the number of copies stays bounded and their
 * placements finite.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "../../geometry/MeshFixtures.h"
#include "CompoundFixture.h"
#include "library/gui/Control.h"
#include "library/gui/Dialog.h"

namespace QEL::test {
namespace {

class ArrayTest : public CompoundTest {
 protected:
  // The cube fixture scaled by two and moved: a closed mesh wherever it lies.
  MeshNode* AddCube(Node* array, double z) {
    auto* surface = static_cast<MeshNode*>(document.Add(MeshNode::kClassId));
    Node::AddChild(array, surface, nullptr);
    surface->mesh = MeshFixtures::Cube();
    MeshFixtures::Finish(*surface->mesh);
    DataContainer* xform = surface->GetXFormAttributes();
    // Together with the scale of two this centres the cube on (0, 0, z), reaching one unit to each
    // side, so its +X face lies at x = 1.
    xform->SetVector(Node::kTranslationId, Vector{-1, -1, z - 1, 1});
    xform->SetVector(Node::kScaleId, Vector{2, 2, 2, 0});
    surface->UpdateLocalMatrices();
    surface->UpdateWorldMatrices();
    return surface;
  }

  // A straight four-point curve along x from 0 to 3.
  CurveNode* AddLine(Node* array) {
    auto* profile = static_cast<CurveNode*>(document.Add(CurveNode::kClassId));
    Node::AddChild(array, profile, nullptr);
    profile->curve = new CustomDataCurve;
    auto* fragment = new CurveFragment;
    fragment->interpolation = CurveFragment::Linear;
    fragment->points.Resize(4);
    // Even spacing makes the curve parameter u fall at x = 3u, which lets the tests turn a copy's
    // position back into its parameter.
    for (int i = 0; i < 4; ++i) fragment->points[i].position = Vector{double(i), 0, 0, 1};
    fragment->RebuildSpans();
    profile->curve->GetFragments().Add(fragment);
    profile->UpdateLocalMatrices();
    profile->UpdateWorldMatrices();
    return profile;
  }
};

TEST_F(ArrayTest, DefaultCubicArrayPlacesFiveCopiesAlongTheWidth) {
  Node* array = AddCompound(NodeCompoundArrayCubic::kClassId, ClassId::Node);
  Regenerate(array);
  ASSERT_EQ(array->GetGeneratedCount(), 5);
  // Five copies share four gaps of 1.25, with the first and last on the ends of the width; a count
  // of one in the other directions leaves them at zero.
  const double expected[] = {-2.5, -1.25, 0.0, 1.25, 2.5};
  for (int i = 0; i < 5; ++i) EXPECT_VECTOR_NEAR(TranslationOf(array->GetGenerated(i)), expected[i], 0.0, 0.0);
}

TEST_F(ArrayTest, CubicShapesKeepThePositionsInsideTheirVolume) {
  struct Case {
    std::int32_t shape, width, height, depth, kept;
  };
  // Ellipsoid 5 x 5 x 5: the centre plane keeps 13 points of 25, the planes at +-0.5 keep
  // 5 each ((0, 0) and the four (+-0.5, 0), (0, +-0.5)), the outer planes only their centre.
  const Case cases[] = {{0, 5, 5, 5, 125}, {1, 5, 5, 1, 13}, {1, 5, 1, 1, 5},
                        {1, 5, 5, 5, 13 + 2 * 9 + 2 * 1}, {2, 5, 3, 5, 3 * 13}};
  for (const Case& c : cases) {
    Node* array = AddCompound(NodeCompoundArrayCubic::kClassId, ClassId::Node);
    DataContainer* values = Values(array);
    values->SetInt32(NodeCompoundArrayCubic::kShapeId, c.shape);
    values->SetInt32(NodeCompoundArrayCubic::kWidthCountId, c.width);
    values->SetInt32(NodeCompoundArrayCubic::kHeightCountId, c.height);
    values->SetInt32(NodeCompoundArrayCubic::kDepthCountId, c.depth);
    Regenerate(array);
    EXPECT_EQ(array->GetGeneratedCount(), c.kept) << "shape " << c.shape << " " << c.width << "x" << c.height << "x"
                                                  << c.depth;
  }
}

TEST_F(ArrayTest, CubicRotationAndScaleGrowWithTheIndices) {
  Node* array = AddCompound(NodeCompoundArrayCubic::kClassId, ClassId::Node);
  DataContainer* values = Values(array);
  values->SetInt32(NodeCompoundArrayCubic::kWidthCountId, 2);
  values->SetVector(NodeCompoundArrayCubic::kWidthScaleId, Vector{2, 2, 2, 0});
  Regenerate(array);
  ASSERT_EQ(array->GetGeneratedCount(), 2);
  EXPECT_VECTOR_NEAR(array->GetGenerated(0)->GetXFormAttributes()->GetVector(Node::kScaleId), 1, 1, 1);
  const double root2 = std::sqrt(2.0);
  // Copy 1 of 2 is halfway through the width scale, and the scale grows by powers: 2 to the power
  // 1/2, not 1.5.
  EXPECT_VECTOR_NEAR(array->GetGenerated(1)->GetXFormAttributes()->GetVector(Node::kScaleId), root2, root2, root2);

  // The Y component of the width rotation uses the height fraction 1/2: copy i turns by
  // 45 i degrees about Y, which a unit X axis shows.
  values->SetInt32(NodeCompoundArrayCubic::kWidthCountId, 5);
  values->SetInt32(NodeCompoundArrayCubic::kHeightCountId, 3);
  // Puts the scale back to neutral, as the values written for the first half of the test are still
  // in the container.
  values->SetVector(NodeCompoundArrayCubic::kWidthScaleId, Vector{1, 1, 1, 0});
  values->SetVector(NodeCompoundArrayCubic::kWidthRotationId, Vector{0, 90, 0, 0});
  Regenerate(array);
  ASSERT_EQ(array->GetGeneratedCount(), 15);
  for (int i = 0; i < 5; ++i) {
    // Height runs faster than width in the copy order, so with three rows the index i * 3 picks
    // width step i in row zero.
    Node* copy = array->GetGenerated(i * 3);
    copy->UpdateLocalMatrices();
    copy->UpdateWorldMatrices();
    const Vector x = Transformed(copy->GetLocalRotationMatrix(), 1, 0, 0, 0);
    // Only the size of the Z part is checked, so the test does not fix the direction of the turn;
    // the X part is compared with its sign, which tells 45 degrees from 135.
    EXPECT_NEAR(std::fabs(x.z), std::fabs(std::sin(45.0 * i * M_PI / 180.0)), 1e-9) << i;
    EXPECT_NEAR(x.x, std::cos(45.0 * i * M_PI / 180.0), 1e-9) << i;
  }
}

TEST_F(ArrayTest, DefaultCircularArrayGoesRoundTheYAxis) {
  Node* array = AddCompound(NodeCompoundArrayCircular::kClassId, ClassId::Node);
  Regenerate(array);
  ASSERT_EQ(array->GetGeneratedCount(), 8);
  // Eight copies stand 45 degrees apart at radius one, starting on +Z: copy 2 is a quarter turn
  // on, at +X, and copy 4 is opposite the start.
  EXPECT_VECTOR_NEAR(TranslationOf(array->GetGenerated(0)), 0, 0, 1);
  EXPECT_VECTOR_NEAR(TranslationOf(array->GetGenerated(2)), 1, 0, 0);
  EXPECT_VECTOR_NEAR(TranslationOf(array->GetGenerated(4)), 0, 0, -1);
}

TEST_F(ArrayTest, CircularRingsAndLayers) {
  Node* array = AddCompound(NodeCompoundArrayCircular::kClassId, ClassId::Node);
  DataContainer* values = Values(array);
  values->SetInt32(NodeCompoundArrayCircular::kAxisId, 2);
  values->SetInt32(NodeCompoundArrayCircular::kRingCountId, 3);
  values->SetInt32(NodeCompoundArrayCircular::kLayerCountId, 2);
  Regenerate(array);
  // Eight copies per ring, three rings and two layers make 48.
  ASSERT_EQ(array->GetGeneratedCount(), 48);
  // Ring-major within a layer: copy 0 of each ring lies on the radius (0, r, 0).
  for (int ring = 0; ring < 3; ++ring) EXPECT_VECTOR_NEAR(TranslationOf(array->GetGenerated(ring * 8)), 0, ring + 1, 0);
  // The first layer takes indices 0 to 23, so copy 24 opens the second one: innermost ring, radius
  // one, raised by one along Z.
  EXPECT_VECTOR_NEAR(TranslationOf(array->GetGenerated(24)), 0, 1, 1);
}

// The arrays place their copies on top of the source's own rotation: each copy of a
// rotated source is the copy of an unrotated source turned by the source's rotation.
TEST_F(ArrayTest, CopiesOfARotatedSourceKeepItsRotation) {
  for (std::int32_t classId : {NodeCompoundArrayCircular::kClassId, NodeCompoundArrayCubic::kClassId}) {
    Node* plainSource = nullptr;
    Node* turnedSource = nullptr;
    Node* plain = AddCompound(classId, ClassId::Node, &plainSource);
    Node* turned = AddCompound(classId, ClassId::Node, &turnedSource);
    // The width rotation gives the cubic copies differing turns, so a wrong order of
    // multiplication would show; both arrays need the same value for their copies to correspond.
    if (classId == NodeCompoundArrayCubic::kClassId) {
      Values(plain)->SetVector(NodeCompoundArrayCubic::kWidthRotationId, Vector{0, 90, 30, 0});
      Values(turned)->SetVector(NodeCompoundArrayCubic::kWidthRotationId, Vector{0, 90, 30, 0});
    }
    SetVector(turnedSource, Node::kRotationId, 20, 35, -50, 0);
    turnedSource->UpdateLocalMatrices();
    turnedSource->UpdateWorldMatrices();
    const Matrix sourceRotation = turnedSource->GetLocalRotationMatrix();
    Regenerate(plain);
    Regenerate(turned);
    // The comparison pairs copies by index, so the counts must match before the loop reads both
    // arrays.
    ASSERT_EQ(plain->GetGeneratedCount(), turned->GetGeneratedCount());
    for (std::int32_t i = 0; i < plain->GetGeneratedCount(); ++i) {
      Node* a = plain->GetGenerated(i);
      Node* b = turned->GetGenerated(i);
      for (Node* copy : {a, b}) {
        copy->UpdateLocalMatrices();
        copy->UpdateWorldMatrices();
      }
      Matrix expected;
      // The source's rotation stands on the right and so acts on a point first; the array's own
      // turn follows it. Swapping the factors would turn the array's axes by the source's
      // rotation.
      MultiplyMatrix(expected, a->GetLocalRotationMatrix(), sourceRotation);
      const Matrix actual = b->GetLocalRotationMatrix();
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-9) << classId << " copy " << i;
    }
  }
}

TEST_F(ArrayTest, VolumeTestFillsTheClosedCubeWhereverItLies) {
  // Far from the origin a step of 1e-7 is below the rays' float resolution: each column
  // then met the same face for ever.
  for (double z : {0.0, 3.0, 1000.0, 250000.0}) {
    Node* array = AddCompound(NodeCompoundArrayCubic::kClassId, ClassId::Node);
    AddCube(array, z);
    array->BindSourcesToChildren();
    DataContainer* values = Values(array);
    values->SetInt32(NodeCompoundArrayCubic::kShapeId, NodeCompoundArrayCubic::kSurface);
    values->SetInt32(NodeCompoundArrayCubic::kSurfaceModeId, NodeCompoundArrayCubic::kVolume);
    values->SetInt32(NodeCompoundArrayCubic::kWidthCountId, 3);
    values->SetInt32(NodeCompoundArrayCubic::kHeightCountId, 3);
    values->SetInt32(NodeCompoundArrayCubic::kDepthCountId, 3);
    array->Regenerate(true);
    ASSERT_EQ(array->GetGeneratedCount(), 27) << z;
    // Three samples across a side of two sit in the middle of its thirds, at -2/3, 0 and 2/3 from
    // the centre. The tolerance grows with z, to about 0.25 at 250000, because the hits along Z
    // lose precision there; X stays near the origin and keeps the tight bound.
    EXPECT_NEAR(TranslationOf(array->GetGenerated(0)).z, z - 2.0 / 3.0, 1e-6 * (1 + z));
    EXPECT_NEAR(TranslationOf(array->GetGenerated(26)).x, 2.0 / 3.0, 1e-9);
  }
}

TEST_F(ArrayTest, SurfaceModesPlaceOnePerElement) {
  struct Case {
    std::int32_t mode, copies;
  };
  // A cube has 8 vertices, 12 edges and 6 faces, which are the counts expected for modes 0, 1 and
  // 2. Mode 7 is not a known mode and must place nothing.
  for (const Case c : {Case{0, 8}, Case{1, 12}, Case{2, 6}, Case{7, 0}}) {
    Node* array = AddCompound(NodeCompoundArrayCubic::kClassId, ClassId::Node);
    AddCube(array, 0.0);
    array->BindSourcesToChildren();
    Values(array)->SetInt32(NodeCompoundArrayCubic::kShapeId, NodeCompoundArrayCubic::kSurface);
    Values(array)->SetInt32(NodeCompoundArrayCubic::kSurfaceModeId, c.mode);
    array->Regenerate(true);
    EXPECT_EQ(array->GetGeneratedCount(), c.copies) << "mode " << c.mode;
  }
}

TEST_F(ArrayTest, FaceOrientationTurnsTheSourceUpOntoTheNormal) {
  Node* array = AddCompound(NodeCompoundArrayCubic::kClassId, ClassId::Node);
  AddCube(array, 0.0);
  array->BindSourcesToChildren();
  Values(array)->SetInt32(NodeCompoundArrayCubic::kShapeId, NodeCompoundArrayCubic::kSurface);
  Values(array)->SetInt32(NodeCompoundArrayCubic::kSurfaceModeId, NodeCompoundArrayCubic::kFaces);
  array->Regenerate(true);
  ASSERT_EQ(array->GetGeneratedCount(), 6);
  // Face 3 of the cube faces +X: its copy sits on that face's centre, turned by -90
  // degrees about Z, which takes its up axis onto the normal or its opposite.
  Node* copy = array->GetGenerated(3);
  EXPECT_VECTOR_NEAR(TranslationOf(copy), 1, 0, 0);
  copy->UpdateLocalMatrices();
  copy->UpdateWorldMatrices();
  const Vector up = Transformed(copy->GetLocalRotationMatrix(), 0, 1, 0, 0);
  // A rotation keeps the length of the unit up axis, so an X part of size one also proves that Y
  // and Z are zero.
  EXPECT_NEAR(std::fabs(up.x), 1.0, 1e-9);
}

TEST_F(ArrayTest, CurveArraySpacesCopiesInTheCurveParameter) {
  struct Case {
    double start, end;
    std::int32_t count;
    double first, last;
  };
  // Start 80 % and end 20 % become 50 % and 35 %: the copies run backwards.
  const Case cases[] = {{0, 100, 8, 1e-7, 1 - 1e-7}, {80, 20, 8, 0.5 + 1e-7, 0.35 - 1e-7}, {30, 100, 1, 0.3 + 1e-7, 0.3 + 1e-7}};
  for (const Case& c : cases) {
    Node* array = AddCompound(NodeCompoundArrayCurve::kClassId, ClassId::Node);
    AddLine(array);
    array->BindSourcesToChildren();
    DataContainer* values = Values(array);
    values->SetFloat64(NodeCompoundArrayCurve::kOffsetStartId, c.start);
    values->SetFloat64(NodeCompoundArrayCurve::kOffsetEndId, c.end);
    values->SetInt32(NodeCompoundArrayCurve::kCountId, c.count);
    array->Regenerate(true);
    ASSERT_EQ(array->GetGeneratedCount(), c.count);
    EXPECT_NEAR(TranslationOf(array->GetGenerated(0)).x, 3 * c.first, 1e-9) << c.start;
    EXPECT_NEAR(TranslationOf(array->GetGenerated(c.count - 1)).x, 3 * c.last, 1e-9) << c.start;
  }
}

TEST_F(ArrayTest, CurveArrayWithoutACurveShowsNothing) {
  Node* array = AddCompound(NodeCompoundArrayCurve::kClassId, ClassId::Node);
  CurveNode* profile = AddLine(array);
  array->BindSourcesToChildren();
  array->Regenerate(true);
  EXPECT_EQ(array->GetGeneratedCount(), 8);
  delete profile->curve;
  // The node keeps its pointer after the delete, so it has to be cleared before the array
  // regenerates and looks for the curve again. The eight earlier copies must then disappear.
  profile->curve = nullptr;
  array->Regenerate(true);
  EXPECT_EQ(array->GetGeneratedCount(), 0);
}

// Values a file may hold outside the templates' ranges.
TEST_F(ArrayTest, DegenerateValuesGiveFiniteBoundedPlacements) {
  Node* cubic = AddCompound(NodeCompoundArrayCubic::kClassId, ClassId::Node);
  DataContainer* values = Values(cubic);
  values->SetInt32(NodeCompoundArrayCubic::kWidthCountId, 0);
  values->SetInt32(NodeCompoundArrayCubic::kHeightCountId, -4);
  values->SetInt32(NodeCompoundArrayCubic::kDepthCountId, 1000000);
  values->SetFloat64(NodeCompoundArrayCubic::kWidthId, 0.0);
  values->SetVector(NodeCompoundArrayCubic::kDepthScaleId, Vector{0, 0, 0, 0});
  cubic->Regenerate(true);
  // The counts 0 and -4 are raised to one and 1000000 is cut to 100, so the product is 100. The
  // zero width and zero depth scale must not lead to a division that leaves a position infinite or
  // NaN.
  EXPECT_EQ(cubic->GetGeneratedCount(), 100);
  for (std::int32_t i = 0; i < cubic->GetGeneratedCount(); ++i) {
    const Vector t = TranslationOf(cubic->GetGenerated(i));
    EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z));
  }
  Node* circular = AddCompound(NodeCompoundArrayCircular::kClassId, ClassId::Node);
  Values(circular)->SetInt32(NodeCompoundArrayCircular::kCountId, 0);
  Values(circular)->SetInt32(NodeCompoundArrayCircular::kRingCountId, 1 << 30);
  circular->Regenerate(true);
  // A count of zero becomes one and 1 << 30 rings become 128, with the single default layer.
  EXPECT_EQ(circular->GetGeneratedCount(), 128);
}

TEST_F(ArrayTest, BothPanelsShowTheCopyLimit) {
  struct Case {
    std::int32_t classId, limitId;
  } cases[] = {{NodeCompoundArrayCubic::kClassId, NodeCompoundArrayCubic::kCopyLimitId},
               {NodeCompoundArrayCircular::kClassId, NodeCompoundArrayCircular::kCopyLimitId}};
  for (const Case& c : cases) {
    Node* array = AddCompound(c.classId, ClassId::Node);
    // BuildDialog hands over ownership, so the pointer frees each panel at the end of its turn
    // through the loop.
    std::unique_ptr<Dialog> dialog(array->BuildDialog(nullptr, nullptr));
    ASSERT_NE(dialog, nullptr);
    const Control* shown = nullptr;
    for (std::int32_t i = 0; i < dialog->GetRowCount(); ++i) {
      if (dialog->GetRow(i)->GetAttributeId() == c.limitId) shown = dialog->GetRow(i);
    }
    ASSERT_NE(shown, nullptr) << std::hex << c.classId;
    EXPECT_EQ(shown->GetKind(), ControlKind::Edit);
    // The limit is shown for information: the row is an edit control that cannot be typed into,
    // and its value is read from the data it is bound to.
    EXPECT_TRUE(shown->GetReadOnly());
    ASSERT_NE(shown->GetBinding().data, nullptr);
    EXPECT_EQ(shown->GetBinding().data->GetInt32(c.limitId), NodeCompoundArray::kMaximumCopies);
  }
}

// The copies of an array repeat its own copies: the outer array counts them with its source.
TEST_F(ArrayTest, AnArrayOfAnArrayCountsTheInnerCopies) {
  Node* inner = nullptr;
  Node* outer = AddCompound(NodeCompoundArrayCircular::kClassId, NodeCompoundArrayCircular::kClassId, &inner);
  AddNode(ClassId::Node, inner);
  inner->BindSourcesToChildren();
  Values(inner)->SetInt32(NodeCompoundArrayCircular::kRingCountId, 16);
  inner->Regenerate(true);
  ASSERT_EQ(inner->GetGeneratedCount(), 128);
  // One copy of the inner array brings 130 nodes with it: its 128 copies, its source and the array
  // itself. The limit is divided by that number.
  EXPECT_EQ(NodeCompoundArray::GetCopyLimit(inner), NodeCompoundArray::kMaximumCopies / 130);
  // Eight copies by 128 rings by 128 layers ask for 131072, far above the limit, so it is the
  // limit that decides the count below.
  Values(outer)->SetInt32(NodeCompoundArrayCircular::kRingCountId, 128);
  Values(outer)->SetInt32(NodeCompoundArrayCircular::kLayerCountId, 128);
  outer->Regenerate(true);
  EXPECT_EQ(outer->GetGeneratedCount(), NodeCompoundArray::kMaximumCopies / 130);
}

TEST_F(ArrayTest, CountsWhoseProductIsHugeMakeNoMoreCopiesThanTheLimit) {
  struct Case {
    const char* name;
    std::int32_t classId;
    std::int32_t first, second, third;
    // Faces of a mesh source, or minus the children of a plain one.
    std::int32_t sourceFaces;
    std::int32_t copies;
  } cases[] = {
      {"cubic 100^3", NodeCompoundArrayCubic::kClassId, 100, 100, 100, 0, NodeCompoundArray::kMaximumCopies},
      {"circular 128^3", NodeCompoundArrayCircular::kClassId, 128, 128, 128, 0, NodeCompoundArray::kMaximumCopies},
      {"circular from a file", NodeCompoundArrayCircular::kClassId, 1 << 30, 1 << 30, 1 << 30, 0,
       NodeCompoundArray::kMaximumCopies},
      {"cubic of a heavy source", NodeCompoundArrayCubic::kClassId, 100, 100, 1, 100000, 100},
      {"circular of a heavy source", NodeCompoundArrayCircular::kClassId, 8, 16, 1, 100000, 100},
      {"circular of a light source", NodeCompoundArrayCircular::kClassId, 8, 2, 1, 100, 16},
      {"circular of a group of four", NodeCompoundArrayCircular::kClassId, 128, 128, 1, -3, 5000},
  };
  for (const Case& c : cases) {
    Node* source = nullptr;
    Node* array = AddCompound(c.classId, c.sourceFaces > 0 ? MeshNode::kClassId : ClassId::Node, &source);
    // For a mesh source the bound is negative and the loop does not run, so the one field serves
    // for both kinds of source.
    for (std::int32_t i = 0; i < -c.sourceFaces; ++i) AddNode(ClassId::Node, source);
    if (c.sourceFaces > 0) {
      auto* mesh = new CustomDataSurfacePoly;
      // Only the number of faces matters to the limit, so the faces are left unfilled; the
      // assertion stops the test if the allocation fails.
      ASSERT_TRUE(mesh->GetFaces().Resize(c.sourceFaces));
      static_cast<MeshNode*>(source)->mesh = mesh;
    }
    DataContainer* values = Values(array);
    const bool cubic = c.classId == NodeCompoundArrayCubic::kClassId;
    values->SetInt32(cubic ? NodeCompoundArrayCubic::kWidthCountId : NodeCompoundArrayCircular::kCountId, c.first);
    values->SetInt32(cubic ? NodeCompoundArrayCubic::kHeightCountId : NodeCompoundArrayCircular::kRingCountId,
                     c.second);
    values->SetInt32(cubic ? NodeCompoundArrayCubic::kDepthCountId : NodeCompoundArrayCircular::kLayerCountId,
                     c.third);
    array->Regenerate(true);
    EXPECT_EQ(array->GetGeneratedCount(), c.copies) << c.name;
    const std::int32_t limitId = cubic ? NodeCompoundArrayCubic::kCopyLimitId : NodeCompoundArrayCircular::kCopyLimitId;
    // The value shown stays at the general maximum even when a heavy source has lowered the number
    // of copies made.
    EXPECT_EQ(values->GetInt32(limitId), NodeCompoundArray::kMaximumCopies) << c.name;
    // Drops the copies before the next case, as up to the maximum number would otherwise stay in
    // the document for each array.
    array->ClearGenerated();
  }
}

}  // namespace
}  // namespace QEL::test

namespace QEL::test {
namespace {

TEST_F(ArrayTest, CurveCopiesTurnToFollowTheCurve) {
  Node* array = AddCompound(NodeCompoundArrayCurve::kClassId, ClassId::Node);
  CurveNode* profile = AddLine(array);
  array->BindSourcesToChildren();
  // The line turned to run along z, the up axis Y.
  for (std::int32_t i = 0; i < 4; ++i) profile->curve->GetFragments()[0]->points[i].position = Vector{0, 0, double(i), 1};
  Values(array)->SetInt32(NodeCompoundArrayCurve::kOrientationAxisId, 2);
  // On a straight line the limit has nothing to hold back, so both settings must give the same
  // alignment.
  for (bool limit : {true, false}) {
    Values(array)->SetBool(NodeCompoundArrayCurve::kOrientationLimitId, limit);
    array->Regenerate(true);
    ASSERT_EQ(array->GetGeneratedCount(), 8);
    Node* copy = array->GetGenerated(3);
    copy->UpdateLocalMatrices();
    copy->UpdateWorldMatrices();
    const Vector x = Transformed(copy->GetLocalRotationMatrix(), 1, 0, 0, 0);
    // The copy's X axis has to lie along the curve, in either direction, with no tilt towards Y.
    EXPECT_NEAR(std::fabs(x.z), 1.0, 1e-6) << limit;
    EXPECT_NEAR(x.y, 0.0, 1e-6) << limit;
  }
}

TEST_F(ArrayTest, CurveOffsetsThatAreNotNumbersPlaceCopiesAsTheDefaultsDo) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  Node* plain = AddCompound(NodeCompoundArrayCurve::kClassId, ClassId::Node);
  AddLine(plain);
  plain->BindSourcesToChildren();
  plain->Regenerate(true);
  Node* damaged = AddCompound(NodeCompoundArrayCurve::kClassId, ClassId::Node);
  AddLine(damaged);
  damaged->BindSourcesToChildren();
  // All four values are NaN at once, while the plain array keeps its defaults. NaN fails every
  // ordered comparison, so clamping by comparisons alone could let it through to the positions.
  for (std::int32_t id : {NodeCompoundArrayCurve::kOffsetStartId, NodeCompoundArrayCurve::kOffsetEndId,
                          NodeCompoundArrayCurve::kRandomizePositionId, NodeCompoundArrayCurve::kRandomizeTimeId}) {
    Values(damaged)->SetFloat64(id, kNaN);
  }
  damaged->Regenerate(true);
  ASSERT_EQ(damaged->GetGeneratedCount(), plain->GetGeneratedCount());
  for (std::int32_t i = 0; i < plain->GetGeneratedCount(); ++i) {
    const Vector expected = TranslationOf(plain->GetGenerated(i));
    SCOPED_TRACE(i);
    EXPECT_VECTOR_NEAR(TranslationOf(damaged->GetGenerated(i)), expected.x, expected.y, expected.z);
  }
}

TEST_F(ArrayTest, RandomizedPositionsStayWithinOneStep) {
  Node* array = AddCompound(NodeCompoundArrayCurve::kClassId, ClassId::Node);
  AddLine(array);
  array->BindSourcesToChildren();
  Values(array)->SetFloat64(NodeCompoundArrayCurve::kRandomizePositionId, 100.0);
  Values(array)->SetFloat64(NodeCompoundArrayCurve::kRandomizeTimeId, 3.7);
  array->Regenerate(true);
  ASSERT_EQ(array->GetGeneratedCount(), 8);
  // Eight copies leave seven gaps over the curve, less 1e-7 at each end, so a step is about
  // 0.142857.
  const double step = (1.0 - 2e-7) / 7;
  bool moved = false;
  for (std::int32_t j = 0; j < 8; ++j) {
    const double u = TranslationOf(array->GetGenerated(j)).x / 3.0;
    const double planned = 1e-7 + j * step;
    // Even at 100 percent a copy may stray from its planned place by one step at most; dividing X
    // by the line's length of 3 gives back the parameter.
    EXPECT_LE(std::fabs(u - planned), step + 1e-9) << j;
    moved = moved || std::fabs(u - planned) > 1e-6;
  }
  // Without this check the test would also pass if randomizing did nothing at all.
  EXPECT_TRUE(moved);
}

TEST_F(ArrayTest, CubicPanelRowsFollowShapeAndSurfaceMode) {
  Node* array = AddNode(NodeCompoundArrayCubic::kClassId);
  DataContainer* values = Values(array);
  struct Case {
    std::int32_t shape, mode, attribute;
    bool available, enabled;
  };
  // Visibility and enabling are separate answers: with shape 3 the width row is hidden yet still
  // reports enabled. The width count stays visible there but is enabled in mode 3 and not in mode
  // 2, while orientation adjustment is enabled in mode 1 and not in mode 3.
  const Case cases[] = {
      {0, 0, NodeCompoundArrayCubic::kSurfaceModeId, false, true},
      {3, 0, NodeCompoundArrayCubic::kSurfaceModeId, true, true},
      {3, 0, NodeCompoundArrayCubic::kWidthId, false, true},
      {0, 0, NodeCompoundArrayCubic::kWidthId, true, true},
      {3, 2, NodeCompoundArrayCubic::kWidthCountId, true, false},
      {3, 3, NodeCompoundArrayCubic::kWidthCountId, true, true},
      {3, 2, NodeCompoundArrayCubic::kRandomizeScaleId, true, false},
      {3, 1, NodeCompoundArrayCubic::kAdjustOrientationId, true, true},
      {3, 3, NodeCompoundArrayCubic::kAdjustOrientationId, true, false},
      {1, 0, NodeCompoundArrayCubic::kSizeSeparatorId, true, true},
  };
  // One node serves all the cases, as both answers must follow the current values without a
  // regeneration in between.
  for (const Case& c : cases) {
    values->SetInt32(NodeCompoundArrayCubic::kShapeId, c.shape);
    values->SetInt32(NodeCompoundArrayCubic::kSurfaceModeId, c.mode);
    EXPECT_EQ(array->IsAttributeVisible(c.attribute), c.available) << c.shape << " " << c.mode << " " << c.attribute;
    EXPECT_EQ(array->IsAttributeEnabled(c.attribute), c.enabled) << c.shape << " " << c.mode << " " << c.attribute;
  }
}

}  // namespace
}  // namespace QEL::test

namespace QEL::test {
namespace {

TEST_F(ArrayTest, AFragmentTooShortToPrepareGivesFiniteCopies) {
  Node* array = AddCompound(NodeCompoundArrayCurve::kClassId, ClassId::Node);
  CurveNode* profile = AddLine(array);
  // One point gives no segment to measure a direction or length along, and the spans are rebuilt
  // to match. The array must still make its eight copies.
  profile->curve->GetFragments()[0]->points.Resize(1);
  profile->curve->GetFragments()[0]->RebuildSpans();
  array->BindSourcesToChildren();
  array->Regenerate(true);
  ASSERT_EQ(array->GetGeneratedCount(), 8);
  for (std::int32_t i = 0; i < 8; ++i) {
    const DataContainer* xform = array->GetGenerated(i)->GetXFormAttributes();
    // Rotation is checked as well as translation, because a missing curve direction would show up
    // in the angles.
    for (std::int32_t id : {Node::kTranslationId, Node::kRotationId}) {
      const Vector v = xform->GetVector(id);
      EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << i;
    }
  }
}

}  // namespace
}  // namespace QEL::test
