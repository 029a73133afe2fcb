/*
 * Puts textures into a document's store so that tests can link and sample them. SetUp registers
 * the classes before the base fixture runs. Make builds through a class's Create, while MakePlain
 * constructs directly and so serves types that have no registration here. LinkTo joins two objects
 * by id, after which the tests run PrepareSampling before SampleRaw, and ExpectColor compares the
 * result channel by channel.
 */
#pragma once
// A scene document with the concrete texture classes registered, and two plain textures
// that chained textures can sample: one whose colour is its coordinates, one of one colour.
#include <gtest/gtest.h>

#include "../ShadingFixture.h"
#include "library/data/Link.h"
#include "library/data/Noise.h"
#include "library/shading/TextureKinds.h"

namespace QEL::test {

class CoordinateTexture : public Texture {
 public:
  Color SampleRaw(double u, double v, double w) override { return Color{u, v, w, 1.0}; }
  std::int32_t GetSampleSpace() const override { return 1; }
};

// The static flag is shared by every file that includes this inline function, so the classes are
// registered once per process however many tests call it.
inline void RegisterTextureClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterShadingClasses();
  Noise::RegisterTemplate();
  RegisterClass(u"TextureBitmap", u"Bitmap Texture", 0x2010, 0x7000, TextureBitmap::NewObject,
                TextureBitmap::BuildAttributeTemplate);
  RegisterClass(u"TextureRamp", u"Ramp Texture", 0x2020, 0x7007, TextureRamp::NewObject,
                TextureRamp::BuildAttributeTemplate);
  RegisterClass(u"TextureWaves", u"Waves Texture", 0x2030, 0x7008, TextureWaves::NewObject,
                TextureWaves::BuildAttributeTemplate);
  RegisterClass(u"TextureNoise", u"Noise Texture", 0x2040, 0x7005, TextureNoise::NewObject,
                TextureNoise::BuildAttributeTemplate);
  RegisterClass(u"TextureChecker", u"Checker Texture", 0x2060, 0x7001, TextureChecker::NewObject,
                TextureChecker::BuildAttributeTemplate);
  RegisterClass(u"TextureColorMap", u"Color Map Texture", 0x2200, 0x7020, TextureColorMap::NewObject,
                TextureColorMap::BuildAttributeTemplate);
  RegisterClass(u"TextureTurbulence", u"Turbulence Texture", 0x2210, 0x7022, TextureTurbulence::NewObject,
                TextureTurbulence::BuildAttributeTemplate);
  RegisterClass(u"TextureTile", u"Tile Texture", 0x2220, 0x7021, TextureTile::NewObject,
                TextureTile::BuildAttributeTemplate);
}

class TextureTest : public ShadingTest {
 protected:
  void SetUp() override {
    RegisterTextureClasses();
    ShadingTest::SetUp();
  }

  // A new texture of the class in the document's store.
  template <typename Kind>
  Kind* Make() {
    Kind* texture = Kind::Create(&document);
    // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
    // function must return a pointer. A failed Create therefore hands null to the caller.
    EXPECT_NE(texture, nullptr);
    if (texture) Library().AddObject(texture, nullptr);
    return texture;
  }

  // A plain texture in the store, for chained textures to link.
  template <typename Kind>
  Kind* MakePlain() {
    auto* texture = new Kind;
    texture->SetDocument(&document, nullptr);
    EXPECT_TRUE(texture->Init());
    Library().AddObject(texture, nullptr);
    return texture;
  }

  // A failing ASSERT leaves only this function, so the calling test goes on with the link unset. A
  // null target stores the id -1, which is how a test clears a link.
  static void LinkTo(DataContainer* group, std::int32_t linkId, Document& into, const BaseClass* target) {
    ASSERT_NE(group, nullptr);
    QEL::Link* link = group->GetLink(linkId);
    ASSERT_NE(link, nullptr);
    link->SetTarget(&into, target ? target->GetObjectId() : -1);
  }
};

// Alpha is compared too, against 1 unless the caller passes another value.
inline void ExpectColor(const Color& c, double r, double g, double b, double a = 1.0, double tolerance = 1e-7) {
  EXPECT_NEAR(c.red, r, tolerance);
  EXPECT_NEAR(c.green, g, tolerance);
  EXPECT_NEAR(c.blue, b, tolerance);
  EXPECT_NEAR(c.alpha, a, tolerance);
}

}  // namespace QEL::test
