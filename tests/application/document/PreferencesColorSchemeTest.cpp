/*
 * Checks the colour scheme page of the preferences: its default colours, its lookup rules, the
 * repair of stored pages and the panel that edits it. The page's attributes hold one container per
 * scheme, with colours stored by key; GetColor and GetColorRef read scheme 0x100, while 0x101 and
 * 0x102 are reached through the container itself. The fixture registers the template, creates the
 * attributes and fills in the defaults, in that order. Tests then change a scheme or replace the
 * whole attribute container to imitate a page read from a file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "DocumentFixture.h"
#include "application/PreferencesColorScheme.h"
#include "library/data/AttributeTemplate.h"
#include "library/gui/Dialog.h"

namespace QEL::test {
namespace {

class PreferencesColorSchemeTest : public DocumentFixture {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on the
  // schemes being there.
  void SetUp() override {
    DocumentFixture::SetUp();
    ASSERT_TRUE(PreferencesColorScheme::RegisterTemplate());
    ASSERT_TRUE(page.CreateAttributes());
    page.SetDefaultColors();
  }

  // Looks the scheme up anew on each call, because SetAttributes replaces the container that an
  // earlier result came from.
  DataContainer* Scheme(std::int32_t id) const { return page.GetAttributes()->GetContainer(id); }
  // The tree counts its header with the values.
  static std::int32_t ValueCount(const DataContainer* container) { return container->GetTreeCount() - 1; }

  // Compares doubles exactly, so expected values are written as the same quotient, such as 48 /
  // 255.0, and not as a rounded decimal.
  static void ExpectColor(const Color& actual, double red, double green, double blue, double alpha) {
    EXPECT_EQ(actual.red, red);
    EXPECT_EQ(actual.green, green);
    EXPECT_EQ(actual.blue, blue);
    EXPECT_EQ(actual.alpha, alpha);
  }

  PreferencesColorScheme page;
};

TEST_F(PreferencesColorSchemeTest, DefaultTables) {
  ASSERT_NE(Scheme(0x100), nullptr);
  EXPECT_EQ(ValueCount(Scheme(0x100)), PreferencesColorScheme::kDefaultKeyCount);
  EXPECT_EQ(ValueCount(Scheme(0x101)), PreferencesColorScheme::kSecondSchemeKeyCount);
  EXPECT_EQ(ValueCount(Scheme(0x102)), PreferencesColorScheme::kSecondSchemeKeyCount);
  // The three values are the schemes 0x100, 0x101 and 0x102.
  EXPECT_EQ(ValueCount(page.GetAttributes()), 3);
  ExpectColor(page.GetColor(0x1100), 48 / 255.0, 48 / 255.0, 48 / 255.0, 1.0);
  ExpectColor(page.GetColor(0x1460), 48 / 255.0, 96 / 255.0, 64 / 255.0, 1.0);
  ExpectColor(page.GetColor(0x8120), 0.3, 0.7, 0.7, 1.0);
  ExpectColor(page.GetColor(0xE920), 1.0, 240 / 255.0, 64 / 255.0, 1.0);
  // The same key holds another colour in scheme 0x101, which shows that GetColor above did not
  // read from there.
  ExpectColor(Scheme(0x101)->GetColor(0x1100), 0.5, 0.6, 0.7, 1.0);
  ExpectColor(Scheme(0x102)->GetColor(0x1D50), 1.0, 0.9, 0.8, 1.0);
  // Keys without a second-scheme colour are absent there, not black.
  EXPECT_EQ(Scheme(0x101)->Find(0x1610), nullptr);
  EXPECT_EQ(Scheme(0x101)->Find(0x1A00), nullptr);
  EXPECT_EQ(page.GetClassName(), String(u"PreferencesColorScheme"));
  EXPECT_EQ(page.GetTemplateClassId(), 0x8100);
}

TEST_F(PreferencesColorSchemeTest, MissingKeysAndAMissingScheme) {
  ExpectColor(page.GetColor(0x1108), 0, 0, 0, 0);
  ExpectColor(page.GetColor(-1), 0, 0, 0, 0);
  // A value of another type under a colour key counts as missing and gives the all-zero colour.
  Scheme(0x100)->SetInt32(0x1200, 7);
  ExpectColor(page.GetColor(0x1200), 0, 0, 0, 0);
  EXPECT_EQ(page.GetColorRef(0x1200), 0u);
  // A Win32 colour value keeps red in the lowest byte: 0xD08010 is red 0x10, green 0x80 and blue
  // 0xD0.
  EXPECT_EQ(page.GetColorRef(0x2120), 0xD08010u);
  // Stored values outside 0..1 are clamped.
  Scheme(0x100)->SetColor(0x1300, Color{2.0, -1.0, std::nan(""), 1.0});
  // Red 2.0 is cut to 1.0 and gives 0xFF; -1.0 and the NaN both give 0.
  EXPECT_EQ(page.GetColorRef(0x1300), 0x0000FFu);
  Scheme(0x100)->SetColor(0x1300, Color{0.5, 1.0, 0.0, 1.0});
  // 0.5 * 255 is 127.5 and rounds up to 0x80; truncation would give 0x7F.
  EXPECT_EQ(page.GetColorRef(0x1300), 0x00FF80u);
  // A page read from a file without scheme 0x100 turns every colour red.
  auto* withoutInUse = new DataContainer(String(), -1);
  // Cloned because the original scheme belongs to the container that SetAttributes is about to
  // replace.
  withoutInUse->SetContainer(0x101, Scheme(0x101)->Clone());
  page.SetAttributes(withoutInUse);
  // 0x1108 is red here too, though a missing key gave the all-zero colour above: the missing
  // scheme is decided before the key is looked up.
  for (std::int32_t key : {0x1100, 0x1108, 0x2200, 0xE920}) {
    ExpectColor(page.GetColor(key), 1, 0, 0, 1);
    EXPECT_EQ(page.GetColorRef(key), 0x0000FFu);
  }
}

TEST_F(PreferencesColorSchemeTest, SetSchemeColorCreatesTheSchemeWhenMissing) {
  page.SetSchemeColor(0x100, 0x1100, Color{0.25, 0.5, 0.75, 1.0});
  ExpectColor(page.GetColor(0x1100), 0.25, 0.5, 0.75, 1.0);
  // Writing to one scheme must leave the same key in the others alone.
  ExpectColor(Scheme(0x101)->GetColor(0x1100), 0.5, 0.6, 0.7, 1.0);
  page.SetSchemeColor(0x177, 0x10, Color{1, 1, 1, 1});
  ASSERT_NE(Scheme(0x177), nullptr);
  ExpectColor(Scheme(0x177)->GetColor(0x10), 1, 1, 1, 1);
}

// A stored page of an older program lacks keys, or a whole scheme: the defaults come back
// for those only.
TEST_F(PreferencesColorSchemeTest, RestoringMissingDefaultsKeepsStoredColours) {
  auto* stored = new DataContainer(String(), -1);
  auto* inUse = new DataContainer(String(), -1);
  // Differs from the default of 48 / 255.0 for this key, so an overwritten value would be noticed.
  inUse->SetColor(0x1100, Color{0.1, 0.2, 0.3, 1.0});
  stored->SetContainer(0x100, inUse);
  page.SetAttributes(stored);
  ExpectColor(page.GetColor(0x2200), 0, 0, 0, 0);
  // Fills the gaps. Until this call the key 0x2200 is simply missing, as the line before shows.
  page.OnAttributesRead();
  ExpectColor(page.GetColor(0x1100), 0.1, 0.2, 0.3, 1.0);
  ExpectColor(page.GetColor(0x2200), 32 / 255.0, 32 / 255.0, 32 / 255.0, 1.0);
  // The stored colour counts as one of the default keys, so the total matches the full table with
  // nothing added twice.
  EXPECT_EQ(ValueCount(Scheme(0x100)), PreferencesColorScheme::kDefaultKeyCount);
  ASSERT_NE(Scheme(0x102), nullptr);
  EXPECT_EQ(ValueCount(Scheme(0x102)), PreferencesColorScheme::kSecondSchemeKeyCount);
}

TEST_F(PreferencesColorSchemeTest, PanelRowsEditSchemeInUseOnly) {
  std::unique_ptr<Dialog> dialog(page.BuildDialog(nullptr, nullptr));
  ASSERT_NE(dialog, nullptr);
  std::int32_t colourRows = 0;
  std::vector<std::int32_t> sections;
  for (std::int32_t i = 0; i < dialog->GetRowCount(); ++i) {
    const Control* row = dialog->GetRow(i);
    EXPECT_EQ(row->GetBinding().classId, 0x8100);
    if (row->GetKind() == ControlKind::Color) {
      ++colourRows;
      // Colour rows are bound to the scheme's own container and the other rows to the page's
      // attributes, so editing a colour cannot touch 0x101 or 0x102.
      EXPECT_EQ(row->GetBinding().data, Scheme(0x100)) << std::hex << row->GetAttributeId();
      EXPECT_NE(Scheme(0x100)->Find(row->GetAttributeId()), nullptr) << std::hex << row->GetAttributeId();
    } else {
      EXPECT_EQ(row->GetBinding().data, page.GetAttributes());
      if (row->GetKind() == ControlKind::Section) sections.push_back(row->GetAttributeId());
    }
  }
  EXPECT_EQ(colourRows, PreferencesColorScheme::kRowCount);
  EXPECT_EQ(sections, (std::vector<std::int32_t>{0x1000, 0x1010, 0x1020, 0x1030, 0x1050}));
  EXPECT_EQ(dialog->GetRow(0)->GetAttributeId(), 0x900);
  // The interface section lists 0x1190 before 0x1170 and 0x1180.
  EXPECT_EQ(dialog->GetRow(9)->GetAttributeId(), 0x1190);
  EXPECT_EQ(dialog->GetRow(10)->GetAttributeId(), 0x1170);
  for (std::int32_t i = 0; i < dialog->GetRowCount(); ++i) {
    const std::int32_t key = dialog->GetRow(i)->GetAttributeId();
    // These keys must have no row in the panel, even where the scheme holds a colour for them.
    EXPECT_FALSE(key == 0x1610 || (key >= 0x1B00 && key <= 0x1CD0)) << std::hex << key;
  }
  // With no scheme in the attributes the dialog is still built, but row 2 has no container to
  // edit.
  page.SetAttributes(new DataContainer(String(), -1));
  std::unique_ptr<Dialog> unbound(page.BuildDialog(nullptr, nullptr));
  EXPECT_EQ(unbound->GetRow(2)->GetBinding().data, nullptr);
}

}  // namespace
}  // namespace QEL::test
