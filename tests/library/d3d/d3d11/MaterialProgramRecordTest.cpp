/*
 * Checks how a D3D11 engine picks the shader program for a material. The engine hands out one
 * record per material class; the record holds the programs made so far, and SelectProgram chooses
 * among them by pass, view settings and flat-shading request. The choice is remembered in a cache
 * that belongs to the material, so the tests look at both the record's program list and the
 * material's cache. SetUp builds engine, view and record in that order, and each test gets a fresh
 * set.
 */
#include "library/d3d/d3d11/MaterialProgramRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "EngineFixture.h"
#include "library/d3d/d3d11/D3D11Buffers.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/ShaderDefinition.h"
#include "library/d3d/d3d11/ShaderProgram.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/shading/Material.h"

namespace QEL {
namespace {

using test::EngineTest;

// A material with a class id of its own, so that it does not share a record with plain Material.
// The definition stays null until UseGlobalDefines runs, which lets one class stand for materials
// with and without defines.
class TestMaterial : public Material {
 public:
  std::int32_t GetClassId() const override { return 0x3002; }
  String GetEffectFileName() const override { return effect; }
  // Must match the size of block: 12 floats of 4 bytes make 48.
  std::int32_t GetConstantBlockSize() const override { return 48; }
  const void* GetConstantBlock() const override { return block; }
  ShaderDefinition* GetShaderDefinition(CustomDataView*) override { return definition.get(); }

  // The order of the names fixes the indices the tests read back: shadows 0, flat shading 1, cube
  // map 2, clip plane 3, environment map 4. All start false, so a true value in a selected program
  // was put there by the selection.
  void UseGlobalDefines() {
    definition = std::make_unique<ShaderDefinition>();
    for (const char16_t* name :
         {MaterialProgramRecord::kDefineShadows, MaterialProgramRecord::kDefineFlatShading,
          MaterialProgramRecord::kDefineCubeMap, MaterialProgramRecord::kDefineClipPlane,
          MaterialProgramRecord::kDefineEnvironmentMap})
      definition->SetDefine(name, false);
  }

  String effect = kDefaultEffect;
  float block[12] = {};
  std::unique_ptr<ShaderDefinition> definition;
};

class MaterialProgramTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(engine.InitCommon());
    view.reset(static_cast<CustomDataView*>(CustomDataView::Create()));
    ASSERT_TRUE(view->InitDefaultAttributes());
    record = engine.GetProgramRecord(&material);
    ASSERT_NE(record, nullptr);
  }
  // The program must have defines: GetDefines() is null for one that was made without them.
  static bool Define(const ShaderProgram* program, std::int32_t index) {
    return program->GetDefines()->GetDefine(index).value;
  }

  // Declared first and so destroyed last: the material with its cache and the view go before the
  // engine whose programs they were used with.
  D3D11Engine engine{D3D11Engine::kRenderEngineId};
  TestMaterial material;
  std::unique_ptr<CustomDataView> view;
  MaterialProgramRecord* record = nullptr;
};

// Records are looked up by class, so asking twice gives the same pointer. The plain material shows
// the other branch: another class gets another record, and without a constant block that record
// has no constant buffer. A null material gives a null record.
TEST_F(MaterialProgramTest, OneRecordPerClassWithTheMaterialsConstantBuffer) {
  EXPECT_EQ(engine.GetProgramRecord(&material), record);
  EXPECT_EQ(record->GetClassId(), 0x3002);
  ASSERT_NE(record->GetConstants(), nullptr);
  EXPECT_EQ(record->GetConstants()->GetSize(), 48);
  Material plain;
  MaterialProgramRecord* other = engine.GetProgramRecord(&plain);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, record);
  EXPECT_EQ(other->GetConstants(), nullptr);
  EXPECT_EQ(engine.GetProgramRecord(nullptr), nullptr);
}

