/*
 * Checks how the font library turns name and file pairs into entries, sorts them and finds faces
 * by name and style. The first two tests call static functions on data made here and need no
 * fonts. The other two build a library from the installed fonts and expect the DejaVu families,
 * the last one the Liberation families as well. Lookups give shared font objects, and a font's
 * kerning offset depends on the glyphs requested from it before, so the order of those calls
 * matters.
 */
#include <gtest/gtest.h>

#include "library/core/Array.h"
#include "library/core/String.h"
#include "library/image/fonts/FontLibrary.h"
#include "library/image/fonts/GlyphOutline.h"

using namespace QEL;

// The suffix in parentheses and the style words leave the face name, and ' & ' splits a
// collection's name into one entry per face, numbered from 0. An .otf file yields no entry at all.
TEST(FontLibrary, ValuesBecomeEntries) {
  struct Expected {
    const char16_t* face;
    const char16_t* file;
    // In these cases `kind` is 0 for a TrueType .ttf, 1 for an OpenType .ttf and 2 for a .ttc;
    // `style` is 3 for bold and italic together.
    std::int32_t faceIndex, kind, style;
  };
  struct Case {
    const char16_t* name;
    const char16_t* data;
    std::vector<Expected> entries;
  } cases[] = {
      {u"Arial (TrueType)", u"arial.ttf", {{u"Arial", u"arial.ttf", 0, 0, 0}}},
      {u"Arial Bold Italic (TrueType)", u"ARIALBI.TTF", {{u"Arial", u"arialbi.ttf", 0, 0, 3}}},
      {u"Cambria & Cambria Math (TrueType)",
       u"cambria.ttc",
       {{u"Cambria", u"cambria.ttc", 0, 2, 0}, {u"Cambria Math", u"cambria.ttc", 1, 2, 0}}},
      {u"Gabriola (OpenType)", u"gabriola.ttf", {{u"Gabriola", u"gabriola.ttf", 0, 1, 0}}},
      {u"Source Sans (OpenType)", u"source.otf", {}},
  };
  for (const Case& c : cases) {
    ArrayPtr<FontEntry> entries;
    FontLibrary::ParseFontValue(c.name, c.data, entries);
    // The count must hold before the loop, which indexes the expected entries by the parsed ones.
    ASSERT_EQ(entries.GetCount(), static_cast<std::int32_t>(c.entries.size()));
    for (std::int32_t i = 0; i < entries.GetCount(); ++i) {
      const Expected& e = c.entries[static_cast<std::size_t>(i)];
      EXPECT_EQ(entries[i]->faceName, String(e.face));
      EXPECT_EQ(entries[i]->fileName, String(e.file));
      // Only `fileName` is put in lower case; `path` keeps the value as given, so ARIALBI.TTF
      // stays in capitals there.
      EXPECT_EQ(entries[i]->path, String(c.data));
      EXPECT_EQ(entries[i]->faceIndex, e.faceIndex);
      EXPECT_EQ(entries[i]->kind, e.kind);
      EXPECT_EQ(entries[i]->style, e.style);
    }
  }
}

TEST(FontLibrary, EntriesSortByUnitsWithPrefixesFirst) {
  // The names arrive unsorted and include prefixes of each other, such as 'M' with 'Ma' and 'Mb',
  // and a pair that differs only in case.
  const char16_t* names[] = {u"Verdana", u"arial", u"Arial", u"Arial Black", u"Z", u"A", u"Courier", u"B", u"M",
                             u"Ma", u"Mb", u"Tahoma", u"Georgia", u"Impact"};
  ArrayPtr<FontEntry> entries;
  for (const char16_t* name : names) {
    auto* entry = new FontEntry;
    entry->faceName = name;
    entries.Add(entry);
  }
  FontLibrary::SortFontEntries(entries.GetItems(), entries.GetCount());
  for (std::int32_t i = 1; i < entries.GetCount(); ++i)
    EXPECT_TRUE(String::CompareLess(entries[i - 1]->faceName, entries[i]->faceName) ||
                entries[i]->faceName.GetLength() > entries[i - 1]->faceName.GetLength())
        << i;
  // The order goes by code unit: 'a' is 0x61, above 'Z' at 0x5A, so the one lower-case name comes
  // last.
  EXPECT_EQ(entries[entries.GetCount() - 1]->faceName, String(u"arial"));  // lower case sorts after 'Verdana'
}

