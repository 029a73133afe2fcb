// The text classes over fonts whose files are damaged: a configuration of the system's font
// list that holds only copies of Liberation Serif with scrambled metrics, glyph data or
// units per em, each under a name of its own. Every build gives a sound result, empty when
// the font is refused. The font list is read once per process, so the test sets it up
// before anything reads it; run in the sanitizer build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../GeneratorFixture.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/image/fonts/FontLibrary.h"
#include "library/nodes/curves/NodeCurve.h"
#include "library/nodes/curves/NodeCurveText.h"
#include "library/nodes/generators/NodeSurfacePolyText.h"

namespace QEL::test {
namespace {

namespace fs = std::filesystem;

// One intact font is the source of every damaged one. Before the first test the suite reads it,
// gives each copy a new name and one kind of damage, writes the copies to a temporary folder and
// points Fontconfig there through the environment. Only then does the first set-up create the font
// library, which all later tests of the process share. The test picks each copy by its face name
// and builds a text surface and a text curve with it.
const char kOriginal[] = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

std::uint32_t Read32(const std::vector<char>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // Font files store numbers with the high byte first: 00 00 01 2C is 300. The cast matters where
  // char is signed, since a byte such as FF would otherwise extend to -1 and set all the higher
  // bits.
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// Offset and length of the table; 0 and 0 when the file has none.
std::pair<std::size_t, std::size_t> FindTable(const std::vector<char>& bytes, const char* tag) {
  const std::size_t tables = static_cast<std::uint8_t>(bytes[4]) << 8 | static_cast<std::uint8_t>(bytes[5]);
  for (std::size_t i = 0; i < tables; ++i) {
    // The table directory follows a 12-byte header in records of 16 bytes: tag, checksum, offset
    // and length, four bytes each. The third record therefore starts at 44, with its offset at 52
    // and its length at 56.
    const std::size_t record = 12 + 16 * i;
    if (std::string(&bytes[record], 4) == tag) return {Read32(bytes, record + 8), Read32(bytes, record + 12)};
  }
  return {0, 0};
}

// Every name "Liberation Serif" of the file, in one-byte and in UTF-16 form, renamed.
void Rename(std::vector<char>& bytes, const std::string& name) {
  // The new name must have exactly these 16 characters. The loop reads name by the same index, and
  // an equal length keeps every table where the directory says it is.
  const std::string from = "Liberation Serif";
  std::string wideFrom, wideTo;
  for (std::size_t i = 0; i < from.size(); ++i) {
    // For plain letters, UTF-16 with the high byte first is a zero byte before each letter. The
    // zero is made with an explicit length because a literal "\0" would convert to an empty
    // string.
    wideFrom += std::string(1, '\0') + from[i];
    wideTo += std::string(1, '\0') + name[i];
  }
  std::string text(bytes.begin(), bytes.end());
  for (const auto& [a, b] : {std::pair{from, name}, std::pair{wideFrom, wideTo}})
    for (std::size_t at = text.find(a); at != std::string::npos; at = text.find(a, at + 1)) text.replace(at, a.size(), b);
  bytes.assign(text.begin(), text.end());
}

// Overwrites every step-th byte of the table with a pseudo-random one.
void Scramble(std::vector<char>& bytes, const char* tag, std::size_t step) {
  const auto [offset, length] = FindTable(bytes, tag);
  // The fixed seed gives the same damage on every run, so a failure can be repeated. A table that
  // is missing has length 0 and is left alone.
  std::uint32_t state = 12345;
  // A step of 1 replaces the whole table, while 7 leaves six bytes of every seven intact, so much
  // of the data still looks plausible to a reader.
  for (std::size_t i = 0; i < length; i += step) {
    state = state * 1103515245u + 12345u;
    // Bits 16 to 23 are taken because the lowest bits of such a generator repeat after very few
    // steps.
    bytes[offset + i] = static_cast<char>(state >> 16);
  }
}

class DamagedFontTest : public GeneratorTest {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp writes the final name into its argument, so this has to be a modifiable array.
    char pattern[] = "/tmp/vantor-fonts-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    std::ifstream in(kOriginal, std::ios::binary);
    ASSERT_TRUE(in) << "fonts-liberation2 is not installed";
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::vector<char> original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::create_directories(folder / "fonts");
    struct Variant {
      const char* name;
      void (*damage)(std::vector<char>&);
    } variants[] = {
        {"Liberation Warpd", [](std::vector<char>& b) { Scramble(b, "hmtx", 1); }},
        {"Liberation Brokn", [](std::vector<char>& b) { Scramble(b, "glyf", 7); }},
        {"Liberation Zeroo",
         [](std::vector<char>& b) {
           // The units per em are two bytes at offset 18 of the head table. Zero is the value that
           // coordinates would be divided by when they are scaled.
           const std::size_t unitsPerEm = FindTable(b, "head").first + 18;
           b[unitsPerEm] = 0;
           b[unitsPerEm + 1] = 0;
         }},
        {"Liberation Tinyy",
         [](std::vector<char>& b) {
           // One unit per em is not zero, so the division works, but an advance of 1,000 units
           // becomes 1,000 times the text size.
           const std::size_t unitsPerEm = FindTable(b, "head").first + 18;
           b[unitsPerEm] = 0;
           b[unitsPerEm + 1] = 1;
         }},
    };
    for (const Variant& variant : variants) {
      // Each variant starts from a fresh copy, so the damage does not add up.
      std::vector<char> bytes = original;
      Rename(bytes, variant.name);
      variant.damage(bytes);
      std::ofstream out(folder / "fonts" / (std::string(variant.name) + ".ttf"), std::ios::binary);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::ofstream config(folder / "fonts.conf");
    // The only font folder listed is the temporary one, so no installed font can stand in for a
    // refused copy. The cache is kept there too and goes when the folder is removed.
    config << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n  <dir>"
           << (folder / "fonts").string() << "</dir>\n  <cachedir>" << (folder / "cache").string()
           << "</cachedir>\n</fontconfig>\n";
    // Closing writes out the buffered text, so the file is complete before its path is published.
    config.close();
    setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
  }

  static void TearDownTestSuite() {
    // The overload with an error code does not throw, so a failed clean-up cannot fail the suite.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  void SetUp() override {
    GeneratorTest::SetUp();
    if (!FindClassInfo(NodeCurve::kClassId))
      RegisterClass(u"NodeCurve", u"Curve", NodeCurve::kClassId, -1, NodeCurve::New, NodeCurve::RegisterTemplate);
    RegisterGenerator(u"NodeSurfacePolyText", u"Poly Text", NodeSurfacePolyText::kClassId, 0x1237,
                      NodeSurfacePolyText::New, NodeSurfacePolyText::RegisterTemplate);
    if (!FindClassInfo(NodeCurveText::kClassId))
      RegisterClass(u"NodeCurveText", u"Text Curves", NodeCurveText::kClassId, 0x1276, NodeCurveText::New,
                    NodeCurveText::RegisterTemplate);
    // Created on the first pass through here, after the suite's set-up has set the variable; an
    // object at namespace scope would be created before it. It is never deleted, so the pointer
    // given to the program stays valid to the end of the process.
    static FontLibrary* const fonts = new FontLibrary;
    TestProgram().fonts = fonts;
  }

  static fs::path folder;
};

fs::path DamagedFontTest::folder;

TEST_F(DamagedFontTest, TextOfADamagedFontIsSoundOrEmpty) {
  // With an empty font list every build could come out empty and still pass as sound.
  ASSERT_GT(TestProgram().fonts->GetEntryCount(), 0);
  // The last face is not in the folder, which covers a name that the list does not know.
  for (const char16_t* face : {u"Liberation Warpd", u"Liberation Brokn", u"Liberation Zeroo", u"Liberation Tinyy",
                               u"Times New Roman"}) {
    auto* surface = static_cast<NodeSurfacePolyText*>(document.Add(NodeSurfacePolyText::kClassId));
    Values(surface).SetString(NodeSurfacePolyText::kFaceId, face);
    // The text goes beyond plain letters: an accented one, and a Chinese character for which
    // Liberation Serif has no glyph.
    Values(surface).SetString(NodeSurfacePolyText::kTextId, u"Text of damaged fonts 0123 \u00E9\u4E2D");
    std::unique_ptr<CustomDataSurfacePoly> mesh = Build(surface);
    EXPECT_TRUE(IsSound(*mesh)) << String(face).ToUtf8();
    // Scrambled metrics still load: the letters are built wherever the pen puts them.
    if (String(face) == String(u"Liberation Warpd")) {
      EXPECT_GT(mesh->GetFaces().GetCount(), 0);
    }

    auto* curve = static_cast<NodeCurveText*>(document.Add(NodeCurveText::kClassId));
    // Choosing a font must succeed even when its file turns out to be unusable; the refusal shows
    // later, as an empty result.
    ASSERT_TRUE(curve->SetFont(face, false, false));
    curve->GetLevel3Attributes()->SetString(NodeCurveText::kTextId, u"Text of damaged fonts");
    std::unique_ptr<CustomData> built(curve->BuildGeometry(true));
    ASSERT_NE(built, nullptr);
    const CustomDataCurve& outlines = static_cast<const CustomDataCurve&>(*built);
    // A refused font may leave no fragments, and then there is nothing to check. Any sample that
    // does exist must have a finite position.
    for (std::int32_t f = 0; f < outlines.GetFragments().GetCount(); ++f) {
      const CurveFragment& fragment = *outlines.GetFragments()[f];
      for (std::int32_t i = 0; i < fragment.samples.GetCount(); ++i)
        ASSERT_TRUE(std::isfinite(fragment.samples[i].position.x)) << String(face).ToUtf8();
    }
  }
}

}  // namespace
}  // namespace QEL::test