// Without defines there is nothing to tell programs apart by. A lone program therefore serves any
// situation, but once there are several, a situation not seen before gets a new one: the count
// goes 1, 1, 2 by hand, then 3.
TEST_F(MaterialProgramTest, AMaterialWithoutDefinesTakesTheOnlyProgramOrAddsOne) {
  ShaderProgram* first = record->SelectProgram(&material, D3DEngine::PassColor, view.get(), false);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsUsable());
  EXPECT_EQ(first->GetStride(), 56);
  EXPECT_EQ(record->GetPrograms().GetCount(), 1);
  // Another situation with one program in the record takes that program.
  EXPECT_EQ(record->SelectProgram(&material, D3DEngine::PassPlanarReflection, view.get(), false), first);

  // Adds the second program directly, so the record no longer has a single candidate to fall back
  // on.
  record->CreateProgram(&material, nullptr);
  ASSERT_EQ(record->GetPrograms().GetCount(), 2);
  ShaderProgram* third = record->SelectProgram(&material, D3DEngine::PassCubeReflection, view.get(), false);
  EXPECT_EQ(record->GetPrograms().GetCount(), 3);
  EXPECT_EQ(third, record->GetPrograms()[2]);
  EXPECT_EQ(third->GetDefines(), nullptr);
}

// Each row selects with one pass and one flat request and reads the five defines back. The five
// rows give five different sets of values, hence five programs; shadows together with flat shading
// is a sixth set.
TEST_F(MaterialProgramTest, GlobalDefinesFollowThePassAndTheView) {
  material.UseGlobalDefines();
  view->GetAttributes()->SetBool(0x1210, false);
  view->GetAttributes()->SetInt32(0x1200, 2);
  const struct {
    std::int32_t pass;
    bool flatRequest;
    bool shadows, flat, cube, clip, environment;
  } cases[] = {
      {D3DEngine::PassColor, false, false, false, false, false, false},
      {D3DEngine::PassColor, true, false, true, false, false, false},
      {D3DEngine::PassPlanarReflection, false, false, false, false, true, false},
      {D3DEngine::PassCubeReflection, false, false, false, true, false, false},
      {D3DEngine::PassCubeHarmonics, false, false, false, true, false, true},
  };
  for (const auto& row : cases) {
    const ShaderProgram* program = record->SelectProgram(&material, row.pass, view.get(), row.flatRequest);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->GetDefines(), nullptr);
    EXPECT_EQ(Define(program, 0), row.shadows) << row.pass;
    EXPECT_EQ(Define(program, 1), row.flat) << row.pass;
    EXPECT_EQ(Define(program, 2), row.cube) << row.pass;
    EXPECT_EQ(Define(program, 3), row.clip) << row.pass;
    EXPECT_EQ(Define(program, 4), row.environment) << row.pass;
  }
  EXPECT_EQ(record->GetPrograms().GetCount(), 5);

  // The view's shadows and flat shading switch their defines too; a repeated situation is
  // answered from the material's cache.
  view->GetAttributes()->SetBool(0x1210, true);
  // Flat shading now comes from the view, as the request passed below is false.
  view->GetAttributes()->SetInt32(0x1200, 1);
  const ShaderProgram* shaded = record->SelectProgram(&material, D3DEngine::PassColor, view.get(), false);
  EXPECT_TRUE(Define(shaded, 0));
  EXPECT_TRUE(Define(shaded, 1));
  EXPECT_EQ(record->SelectProgram(&material, D3DEngine::PassColor, view.get(), false), shaded);
  EXPECT_EQ(record->GetPrograms().GetCount(), 6);
}

// Entry 0 would still match, yet the count ends at 1 and not 31, so a full cache is emptied before
// it is searched. Emptying loses no program: the record owns the list and gives back the same
// pointer.
TEST_F(MaterialProgramTest, AFullCacheIsEmptiedAtTheNextSelection) {
  MaterialProgramCache* cache = material.GetProgramCache();
  ASSERT_NE(cache, nullptr);
  ShaderProgram* program = record->SelectProgram(&material, D3DEngine::PassColor, view.get(), false);
  // The body raises the count along with i; starting from one entry it adds 30 copies to reach 31.
  for (std::int32_t i = cache->count; i < 31; ++i) cache->entries[cache->count++] = cache->entries[0];
  ASSERT_EQ(cache->count, 31);
  EXPECT_EQ(record->SelectProgram(&material, D3DEngine::PassColor, view.get(), false), program);
  EXPECT_EQ(cache->count, 1);
}

