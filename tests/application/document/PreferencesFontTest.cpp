/*
 * Checks a preferences page that keeps one font per slot, comparing the slot's stored attributes
 * with the GDI font made from them. The fixture registers the template, creates the attributes and
 * sets the default fonts, in that order, before a test body runs. The tests then change slot data
 * directly or pass in list actions and change notices as the panel would, and read the outcome
 * from the font handle. Storage is covered by writing the attributes to a memory stream and
 * loading them into a second page.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DocumentFixture.h"
#include "application/PreferencesFont.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/CustomDataFont.h"
#include "library/gui/Dialog.h"
#include "platform/gdi/Gdi.h"

namespace QEL::test {
namespace {

// The zero defaults are what a slot without a font or handle reports, so such a slot shows up as
// failed comparisons instead of uninitialised values.
struct FontFacts {
  std::u16string face;
  LONG weight = 0;
  LONG height = 0;
  bool italic = false;
  bool underline = false;
};

class PreferencesFontTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    // googletest skips the test body after a fatal failure in SetUp, so the bodies can use the
    // page's attributes without checking them.
    ASSERT_TRUE(PreferencesFont::RegisterTemplate());
    ASSERT_TRUE(page.CreateAttributes());
    page.SetDefaultFonts();
  }

  // What the GDI font of the slot was made from.
  FontFacts Facts(std::int32_t key) const {
    FontFacts facts;
    const CustomDataFont* font = page.GetFont(key);
    EXPECT_NE(font, nullptr) << std::hex << key;
    // EXPECT_NE above does not end the function, so the null case must still leave here before the
    // handle is used.
    if (!font || !font->GetHandle()) return facts;
    LOGFONTW record{};
    // GetObjectW returns the number of bytes it stored, so the full structure size means that all
    // the fields read below were filled.
    EXPECT_EQ(GetObjectW(font->GetHandle(), sizeof record, &record), static_cast<int>(sizeof record));
    for (const WCHAR* c = record.lfFaceName; *c && c < record.lfFaceName + LF_FACESIZE; ++c) {
      facts.face.push_back(static_cast<char16_t>(*c));
    }
    facts.weight = record.lfWeight;
    facts.height = record.lfHeight;
    facts.italic = record.lfItalic != 0;
    facts.underline = record.lfUnderline != 0;
    return facts;
  }

  PreferencesFont page;
};

TEST_F(PreferencesFontTest, DefaultSlots) {
  struct Case {
    std::int32_t key;
    std::u16string face;
    LONG weight, height;
    bool italic;
  };
  // Heights are positive, which GDI takes as cell height rather than character height. The keys
  // are not consecutive numbers, so they are looked up by value.
  const Case cases[] = {{0x2400, u"MS Sans Serif", 400, 8, false}, {0x2420, u"Arial", 700, 16, false},
                        {0x2520, u"Tahoma", 400, 13, true},        {0x2540, u"Tahoma", 700, 13, true},
                        {0x2800, u"Tahoma", 400, 13, false}};
  for (const Case& c : cases) {
    const FontFacts facts = Facts(c.key);
    EXPECT_EQ(facts.face, c.face);
    EXPECT_EQ(facts.weight, c.weight);
    EXPECT_EQ(facts.height, c.height);
    EXPECT_EQ(facts.italic, c.italic);
    EXPECT_FALSE(facts.underline);
  }
  for (std::int32_t i = 0; i < PreferencesFont::kSlotCount; ++i) ASSERT_NE(page.FindSlot(i), nullptr) << i;
  EXPECT_EQ(page.FindSlot(16), nullptr);
  EXPECT_EQ(page.FindSlot(-1), nullptr);
  // A key between two real ones yields no font, just as -1 does; there is no rounding to a
  // neighbouring slot.
  EXPECT_EQ(page.GetFont(0x2430), nullptr);
  EXPECT_EQ(page.GetFont(-1), nullptr);
  EXPECT_EQ(page.GetSelectedIndex(), -1);
  EXPECT_EQ(page.GetSelectedSlot(), nullptr);
  // A selected index of the wrong type counts as slot 0, unlike the untouched page above, which
  // has no selection at all.
  page.GetAttributes()->SetString(PreferencesFont::kSelectedIndexId, u"x");
  EXPECT_EQ(page.GetSelectedSlot(), page.FindSlot(0));
  const AttributeTemplate* font = page.GetTemplate();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->FindDescriptor(PreferencesFont::kHeightId)->GetMaximum(), 32.0);
}

TEST_F(PreferencesFontTest, SelectingARowBindsTheEditorToItsSlot) {
  // One select action has to do two things: store the row number and point the selection entry at
  // the container of that row's slot. The pointer compared below is the slot itself and not a
  // copy, so an edit made through the selection lands in the slot.
  page.OnControlAction(PreferencesFont::kListId, ListAction{ListAction::kSelect, 3});
  EXPECT_EQ(page.GetSelectedIndex(), 3);
  DataContainer* slot = page.FindSlot(3);
  const Data* reference = page.GetAttributes()->Find(PreferencesFont::kSelectedSlotId);
  ASSERT_NE(reference, nullptr);
  EXPECT_TRUE(reference->IsExternal());
  EXPECT_EQ(reference->GetContainer(), slot);
  // The slot still belongs to its own place in the page.
  EXPECT_EQ(slot->GetOwner(), page.GetAttributes()->Find(0x2500));
  // Moving the selection on replaces the reference to slot 3. If the entry owned its container,
  // this would destroy the slot, hence the check that slot 3 is still found.
  page.OnControlAction(PreferencesFont::kListId, ListAction{ListAction::kSelect, 4});
  EXPECT_EQ(page.GetAttributes()->Find(PreferencesFont::kSelectedSlotId)->GetContainer(), page.FindSlot(4));
  EXPECT_NE(page.FindSlot(3), nullptr);
}

// A row of the list edits its own slot while another one is selected.
TEST_F(PreferencesFontTest, EditsRebuildTheEditedSlot) {
  page.OnControlAction(PreferencesFont::kListId, ListAction{ListAction::kSelect, 0});
  // Slot 5 has key 0x2520, which starts with weight 400 and no underline.
  DataContainer* slot = page.FindSlot(5);
  slot->SetInt32(PreferencesFont::kWeightId, 700);
  slot->SetBool(PreferencesFont::kUnderlineId, true);
  // The notice names an attribute but no slot, so the page cannot assume that the selected slot 0
  // was edited. The underline had no notice of its own; it still arrives because the font is made
  // anew from the whole slot.
  page.OnAttributesChanged(PreferencesFont::kWeightId);
  EXPECT_EQ(Facts(0x2520).weight, 700);
  EXPECT_TRUE(Facts(0x2520).underline);
  EXPECT_EQ(Facts(0x2400).weight, 400);
}

TEST_F(PreferencesFontTest, FaceNamesThatDoNotFit) {
  DataContainer* slot = page.FindSlot(0);
  // LF_FACESIZE is 32 and includes the terminating zero, so 31 of the 40 characters remain.
  const std::u16string longFace(40, u'F');
  slot->SetString(PreferencesFont::kFaceId, String(longFace.c_str()));
  page.RebuildFont(slot);
  EXPECT_EQ(Facts(0x2400).face, longFace.substr(0, 31));
  // A number in place of the face name gives an empty face, while the other values of the slot
  // still reach the font, as the height of 8 shows.
  slot->SetInt32(PreferencesFont::kFaceId, 3);
  page.RebuildFont(slot);
  EXPECT_EQ(Facts(0x2400).face, u"");
  EXPECT_EQ(Facts(0x2400).height, 8);
}

// The page as the configuration file stores it: no font handles, the selection reference
// without its slot.
TEST_F(PreferencesFontTest, ReadBackFromItsRecord) {
  page.OnControlAction(PreferencesFont::kListId, ListAction{ListAction::kSelect, 2});
  // Height 20 and italic differ from this slot's defaults of 16 and upright, so finding them later
  // proves that they came from the stream and were not filled in again.
  page.FindSlot(2)->SetInt32(PreferencesFont::kHeightId, 20);
  page.FindSlot(2)->SetBool(PreferencesFont::kItalicId, true);
  MemoryStream stream;
  ASSERT_TRUE(page.GetAttributes()->Write(stream));
  // Writing leaves the position behind the last byte, so it must go back before the container is
  // read.
  stream.SetPosition(0);
  auto* stored = new DataContainer(stream);
  // An older file lacks a slot.
  PreferencesFont reread;
  reread.SetAttributes(stored);
  // Has to follow SetAttributes: the record carries no handles, and it is after this step that the
  // fonts must exist again.
  reread.OnAttributesRead();
  const CustomDataFont* font = reread.GetFont(0x2420);
  ASSERT_NE(font, nullptr);
  ASSERT_NE(font->GetHandle(), nullptr);
  LOGFONTW record{};
  GetObjectW(font->GetHandle(), sizeof record, &record);
  EXPECT_EQ(record.lfHeight, 20);
  EXPECT_EQ(record.lfWeight, 700);
  EXPECT_EQ(record.lfItalic, 1);
  EXPECT_EQ(reread.GetSelectedIndex(), 2);
  // All slots need a handle after reading, not just the edited one.
  for (std::int32_t i = 0; i < PreferencesFont::kSlotCount; ++i) {
    const CustomDataFont* slotFont = reread.GetFont(PreferencesFont::kDefaults[i].key);
    ASSERT_NE(slotFont, nullptr) << i;
    EXPECT_NE(slotFont->GetHandle(), nullptr) << i;
  }
}

TEST_F(PreferencesFontTest, MissingSlotsComeBackAfterReading) {
  auto* stored = new DataContainer(String(), -1);
  // This slot holds nothing but a face name. Its height of 13 and weight of 400 must come from the
  // defaults of key 0x2500, and the slot 0x2420, absent from the record, must return whole with 16
  // and 700.
  auto* slot = new DataContainer(String(), -1);
  slot->SetString(PreferencesFont::kFaceId, u"Arial");
  stored->SetContainer(0x2500, slot);
  page.SetAttributes(stored);
  page.OnAttributesRead();
  EXPECT_EQ(Facts(0x2500).face, u"Arial");
  EXPECT_EQ(Facts(0x2500).height, 13);
  EXPECT_EQ(Facts(0x2500).weight, 400);
  EXPECT_EQ(Facts(0x2420).weight, 700);
  EXPECT_EQ(Facts(0x2420).height, 16);
}

TEST_F(PreferencesFontTest, WeightComboChoosesTheSlotsWeight) {
  ComboItems combo;
  ASSERT_TRUE(page.FillCombo(PreferencesFont::kWeightId, page.FindSlot(1), combo));
  ASSERT_EQ(combo.items.GetCount(), 9);
  EXPECT_EQ(combo.items[0].value, 100);
  EXPECT_EQ(combo.items[8].value, 900);
  // The selection is an index into the items, not a weight, so the weight is looked up through it.
  EXPECT_EQ(combo.items[combo.selected].value, 700);
  // 450 lies between two offered weights; the combo then selects nothing instead of the nearest
  // one. Reusing the filled combo also shows that the old selection is replaced.
  page.FindSlot(1)->SetInt32(PreferencesFont::kWeightId, 450);
  page.FillCombo(PreferencesFont::kWeightId, page.FindSlot(1), combo);
  EXPECT_EQ(combo.selected, -1);
  EXPECT_FALSE(page.FillCombo(PreferencesFont::kHeightId, page.FindSlot(1), combo));
}

TEST_F(PreferencesFontTest, ListRowsBindEachSlot) {
  page.OnControlAction(PreferencesFont::kListId, ListAction{ListAction::kSelect, 6});
  ListContent list;
  ASSERT_TRUE(page.FillList(PreferencesFont::kListId, list));
  ASSERT_EQ(list.columns.GetCount(), 6);
  EXPECT_EQ(list.columns[0].width, 120);
  EXPECT_EQ(list.columns[5].width, 64);
  EXPECT_EQ(list.GetRowCount(), 16);
  EXPECT_EQ(list.selectedRow, 6);
  // Cells are bound to the slot of their own row, here 3, although row 6 is selected; this is what
  // lets a row be edited without selecting it.
  EXPECT_EQ(list.GetCell(3, 2)->data, page.FindSlot(3));
  EXPECT_EQ(list.GetCell(3, 2)->kind, ControlKind::Combo);
  EXPECT_NE(list.GetCell(3, 2)->range, nullptr);
  EXPECT_EQ(list.GetCell(3, 1)->range, nullptr);
  EXPECT_EQ(list.GetCell(15, 4)->kind, ControlKind::CheckBox);
  EXPECT_EQ(list.GetCell(15, 4)->option, 2);
  // Rows run from 0 to 15, so 16 is the first one past the end.
  EXPECT_EQ(list.GetCell(16, 0), nullptr);
  EXPECT_FALSE(page.FillList(0x2210, list));
}

TEST_F(PreferencesFontTest, PanelRows) {
  // The caller owns the returned dialog.
  std::unique_ptr<Dialog> dialog(page.BuildDialog(nullptr, nullptr));
  ASSERT_NE(dialog, nullptr);
  ExpectRows(*dialog, {
      {ControlKind::Group, 0x2A00},    {ControlKind::List, 0x2200},     {ControlKind::Group, 0x2220},
      {ControlKind::Edit, 0x1010},     {ControlKind::Combo, 0x1020},    {ControlKind::Edit, 0x1030},
      {ControlKind::CheckBox, 0x1040}, {ControlKind::CheckBox, 0x1050}, {ControlKind::FontPreview, 0x10A0},
  }, PreferencesFont::kClassId);
  // These numbers are positions in the table above: 1 is the list, 2 the inner group, 3 the first
  // edit and 8 the preview. A row inserted earlier shifts them.
  EXPECT_EQ(dialog->GetRow(1)->GetKindNumber(0), 280);
  EXPECT_EQ(dialog->GetRow(2)->GetKindNumber(0), Dialog::kGroupSubContainer);
  EXPECT_EQ(dialog->GetRow(3)->GetKindNumber(0), Dialog::kEditFont);
  EXPECT_EQ(dialog->GetRow(8)->GetKindNumber(0), 48);
}

}  // namespace
}  // namespace QEL::test
