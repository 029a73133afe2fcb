/*
 * Covers shadow maps from raw depths to files on disk. BuildImages turns depth slices into grey
 * bitmaps on the CPU alone, while the fixture tests need an engine, whose planar and cube arrays
 * are sized by Update and then written out by SaveRequestedShadowMaps. Saving is driven by a flag
 * in the document's attributes, which a successful save clears, so a test has to set it again for
 * each save.
 */
#include "library/d3d/d3d11/D3D11ShadowArray.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "EngineFixture.h"
#include "library/core/Rect.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/image/Bitmap.h"
#include "platform/d3d11/D3D11.h"

namespace QEL {
namespace {

using test::EngineTest;

double Grey(const Bitmap& image, std::int32_t x, std::int32_t y) {
  Color c;
  image.GetPixel(c, PointInt{x, y});
  return c.red;
}

TEST(D3D11ShadowImages, DepthsAreClampedAndStretchedOverAllMaps) {
  // Two 2 x 2 slices: the stretch spans the stored depths -0.5 to 3, each texel clamped
  // to 0-1 before it is stretched.
  const float depths[8] = {0.25f, 0.5f, 0.75f, -0.5f, 3.0f, 0.5f, 0.5f, 0.5f};
  Bitmap* images[2] = {};
  ASSERT_TRUE(D3D11ShadowArray::BuildImages(depths, 2, 2, false, images, 2));
  // The caller owns the images that BuildImages hands out.
  std::unique_ptr<Bitmap> first(images[0]), second(images[1]);
  // The span is 3 - (-0.5) = 3.5 and the minimum is subtracted after clamping: 0.25 gives 0.75 /
  // 3.5, -0.5 becomes 0 and gives 0.5 / 3.5, and 3 becomes 1 and gives 1.5 / 3.5.
  EXPECT_NEAR(Grey(*first, 0, 0), 0.75 / 3.5, 1.0 / 255);
  EXPECT_NEAR(Grey(*first, 1, 1), 0.5 / 3.5, 1.0 / 255);
  EXPECT_NEAR(Grey(*second, 0, 0), 1.5 / 3.5, 1.0 / 255);

  const float narrow[4] = {0.4f, 0.5f, 0.6f, 0.5f};
  Bitmap* one[1] = {};
  ASSERT_TRUE(D3D11ShadowArray::BuildImages(narrow, 2, 1, false, one, 1));
  std::unique_ptr<Bitmap> stretched(one[0]);
  // Depths 0.4 to 0.6 fill the whole grey range. Texels are stored row by row, so pixel (0, 1) is
  // index 2 with depth 0.6 and turns white.
  EXPECT_NEAR(Grey(*stretched, 0, 0), 0.0, 1.0 / 255);
  EXPECT_NEAR(Grey(*stretched, 0, 1), 1.0, 1.0 / 255);
  EXPECT_NEAR(Grey(*stretched, 1, 0), 0.5, 1.0 / 255);

  // A constant map keeps scale 1: every texel is depth minus itself.
  const float constant[4] = {0.3f, 0.3f, 0.3f, 0.3f};
  ASSERT_TRUE(D3D11ShadowArray::BuildImages(constant, 2, 1, false, one, 1));
  std::unique_ptr<Bitmap> flat(one[0]);
  EXPECT_NEAR(Grey(*flat, 1, 1), 0.0, 1.0 / 255);

  // A cube is one image six faces high, face order from the top.
  std::vector<float> cube(6 * 4);
  for (int f = 0; f < 6; ++f)
    for (int t = 0; t < 4; ++t) cube[f * 4 + t] = f / 5.0f;
  ASSERT_TRUE(D3D11ShadowArray::BuildImages(cube.data(), 2, 6, true, one, 1));
  std::unique_ptr<Bitmap> strip(one[0]);
  EXPECT_EQ(strip->GetHeight(), 12);
  // Row 2 * 3 is the first row of face 3, whose depth is 3 / 5; the depths already span 0 to 1, so
  // the stretch leaves them alone.
  EXPECT_NEAR(Grey(*strip, 0, 2 * 3), 0.6, 1.0 / 255);
  // Five slices do not make a whole cube, so the call is refused.
  EXPECT_FALSE(D3D11ShadowArray::BuildImages(cube.data(), 2, 5, true, one, 1));
}

// Only the attributes matter here, as they carry the save request; the library and history are
// null.
class RequestDocument : public Document {
 public:
  String GetClassName() const override { return u"RequestDocument"; }
  ClassLibrary* GetClassLibrary() override { return nullptr; }
  ManagerHistory* GetHistory() override { return nullptr; }
  DataContainer* GetAttributes() override { return &attributes; }
  DataContainer attributes{u"", 0};
};

class ShadowArrayTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(engine.InitCommon());
    char pattern[] = "/tmp/vantor-shadowsXXXXXX";
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array.
    out = mkdtemp(pattern);
  }
  void TearDown() override {
    std::filesystem::remove_all(out);
    EngineTest::TearDown();
  }
  D3D11Engine engine{D3D11Engine::kRenderEngineId};
  std::string out;
};