TEST_F(MaterialProgramTest, AnEntryOfAnEarlierEngineAtTheSameAddressIsNotTaken) {
  MaterialProgramCache* cache = material.GetProgramCache();
  ShaderProgram* program = record->SelectProgram(&material, D3DEngine::PassColor, view.get(), false);
  ASSERT_EQ(cache->count, 1);
  // What a deleted engine at this address left behind.
  ShaderProgram stale(&engine);
  // The serial is what differs here. The engine's address alone would match, and the selection
  // would return the stale program. The entry is passed over, not replaced, so the right answer is
  // appended and the count becomes 2.
  cache->entries[0].engineSerial = engine.GetSerial() + 1000;
  cache->entries[0].program = &stale;
  EXPECT_EQ(record->SelectProgram(&material, D3DEngine::PassColor, view.get(), false), program);
  EXPECT_EQ(cache->count, 2);
}

// A program that failed to compile stays in the record as unusable, which spares a compile at each
// draw. The changed flag on the material makes the selection try again, in the same program
// object, so pointers to it stay valid.
TEST_F(MaterialProgramTest, AFailedVariantIsTriedAgainWhenTheMaterialsDefinesChange) {
  material.effect = u"d3d11shader_material_later.fx";
  ShaderProgram* program = record->SelectProgram(&material, D3DEngine::PassColor, view.get(), false);
  ASSERT_NE(program, nullptr);
  EXPECT_FALSE(program->IsUsable());
  // Kept: the same situation does not compile again.
  EXPECT_EQ(record->SelectProgram(&material, D3DEngine::PassColor, view.get(), false), program);
  EXPECT_FALSE(program->IsUsable());

  // The source exists from here on; the flag set next is what sends the selection back to it.
  effects.Put("d3d11shader_material_later.fx", test::kUniversalEffect);
  material.SetDefinesChanged(1);
  EXPECT_EQ(record->SelectProgram(&material, D3DEngine::PassColor, view.get(), false), program);
  EXPECT_TRUE(program->IsUsable());
  // The selection takes the flag back to 0 and starts the cache afresh, leaving the one new entry.
  EXPECT_EQ(material.GetDefinesChanged(), 0);
  EXPECT_EQ(material.GetProgramCache()->count, 1);
}

// The size is set as a double and read from the engine's block as a float. The block is plain
// bytes, so the value is copied out with memcpy at its offset.
TEST_F(MaterialProgramTest, ApplyingAMaterialUploadsTheDrawConstants) {
  engine.SetPointSize(3.0);
  record->ApplyMaterial(&material, D3DEngine::PassColor, view.get(), false);
  float pointSize = 0.0f;
  std::memcpy(&pointSize, engine.GetConstantBlock() + GlobalConstantBlock::kPointSize, sizeof(pointSize));
  EXPECT_EQ(pointSize, 3.0f);
}

// The colour pass comes first, which makes the flat variant program 0. The cube reflection and
// harmonics passes share program 1, so four applications leave two programs.
TEST_F(MaterialProgramTest, TheEnvironmentProgramHasAFlatAndACubeVariant) {
  MaterialProgramRecord* environment = engine.GetEnvironmentProgramRecord();
  ApplyEnvironmentProgram(environment, D3DEngine::PassColor);
  ApplyEnvironmentProgram(environment, D3DEngine::PassCubeReflection);
  ApplyEnvironmentProgram(environment, D3DEngine::PassColor);
  ApplyEnvironmentProgram(environment, D3DEngine::PassCubeHarmonics);
  ASSERT_EQ(environment->GetPrograms().GetCount(), 2);
  const ShaderProgram* flat = environment->GetPrograms()[0];
  const ShaderProgram* cube = environment->GetPrograms()[1];
  EXPECT_FALSE(flat->GetDefines()->GetDefine(0).value);
  EXPECT_TRUE(cube->GetDefines()->GetDefine(0).value);
  EXPECT_EQ(cube->GetDefines()->GetDefine(0).name, String(u"D3D_GLOBAL_CUBE_MAP"));
  EXPECT_EQ(cube->GetStride(), 20);
  EXPECT_TRUE(cube->IsUsable());
}

}  // namespace
}  // namespace QEL
