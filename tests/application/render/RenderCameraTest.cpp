/*
 * Checks which view a render setting selects from a document and what the returned camera record
 * holds. The fixture names the scene's first four views "1" to "4" and a separate record "active",
 * so a result is recognised by its name attribute. A table runs the view selections with and
 * without an active record, and a last call passes a node id instead.
 */
#include "application/RenderCamera.h"

#include <gtest/gtest.h>

#include <memory>

#include "../document/DocumentFixture.h"

namespace QEL::test {
namespace {

class RenderCameraTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    document = NewScene();
    for (std::int32_t i = 0; i < 4; ++i) {
      ASSERT_NE(document->GetView(i), nullptr);
      document->GetView(i)->GetAttributes()->SetString(CustomDataView::kNameId, String::FromIntDefault(i + 1));
    }
    active.InitDefaultAttributes();
    active.GetAttributes()->SetString(CustomDataView::kNameId, u"active");
  }
  void TearDown() override {
    document.reset();
    DocumentFixture::TearDown();
  }
  static std::string NameOf(const CustomDataView* view) {
    return view ? view->GetAttributes()->GetString(CustomDataView::kNameId).ToUtf8() : "none";
  }

  std::unique_ptr<DocumentScene> document;
  CustomDataView active;
};

TEST_F(RenderCameraTest, TheSettingChoosesACopyOfItsView) {
  const std::int32_t root = document->GetAttributes()->GetInt32(DocumentScene::kRootNodeId);
  // Setting -5 gives the first view and -2 the fourth. Settings -6, -1 and 9999, which is no node
  // here, give the active record when one is passed and view "1" otherwise.
  const struct {
    std::int32_t setting;
    bool withActive;
    const char* name;
  } cases[] = {
      {-5, true, "1"},       {-2, true, "4"},      {-6, true, "active"}, {-1, true, "active"},
      {-6, false, "1"},      {-1, false, "1"},     {9999, true, "active"}, {9999, false, "1"},
      {-7, true, "active"},
  };
  for (const auto& c : cases) {
    // The result belongs to the caller and is deleted here, so handing out the active record or
    // the document's own view would free it twice.
    std::unique_ptr<CustomDataView> view(ChooseRenderCamera(*document, c.setting, c.withActive ? &active : nullptr));
    EXPECT_EQ(NameOf(view.get()), c.name) << c.setting << " " << c.withActive;
    EXPECT_NE(view.get(), &active);
    EXPECT_NE(view.get(), document->GetView(0));
  }
  std::unique_ptr<CustomDataView> camera(ChooseRenderCamera(*document, root, &active));
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->GetAttributes()->GetInt32(CustomDataView::kViewTypeId), CustomDataView::kCamera);
  EXPECT_EQ(camera->GetCameraNodeId(), root);
  EXPECT_EQ(camera->GetShadingMode(), 2);
}

}  // namespace
}  // namespace QEL::test