TEST_F(ShadowArrayTest, UpdateRecreatesOnlyOnChange) {
  D3D11ShadowArray planar(&engine, false);
  ASSERT_TRUE(planar.Update(4, 0));
  D3D11_TEXTURE2D_DESC desc{};
  planar.GetTexture()->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 1024u);
  EXPECT_EQ(desc.ArraySize, 1u);
  ID3D11Texture2D* first = planar.GetTexture();
  // A count of 0 already got one slice, so asking for 1 changes nothing and the texture pointer
  // stays the same.
  ASSERT_TRUE(planar.Update(4, 1));
  EXPECT_EQ(planar.GetTexture(), first);
  ASSERT_TRUE(planar.Update(4, 3));
  planar.GetTexture()->GetDesc(&desc);
  EXPECT_EQ(desc.ArraySize, 3u);
  D3D11ShadowArray cubes(&engine, true);
  ASSERT_TRUE(cubes.Update(0, 2));
  cubes.GetTexture()->GetDesc(&desc);
  // Each cube takes six slices, so two cubes make 12.
  EXPECT_EQ(desc.ArraySize, 12u);
  EXPECT_EQ(cubes.GetViewport()[2], 64.0f);
}

TEST_F(ShadowArrayTest, RequestedMapsAreSavedOnceIntoTheGivenFolder) {
  // Both arrays need their textures before a save; two maps each lead to files numbered 1 and 2.
  ASSERT_TRUE(engine.GetPlanarShadows()->Update(0, 2));
  ASSERT_TRUE(engine.GetCubeShadows()->Update(0, 2));
  RequestDocument document;
  const String folder = String::FromUtf8(out.c_str());
  EXPECT_TRUE(D3D11ShadowArray::SaveRequestedShadowMaps(&document, &engine, folder));
  EXPECT_TRUE(std::filesystem::is_empty(out)) << "nothing asked";
  document.attributes.SetBool(D3D11ShadowArray::kSaveMapsId, true);
  EXPECT_TRUE(D3D11ShadowArray::SaveRequestedShadowMaps(&document, &engine, folder));
  EXPECT_FALSE(document.attributes.GetBool(D3D11ShadowArray::kSaveMapsId));
  for (const char* name : {"ShadowPlane_1.tga", "ShadowPlane_2.tga", "ShadowCube_1.tga", "ShadowCube_2.tga"}) {
    EXPECT_TRUE(std::filesystem::exists(out + "/" + name)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(out + "/ShadowPlane_3.tga"));
  std::unique_ptr<Bitmap> cube(Bitmap::LoadFromFile(String::FromUtf8((out + "/ShadowCube_2.tga").c_str())));
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->GetWidth(), 64);
  EXPECT_EQ(cube->GetHeight(), 6 * 64);
  // A folder that does not exist fails the save instead of writing elsewhere.
  document.attributes.SetBool(D3D11ShadowArray::kSaveMapsId, true);
  EXPECT_FALSE(D3D11ShadowArray::SaveRequestedShadowMaps(&document, &engine, String::FromUtf8((out + "/no").c_str())));
}

}  // namespace
}  // namespace QEL
