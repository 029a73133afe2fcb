/*
 * Checks the typed Create functions of the textures and the universal material against the class
 * registry, then the link from material to texture and the loading of image files. Create looks
 * the class up by id, so it gives null until that id is registered with a factory that makes that
 * class. The objects it returns are not in the store; tests that need them there add them.
 * Registrations last for the whole process, so the first test depends on running before the ones
 * that register the same ids.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "../nodes/NodeTestFixture.h"
#include "library/data/Link.h"
#include "library/image/Bitmap.h"
#include "library/shading/MaterialUniversal.h"
#include "library/shading/TextureKinds.h"

namespace QEL {
namespace {

using test::SceneDocument;

// One class under test: its expected class name and id, the factory to register, and the creator
// that should find that factory through the registry.
struct Creator {
  const char* name;
  std::int32_t classId;
  ClassFactory factory;
  BaseClass* (*create)(Document*);
};

// Kind::Create returns a pointer to its own class, which does not fit the table's function type.
// This wrapper converts the result to BaseClass and gives every row the same signature.
template <typename Kind>
BaseClass* CreateAs(Document* document) {
  return Kind::Create(document);
}

// A factory for the wrong class: registered under 0x2FF0, it makes a universal material, whose own
// id is 0x3010.
BaseClass* MakeMaterial() { return new MaterialUniversal; }

const Creator kCreators[] = {
    {"TextureBitmap", 0x2010, TextureBitmap::NewObject, CreateAs<TextureBitmap>},
    {"TextureRamp", 0x2020, TextureRamp::NewObject, CreateAs<TextureRamp>},
    {"TextureWaves", 0x2030, TextureWaves::NewObject, CreateAs<TextureWaves>},
    {"TextureNoise", 0x2040, TextureNoise::NewObject, CreateAs<TextureNoise>},
    {"TextureChecker", 0x2060, TextureChecker::NewObject, CreateAs<TextureChecker>},
    {"TextureColorMap", 0x2200, TextureColorMap::NewObject, CreateAs<TextureColorMap>},
    {"TextureTurbulence", 0x2210, TextureTurbulence::NewObject, CreateAs<TextureTurbulence>},
    {"TextureTile", 0x2220, TextureTile::NewObject, CreateAs<TextureTile>},
    {"MaterialUniversal", 0x3010, MaterialUniversal::NewObject, CreateAs<MaterialUniversal>},
};

class ShadingCreators : public test::SceneTest {};

// The registry is the program's: each class is missing until this test registers it.
TEST_F(ShadingCreators, EachCreatorMakesOnlyItsRegisteredClass) {
  for (const Creator& c : kCreators) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.create(&document), nullptr) << "not registered";
  }
  // A registered id is not enough. The object's class must match the id asked for, so the mismatch
  // gives null and not an object of another class.
  RegisterClass(u"Impostor", u"Impostor", 0x2FF0, -1, MakeMaterial, nullptr);
  EXPECT_EQ(CreateObjectOfExactClass(&document, 0x2FF0), nullptr) << "a factory of another class";
  for (const Creator& c : kCreators) RegisterClass(String::FromUtf8(c.name), u"Made", c.classId, -1, c.factory, nullptr);
  for (const Creator& c : kCreators) {
    SCOPED_TRACE(c.name);
    BaseClass* object = c.create(&document);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassId(), c.classId);
    EXPECT_EQ(object->GetClassName().ToUtf8(), c.name);
    EXPECT_NE(object->GetLevel2Attributes(), nullptr);
    EXPECT_EQ(Library().FindObject(object->GetObjectId()), nullptr) << "not yet in the store";
    // The store does not hold the object, as the line before shows, so it is destroyed here.
    object->Destroy(nullptr);
  }
}

TEST_F(ShadingCreators, TheUniversalMaterialLinksItsDiffuseTexture) {
  // Registering only what is missing lets the test run alone as well as after the one above, which
  // has registered these ids already.
  if (!FindClassInfo(0x3010)) RegisterClass(u"MaterialUniversal", u"Material", 0x3010, -1, MaterialUniversal::NewObject, nullptr);
  if (!FindClassInfo(0x2060)) RegisterClass(u"TextureChecker", u"Checker", 0x2060, -1, TextureChecker::NewObject, nullptr);
  MaterialUniversal* material = MaterialUniversal::Create(&document);
  TextureChecker* texture = TextureChecker::Create(&document);
  ASSERT_NE(material, nullptr);
  ASSERT_NE(texture, nullptr);
  // The link keeps an object id and looks the target up through the document, so the texture goes
  // into the store before it is linked.
  Library().AddObject(material, nullptr);
  Library().AddObject(texture, nullptr);
  const Link* link = material->GetLevel2Attributes()->GetLink(MaterialUniversal::kTextureLinkId);
  ASSERT_NE(link, nullptr);
  // A fresh material has its link already, with -1 standing for no target.
  EXPECT_EQ(link->GetTargetId(), -1);
  EXPECT_TRUE(material->SetTexture(texture->GetObjectId()));
  EXPECT_EQ(link->GetTarget(&document), texture);
  // Built directly and not through the registry, this material has no attributes, so SetTexture
  // has no link to write and reports false.
  MaterialUniversal bare;
  EXPECT_FALSE(bare.SetTexture(texture->GetObjectId())) << "no attributes, no link";
}

TEST_F(ShadingCreators, TheBitmapTextureLoadsItsFileOrKeepsNoImage) {
  if (!FindClassInfo(0x2010)) RegisterClass(u"TextureBitmap", u"Bitmap", 0x2010, -1, TextureBitmap::NewObject, nullptr);
  TextureBitmap* texture = TextureBitmap::Create(&document);
  ASSERT_NE(texture, nullptr);
  Library().AddObject(texture, nullptr);
  // The process id in the folder name keeps test programs that run at the same time from sharing
  // files.
  const std::string folder = "/tmp/shading-creators-" + std::to_string(getpid());
  const std::string file = folder + "/wood.tga";
  mkdir(folder.c_str(), 0700);
  Bitmap* picture = Bitmap::CreateNew(RGBA8, 6, 4);
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(Bitmap::SaveTga(String::FromUtf8(file.c_str()), *picture));
  // The picture is gone before the load, so the size of 6 by 4 found below must come from the
  // file.
  delete picture;

  const DataContainer* group = texture->GetLevel2Attributes();
  // The second argument asks for a rename: on success the texture is named after the file without
  // its folder, while the attribute keeps the full path.
  EXPECT_TRUE(texture->LoadImage(String::FromUtf8(file.c_str()), true));
  EXPECT_EQ(texture->GetName().ToUtf8(), "Bitmap \"wood.tga\"");
  EXPECT_EQ(group->GetString(TextureBitmap::kFileId).ToUtf8(), file);
  EXPECT_EQ(group->GetInt32(TextureBitmap::kImageWidthId), 6);
  EXPECT_EQ(group->GetInt32(TextureBitmap::kImageHeightId), 4);
  ASSERT_NE(texture->GetLoadedImage(), nullptr);

  // A failed load still stores the new path, sets the size to 0 and drops the old image. The name
  // stays because no rename was asked for.
  EXPECT_FALSE(texture->LoadImage(String::FromUtf8((folder + "/missing.png").c_str()), false));
  EXPECT_EQ(texture->GetName().ToUtf8(), "Bitmap \"wood.tga\"") << "kept without rename";
  EXPECT_EQ(group->GetString(TextureBitmap::kFileId).ToUtf8(), folder + "/missing.png");
  EXPECT_EQ(group->GetInt32(TextureBitmap::kImageWidthId), 0);
  EXPECT_EQ(texture->GetLoadedImage(), nullptr) << "the old image goes";
  // The file goes first, as rmdir removes only an empty folder.
  std::remove(file.c_str());
  rmdir(folder.c_str());
}

}  // namespace
}  // namespace QEL
