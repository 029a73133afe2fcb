/*
 * Checks the table of class rows, then uses it to make objects. The first tests read rows by index
 * and by class id; the later ones create objects by class id in a fresh document and compare class
 * names, attribute containers and templates with the expected rows. Link kinds and the noise
 * template are registered first in the tests whose classes depend on them. The last tests cover
 * group numbering and the default camera.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DocumentFixture.h"
#include "library/data/ClassLibrary.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/Link.h"
#include "library/data/LinkRegistry.h"
#include "library/data/Noise.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeGroup.h"

namespace QEL::test {
namespace {

using ClassTableTest = DocumentFixture;

TEST_F(ClassTableTest, HoldsEveryRowInOrder) {
  // An assertion that stops the test, since the last row is read through its pointer below. Valid
  // indexes run from 0 to 108, and 109 yields null.
  ASSERT_EQ(GetClassInfoCount(), 109);
  EXPECT_EQ(GetClassInfo(0)->internalName, String(u"Node"));
  EXPECT_EQ(GetClassInfo(0)->classId, 0x1000);
  EXPECT_NE(GetClassInfo(0)->templateCallback, nullptr);
  EXPECT_EQ(GetClassInfo(1)->classId, 0x1F00);
  EXPECT_EQ(GetClassInfo(2)->classId, 0x1100);
  EXPECT_EQ(GetClassInfo(3)->classId, 0x1200);
  const ClassInfo* last = GetClassInfo(108);
  EXPECT_EQ(last->internalName, String(u"Material Default"));
  EXPECT_EQ(last->classId, 0x3021);
  EXPECT_EQ(last->commandId, -1);
  EXPECT_EQ(GetClassInfo(109), nullptr);
  // Every class id appears once.
  for (std::int32_t i = 0; i < GetClassInfoCount(); ++i) {
    // This proves the ids unique: if two rows shared an id, the lookup would return the same row
    // for both, and one of the two indexes would fail.
    EXPECT_EQ(FindClassInfo(GetClassInfo(i)->classId), GetClassInfo(i)) << i;
    // No name has been numbered yet in a fresh registry, so every row still starts at 1.
    EXPECT_EQ(GetClassInfo(i)->nextNumber, 1) << i;
  }
}

TEST_F(ClassTableTest, Lookups) {
  // A row's expected content. A command id of -1 marks a class that no command creates.
  struct Case {
    std::int32_t classId;
    const char16_t* internalName;
    const char16_t* displayName;
    std::int32_t commandId;
  };
  const Case cases[] = {
      {0x1F00, u"NodeRoot", u"Root", -1},
      {0x1100, u"NodeGroup", u"Group", -1},
      {0x1521, u"NodeSurfacePolyCube", u"Poly Cube", 0x1211},
      {0x1D12, u"NodeEnvironmentCapture", u"Environment Probe", 0x1262},
      {0x1725, u"NodeCurveText", u"Text Curves", 0x1276},
      {0x181A, u"NodeModifierDisplace", u"Displace Deformation", 0x430A},
      {0x4570, u"ToolCurvePointAdd", u"Tool Curve Point Add", 0x2050},
      {0x3010, u"Material Universal", u"Material Universal", 0x6000},
  };
  for (const Case& c : cases) {
    const ClassInfo* info = FindClassInfo(c.classId);
    ASSERT_NE(info, nullptr) << std::hex << c.classId;
    EXPECT_EQ(info->internalName, String(c.internalName));
    EXPECT_EQ(info->displayName, String(c.displayName));
    EXPECT_EQ(info->commandId, c.commandId);
  }
  // A row may exist without a template callback, so code that walks the table has to allow for
  // null here.
  EXPECT_EQ(FindClassInfo(0x1F00)->templateCallback, nullptr);
  EXPECT_EQ(FindClassInfo(0x1100)->templateCallback, nullptr);
  // 0x1819 lies between two ids in use, 0x1818 and 0x181A, yet has no row.
  EXPECT_EQ(FindClassInfo(0x1819), nullptr);
  // 0x2050 is the command id of the 0x4570 row above. Finding nothing shows that the lookup goes
  // by class id and never by command id.
  EXPECT_EQ(FindClassInfo(0x2050), nullptr);
}

// A command id of -1 doesn't stop a class from being made: creation goes by class id, and the new
// tool already carries its default values.
TEST_F(ClassTableTest, TheDeformerBaseRowMakesItsToolThoughNoCommandSelectsIt) {
  DocumentScene document(DocumentScene::kUser);
  ASSERT_TRUE(document.InitDefaults());
  const ClassInfo* info = FindClassInfo(0x4400);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->commandId, -1);
  EXPECT_NE(info->templateCallback, nullptr);
  BaseClass* tool = CreateObjectOfClass(&document, nullptr, 0x4400);
  ASSERT_NE(tool, nullptr);
  ASSERT_NE(tool->GetLevel2Attributes(), nullptr);
  EXPECT_EQ(tool->GetLevel2Attributes()->GetFloat64(0x3010), 1.0);
  EXPECT_EQ(tool->GetLevel2Attributes()->GetFloat64(0x3110), 100.0);
  // The tool was never added to the document's class library, so the test deletes it. Objects that
  // other tests add to a library are not deleted there.
  delete tool;
}

TEST_F(ClassTableTest, ShadingRowsMakeTheirClassesUnderTheirDisplayNames) {
  // The universal material links its texture.
  RegisterLinkKinds();
  DocumentScene document(DocumentScene::kUser);
  ASSERT_TRUE(document.InitDefaults());
  // The registered name and the name the object reports are separate values: the 0x3010 row holds
  // "Material Universal" while its object answers "MaterialUniversal". Both are kept here because
  // neither can be derived by looking at the other row fields.
  const struct {
    std::int32_t classId;
    const char16_t* registered;
    const char16_t* className;
    std::int32_t command;
  } rows[] = {
      {0x1D00, u"NodeEnvironment", u"NodeEnvironment", -1}, {0x2000, u"Texture", u"Texture", -1},
      {0x3000, u"Material", u"Material", -1},               {0x3010, u"Material Universal", u"MaterialUniversal", 0x6000},
      {0x3020, u"Material Debug", u"MaterialDebug", 0x6010}, {0x3021, u"Material Default", u"MaterialDefault", -1},
  };
  for (const auto& row : rows) {
    // Puts the class id, printed in decimal, into each failure message of this pass; 0x3010 shows
    // as 12304.
    SCOPED_TRACE(row.classId);
    const ClassInfo* info = FindClassInfo(row.classId);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->internalName, String(row.registered));
    EXPECT_EQ(info->commandId, row.command);
    BaseClass* object = CreateObjectOfClass(&document, nullptr, row.classId);
    ASSERT_NE(object, nullptr);
    document.GetClassLibrary()->AddObject(object, nullptr);
    EXPECT_EQ(object->GetClassId(), row.classId);
    EXPECT_EQ(object->GetClassName(), String(row.className));
  }
  // The universal material, 0x3010, is made above but is not among the ids whose template is
  // checked here.
  for (std::int32_t classId : {0x1D00, 0x2000, 0x3000, 0x3020, 0x3021}) {
    EXPECT_NE(FindTemplate(classId), nullptr) << std::hex << classId;
  }
}

TEST_F(ClassTableTest, TheTextureRowsMakeTheirClassesWithTheirTemplates) {
  RegisterLinkKinds();
  // Has to come before the objects are made, as some of these textures rely on the noise template.
  Noise::RegisterTemplate();
  DocumentScene document(DocumentScene::kUser);
  ASSERT_TRUE(document.InitDefaults());
  const struct {
    std::int32_t classId;
    const char16_t* name;
    std::int32_t command;
  } rows[] = {{0x2010, u"TextureBitmap", 0x7000},  {0x2020, u"TextureRamp", 0x7007},
              {0x2030, u"TextureWaves", 0x7008},   {0x2040, u"TextureNoise", 0x7005},
              {0x2060, u"TextureChecker", 0x7001}, {0x2200, u"TextureColorMap", 0x7020},
              {0x2210, u"TextureTurbulence", 0x7022}, {0x2220, u"TextureTile", 0x7021}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.classId);
    const ClassInfo* info = FindClassInfo(row.classId);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->commandId, row.command);
    BaseClass* object = CreateObjectOfClass(&document, nullptr, row.classId);
    // Stops the test before a null object could reach the library or be read below.
    ASSERT_NE(object, nullptr);
    document.GetClassLibrary()->AddObject(object, nullptr);
    EXPECT_EQ(object->GetClassName(), String(row.name));
    EXPECT_NE(FindTemplate(row.classId), nullptr);
    EXPECT_NE(object->GetLevel2Attributes(), nullptr);
  }
  // Component templates are registered under their own ids, here one above the texture's: 0x2061
  // beside 0x2060, and 0x2031 beside 0x2030. They are looked up as templates only; no object is
  // made from them.
  EXPECT_NE(FindTemplate(0x2061), nullptr) << "the checker's components";
  EXPECT_NE(FindTemplate(0x2031), nullptr) << "the waves' components";
}

TEST_F(ClassTableTest, TheInstanceAndLandscapeRowsMakeTheirClasses) {
  RegisterLinkKinds();
  // Start-up registers it after the class table; the landscape embeds it.
  Noise::RegisterTemplate();
  DocumentScene document(DocumentScene::kUser);
  ASSERT_TRUE(document.InitDefaults());
  ClassLibrary& objects = *document.GetClassLibrary();
  for (std::int32_t classId : {0x1512, 0x152F}) {
    BaseClass* object = CreateObjectOfClass(&document, nullptr, classId);
    ASSERT_NE(object, nullptr) << std::hex << classId;
    objects.AddObject(object, nullptr);
    // For these two classes the object's name equals the row's internal name, so the row itself
    // serves as the expected value.
    EXPECT_EQ(object->GetClassName(), FindClassInfo(classId)->internalName);
    EXPECT_NE(FindTemplate(classId), nullptr);
  }
  // A polygon surface's instance, made through the table, names the surface as its source.
  Node* cube = Node::FromObject(CreateObjectOfClass(&document, nullptr, 0x1521));
  ASSERT_NE(cube, nullptr);
  objects.AddObject(cube, nullptr);
  // The cube is asked for its own instance, and the result is of class 0x1512, the instance class
  // made directly in the loop above.
  Node* instance = cube->CreateInstance(cube, nullptr);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->GetClassId(), 0x1512);
  // The source is held as a link in the level 4 attributes, and it names the cube by object id,
  // not by pointer.
  const Link* link = instance->GetLevel4Attributes()->GetLink(0x5000);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetTargetId(), cube->GetObjectId());
  // Not added to the library, so it is deleted here, while the cube stays with the document.
  delete instance;
}

TEST_F(ClassTableTest, TheEditableMeshRowMakesEditableMeshNodes) {
  const ClassInfo* info = FindClassInfo(0x1511);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->internalName, String(u"NodeSurfacePolyEdit"));
  EXPECT_EQ(info->displayName, String(u"Poly Edit"));
  // 4639 is 0x121F, in the same run of command ids as the cube's 0x1211.
  EXPECT_EQ(info->commandId, 4639);
  DocumentScene document(DocumentScene::kUser);
  ASSERT_TRUE(document.InitDefaults());
  // Made through the class's own Create instead of the table; the checks below show that the node
  // still carries the row's name and class id.
  NodeSurfacePolyEdit* node = NodeSurfacePolyEdit::Create(&document);
  ASSERT_NE(node, nullptr);
  document.GetClassLibrary()->AddObject(node, nullptr);
  EXPECT_EQ(node->GetClassName(), String(u"NodeSurfacePolyEdit"));
  ASSERT_NE(node->GetLevel4Attributes(), nullptr);
  // The container has to report the class id of the node's own level, which tells it apart from
  // the containers of the base classes.
  EXPECT_EQ(node->GetLevel4Attributes()->GetClassId(), 0x1511);
  ASSERT_NE(NodeSurfacePolyEdit::GetPolyEditTemplate(), nullptr);
  EXPECT_EQ(NodeSurfacePolyEdit::GetPolyEditTemplate()->GetName(), String(u"Surface Poly Edit"));
  EXPECT_NE(NodeSurfacePolyEdit::GetEditOptions(), nullptr);
}

TEST_F(ClassTableTest, TheMeshModifierRowsMakeModifiersWithTheirTemplates) {
  RegisterLinkKinds();
  DocumentScene document(DocumentScene::kUser);
  ASSERT_TRUE(document.InitDefaults());
  // The template name is shorter than the class name, "Mirror" against "NodeModifierMirror", so
  // the two are listed separately.
  const struct {
    std::int32_t classId;
    const char16_t* className;
    const char16_t* templateName;
    std::int32_t icon;
  } rows[] = {
      {0x1815, u"NodeModifierMirror", u"Mirror", 120},
      {0x1816, u"NodeModifierNoise", u"Noise", 118},
      {0x1818, u"NodeModifierSubdivide", u"Subdivide", 121},
      {0x181A, u"NodeModifierDisplace", u"Displace", 123},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.classId);
    BaseClass* object = CreateObjectOfClass(&document, nullptr, row.classId);
    ASSERT_NE(object, nullptr);
    document.GetClassLibrary()->AddObject(object, nullptr);
    EXPECT_EQ(object->GetClassName(), String(row.className));
    // The level, the id mask and the attribute container go together: a modifier of level 0x300
    // keeps its own values in the level 3 attributes, and the mask 0xFFFF covers all four hex
    // digits of an id such as 0x1815.
    EXPECT_EQ(object->GetClassLevel(), 0x300);
    EXPECT_EQ(object->GetClassIdMask(), 0xFFFF);
    EXPECT_EQ(object->GetIconId(), row.icon);
    ASSERT_NE(object->GetLevel3Attributes(), nullptr);
    EXPECT_EQ(object->GetLevel3Attributes()->GetClassId(), row.classId);
    ASSERT_NE(FindTemplate(row.classId), nullptr);
    EXPECT_EQ(FindTemplate(row.classId)->GetName(), String(row.templateName));
    // Modifiers are nodes that count as tags, as the constraints do.
    EXPECT_TRUE(Node::FromObject(object)->IsTag());
  }
}

// The count belongs to the class and not to a document: the first document's group takes 1, so the
// only group of the second document is named "Group 2".
TEST_F(ClassTableTest, GroupNamesCountOverDocuments) {
  DocumentScene first(DocumentScene::kUser);
  DocumentScene second(DocumentScene::kUser);
  ASSERT_TRUE(first.InitDefaults());
  ASSERT_TRUE(second.InitDefaults());
  BaseClass* a = CreateObjectOfClass(&first, nullptr, 0x1100);
  ASSERT_NE(a, nullptr);
  first.GetClassLibrary()->AddObject(a, nullptr);
  BaseClass* b = CreateObjectOfClass(&second, nullptr, 0x1100);
  ASSERT_NE(b, nullptr);
  second.GetClassLibrary()->AddObject(b, nullptr);
  EXPECT_EQ(a->GetName(), String(u"Group 1"));
  EXPECT_EQ(b->GetName(), String(u"Group 2"));
}

// Together with the test before it, this shows that the fixture renews the count: whichever of the
// two runs first, numbering begins at 1 here.
TEST_F(ClassTableTest, GroupNamesStartAgainInAFreshRegistry) {
  DocumentScene document(DocumentScene::kUser);
  ASSERT_TRUE(document.InitDefaults());
  BaseClass* group = CreateObjectOfClass(&document, nullptr, 0x1100);
  ASSERT_NE(group, nullptr);
  document.GetClassLibrary()->AddObject(group, nullptr);
  EXPECT_EQ(group->GetName(), String(u"Group 1"));
}

TEST_F(ClassTableTest, DefaultCameraLooksAtTheSceneFromViewZero) {
  DocumentScene document(DocumentScene::kUser);
  ASSERT_TRUE(document.InitDefaults());
  BaseClass* root = CreateObjectOfClass(&document, nullptr, 0x1F00);
  ASSERT_NE(root, nullptr);
  document.GetClassLibrary()->AddObject(root, nullptr);
  // The root has to be known to the document before the camera is made, because the camera is
  // expected to become its child.
  document.GetAttributes()->SetInt32(DocumentScene::kRootNodeId, root->GetObjectId());

  document.CreateDefaultCamera();
  // Two objects in all, the root at index 0 and the camera at index 1, so InitDefaults adds none
  // by itself.
  ASSERT_EQ(document.GetClassLibrary()->GetObjectCount(), 2);
  Node* camera = Node::FromObject(document.GetClassLibrary()->GetObject(1));
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->GetClassName(), String(u"NodeCamera"));
  EXPECT_EQ(camera->GetFieldOfView(), 30.0);
  EXPECT_EQ(camera->GetParent(), Node::FromObject(root));
  // The camera is tilted by -45 about x and moved to -5 on z; rotations are held in degrees.
  EXPECT_EQ(camera->GetXFormAttributes()->GetVector(Node::kRotationId).x, -45.0);
  EXPECT_EQ(camera->GetXFormAttributes()->GetVector(Node::kTranslationId).z, -5.0);
  const DataContainer* view = document.GetView(0)->GetAttributes();
  EXPECT_EQ(view->GetInt32(0x1020), 5);
  EXPECT_EQ(view->GetInt32(0x1200), 2);
  // The view refers to its camera by object id, so the camera must have its id before the view is
  // set up.
  EXPECT_EQ(view->GetInt32(0x1100), camera->GetObjectId());
}

}  // namespace
}  // namespace QEL::test