TEST(FontLibrary, InstalledFacesResolveByNameAndStyle) {
  FontLibrary library;
  ASSERT_GT(library.GetEntryCount(), 0);
  Font* regular = library.GetFont(u"DejaVu Sans", false, false);
  Font* bold = library.GetFont(u"DejaVu Sans", true, false);
  ASSERT_NE(regular, nullptr);
  ASSERT_NE(bold, nullptr);
  EXPECT_NE(regular, bold);
  // Comparing pointers shows that a repeated request gives the same object, not an equal copy.
  EXPECT_EQ(library.GetFont(u"DejaVu Sans", false, false), regular);  // from the cache
  EXPECT_EQ(library.GetFont(u"dejavu sans", false, false), nullptr);  // names are case-sensitive
  EXPECT_NE(library.GetFont(u"Arial", false, false), nullptr);        // a stand-in face

  const GlyphOutline* a = regular->GetGlyph(u'A');
  ASSERT_NE(a, nullptr);
  EXPECT_GT(a->GetContourCount(), 0);
  EXPECT_DOUBLE_EQ(regular->GetScale(), 1.0 / 2048);
  // `GetKerningOffset` takes no glyph, so it relies on the preceding `GetGlyph`. After the first
  // glyph, 'A', the offset only cancels its left edge, in em units; after 'V' it is measured from
  // the x passed in.
  EXPECT_DOUBLE_EQ(regular->GetKerningOffset(123.0), -(a->xMin / 2048));  // the first ignores x
  regular->GetGlyph(u'V');
  EXPECT_GT(regular->GetKerningOffset(0.0), 0.0);
  EXPECT_NE(regular->GetGlyph(-5), nullptr);  // character 0 gives glyph 0
}

TEST(FontLibrary, InstalledFacesHaveOneEntryPerFamilyAndStyle) {
  FontLibrary library;
  ASSERT_GT(library.GetEntryCount(), 0);
  // Starting j at i + 1 compares each pair once and no entry with itself.
  for (std::int32_t i = 0; i < library.GetEntryCount(); ++i)
    for (std::int32_t j = i + 1; j < library.GetEntryCount(); ++j) {
      const FontEntry& a = library.GetEntry(i);
      const FontEntry& b = library.GetEntry(j);
      EXPECT_FALSE(a.faceName == b.faceName && a.style == b.style)
          << a.faceName.ToUtf8() << " style " << a.style << ": " << a.path.ToUtf8() << " and " << b.path.ToUtf8();
    }

  struct Case {
    const char16_t* face;
    std::int32_t style;
    // The leading slash makes the suffix match a whole file name, so '/DejaVuSans.ttf' cannot be
    // met by a longer name that merely ends in the same letters.
    const char* file;
  } cases[] = {
      {u"DejaVu Sans", 0, "/DejaVuSans.ttf"},
      {u"DejaVu Sans", FontEntry::StyleBold, "/DejaVuSans-Bold.ttf"},
      {u"DejaVu Sans", FontEntry::StyleItalic, "/DejaVuSans-Oblique.ttf"},
      {u"DejaVu Sans", FontEntry::StyleBold | FontEntry::StyleItalic, "/DejaVuSans-BoldOblique.ttf"},
      {u"DejaVu Serif", 0, "/DejaVuSerif.ttf"},
      {u"DejaVu Serif", FontEntry::StyleBold | FontEntry::StyleItalic, "/DejaVuSerif-BoldItalic.ttf"},
      {u"DejaVu Sans Condensed", 0, "/DejaVuSansCondensed.ttf"},
      {u"DejaVu Sans Condensed", FontEntry::StyleBold, "/DejaVuSansCondensed-Bold.ttf"},
      {u"DejaVu Serif Condensed", FontEntry::StyleItalic, "/DejaVuSerifCondensed-Italic.ttf"},
      {u"DejaVu Sans Light", 0, "/DejaVuSans-ExtraLight.ttf"},
      {u"Liberation Sans", 0, "/LiberationSans-Regular.ttf"},
      {u"Liberation Sans", FontEntry::StyleBold, "/LiberationSans-Bold.ttf"},
      {u"Liberation Serif", FontEntry::StyleItalic, "/LiberationSerif-Italic.ttf"},
      {u"Liberation Mono", FontEntry::StyleBold | FontEntry::StyleItalic, "/LiberationMono-BoldItalic.ttf"},
  };
  for (const Case& c : cases) {
    const FontEntry* found = nullptr;
    // The search stops at the first match, which is the only one as long as the uniqueness check
    // above holds.
    for (std::int32_t i = 0; i < library.GetEntryCount() && !found; ++i) {
      const FontEntry& entry = library.GetEntry(i);
      if (entry.faceName == String(c.face) && entry.style == c.style) found = &entry;
    }
    ASSERT_NE(found, nullptr) << String(c.face).ToUtf8() << " style " << c.style;
    EXPECT_TRUE(found->path.ToUtf8().ends_with(c.file)) << found->path.ToUtf8();
  }
}
