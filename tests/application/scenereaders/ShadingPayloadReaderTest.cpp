// Materials, textures and environments read from damaged scene files: every stored value of
// the wrong kind or out of its range, and links to objects that are gone, still give objects
// that shade, sample and draw with finite results.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "../document/DocumentFixture.h"
#include "library/data/Data.h"
#include "library/image/Bitmap.h"
#include "library/shading/Material.h"
#include "library/shading/NodeEnvironment.h"
#include "library/shading/Texture.h"

namespace QEL {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Only the low 16 bits decide: 0x2000 to 0x3FFF and 0x1D00 to 0x1DFF pass. For example 0x1D40 &
// 0xFF00 gives 0x1D00 and is accepted, while 0x1E00 is not.
bool IsShadingClass(std::int32_t classId) {
  return (classId & 0xF000) == 0x2000 || (classId & 0xF000) == 0x3000 || (classId & 0xFF00) == 0x1D00;
}

// One NaN or infinity in any channel, alpha included, is enough to fail.
bool Finite(const Color& c) {
  return std::isfinite(c.red) && std::isfinite(c.green) && std::isfinite(c.blue) && std::isfinite(c.alpha);
}

// A test makes a scene with NewShadingScene, lets Damaged overwrite stored values and serialize
// the result, and gives those bytes to ShadeAfterLoad, which reads them into a new document and
// runs the shading calls.
class ShadingPayloadReaderTest : public test::DocumentFixture {
 protected:
  // One object of every registered shading class, the nodes among them under the root, and
  // every material's links pointing at the first texture and environment.
  static std::unique_ptr<DocumentScene> NewShadingScene(std::int32_t& made) {
    auto document = NewScene();
    Node* root = Node::FromObject(document->GetRootNode());
    // Reset here, so a caller can reuse its variable and still gets the count of the latest scene.
    made = 0;
    for (std::int32_t i = 0; i < GetClassInfoCount(); ++i) {
      const ClassInfo* info = GetClassInfo(i);
      if (!info || !IsShadingClass(info->classId)) continue;
      BaseClass* object = CreateObjectOfClass(document.get(), nullptr, info->classId);
      // A registered class may yield no object; it is skipped and not counted.
      if (!object) continue;
      document->GetClassLibrary()->AddObject(object, nullptr);
      // Objects that are not nodes stay in the library alone, since only a node can hang under the
      // root.
      if (Node* node = Node::FromObject(object)) Node::AddChild(root, node, nullptr);
      ++made;
    }
    document->FinishSceneEdit();
    return document;
  }

  static Bytes PayloadOf(const DocumentScene& document) {
    MemoryStream stream;
    EXPECT_TRUE(document.Write(stream));
    return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
  }

  // Every value of the level-2 containers replaced by the one the change makes.
  template <typename Change>
  static Bytes Damaged(DocumentScene& document, Change&& change) {
    ClassLibrary* objects = document.GetClassLibrary();
    for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
      BaseClass* object = objects->GetObject(i);
      // Objects of other classes keep their values, which leaves the shading values as the only
      // damage.
      if (!IsShadingClass(object->GetClassId())) continue;
      DataContainer* group = object->GetLevel2Attributes();
      if (!group) continue;
      Array<Data*> values;
      if (!group->Collect(values)) continue;
      std::vector<std::int32_t> ids;
      // The ids are copied before anything changes: a setter that stores another kind may replace
      // the Data that the collected pointers refer to.
      for (std::int32_t v = 0; v < values.GetCount(); ++v) ids.push_back(values[v]->GetId());
      for (std::int32_t id : ids) change(*group, id);
    }
    // The damage stays in the document that was passed in, so a caller that reuses its scene
    // starts the next round from the changed values.
    return PayloadOf(document);
  }

