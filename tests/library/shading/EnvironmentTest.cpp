/*
 * Tests NodeEnvironment as part of a document: activation, attribute rules, image conversion,
 * harmonics and drawing. Being active is held twice, as a flag on the node and as an id in the
 * document's attributes, and the tests check that both move together, through undo and redo as
 * well. Baking and harmonics take their colours from the virtual SampleLatLong, so a subclass with
 * one constant colour gives results that can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ShadingFixture.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/data/Data.h"
#include "library/data/MergeOptions.h"
#include "library/image/Bitmap.h"
#include "support/D3DViewRecorder.h"
#include "support/TestView.h"

namespace QEL {
namespace {

using test::ShadingTest;

// An environment of one colour everywhere.
class ConstantEnvironment : public NodeEnvironment {
 public:
  Color SampleLatLong(double, double, double, double, bool) override { return color; }
  // Blue lies above 1 on purpose: it shows that baked bytes are clamped while the harmonics keep
  // the full value.
  Color color{0.5, 1.0, 2.0, 1.0};
};

class Environments : public ShadingTest {
 protected:
  NodeEnvironment* Add() { return AddObject<NodeEnvironment>(NodeEnvironment::kClassId); }
  std::int32_t ActiveId() { return document.GetAttributes()->GetInt32(NodeEnvironment::kActiveEnvironmentId); }
  // As the panel changes the flag: recorded, written, reported.
  void Tick(NodeEnvironment* environment) {
    // Must come before the write, so that undo finds the old value. The report comes last because
    // the reaction to it reads the new flag.
    environment->RecordAttributesChange(NodeEnvironment::kActiveId, String());
    environment->GetLevel2Attributes()->SetBool(NodeEnvironment::kActiveId, true);
    environment->OnAttributesChanged(NodeEnvironment::kActiveId);
  }
};

TEST_F(Environments, TheFirstEnvironmentBecomesActiveAndActivationMovesTheFlag) {
  // With no active id in the document, the next environment added takes the place.
  document.GetAttributes()->SetInt32(NodeEnvironment::kActiveEnvironmentId, -1);
  NodeEnvironment* first = Add();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsActive());
  EXPECT_EQ(ActiveId(), first->GetObjectId());
  // The active environment's own flag cannot be edited, so the user can move it to another node
  // but not leave the document without one.
  EXPECT_FALSE(first->IsAttributeEnabled(NodeEnvironment::kActiveId));
  NodeEnvironment* second = Add();
  EXPECT_FALSE(second->IsActive()) << "the document has one";
  EXPECT_TRUE(second->IsAttributeEnabled(NodeEnvironment::kActiveId));
  Material* material = AddObject<Material>(Material::kClassId);
  // Cleared so that the 1 expected below can only come from the activation.
  material->SetDefinesChanged(0);

  Tick(second);
  EXPECT_FALSE(first->IsActive());
  EXPECT_TRUE(second->IsActive());
  EXPECT_EQ(ActiveId(), second->GetObjectId());
  EXPECT_EQ(material->GetDefinesChanged(), 1) << "materials draw with new defines";

  material->SetDefinesChanged(0);
  // One undo has to bring back three values: both nodes' flags and the document's id. It must also
  // flag the materials again, which is why their mark was cleared first.
  History().Undo();
  EXPECT_TRUE(first->IsActive());
  EXPECT_FALSE(second->IsActive());
  EXPECT_EQ(ActiveId(), first->GetObjectId());
  EXPECT_EQ(material->GetDefinesChanged(), 1);
  History().Redo();
  EXPECT_FALSE(first->IsActive());
  EXPECT_TRUE(second->IsActive());
  EXPECT_EQ(ActiveId(), second->GetObjectId());
}

TEST_F(Environments, AMergedActiveEnvironmentLeavesExactlyOneFlag) {
  NodeEnvironment* current = Add();
  NodeEnvironment* merged = Add();
  current->MakeActive();
  // Sets the flag without MakeActive, as a file would bring it in. Two nodes are flagged until
  // RemapObjectIds settles it in favour of the merged one.
  merged->GetLevel2Attributes()->SetBool(NodeEnvironment::kActiveId, true);
  MergeOptions options;
  merged->RemapObjectIds(&options);
  EXPECT_FALSE(current->IsActive());
  EXPECT_TRUE(merged->IsActive());
  EXPECT_EQ(ActiveId(), merged->GetObjectId());
}

TEST_F(Environments, TheWindowButtonOpensTheEnvironmentWindowForTheNode) {
  // Static because the opener is given as a lambda without captures, which could not reach a local
  // variable. It is set anew below, as a static keeps its value between runs.
  static std::int32_t opened;
  opened = -5;
  NodeEnvironment* environment = Add();
  environment->OnControlCommand(NodeEnvironment::kWindowButtonId, 0);
  EXPECT_EQ(opened, -5) << "nothing installed";
  SetEnvironmentWindowOpener([](std::int32_t id) { opened = id; });
  environment->OnControlCommand(NodeEnvironment::kWindowButtonId, 0);
  EXPECT_EQ(opened, environment->GetObjectId());
  // The opener outlives the node and the test, so it is taken out again for the tests that follow.
  SetEnvironmentWindowOpener(nullptr);
}

TEST_F(Environments, InitialAttributesAndEnableRules) {
  NodeEnvironment* environment = Add();
  ASSERT_NE(environment, nullptr);
  ASSERT_NE(environment->GetPreviewImage(), nullptr);
  EXPECT_EQ(environment->GetPreviewImage()->GetWidth(), 360);
  ASSERT_NE(environment->GetImage(), nullptr);
  EXPECT_EQ(environment->GetImage()->GetWidth(), 512);
  ASSERT_NE(environment->GetStrip(), nullptr);
  EXPECT_EQ(environment->GetStrip()->GetHeight(), 384);
  // The strip is left out of what is saved.
  EXPECT_FALSE(environment->GetLevel2Attributes()->Find(NodeEnvironment::kStripId)->IsPersistent());
  ASSERT_NE(environment->GetHarmonics(), nullptr);
  EXPECT_EQ(environment->GetMapSizeIndex(), 2);
  EXPECT_EQ(environment->GetUpdateState(), NodeEnvironment::kNew);
  // Evaluation moves a new environment on to the changed state.
  environment->Evaluate(2);
  EXPECT_EQ(environment->GetUpdateState(), NodeEnvironment::kChanged);
  EXPECT_TRUE(environment->IsAttributeEnabled(NodeEnvironment::kIntensityId));
  environment->SetComputeHarmonics(false);
  // Intensity only scales the harmonics, so it cannot be edited while they are switched off.
  EXPECT_FALSE(environment->IsAttributeEnabled(NodeEnvironment::kIntensityId));
  // A flag stored as another kind reads as the default.
  environment->GetLevel2Attributes()->SetInt32(NodeEnvironment::kComputeId, 0);
  // The stored 0 would read as false if its kind were ignored, so true shows that the default was
  // used.
  EXPECT_TRUE(environment->GetComputeHarmonics());
}

TEST_F(Environments, ChangingTheMapSizeFlagsAllThreeResources) {
  // The lists below are registered with it, so it has to exist first.
  CreateD3DResourceRegistry();
  NodeEnvironment* environment = Add();
  D3DResourceList* lists[3];
  for (std::int32_t slot = 0; slot < 3; ++slot) {
    lists[slot] = RegisterD3DResourceList();
    ASSERT_NE(lists[slot], nullptr);
    lists[slot]->Add(new D3D11Resource(nullptr, 0, 1));
    environment->SetD3DResourceId(slot, lists[slot]->GetResourceId());
  }
  // Writing the value is not enough by itself: the report in the next line makes the environment
  // mark its resources dirty.
  environment->GetLevel2Attributes()->SetInt32(NodeEnvironment::kMapSizeIndexId, 4);
  environment->OnAttributesChanged(NodeEnvironment::kMapSizeIndexId);
  for (D3DResourceList* list : lists) EXPECT_TRUE(list->GetResources().GetHead()->item->IsDirty());
}

TEST_F(Environments, ConversionsTakeTheirSizeClampEightBitAndLeaveEmptyCellsBlack) {
  NodeEnvironment environment;
  Bitmap* source = Bitmap::CreateNew(RGBAFloat, 32, 16);
  // The end point is included, so 31 and 15 fill the whole bitmap of 32 by 16.
  source->DrawFill(PointInt{0, 0}, PointInt{31, 15}, Color{2.0, 0.25, 0.5, 1.0});
  // The third argument is the size index and the last one chooses the format: 0 keeps floats, 2
  // gives bytes. Index 0 means faces of 64 pixels, six of them high.
  Bitmap* strip = environment.ConvertToLayout(source, NodeEnvironment::kVerticalStrip, 0, 0);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->GetWidth(), 64);
  EXPECT_EQ(strip->GetHeight(), 384);
  EXPECT_EQ(strip->GetType(), RGBAFloat);
  Color c;
  // Row 300 lies in the fifth face, 300 / 64 = 4. The red of 2.0 arrives there uncut.
  strip->GetPixel(c, PointInt{10, 300});
  EXPECT_FLOAT_EQ(c.red, 2.0f);
  Bitmap* bytes = environment.ConvertToLayout(source, NodeEnvironment::kVerticalCross, 0, 2);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes->GetType(), RGBA8);
  // Cells of this cross are 128 / 3, about 42.7 pixels wide, so (64, 64) is the middle of column
  // 1, row 1, and (2, 2) lies in the empty corner. Red 2.0 is cut to 255 and green 0.25 * 255 =
  // 63.75 rounds to 64.
  bytes->GetPixel(c, PointInt{64, 64});
  EXPECT_EQ(std::lround(c.red * 255), 255);
  EXPECT_EQ(std::lround(c.green * 255), 64);
  bytes->GetPixel(c, PointInt{2, 2});
  EXPECT_EQ(c.red + c.green + c.blue, 0.0) << "an empty cell";
  EXPECT_EQ(std::lround(c.alpha * 255), 255);
  Bitmap* latLong = environment.ConvertToLayout(source, NodeEnvironment::kLatLong, 0, 1);
  ASSERT_NE(latLong, nullptr);
  EXPECT_EQ(latLong->GetWidth(), 128);
  Bitmap* grey = Bitmap::CreateNew(Grey8, 4, 4);
  // A grey source, a missing source and a width of 0 are each answered with null, not with an
  // empty bitmap.
  EXPECT_EQ(environment.ConvertToLayout(grey, NodeEnvironment::kVerticalStrip, 0, 0), nullptr);
  EXPECT_EQ(environment.ConvertToLayout(nullptr, NodeEnvironment::kVerticalStrip, 0, 0), nullptr);
  EXPECT_EQ(environment.BakeLatLong(0, 8, false), nullptr);
  // Every conversion returns a new bitmap that the caller has to delete.
  delete grey;
  delete latLong;
  delete bytes;
  delete strip;
  delete source;
}

TEST_F(Environments, BakedMapsAndSamplesOfTheBaseAreBlack) {
  NodeEnvironment environment;
  Bitmap* map = environment.BakeLatLong(8, 4, false);
  ASSERT_NE(map, nullptr);
  Color c;
  map->GetPixel(c, PointInt{3, 2});
  EXPECT_EQ(c.red + c.green + c.blue, 0.0);
  // Black but opaque: the alpha of the base's samples is 1.
  EXPECT_EQ(environment.SampleDirection(Vector{0, 1, 0, 0}, 10).alpha, 1.0);
  delete map;
  ConstantEnvironment bright;
  // Blue 2.0 would need 510 in a byte and is stored as 255.
  Bitmap* clamped = bright.BakeLatLong(4, 2, false);
  clamped->GetPixel(c, PointInt{1, 1});
  EXPECT_EQ(std::lround(c.blue * 255), 255);
  delete clamped;
}

TEST_F(Environments, HarmonicsOfAConstantEnvironmentFollowComputeAndIntensity) {
  // Put together by hand because the Add helper creates the class registered for an id and not
  // this subclass. It gets its document before Init and is then handed to the library, so the test
  // does not delete it.
  auto* environment = new ConstantEnvironment;
  environment->SetDocument(&document, nullptr);
  ASSERT_TRUE(environment->Init());
  Library().AddObject(environment, nullptr);
  environment->SetIntensity(2.0);
  environment->ComputeHarmonics();
  const CustomDataSphericalHarmonics* sh = environment->GetHarmonics();
  ASSERT_NE(sh, nullptr);
  // The intensity of 2 scales the first coefficient: 2.256774 for a colour of 1, so red 0.5 gives
  // 1.128387 and blue 2.0 gives 4.513548.
  const double l00 = 2.0 * 1.128387;
  EXPECT_NEAR((*sh)[0].red, l00 * 0.5, 1e-5);
  EXPECT_NEAR((*sh)[0].green, l00 * 1.0, 1e-5);
  EXPECT_NEAR((*sh)[0].blue, l00 * 2.0, 1e-5);
  // A constant colour has no direction, so the other eight coefficients cancel out; the tolerance
  // allows for the error of summing over samples.
  for (std::int32_t k = 1; k < 9; ++k) {
    EXPECT_LT(std::fabs((*sh)[k].red) + std::fabs((*sh)[k].green) + std::fabs((*sh)[k].blue), 1e-3) << k;
  }
  environment->SetComputeHarmonics(false);
  // Switched off, the computation writes zeros over the old coefficients, so no stale light
  // remains.
  environment->ComputeHarmonics();
  for (std::int32_t k = 0; k < 9; ++k) EXPECT_EQ((*environment->GetHarmonics())[k].blue, 0.0) << k;
  EXPECT_FALSE(environment->IsAttributeEnabled(NodeEnvironment::kIntensityId));
}

TEST_F(Environments, DrawingHandsTheRendererOneCollectionOnlyWhenItCanShowIt) {
  NodeEnvironment* environment = Add();
  environment->GetXFormAttributes()->SetVector(Node::kWorldPositionId, Vector{1, 2, 3, 1});
  test::TestView view;
  D3DViewRecorder renderer;
  view.SetD3DView(&renderer);
  view.Values().SetBool(0x1506, true);
  // One collection is expected only when Direct3D is ready and the view's flag is on; the other
  // two cases switch off one of them each.
  const struct {
    bool ready;
    bool shown;
    std::int32_t collections;
  } cases[] = {{true, true, 1}, {false, true, 0}, {true, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ready);
    SCOPED_TRACE(c.shown);
    test::TestView::Program().direct3D = c.ready;
    view.Values().SetBool(0x1506, c.shown);
    // The recorder is shared by all cases, so an earlier collection would be counted again.
    renderer.Clear();
    environment->Draw(&view);
    ASSERT_EQ(renderer.GetCollections().GetCount(), c.collections);
    if (c.collections == 0) continue;
    const RecordedCollection& collection = *renderer.GetCollections()[0];
    EXPECT_EQ(collection.GetSortKey(), 4);
    EXPECT_EQ(collection.GetPosition().x, environment->GetWorldPosition().x);
    // The matrix has to come before the environment, so that it is already set when the
    // environment is drawn.
    ASSERT_EQ(collection.GetEvents().GetCount(), 2);
    EXPECT_EQ(collection.GetEvents()[0]->kind, D3DRenderEvent::KindMatrix);
    EXPECT_EQ(collection.GetEvents()[0]->index, -1);
    EXPECT_EQ(collection.GetEvents()[1]->kind, D3DRenderEvent::KindEnvironment);
    EXPECT_EQ(collection.GetEvents()[1]->object, environment);
    EXPECT_EQ(collection.GetEvents()[1]->selectionState, 0);
  }
  // The program object is shared and the last case leaves the flag on, so it is put back for the
  // tests that follow.
  test::TestView::Program().direct3D = false;
}

}  // namespace
}  // namespace QEL
