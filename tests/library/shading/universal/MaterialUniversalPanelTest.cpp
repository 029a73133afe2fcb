/*
 * Checks the universal material as its attribute panel sees it: template defaults, the order of
 * groups, which rows are visible or enabled, the gloss picture, and the environments it resolves.
 * The fixture registers a subclass that counts re-layouts, creates one material in a scene, and
 * connects an event log and a message recorder to the program. The tests write attributes straight
 * into the container returned by Group() and then call the material's own methods. Such a write
 * does not stand in for the notification or the redraw, so the tests call OnAttributesChanged or
 * DrawGlossPreview themselves where they need one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../../core/MessageRecorder.h"
#include "../../nodes/NodeTestFixture.h"
#include "library/core/ManagerEvent.h"
#include "library/data/AttributeTemplate.h"
#include "library/core/MessageDispatcher.h"
#include "library/core/Messages.h"
#include "library/data/Data.h"
#include "library/data/Link.h"
#include "library/gui/Control.h"
#include "library/gui/Dialog.h"
#include "library/image/Bitmap.h"
#include "library/shading/MaterialUniversal.h"
#include "library/shading/NodeEnvironment.h"

namespace QEL {
namespace {

// Counts the panel re-layouts it asks for.
class CountingUniversal : public MaterialUniversal {
 public:
  void SendGroupsChanged() override { ++groupsChanged; }
  std::int32_t groupsChanged = 0;
};

// Sets up a scene with one material already added to the library. The program's event and message
// pointers lead to members of this fixture, so they are valid only between SetUp and TearDown.
class UniversalMaterial : public test::SceneTest {
 protected:
  void SetUp() override {
    // SetUp runs for each test, but a static initialiser runs once per process, so the classes are
    // registered a single time.
    static const bool registered = [] {
      test::RegisterNodeClasses();
      RegisterClass(u"Material", u"Material", Material::kClassId, -1, Material::NewObject,
                    Material::BuildAttributeTemplate);
      RegisterClass(u"NodeEnvironment", u"Environment", NodeEnvironment::kClassId, -1, NodeEnvironment::NewObject,
                    NodeEnvironment::BuildAttributeTemplate);
      // The factory makes the counting subclass, and the cast of Create's result further down
      // depends on that.
      return RegisterClass(u"Material Universal", u"Material Universal", MaterialUniversal::kUniversalClassId, 0x6000,
                           []() -> BaseClass* { return new CountingUniversal; },
                           MaterialUniversal::BuildAttributeTemplate);
    }();
    ASSERT_TRUE(registered);
    SceneTest::SetUp();
    // Connected after the base set-up and before the material is created, so the log and the
    // recorder are in place for its whole life.
    TestProgram().events = &events;
    TestProgram().messages = &dispatcher;
    dispatcher.AddListener(&recorder);
    material = static_cast<CountingUniversal*>(MaterialUniversal::Create(&document));
    ASSERT_NE(material, nullptr);
    Library().AddObject(material, nullptr);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the program must not keep pointers to members that are destroyed
    // with the fixture.
    dispatcher.RemoveListener(&recorder);
    TestProgram().messages = nullptr;
    TestProgram().events = nullptr;
    SceneTest::TearDown();
  }
  DataContainer* Group() { return material->GetLevel2Attributes(); }

  // Rows of the gloss picture at a column that are drawn light.
  std::int32_t LightRows(std::int32_t column) {
    Bitmap* gloss = Group()->GetBitmap(MaterialUniversal::kGlossPreviewId);
    std::int32_t rows = 0;
    for (std::int32_t r = 0; r < 80; ++r) {
      Color c;
      gloss->GetPixel(c, PointInt{column, r});
      // A light pixel has red 0.8, and 0.8 * 255 = 204; rounding hides small errors of the stored
      // value. The comparison adds 1 or 0 to the count.
      rows += std::lround(c.red * 255) == 204;
    }
    return rows;
  }

  ManagerEvent events;
  MessageDispatcher dispatcher;
  test::MessageRecorder recorder;
  CountingUniversal* material = nullptr;
};

TEST_F(UniversalMaterial, ANewMaterialHasItsTemplateAndTenLinksWithoutTargets) {
  std::int32_t named = 0, unnamed = 0;
  const AttributeTemplate* own = MaterialUniversal::GetTemplate();
  ASSERT_NE(own, nullptr);
  Array<AttributeDescriptor*> descriptors;
  ASSERT_TRUE(own->GetDescriptors().Collect(descriptors));
  // The conditional yields one of the two counters itself, and the increment applies to that one.
  for (std::int32_t i = 0; i < descriptors.GetCount(); ++i) (descriptors[i]->GetName().IsEmpty() ? unnamed : named)++;
  EXPECT_EQ(named, 32);
  EXPECT_EQ(unnamed, 6);
  EXPECT_DOUBLE_EQ(Group()->GetFloat64(MaterialUniversal::kFresnelIorId), 1.3);
  EXPECT_EQ(Group()->GetInt32(MaterialUniversal::kPlanarResolutionId), 3);
  // These are the link attributes of the material; a target id of -1 means that nothing is linked.
  for (std::int32_t id : {0x3110, 0x3210, 0x3310, 0x3410, 0x3600, 0x3700, 0x3800, 0x3190, 0x3480, 0x3510}) {
    const Link* link = Group()->GetLink(id);
    ASSERT_NE(link, nullptr) << std::hex << id;
    EXPECT_EQ(link->GetTargetId(), -1) << std::hex << id;
  }
  EXPECT_EQ(Group()->GetLink(0x3110)->GetClassId(), 0x7200);
  EXPECT_EQ(Group()->GetLink(0x3190)->GetClassId(), 0x7130);
  EXPECT_EQ(Group()->GetLink(0x3510)->GetClassId(), 0x7111);
  EXPECT_FALSE(Group()->Find(MaterialUniversal::kGlossPreviewId)->IsPersistent());
}

TEST_F(UniversalMaterial, PanelGroupsInTheirOrderAndNoRowForLightsExclusion) {
  Dialog* dialog = material->BuildDialog(nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  std::vector<std::int32_t> groups;
  bool exclusionRow = false;
  for (std::int32_t i = 0; i < dialog->GetRowCount(); ++i) {
    const Control* row = dialog->GetRow(i);
    // A row index may hold no control, so null is skipped before the row is asked for its kind.
    if (!row) continue;
    if (row->GetKind() == ControlKind::Group) groups.push_back(row->GetAttributeId());
    exclusionRow = exclusionRow || row->GetAttributeId() == MaterialUniversal::kLightsExclusionId;
  }
  // The order is that of the panel, not of the ids: 0x3A40 comes before 0x3A30.
  EXPECT_EQ(groups, (std::vector<std::int32_t>{0x2A00, 0x2A10, 0x3A00, 0x3A10, 0x3A20, 0x3A40, 0x3A30, 0x3A50,
                                                0x3A60, 0x3A70}));
  EXPECT_FALSE(exclusionRow);
  // BuildDialog hands the dialog over to the caller. The checks after the null test are EXPECTs,
  // which do not return early, so this line is reached.
  delete dialog;
}

TEST_F(UniversalMaterial, GroupsFollowTheirSwitches) {
  EXPECT_TRUE(material->IsAttributeVisible(0x3A20));
  for (std::int32_t id : {0x3A30, 0x3A40, 0x3A50, 0x3A60, 0x3A70}) EXPECT_FALSE(material->IsAttributeVisible(id));
  EXPECT_TRUE(material->IsAttributeVisible(0x3A10));
  // Setting the value alone does not count as an edit here; the call on the next line reports it
  // and leads to the one re-layout.
  Group()->SetBool(MaterialUniversal::kLuminanceSwitchId, true);
  material->OnAttributesChanged(MaterialUniversal::kLuminanceSwitchId);
  EXPECT_EQ(material->groupsChanged, 1);
  EXPECT_TRUE(material->IsAttributeVisible(0x3A40));
  EXPECT_FALSE(material->IsAttributeVisible(0x3A30)) << "reflectance follows its own switch";
  material->OnAttributesChanged(MaterialUniversal::kDiffuseIntensityId);
  EXPECT_EQ(material->groupsChanged, 1) << "only the switches re-lay the panel out";
  // The switch is a bool attribute; storing the integer 1 changes its kind, and the group is
  // hidden although the value is not zero.
  Group()->SetInt32(MaterialUniversal::kSpecularSwitchId, 1);
  EXPECT_FALSE(material->IsAttributeVisible(0x3A20)) << "a switch of another kind reads as off";
}

// The rows show three rules. 0x3190 is enabled only while the diffuse default is off, 0x3470
// follows the reflectance enable flag, and 0x3480 needs that flag on and the reflectance default
// off. So (true, true, false) enables 0x3480, while (true, false, false) does not. 0x3100 stands
// for an attribute that stays enabled with all three flags on.
TEST_F(UniversalMaterial, EnableRules) {
  const struct {
    bool diffuseDefault, enable, reflectDefault;
    std::int32_t id;
    bool enabled;
  } cases[] = {
      {true, true, true, 0x3190, false},   {false, true, true, 0x3190, true},  {true, true, true, 0x3470, true},
      {true, false, true, 0x3470, false},  {true, false, true, 0x3490, false}, {true, true, true, 0x3480, false},
      {true, true, false, 0x3480, true},   {true, false, false, 0x3480, false}, {true, true, true, 0x3100, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Group()->SetBool(MaterialUniversal::kDiffuseEnvironmentDefaultId, c.diffuseDefault);
    Group()->SetBool(MaterialUniversal::kReflectanceEnvironmentEnableId, c.enable);
    Group()->SetBool(MaterialUniversal::kReflectanceEnvironmentDefaultId, c.reflectDefault);
    EXPECT_EQ(material->IsAttributeEnabled(c.id), c.enabled);
  }
}

TEST_F(UniversalMaterial, AnEditIsLoggedAndTellsManagersAndViewsInOrder) {
  // Drops the messages recorded while the scene and the material were set up.
  recorder.ids.clear();
  // Events with a lower serial were logged before the edit and are skipped in the loop.
  const std::int32_t before = events.GetNextSerial();
  material->OnAttributesChanged(MaterialUniversal::kDiffuseIntensityId);
  bool logged = false;
  for (std::int32_t i = 0; i < events.GetListedCount(); ++i) {
    const EventRecord e = events.GetListedEvent(i);
    if (e.serial < before || e.type != 5) continue;
    // Assigned rather than accumulated, so the last matching event decides. The data is text in
    // decimal: 12576 is 0x3120.
    logged = e.source == String(u"Material") && e.description == String(u"OnMaterialUpdated") &&
             e.data == String(u"12576");
  }
  EXPECT_TRUE(logged);
  const std::vector<std::int32_t> expected = {MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, MESSAGE_UI_MANAGER_NODES_UPDATE,
                                              MESSAGE_UI_VIEW_UPDATE};
  std::vector<std::int32_t> sent;
  // Other messages may come in between; what is checked is that these three are sent once each and
  // in this order.
  for (std::int32_t id : recorder.ids) {
    if (id == expected[0] || id == expected[1] || id == expected[2]) sent.push_back(id);
  }
  EXPECT_EQ(sent, expected);
}

TEST_F(UniversalMaterial, GlossPictureShowsTheSpecularLobe) {
  Bitmap* gloss = Group()->GetBitmap(MaterialUniversal::kGlossPreviewId);
  ASSERT_NE(gloss, nullptr);
  for (std::int32_t r = 0; r < 80; ++r) {
    Color c;
    gloss->GetPixel(c, PointInt{40, r});
    // Column 40 splits the 80 rows in half: the upper 40 are dark grey at 0.4 * 255 = 102, the
    // lower 40 light with red 204 and blue 255.
    const bool light = r >= 40;
    EXPECT_EQ(std::lround(c.red * 255), light ? 204 : 102) << r;
    EXPECT_EQ(std::lround(c.blue * 255), light ? 255 : 102) << r;
    EXPECT_EQ(std::lround(c.alpha * 255), 255) << r;
  }
  // Twenty columns beside the middle, the default lobe is too narrow to reach.
  EXPECT_EQ(LightRows(60), 0);
  Group()->SetFloat64(MaterialUniversal::kSpecularGlossinessId, 0.0);
  material->DrawGlossPreview();
  // Glossiness 0 widens the lobe so far that 28 rows are light in the same column.
  EXPECT_EQ(LightRows(60), 28);
  Group()->SetFloat64(MaterialUniversal::kSpecularGlossinessId, 1.0);
  material->DrawGlossPreview();
  // At glossiness 1 the lobe is at its narrowest, so it is measured one column beside the middle,
  // where 37 of the 40 lower rows are still light.
  EXPECT_EQ(LightRows(41), 37);
  // A picture of another kind is made again.
  Group()->SetInt32(MaterialUniversal::kGlossPreviewId, 0);
  material->DrawGlossPreview();
  ASSERT_NE(Group()->GetBitmap(MaterialUniversal::kGlossPreviewId), nullptr);
}

TEST_F(UniversalMaterial, EnvironmentsComeFromTheDocumentOrTheLinks) {
  // A new material uses the document's environment, and the scene has none yet.
  EXPECT_EQ(material->GetDiffuseEnvironment(), nullptr);
  BaseClass* object = CreateObjectOfClass(&document, nullptr, NodeEnvironment::kClassId);
  ASSERT_NE(object, nullptr);
  Library().AddObject(object, nullptr);
  auto* active = NodeEnvironment::FromObject(object);
  EXPECT_EQ(material->GetDiffuseEnvironment(), active);
  EXPECT_EQ(material->GetReflectionEnvironment(), active);
  // With the default off the link decides alone: the environment in the document is no fallback
  // for an empty link.
  Group()->SetBool(MaterialUniversal::kDiffuseEnvironmentDefaultId, false);
  EXPECT_EQ(material->GetDiffuseEnvironment(), nullptr) << "a link without a target";
  Group()->GetLink(MaterialUniversal::kDiffuseEnvironmentLinkId)->SetTarget(&document, active->GetObjectId());
  EXPECT_EQ(material->GetDiffuseEnvironment(), active);
}

}  // namespace
}  // namespace QEL