  // What the renderer and the preview threads do with a loaded document's shading objects.
  static void ShadeAfterLoad(const Bytes& payload) {
    DocumentScene document(DocumentScene::kUser);
    MemoryStream stream;
    ASSERT_TRUE(stream.Write(payload.data(), static_cast<std::int64_t>(payload.size())));
    stream.SetPosition(0);
    // The result is not checked; shading has to cope with whatever was read.
    document.Read(stream);
    document.FinishSceneEdit();
    // Shading runs on a private copy, so damaged values have to survive the copying too.
    std::unique_ptr<DocumentScene> privateCopy(document.CreateCopy(DocumentScene::kOfflineRenderer, false));
    ASSERT_NE(privateCopy, nullptr);
    ClassLibrary* objects = privateCopy->GetClassLibrary();
    CustomDataView view;
    ASSERT_TRUE(view.InitDefaultAttributes());
    for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
      BaseClass* object = objects->GetObject(i);
      SCOPED_TRACE(testing::Message() << "class 0x" << std::hex << object->GetClassId());
      if (Material* material = Material::FromObject(object)) {
        material->CacheValues();
        material->FillConstantBlock();
        material->GetShaderDefinition(&view);
        // Three points along the middle row: near one edge, in the centre and near the other edge.
        for (double x : {0.05, 0.5, 0.93})
          EXPECT_TRUE(Finite(material->RenderPreviewPixel(x, 0.5, 1.0 / 64, 1.0 / 64)));
      } else if (auto* texture = dynamic_cast<Texture*>(object)) {
        texture->UpdateBakeSize();
        // Baking and sampling take place between this call and ReleaseSampling.
        texture->PrepareSampling();
        std::unique_ptr<Bitmap> target(Bitmap::CreateNew(RGBA8, 16, 16));
        ASSERT_NE(target, nullptr);
        texture->BakeImage(*target, nullptr, nullptr);
        // EXPECT and not ASSERT, so that the release below still runs after a sample that is not
        // finite.
        EXPECT_TRUE(Finite(texture->SampleRaw(0.25, 0.75, 0.0)));
        texture->ReleaseSampling();
      } else if (NodeEnvironment* environment = NodeEnvironment::FromObject(object)) {
        environment->ComputeHarmonics();
        std::unique_ptr<Bitmap> latLong(environment->BakeLatLong(32, 16, true));
        // Baking may give no bitmap, and then there is nothing to convert. Neither result is
        // inspected; both are owned here and freed at the end of the branch.
        std::unique_ptr<Bitmap> strip(
            latLong ? environment->ConvertToLayout(latLong.get(), NodeEnvironment::kVerticalStrip, 0, false) : nullptr);
      }
    }
  }
};

TEST_F(ShadingPayloadReaderTest, ValuesOfTheWrongKindOrOutOfRange) {
  std::int32_t made = 0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    // A plain function pointer, which only lambdas without captures convert to. The NaN case
    // captures its value and therefore runs after the loop.
    void (*change)(DataContainer&, std::int32_t);
  } cases[] = {
      {"every value a string", [](DataContainer& g, std::int32_t id) { g.SetString(id, u"damaged"); }},
      {"every value -1", [](DataContainer& g, std::int32_t id) { g.SetInt32(id, -1); }},
      {"every value the largest int", [](DataContainer& g, std::int32_t id) { g.SetInt32(id, 0x7FFFFFFF); }},
      {"every value a huge double", [](DataContainer& g, std::int32_t id) { g.SetFloat64(id, 1e300); }},
      {"every value a negative double", [](DataContainer& g, std::int32_t id) { g.SetFloat64(id, -1e9); }},
      {"every value true", [](DataContainer& g, std::int32_t id) { g.SetBool(id, true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a new scene, because the one before has changed the kind of the stored
    // values: after the string case no number would be left.
    auto scene = NewShadingScene(made);
    ShadeAfterLoad(Damaged(*scene, c.change));
  }
  // Without this check the loop could pass on scenes that hold hardly any shading object.
  ASSERT_GT(made, 4);
  auto scene = NewShadingScene(made);
  ShadeAfterLoad(Damaged(*scene, [nan](DataContainer& g, std::int32_t id) {
    // NaN goes only where a double is stored already, so the kind is right and the value alone is
    // bad.
    if (const Data* value = g.Find(id); value && value->GetKind() == DataKindFloat64) g.SetFloat64(id, nan);
  }));
}

TEST_F(ShadingPayloadReaderTest, LinksToObjectsThatAreGone) {
  std::int32_t made = 0;
  auto scene = NewShadingScene(made);
  // Every int of the shading objects names an object id, most of them of nothing.
  for (std::int32_t target : {0, 1, 2, 3, 5, 8, 13, 999, -7}) {
    SCOPED_TRACE(target);
    ShadeAfterLoad(Damaged(*scene, [target](DataContainer& g, std::int32_t id) {
      // Doubles, bools and strings are left as they are; the ints include the links, and those
      // that are no links just receive another number.
      if (const Data* value = g.Find(id); value && value->GetKind() == DataKindInt32) g.SetInt32(id, target);
    }));
  }
}

}  // namespace
}  // namespace QEL
