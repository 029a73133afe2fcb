// Which compiled program the universal materials of a document draw with: materials of equal
// define tables share one, and a change of the active environment reaches every material.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../nodes/NodeTestFixture.h"
#include "EngineFixture.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/MaterialProgramRecord.h"
#include "library/d3d/d3d11/ShaderDefinition.h"
#include "library/d3d/d3d11/ShaderProgram.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/shading/Material.h"
#include "library/shading/MaterialUniversal.h"
#include "library/shading/NodeEnvironment.h"
#include "platform/d3d11/CallLog.h"

namespace QEL::test {
namespace {

// Gives each test an engine, a document and a view of its own, plus helpers that add objects to
// the document and report the program a material draws with. Selected asks the record directly,
// while PixelShadersOf looks at what reaches the device layer.
class UniversalPrograms : public EngineTest {
 protected:
  void SetUp() override {
    // SetUp runs before each test but the class registry outlives them, so the static registers
    // the classes once per process. A failed registration is remembered too and stops each test at
    // the assertion below.
    static const bool registered = [] {
      RegisterNodeClasses();
      return RegisterClass(u"Material", u"Material", Material::kClassId, -1, Material::NewObject,
                           Material::BuildAttributeTemplate) &&
             RegisterClass(u"NodeEnvironment", u"Environment", NodeEnvironment::kClassId, -1,
                           NodeEnvironment::NewObject, NodeEnvironment::BuildAttributeTemplate) &&
             RegisterClass(u"Material Universal", u"Material Universal", MaterialUniversal::kUniversalClassId, -1,
                           MaterialUniversal::NewObject, MaterialUniversal::BuildAttributeTemplate);
    }();
    ASSERT_TRUE(registered);
    EngineTest::SetUp();
    effects.Put("d3d11shader_material_universal.fx", kUniversalEffect);
    TestProgram().currentDocument = &document;
    ASSERT_TRUE(engine.InitCommon());
    ASSERT_TRUE(view.InitDefaultAttributes());
    for (std::int32_t id : {0x1220, 0x1230, 0x1240}) view.GetAttributes()->SetBool(id, true);
  }
  // The document is a member of the fixture, so the program must let go of it before the fixture
  // is destroyed.
  void TearDown() override {
    TestProgram().currentDocument = nullptr;
    EngineTest::TearDown();
  }

  // Returns null if the material can't be created; the tests assert the pointers before they use
  // them.
  MaterialUniversal* AddUniversal() {
    MaterialUniversal* made = MaterialUniversal::Create(&document);
    if (made) document.GetClassLibrary()->AddObject(made, nullptr);
    return made;
  }
  NodeEnvironment* AddEnvironment() {
    BaseClass* object = CreateObjectOfClass(&document, nullptr, NodeEnvironment::kClassId);
    if (object) document.GetClassLibrary()->AddObject(object, nullptr);
    return NodeEnvironment::FromObject(object);
  }

  // The pixel shaders the draws of these materials bind, in order.
  std::vector<const void*> PixelShadersOf(const std::vector<Material*>& materials) {
    // Logging is on just around the draws, and the log is emptied before and after, so calls from
    // elsewhere don't mix with the result.
    D3D11Layer::CallLog::Clear();
    D3D11Layer::CallLog::SetEnabled(true);
    for (Material* material : materials) {
      MaterialProgramRecord* record = engine.GetProgramRecord(material);
      // A material without a record adds no shader, which makes the result shorter than the input.
      // The tests therefore check the size before they index it.
      if (record) record->ApplyMaterial(material, D3DEngine::PassColor, &view, false);
    }
    D3D11Layer::CallLog::SetEnabled(false);
    std::vector<const void*> shaders;
    for (const auto& call : D3D11Layer::CallLog::Find("PSSetShader"))
      shaders.push_back(call.objects.empty() ? nullptr : call.objects[0]);
    D3D11Layer::CallLog::Clear();
    return shaders;
  }

  // False covers three cases: no program or table, a define that is not in the table, and a define
  // that is there but switched off.
  static bool DefineOn(const ShaderProgram* program, const char16_t* name) {
    const ShaderDefinition* defines = program ? program->GetDefines() : nullptr;
    if (!defines) return false;
    for (std::int32_t i = 0; i < defines->GetCount(); ++i)
      if (defines->GetDefine(i).name == String(name)) return defines->GetDefine(i).value;
    return false;
  }

