/*
 * Exercises textures that sample other textures through links: the checker with its component
 * list, the tile and the colour map. A test edits attributes or links in the level 2 container,
 * calls PrepareSampling so that the edit takes effect, and then reads colours with SampleRaw.
 * Inputs whose colour equals their coordinates reveal where a texture samples them. Other cases
 * send list actions, duplicate a texture or report a changed attribute, and check the selection
 * reference and the bake state that follow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TextureFixture.h"
#include "library/data/CustomDataGradient.h"
#include "library/gui/Collection.h"
#include "library/gui/ListRow.h"

namespace QEL {
namespace {

using test::CoordinateTexture;
using test::ExpectColor;
using test::TextureTest;

class CheckerTexture : public TextureTest {};

TEST_F(CheckerTexture, ANewCheckerHasFourColourFieldsSplitAtTheMiddle) {
  TextureChecker* checker = Make<TextureChecker>();
  const DataContainer* group = checker->GetLevel2Attributes();
  ASSERT_EQ(TextureComponents::Count(group), 4);
  EXPECT_EQ(group->GetInt32(TextureComponents::kSelectedIndexId), 3) << "the fourth is current";
  EXPECT_EQ(group->GetContainer(TextureComponents::kCurrentId), TextureComponents::At(group, 3));
  checker->PrepareSampling();
  const struct {
    std::int32_t x, y;
    Color color;
  } cases[] = {{32, 32, {1, 0, 0, 1}}, {33, 32, {1, 1, 0, 1}}, {32, 33, {0, 1, 0, 1}}, {33, 33, {0, 0, 1, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x * 100 + c.y);
    ExpectColor(checker->SampleRaw(c.x / 64.0, c.y / 64.0, 0.5), c.color.red, c.color.green, c.color.blue);
  }
  EXPECT_EQ(checker->GetNativeSize().cx, 64);
}

TEST_F(CheckerTexture, MappedFieldsSpanTheirLinkedTextureAndEmptyWidthsStayFinite) {
  TextureChecker* checker = Make<TextureChecker>();
  auto* coordinates = MakePlain<CoordinateTexture>();
  DataContainer* group = checker->GetLevel2Attributes();
  // The u split moves to 0.25 while v keeps its split at 0.5, so fields 0 and 1 have different
  // widths and a wrong divisor shows up in one of them.
  group->SetFloat64(TextureChecker::kWidthUId, 0.25);
  for (std::int32_t i = 0; i < 2; ++i) {
    DataContainer* field = TextureComponents::At(group, i);
    field->SetInt32(TextureChecker::kTypeId, TextureChecker::kFieldTexture);
    LinkTo(field, TextureChecker::kTextureId, document, coordinates);
  }
  DataContainer* tinted = TextureComponents::At(group, 2);
  tinted->SetInt32(TextureChecker::kTypeId, TextureChecker::kFieldTinted);
  tinted->SetColor(TextureChecker::kColorId, Color{0.5, 1.0, 1.0, 1.0});
  LinkTo(tinted, TextureChecker::kTextureId, document, coordinates);
  checker->PrepareSampling();
  // Field 0 covers u from 0 to 0.25, so 0.125 maps to 0.125 / 0.25 = 0.5.
  EXPECT_NEAR(checker->SampleRaw(0.125, 0.25, 0.5).red, 0.5, 1e-12);
  // Field 1 covers u from 0.25 to 1, so 0.625 maps to (0.625 - 0.25) / 0.75 = 0.5.
  EXPECT_NEAR(checker->SampleRaw(0.625, 0.25, 0.5).red, 0.5, 1e-12);
  EXPECT_NEAR(checker->SampleRaw(0.125, 0.25, 0.5).green, 0.5, 1e-12) << "v spans field 0 too";
  // In field 2 both u and v map to 0.5, as (0.75 - 0.5) / 0.5 = 0.5, and w passes as 0.3. The tint
  // then multiplies each channel: 0.5 x 0.5 = 0.25, 0.5 x 1 = 0.5 and 0.3 x 1 = 0.3.
  ExpectColor(checker->SampleRaw(0.125, 0.75, 0.3), 0.25, 0.5, 0.3);
  TextureComponents::At(group, 0)->SetBool(TextureChecker::kMappingId, false);
  checker->PrepareSampling();
  EXPECT_NEAR(checker->SampleRaw(0.125, 0.25, 0.5).red, 0.125, 1e-12) << "unmapped: the checker's coordinates";

  // A width of 0 or 1 leaves fields with no extent, and mapping into those would divide by zero.
  // The sampled places include both borders, where such a field could still be picked.
  for (double width : {0.0, 1.0}) {
    SCOPED_TRACE(width);
    group->SetFloat64(TextureChecker::kWidthUId, width);
    group->SetFloat64(TextureChecker::kWidthVId, width);
    TextureComponents::At(group, 0)->SetBool(TextureChecker::kMappingId, true);
    checker->PrepareSampling();
    for (double u : {0.0, 0.5, 1.0}) {
      const Color c = checker->SampleRaw(u, u, 0.5);
      EXPECT_TRUE(std::isfinite(c.red) && std::isfinite(c.green)) << u;
    }
  }
  // A dangling link: black for a texture field, the colour for a tinted one.
  Library().RemoveObject(coordinates, nullptr);
  group->SetFloat64(TextureChecker::kWidthUId, 0.5);
  group->SetFloat64(TextureChecker::kWidthVId, 0.5);
  // The links are resolved again here, now that their target has left the store.
  checker->PrepareSampling();
  ExpectColor(checker->SampleRaw(0.1, 0.1, 0.5), 0, 0, 0);
  ExpectColor(checker->SampleRaw(0.1, 0.9, 0.5), 0.5, 1, 1);
}

TEST_F(CheckerTexture, OnlyTheFirstFourComponentsAreSampledAndMissingFieldsAreBlack) {
  TextureChecker* checker = Make<TextureChecker>();
  DataContainer* group = checker->GetLevel2Attributes();
  ListAction add;
  add.code = ListAction::kAdd;
  // The action goes through the same entry point as the panel's list, so it also moves the
  // selection to the new component and marks the texture for baking.
  checker->OnControlAction(TextureComponents::kListId, add);
  ASSERT_EQ(TextureComponents::Count(group), 5);
  EXPECT_EQ(group->GetInt32(TextureComponents::kSelectedIndexId), 4);
  const DataContainer* fifth = TextureComponents::At(group, 4);
  ExpectColor(fifth->GetColor(TextureChecker::kColorId), 1, 1, 1);
  EXPECT_EQ(fifth->GetInt32(TextureChecker::kTypeId), TextureChecker::kFieldColor);
  // A new component has its link entry from the start, even with nothing linked; LinkTo depends on
  // that entry being there.
  ASSERT_NE(fifth->GetLink(TextureChecker::kTextureId), nullptr);
  checker->PrepareSampling();
  // The upper right quarter still shows field 3's blue, not the white of the fifth component.
  ExpectColor(checker->SampleRaw(0.9, 0.9, 0.5), 0, 0, 1);
  EXPECT_EQ(checker->GetBakeState(), Texture::kBakeChanged) << "a list action bakes again";

  ListAction remove;
  remove.code = ListAction::kRemove;
  // Rows are removed from the highest down, because removing a lower one first would shift the
  // rows still to be removed.
  for (std::int32_t row : {4, 3, 2}) {
    remove.row = row;
    checker->OnControlAction(TextureComponents::kListId, remove);
  }
  ASSERT_EQ(TextureComponents::Count(group), 2);
  checker->PrepareSampling();
  ExpectColor(checker->SampleRaw(0.1, 0.1, 0.5), 1, 0, 0);
  // This place belongs to field 2, which was removed. The remaining fields do not stretch to fill
  // the gap.
  ExpectColor(checker->SampleRaw(0.1, 0.9, 0.5), 0, 0, 0);
  ExpectColor(checker->SampleRaw(0.9, 0.9, 0.5), 0, 0, 0);
  EXPECT_FALSE(checker->IsAttributeEnabled(TextureChecker::kTypeId)) << "no current component";
}

// The rules are asked of the checker but depend on the selected component, so changing that
// component's type directly is enough to change the answers. The type itself stays editable in
// each case; mapping follows the texture link, since it matters only where a texture is sampled.
TEST_F(CheckerTexture, TheEnabledRulesFollowTheCurrentComponentsType) {
  TextureChecker* checker = Make<TextureChecker>();
  DataContainer* current = TextureComponents::Selected(checker->GetLevel2Attributes());
  ASSERT_NE(current, nullptr);
  const struct {
    std::int32_t type;
    bool color, texture;
  } cases[] = {{0, false, true}, {1, true, false}, {2, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    current->SetInt32(TextureChecker::kTypeId, c.type);
    EXPECT_TRUE(checker->IsAttributeEnabled(TextureChecker::kTypeId));
    EXPECT_EQ(checker->IsAttributeEnabled(TextureChecker::kColorId), c.color);
    EXPECT_EQ(checker->IsAttributeEnabled(TextureChecker::kTextureId), c.texture);
    EXPECT_EQ(checker->IsAttributeEnabled(TextureChecker::kMappingId), c.texture);
  }
}

TEST_F(CheckerTexture, ACopiedCheckerEditsItsOwnList) {
  TextureChecker* checker = Make<TextureChecker>();
  test::SceneDocument other;
  auto* copy = static_cast<TextureChecker*>(checker->Duplicate(&other, nullptr, false));
  ASSERT_NE(copy, nullptr);
  DataContainer* copied = copy->GetLevel2Attributes();
  // The current entry refers to a component inside the same container tree. After copying it must
  // point at the copy's fourth component, or edits made in the copy's panel would land in the
  // source.
  EXPECT_EQ(copied->GetContainer(TextureComponents::kCurrentId), TextureComponents::At(copied, 3));
  ListAction add;
  add.code = ListAction::kAdd;
  copy->OnControlAction(TextureComponents::kListId, add);
  EXPECT_EQ(TextureComponents::Count(copied), 5);
  EXPECT_EQ(TextureComponents::Count(checker->GetLevel2Attributes()), 4) << "the original is untouched";
  // Undo swaps a snapshot in: the reference follows the restored tree.
  copied->SetInt32(TextureComponents::kSelectedIndexId, 1);
  // Writing the index alone does not move the current reference. This call looks it up again from
  // the stored index, here 1.
  copy->OnAttributesRestored(0);
  EXPECT_EQ(copied->GetContainer(TextureComponents::kCurrentId), TextureComponents::At(copied, 1));
  // Index 9 is beyond the five components, so the lookup ends in null instead of reading past the
  // list.
  copied->SetInt32(TextureComponents::kSelectedIndexId, 9);
  copy->OnPresetApplied();
  EXPECT_EQ(copied->GetContainer(TextureComponents::kCurrentId), nullptr);
}

// The chain is ramp into checker field 1 into tile. A change reported by the ramp alone has to
// travel over both links, the first of which lies in a component's container and not directly in
// the checker's own group.
TEST_F(CheckerTexture, AChangedInputBakesTheTexturesThatSampleIt) {
  TextureChecker* checker = Make<TextureChecker>();
  TextureTile* tile = Make<TextureTile>();
  TextureRamp* ramp = Make<TextureRamp>();
  DataContainer* field = TextureComponents::At(checker->GetLevel2Attributes(), 1);
  field->SetInt32(TextureChecker::kTypeId, TextureChecker::kFieldTexture);
  LinkTo(field, TextureChecker::kTextureId, document, ramp);
  LinkTo(tile->GetLevel2Attributes(), TextureTile::kInputId, document, checker);
  // The casts give the three pointers one common type, which a braced list in a range for needs.
  for (Texture* texture : {static_cast<Texture*>(checker), static_cast<Texture*>(tile), static_cast<Texture*>(ramp)})
    texture->InvalidateOrder();
  Library().Update();
  // The state is set to baked only after linking and updating, so that a changed state seen below
  // can come only from the ramp's report.
  for (Texture* texture : {static_cast<Texture*>(checker), static_cast<Texture*>(tile), static_cast<Texture*>(ramp)})
    texture->GetAttributes()->SetInt32(Texture::kBakeStateId, Texture::kBaked);
  ramp->GetLevel2Attributes()->SetInt32(TextureRamp::kTypeId, TextureRamp::kRadial);
  // Setting the attribute does not notify by itself here; this call reports the change and starts
  // the spread to the dependants.
  ramp->OnAttributesChanged(TextureRamp::kTypeId);
  EXPECT_EQ(ramp->GetBakeState(), Texture::kBakeChanged);
  EXPECT_EQ(checker->GetBakeState(), Texture::kBakeChanged) << "through a component's link";
  EXPECT_EQ(tile->GetBakeState(), Texture::kBakeChanged) << "and on through the checker";
}

class TileTexture : public TextureTest {};

// Mode 2 repeats but sends a value that is zero or a negative whole number to 1, while a positive
// whole number gives 0. Mode 3 runs back and forth: 1.25 gives 0.75 and 2.25 gives 0.25. Mode 1
// clamps to 0 and 1. Mode 0 and unknown modes such as 7 leave the value alone.
TEST_F(TileTexture, TheFourWrapModes) {
  const struct {
    std::int32_t mode;
    double in, out;
  } cases[] = {
      {2, 2.25, 0.25}, {2, 1.0, 0.0},   {2, 0.0, 1.0},   {2, -0.25, 0.75}, {2, -1.0, 1.0},
      {3, 1.25, 0.75}, {3, -0.25, 0.25}, {3, -0.75, 0.75}, {3, 0.5, 0.5},   {3, 2.25, 0.25},
      {1, -0.5, 0.0},  {1, 1.5, 1.0},   {1, 0.3, 0.3},   {0, 3.5, 3.5},    {7, -2.0, -2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode * 1000 + c.in);
    EXPECT_DOUBLE_EQ(TextureTile::Wrap(c.mode, c.in), c.out);
  }
  // 1e300 is an even whole number, so mirroring gives 0. Converting it to an integer type on the
  // way would be undefined behaviour.
  EXPECT_DOUBLE_EQ(TextureTile::Wrap(3, 1e300), 0.0) << "no integer conversion of a huge value";
}

TEST_F(TileTexture, ScalesOffsetsWrapsAndThenFlipsTheInputsCoordinates) {
  TextureTile* tile = Make<TextureTile>();
  auto* coordinates = MakePlain<CoordinateTexture>();
  DataContainer* group = tile->GetLevel2Attributes();
  tile->PrepareSampling();
  {
    SCOPED_TRACE("without input");
    ExpectColor(tile->SampleRaw(0.5, 0.5, 0.5), 0, 0, 0);
  }
  LinkTo(group, TextureTile::kInputId, document, coordinates);
  tile->PrepareSampling();
  {
    SCOPED_TRACE("defaults: 0 gives 1, 1 gives 0");
    ExpectColor(tile->SampleRaw(0.0, 1.0, 0.25), 1.0, 0.0, 0.25);
  }
  group->SetFloat64(TextureTile::kScaleUId, 4.0);
  group->SetFloat64(TextureTile::kOffsetVId, 0.5);
  group->SetInt32(TextureTile::kWrapVId, TextureTile::kWrapNone);
  group->SetBool(TextureTile::kFlipUId, true);
  group->SetBool(TextureTile::kFlipWId, true);
  tile->PrepareSampling();
  // For u, 0.3 x 4 = 1.2 wraps to 0.2 and flips to 0.8. For v, 0.75 + 0.5 = 1.25 stays, as its
  // wrapping is off. For w, 0.25 flips to 0.75.
  ExpectColor(tile->SampleRaw(0.3, 0.75, 0.25), 1.0 - 0.2, 1.25, 0.75, 1.0, 1e-12);
}

// The loop runs from first to second, on to checker field 0 and back to first. Preparing and
// sampling must both come to an end, from whichever member they start.
TEST_F(TileTexture, ALinkCycleFromAFileCountsAsNoInput) {
  TextureTile* first = Make<TextureTile>();
  TextureTile* second = Make<TextureTile>();
  TextureChecker* checker = Make<TextureChecker>();
  LinkTo(first->GetLevel2Attributes(), TextureTile::kInputId, document, second);
  LinkTo(second->GetLevel2Attributes(), TextureTile::kInputId, document, checker);
  DataContainer* field = TextureComponents::At(checker->GetLevel2Attributes(), 0);
  field->SetInt32(TextureChecker::kTypeId, TextureChecker::kFieldTexture);
  LinkTo(field, TextureChecker::kTextureId, document, first);
  for (Texture* texture : {static_cast<Texture*>(first), static_cast<Texture*>(second), static_cast<Texture*>(checker)})
    texture->PrepareSampling();
  // The place sampled lies in checker field 0, the field that closes the loop, so the checker
  // shows black too instead of one of its plain colours.
  for (Texture* texture : {static_cast<Texture*>(first), static_cast<Texture*>(second), static_cast<Texture*>(checker)})
    ExpectColor(texture->SampleRaw(0.1, 0.1, 0.5), 0, 0, 0);
  // The shortest loop is a texture linked to itself.
  TextureTile* self = Make<TextureTile>();
  LinkTo(self->GetLevel2Attributes(), TextureTile::kInputId, document, self);
  self->PrepareSampling();
  ExpectColor(self->SampleRaw(0.1, 0.1, 0.5), 0, 0, 0);
  // Breaking the cycle gives the chain its input back.
  field->SetInt32(TextureChecker::kTypeId, TextureChecker::kFieldColor);
  LinkTo(field, TextureChecker::kTextureId, document, nullptr);
  // All three are prepared again, since each took part in the loop. The red that comes back is
  // field 0's own colour, which the change of type had left in place.
  first->PrepareSampling();
  second->PrepareSampling();
  checker->PrepareSampling();
  ExpectColor(first->SampleRaw(0.1, 0.1, 0.5), 1, 0, 0);
}

class ColorMapTexture : public TextureTest {};

TEST_F(ColorMapTexture, BrightnessPicksAPlaceAlongTheMap) {
  TextureColorMap* colorMap = Make<TextureColorMap>();
  Texture* black = MakePlain<Texture>();
  TextureRamp* ramp = Make<TextureRamp>();
  DataContainer* group = colorMap->GetLevel2Attributes();
  colorMap->PrepareSampling();
  {
    SCOPED_TRACE("without source");
    ExpectColor(colorMap->SampleRaw(0.5, 0.5, 0.5), 0, 0, 0);
  }
  LinkTo(group, TextureColorMap::kSourceId, document, ramp);
  colorMap->PrepareSampling();
  // The ramp is prepared directly here, and the cases below, which use it as the map, prepare only
  // the colour map again.
  ramp->PrepareSampling();
  {
    SCOPED_TRACE("without map the source passes");
    ExpectColor(colorMap->SampleRaw(0.3, 0.5, 0.5), 0.3, 0.3, 0.3, 1.0, 1e-12);
  }
  LinkTo(group, TextureColorMap::kSourceId, document, black);
  LinkTo(group, TextureColorMap::kMapId, document, ramp);
  // The source is black, so phase alone sets the place. A place of 0 wraps to 1, hence the white
  // first case; 0.25 reads 0.25, or 0.75 when reversed. The ramp varies only along u, so direction
  // 1 giving 0.5 shows u held at the middle, and direction 3 giving 0 shows u held at the start.
  const struct {
    double phase;
    bool reverse;
    std::int32_t direction;
    double grey;
  } cases[] = {{0.0, false, 0, 1.0}, {0.25, false, 0, 0.25}, {0.25, true, 0, 0.75}, {0.25, false, 1, 0.5},
               {0.25, false, 3, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phase + c.direction + (c.reverse ? 10 : 0));
    group->SetFloat64(TextureColorMap::kPhaseId, c.phase);
    group->SetBool(TextureColorMap::kReverseId, c.reverse);
    group->SetInt32(TextureColorMap::kDirectionId, c.direction);
    colorMap->PrepareSampling();
    ExpectColor(colorMap->SampleRaw(0.7, 0.2, 0.5), c.grey, c.grey, c.grey, 1.0, 1e-12);
  }
  // White reaches just below a whole step: 3 x 0.3333333 = 0.9999999.
  group->SetFloat64(TextureColorMap::kPhaseId, 0.0);
  group->SetInt32(TextureColorMap::kDirectionId, 0);
  group->SetBool(TextureColorMap::kReverseId, false);
  TextureRamp* white = Make<TextureRamp>();
  // A type outside the known shapes reads the gradient at its start, so making the first key white
  // turns the whole ramp white.
  white->GetLevel2Attributes()->SetInt32(TextureRamp::kTypeId, 9);
  static_cast<CustomDataGradient*>(white->GetLevel2Attributes()->GetCustomData(TextureRamp::kGradientId))
      ->GetKeys()[0]
      ->color = Color{1, 1, 1, 1};
  white->PrepareSampling();
  LinkTo(group, TextureColorMap::kSourceId, document, white);
  colorMap->PrepareSampling();
  // With phase 0 the brightness is the place itself, and the grey ramp returns it unchanged. A
  // full 1.0 would be a whole step and could wrap to the other end.
  EXPECT_NEAR(colorMap->SampleRaw(0.5, 0.5, 0.5).red, 0.9999999, 1e-9);
}

}  // namespace
}  // namespace QEL
