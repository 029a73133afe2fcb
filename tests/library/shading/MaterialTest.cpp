/*
 * Exercises the base material, the default material and the debug material from creation through
 * editing, evaluation, shading and their settings panel. Objects come from the fixture's
 * AddObject, which creates them by class id and puts them in the test document's store; the last
 * test goes through MaterialDebug::Create instead. Edits reach a material as attribute writes
 * followed by a hook, CacheValues or FillConstantBlock, and the checks then read the preview
 * state, change flags, pixels or constant bytes. Several tests reuse one material for a table of
 * cases, so the state that a case depends on is set again inside the loop.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "ShadingFixture.h"
#include "library/d3d/d3d11/ShaderDefinition.h"
#include "library/data/Data.h"
#include "library/gui/Control.h"
#include "library/gui/Dialog.h"
#include "library/image/Bitmap.h"

namespace QEL {
namespace {

using test::ShadingTest;

class MaterialBase : public ShadingTest {};

TEST_F(MaterialBase, NewMaterialHasItsBitmapsAndNoPreviewUntilItsFirstEvaluation) {
  Material* material = AddObject<Material>(Material::kClassId);
  ASSERT_NE(material, nullptr);
  DataContainer* group = material->GetAttributes();
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->GetBool(Material::kPreviewLightId));
  Bitmap* thumbnail = group->GetBitmap(Material::kThumbnailId);
  ASSERT_NE(thumbnail, nullptr);
  EXPECT_EQ(thumbnail->GetWidth(), 88);
  EXPECT_EQ(thumbnail->GetType(), RGBA8);
  // The thumbnail starts fully zeroed, alpha included: 88 * 88 pixels of 4 bytes make 30976 bytes.
  // ASSERT stops at the first byte that differs, so a bad bitmap gives one message with its index
  // and not thousands.
  for (std::int32_t i = 0; i < 88 * 88 * 4; ++i) ASSERT_EQ(thumbnail->GetPixels()[i], 0) << i;
  ASSERT_NE(group->GetBitmap(Material::kPreviewId), nullptr);
  EXPECT_EQ(group->GetBitmap(Material::kPreviewId)->GetHeight(), 256);
  EXPECT_FALSE(group->Find(Material::kPreviewId)->IsPersistent());
  EXPECT_TRUE(group->Find(Material::kThumbnailId)->IsPersistent());
  EXPECT_EQ(material->GetPreviewState(), Material::kPreviewNew);
  EXPECT_EQ(material->GetIconId(), 576);
  // The argument decides whether the preview state moves: 1 leaves a new material at kPreviewNew,
  // while 2 takes it to kPreviewChanged and leaves no change flags set.
  material->Evaluate(1);
  EXPECT_EQ(material->GetPreviewState(), Material::kPreviewNew);
  material->Evaluate(2);
  EXPECT_EQ(material->GetPreviewState(), Material::kPreviewChanged);
  EXPECT_EQ(material->GetChangeFlags(), 0);
}

TEST_F(MaterialBase, AnEditIsLoggedAndMakesTheProgramsStale) {
  Material* material = AddObject<Material>(Material::kClassId);
  ASSERT_NE(material, nullptr);
  material->Evaluate(2);
  // The defines flag is cleared and the state is set to done first, so that the values checked at
  // the end must come from OnAttributesChanged.
  material->SetDefinesChanged(0);
  material->GetAttributes()->SetInt32(Material::kPreviewStateId, Material::kPreviewDone);
  const std::int32_t before = events.GetCount();
  // The hook's argument comes back in the logged record as decimal text: 0x2030 is 8192 + 48,
  // hence the string 8240 below.
  material->OnAttributesChanged(0x2030);
  ASSERT_EQ(events.GetCount(), before + 1);
  const EventRecord record = events.GetListedEvent(events.GetListedCount() - 1);
  EXPECT_EQ(record.type, 5);
  EXPECT_EQ(record.id, 0);
  EXPECT_EQ(record.source, String(u"Material"));
  EXPECT_EQ(record.description, String(u"OnMaterialUpdated"));
  EXPECT_EQ(record.data, String(u"8240"));
  EXPECT_FALSE(record.duration.IsEmpty());
  EXPECT_EQ(material->GetDefinesChanged(), 1);
  // The document's update evaluated the change.
  EXPECT_EQ(material->GetPreviewState(), Material::kPreviewChanged);
}

// Runs the change hooks on one material and compares the flags and the defines marker that they
// leave. The attribute and time hooks raise both. A dependency change raises flag 16 whatever
// non-zero flags it was given (8 here) but leaves the defines alone, and with flags of 0 it does
// nothing.
TEST_F(MaterialBase, ChangeHooksRaiseTheMaterialFlag) {
  Material* material = AddObject<Material>(Material::kClassId);
  ASSERT_NE(material, nullptr);
  const struct {
    const char* name;
    void (*hook)(Material&);
    std::int32_t flags;
    std::int32_t definesChanged;
  } cases[] = {
      {"restored", [](Material& m) { m.OnAttributesRestored(1); }, 16, 1},
      {"snapshot restored", [](Material& m) { m.OnAttributesRestored(0); }, 16, 1},
      {"time", [](Material& m) { m.OnTimeChanged(); }, 16, 1},
      {"dependency", [](Material& m) { m.OnDependencyChanged(8); }, 16, 0},
      {"dependency without flags", [](Material& m) { m.OnDependencyChanged(0); }, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both values are reset for each case because the material is shared; a flag left from the
    // case before would hide a hook that does nothing.
    material->ClearChangeFlags();
    material->SetDefinesChanged(0);
    c.hook(*material);
    EXPECT_EQ(material->GetChangeFlags(), c.flags);
    EXPECT_EQ(material->GetDefinesChanged(), c.definesChanged);
  }
  // Only the flags of textures and materials make an evaluation draw a new preview.
  material->GetAttributes()->SetInt32(Material::kPreviewStateId, Material::kPreviewDone);
  // Flag 1 must leave the finished preview as it is. The same material is then evaluated with flag
  // 8, which does move the state, so the first result is not caused by an evaluation that ignores
  // flags.
  material->SetChangeFlags(1);
  material->Evaluate(2);
  EXPECT_EQ(material->GetPreviewState(), Material::kPreviewDone);
  material->SetChangeFlags(8);
  material->Evaluate(2);
  EXPECT_EQ(material->GetPreviewState(), Material::kPreviewChanged);
}

// The table is built on the first request and the same one is handed out afterwards, so values set
// in it must survive later calls.
TEST_F(MaterialBase, TheFiveGlobalDefinesAreMadeOnce) {
  Material* material = AddObject<Material>(Material::kClassId);
  ASSERT_NE(material, nullptr);
  ShaderDefinition* table = material->GetShaderDefinition(nullptr);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->GetCount(), 5);
  const char16_t* names[] = {u"D3D_GLOBAL_SHADOWS", u"D3D_GLOBAL_FLAT_SHADING", u"D3D_GLOBAL_CUBE_MAP",
                             u"D3D_GLOBAL_CLIP_PLANE", u"D3D_GLOBAL_ENVIRONMENT_MAP"};
  for (std::int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(table->GetDefine(i).name, String(names[i]));
    // Of the five defines only the first, the shadows, starts switched on.
    EXPECT_EQ(table->GetDefine(i).value, i == 0);
  }
  // The changed value serves as a marker. If the second call filled the table again in place, the
  // pointer and the count would still match, but this define would be back to true.
  table->SetValue(u"D3D_GLOBAL_SHADOWS", false);
  EXPECT_EQ(material->GetShaderDefinition(nullptr), table);
  EXPECT_EQ(table->GetCount(), 5);
  EXPECT_FALSE(table->GetDefine(0).value);
}

// A resource id belongs to one object. A duplicate made into another document must start at -1, or
// two materials would refer to the same resource.
TEST_F(MaterialBase, APrivateCopyKeepsNoResourceIds) {
  Material* material = AddObject<Material>(Material::kClassId);
  ASSERT_NE(material, nullptr);
  material->SetResourceId(7);
  test::SceneDocument copy;
  BaseClass* duplicate = material->Duplicate(&copy, nullptr, false);
  ASSERT_NE(Material::FromObject(duplicate), nullptr);
  EXPECT_EQ(Material::FromObject(duplicate)->GetResourceId(), -1);
  // Id 7 was made up for this test, so it is taken back before the fixture tears the material
  // down.
  material->SetResourceId(-1);
}

// One pixel to render: the class and its settings, the position x, y across the preview from 0 to
// 1, and the pixel size pw, ph. A size of 1 / 256 is one pixel of the 256-pixel preview. The mode
// is used for the debug class alone.
struct PreviewCase {
  const char* name;
  std::int32_t classId;
  bool light;
  std::int32_t mode;
  double x, y, pw, ph;
  Color expected;
};

// Compares single preview pixels with known colours. The default material gives the base
// material's 0.52555 in red and nothing in green and blue, as its colour is red. The debug normal
// lies 0.0043 either side of 0.5, which is a normal component of 0.0086 mapped by 0.5 + 0.5 * n.
TEST_F(MaterialBase, PreviewPixels) {
  const double c = 0.5;
  const PreviewCase cases[] = {
      {"edge of the sphere", Material::kClassId, true, 0, 0.05, 0.5, 0.0, 0.0, {0.6, 0.6, 0.6, 1}},
      {"odd square", Material::kClassId, true, 0, 0.07, 0.01, 0.0, 0.0, {0.4, 0.4, 0.4, 1}},
      {"base", Material::kClassId, true, 0, c, c, 1 / 256.0, 1 / 256.0, {0.52555, 0.52555, 0.52555, 1}},
      {"light off", Material::kClassId, false, 0, c, c, 1 / 256.0, 1 / 256.0, {0, 0, 0, 1}},
      {"default", MaterialDefault::kDefaultClassId, true, 0, c, c, 1 / 256.0, 1 / 256.0, {0.52555, 0, 0, 1}},
      {"debug normal", MaterialDebug::kDebugClassId, true, 0, c, c, 1 / 256.0, 1 / 256.0, {0.4957, 0.5043, 0, 1}},
      {"debug other mode", MaterialDebug::kDebugClassId, true, 9, c, c, 1 / 256.0, 1 / 256.0, {0.5, 0.5, 0.5, 1}},
  };
  for (const PreviewCase& p : cases) {
    SCOPED_TRACE(p.name);
    Material* material = AddObject<Material>(p.classId);
    ASSERT_NE(material, nullptr);
    material->GetAttributes()->SetBool(Material::kPreviewLightId, p.light);
    if (p.classId == MaterialDebug::kDebugClassId) material->GetLevel2Attributes()->SetInt32(0x3000, p.mode);
    // CacheValues has to follow the attribute writes and come before the rendering, so that the
    // pixel is drawn with this case's light and mode.
    material->CacheValues();
    const Color out = material->RenderPreviewPixel(p.x, p.y, p.pw, p.ph);
    EXPECT_NEAR(out.red, p.expected.red, 1e-4);
    EXPECT_NEAR(out.green, p.expected.green, 1e-4);
    EXPECT_NEAR(out.blue, p.expected.blue, 1e-4);
    // Alpha is compared exactly, and it stays 1 even where the light is off and the colour is
    // black.
    EXPECT_EQ(out.alpha, 1.0);
  }
}

// Copies the constant block into floats for comparison, 48 bytes giving 12 values. memcpy avoids
// reading the block's storage through a float pointer. The block must have been filled before the
// call.
std::vector<float> BlockFloats(const Material& material) {
  std::vector<float> floats(static_cast<std::size_t>(material.GetConstantBlockSize()) / 4);
  std::memcpy(floats.data(), material.GetConstantBlock(), floats.size() * 4);
  return floats;
}

// The block is three rows of four floats made from one colour: the colour times 0.2, the colour
// itself, and the colour times 0.5. Alpha is copied unscaled into each row, so {0.5, 1, 0, 0.5}
// starts with 0.1, 0.2, 0, 0.5.
TEST_F(MaterialBase, DefaultMaterialBlockRows) {
  auto* material = AddObject<MaterialDefault>(MaterialDefault::kDefaultClassId);
  ASSERT_NE(material, nullptr);
  ASSERT_EQ(material->GetConstantBlockSize(), 48);
  material->FillConstantBlock();
  const std::vector<float> red = {0.2f, 0, 0, 1, 1, 0, 0, 1, 0.5f, 0, 0, 1};
  EXPECT_EQ(BlockFloats(*material), red);
  // SetColorConstants writes the rows directly; no FillConstantBlock is needed for the new values
  // to appear.
  material->SetColorConstants(Color{0.5, 1, 0, 0.5});
  const std::vector<float> mixed = {0.1f, 0.2f, 0, 0.5f, 0.5f, 1, 0, 0.5f, 0.25f, 0.5f, 0, 0.5f};
  EXPECT_EQ(BlockFloats(*material), mixed);
  // A colour stored as another kind reads as the default red.
  material->GetLevel2Attributes()->SetFloat64(MaterialDefault::kColorId, 0.5);
  // The block held the mixed rows until here, so finding the red rows shows that the refill really
  // wrote the default.
  material->FillConstantBlock();
  EXPECT_EQ(BlockFloats(*material), red);
}

TEST_F(MaterialBase, DebugBlockHoldsTheModeOnly) {
  auto* material = AddObject<MaterialDebug>(MaterialDebug::kDebugClassId);
  ASSERT_NE(material, nullptr);
  ASSERT_EQ(material->GetConstantBlockSize(), 16);
  material->GetLevel2Attributes()->SetInt32(MaterialDebug::kModeId, 3);
  material->FillConstantBlock();
  // The mode is a 32-bit integer at the start of the block, so on a little-endian machine 3 is the
  // first byte. Comparing the full 16 bytes also checks that the other 12 are zero.
  const std::uint8_t three[16] = {3};
  EXPECT_EQ(std::memcmp(material->GetConstantBlock(), three, 16), 0);
  // A mode stored as a float is not converted: it reads as 0, and the 3 from the previous fill has
  // to be overwritten.
  material->GetLevel2Attributes()->SetFloat64(MaterialDebug::kModeId, 3.0);
  material->FillConstantBlock();
  const std::uint8_t zero[16] = {};
  EXPECT_EQ(std::memcmp(material->GetConstantBlock(), zero, 16), 0);
}

TEST_F(MaterialBase, DebugPanelIsNameAndPreviewThenTheModeCombo) {
  auto* material = AddObject<MaterialDebug>(MaterialDebug::kDebugClassId);
  ASSERT_NE(material, nullptr);
  // The caller owns the dialog that BuildDialog returns, hence the unique_ptr.
  std::unique_ptr<Dialog> dialog(material->BuildDialog(nullptr, nullptr));
  ASSERT_NE(dialog, nullptr);
  std::vector<std::pair<ControlKind, std::int32_t>> rows;
  const Control* combo = nullptr;
  for (std::int32_t i = 0; i < dialog->GetRowCount(); ++i) {
    const Control* row = dialog->GetRow(i);
    // GetRow may give null for an index; such rows are left out, so the expected list holds real
    // controls alone.
    if (!row) continue;
    rows.emplace_back(row->GetKind(), row->GetAttributeId());
    if (row->GetKind() == ControlKind::Combo) combo = row;
  }
  const std::vector<std::pair<ControlKind, std::int32_t>> expected = {
      {ControlKind::Group, 0x2A00}, {ControlKind::Edit, 16},
      {ControlKind::Group, 0x2A10}, {ControlKind::Image, Material::kPreviewId},
      {ControlKind::Separator, Material::kPreviewSeparatorId}, {ControlKind::CheckBox, Material::kPreviewLightId},
      {ControlKind::Group, MaterialDebug::kGroupId}, {ControlKind::Combo, MaterialDebug::kModeId}};
  EXPECT_EQ(rows, expected);
  ASSERT_NE(combo, nullptr);
  // The combo edits the material's own mode, labelled from the class's strings.
  EXPECT_EQ(combo->GetBinding().data, material->GetLevel2Attributes());
  EXPECT_EQ(combo->GetBinding().classId, MaterialDebug::kDebugClassId);
}

TEST_F(MaterialBase, DebugModesShadeTheGeometry) {
  auto* material = AddObject<MaterialDebug>(MaterialDebug::kDebugClassId);
  ASSERT_NE(material, nullptr);
  ShadingPoint point;
  point.N = Vector{0, 0, -1, 0};
  point.T = Vector{1, 0, 0, 0};
  point.B = Vector{0, -1, 0, 0};
  const struct {
    std::int32_t mode;
    double u, v;
    Color expected;
  } cases[] = {
      {0, 0, 0, {0.5, 0.5, 0, 1}},       {1, 0, 0, {1, 0.5, 0.5, 1}},
      {2, 0, 0, {0.5, 0, 0.5, 1}},       {3, 0.25, 0.75, {0.25, 0.75, 0, 1}},
      {4, 0.01, 0.01, {0.7, 0.7, 0.7, 1}}, {4, 0.07, 0.01, {0.3, 0.3, 0.3, 1}},
      // Truncation towards zero and the dividend's sign: -0.03 is square 0, -0.1 square -1.
      {4, -0.03, 0.01, {0.7, 0.7, 0.7, 1}}, {4, 0.01, -0.1, {0.3, 0.3, 0.3, 1}},
      {-1, 0, 0, {0.5, 0.5, 0.5, 1}},    {5, 0, 0, {0.5, 0.5, 0.5, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    material->GetLevel2Attributes()->SetInt32(MaterialDebug::kModeId, c.mode);
    material->CacheValues();
    point.u = c.u;
    point.v = c.v;
    // The colours and vectors besides the point are passed as defaults, so the differences between
    // cases come from the mode and the point.
    const Color out = material->ShadeLight(point, Color{}, Color{}, Vector{}, Vector{});
    EXPECT_DOUBLE_EQ(out.red, c.expected.red);
    EXPECT_DOUBLE_EQ(out.green, c.expected.green);
    EXPECT_DOUBLE_EQ(out.blue, c.expected.blue);
  }
}

TEST_F(MaterialBase, DebugMaterialIsCreatedThroughTheRegistry) {
  MaterialDebug* material = MaterialDebug::Create(&document);
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetDocument(), &document);
  EXPECT_EQ(material->GetMode(), 0);
  EXPECT_EQ(material->GetClassName(), String(u"MaterialDebug"));
  // The object was not added to the document's store, so the test has to destroy it itself.
  material->Destroy(nullptr);
}

}  // namespace
}  // namespace QEL