  // The material must have a program record, as the pointer is used unchecked.
  ShaderProgram* Selected(Material* material) {
    return engine.GetProgramRecord(material)->SelectProgram(material, D3DEngine::PassColor, &view, false);
  }

  // Members are destroyed in reverse order, so the engine outlives the document and the view.
  D3D11Engine engine{D3D11Engine::kRenderEngineId};
  SceneDocument document;
  CustomDataView view;
};

TEST_F(UniversalPrograms, MaterialsOfEqualDefineTablesDrawWithOneProgram) {
  MaterialUniversal* first = AddUniversal();
  MaterialUniversal* second = AddUniversal();
  ASSERT_TRUE(first && second);
  // The first material comes round again after the second, to show that drawing another material
  // in between doesn't change its shader.
  const std::vector<const void*> shaders = PixelShadersOf({first, second, first});
  ASSERT_EQ(shaders.size(), 3u);
  EXPECT_NE(shaders[0], nullptr);
  EXPECT_EQ(shaders[1], shaders[0]);
  EXPECT_EQ(shaders[2], shaders[0]);
  EXPECT_EQ(engine.GetProgramRecord(first)->GetPrograms().GetCount(), 1);
  EXPECT_EQ(Selected(first), Selected(second));

  // Another table compiles its own program; the first keeps its.
  auto* group = new DataContainer(u"", 0x200);
  group->SetBool(MaterialUniversal::kSpecularSwitchId, false);
  second->GetAttributeTree()->SetContainer(0x200, group);
  // Tells the material that its define table is out of date; the test wrote to the attribute tree
  // directly, so it raises the flag itself.
  second->SetDefinesChanged(1);
  const std::vector<const void*> after = PixelShadersOf({first, second});
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], shaders[0]);
  EXPECT_NE(after[1], shaders[0]);
  // The second material's new program is counted in the record fetched through the first, because
  // both materials share that record. One program for the old table and one for the new make 2.
  EXPECT_EQ(engine.GetProgramRecord(first)->GetPrograms().GetCount(), 2);
}

TEST_F(UniversalPrograms, AChangeOfTheActiveEnvironmentReachesEveryMaterial) {
  MaterialUniversal* first = AddUniversal();
  MaterialUniversal* second = AddUniversal();
  ASSERT_TRUE(first && second);
  // Selecting before any environment exists compiles the plain variant that the later ones are
  // compared with.
  ShaderProgram* unlit = Selected(first);
  ASSERT_EQ(Selected(second), unlit);
  EXPECT_FALSE(DefineOn(unlit, u"D3D_ENVIRONMENT_DIFFUSE"));

  // Nothing of the materials changes, yet both draw with the environment's variant now.
  NodeEnvironment* environment = AddEnvironment();
  ASSERT_NE(environment, nullptr);
  environment->MakeActive();
  // Must differ from the plain program although the test touched neither material after the first
  // selection.
  ShaderProgram* lit = Selected(first);
  EXPECT_NE(lit, unlit);
  EXPECT_TRUE(DefineOn(lit, u"D3D_ENVIRONMENT_DIFFUSE"));
  EXPECT_TRUE(DefineOn(lit, u"D3D_ENVIRONMENT_REFLECTANCE"));
  EXPECT_EQ(Selected(second), lit);

  // Activating a second environment takes the materials through their tables again, which
  // find the variant already compiled.
  NodeEnvironment* other = AddEnvironment();
  ASSERT_NE(other, nullptr);
  other->MakeActive();
  // Activation alone raises the flag on both materials; neither has been selected since.
  EXPECT_EQ(first->GetDefinesChanged(), 1);
  EXPECT_EQ(second->GetDefinesChanged(), 1);
  EXPECT_EQ(Selected(first), lit);
  // Selecting a program consumes the flag of that material.
  EXPECT_EQ(first->GetDefinesChanged(), 0);
  // The plain and the lit program make 2; a third would mean that the same define table had been
  // compiled again.
  EXPECT_EQ(engine.GetProgramRecord(first)->GetPrograms().GetCount(), 2);
}

}  // namespace
}  // namespace QEL::test
