/*
 * Tests the TrueType reader on an installed DejaVu Sans, on small faces from the fuzz folder and
 * on files built or damaged in memory. The fixtures read a file into `bytes`, load `font` from it,
 * and the tests then go from character to glyph index to outline. Collections are made from the
 * single face by rewriting its table offsets. The last test needs no file and checks the rule the
 * outlines rest on: between two neighbouring control points an on-curve midpoint is inserted.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "library/core/String.h"
#include "library/image/fonts/FontLibrary.h"
#include "library/image/fonts/GlyphOutline.h"
#include "library/image/fonts/TrueTypeFont.h"

using namespace QEL;

namespace {

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A file that cannot be opened gives an empty vector, which the fixtures test for before they load
// the font.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(file);
  }
  return bytes;
}

std::uint32_t BigU32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The first byte is widened before the shift because a value of 128 or more moved up by 24 would
  // not fit a signed int.
  return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

void PutBigU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A collection of `faces` faces that all share one copy of the single-face file.
std::vector<std::uint8_t> MakeCollection(const std::vector<std::uint8_t>& ttf, std::uint32_t faces) {
  // The header is 12 fixed bytes plus one 4-byte offset per face, 24 bytes for three faces. The
  // font is appended right after it, so each face offset equals the header size.
  std::uint32_t header = 12 + 4 * faces;
  std::vector<std::uint8_t> out(header);
  out[0] = 't';
  out[1] = 't';
  out[2] = 'c';
  out[3] = 'f';
  PutBigU32(out, 4, 0x00010000);
  PutBigU32(out, 8, faces);
  for (std::uint32_t f = 0; f < faces; ++f) PutBigU32(out, 12 + 4 * f, header);
  out.insert(out.end(), ttf.begin(), ttf.end());
  // The table count is the big-endian 16-bit number 4 bytes into the font's own header.
  std::uint32_t tables = static_cast<std::uint32_t>(out[header + 4] << 8 | out[header + 5]);
  for (std::uint32_t t = 0; t < tables; ++t) {
    std::size_t record = header + 12 + 16 * t;
    // Table offsets in a collection count from the start of the file, so each grows by the header
    // now in front of the font. A record is 16 bytes and holds its offset at byte 8.
    PutBigU32(out, record + 8, BigU32(out, record + 8) + header);
  }
  return out;
}

// Each test gets a freshly loaded face. A missing font file fails in `SetUp`, so the test body
// does not run.
class DejaVu : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes = ReadBytes(kDejaVu);
    ASSERT_FALSE(bytes.empty()) << "fonts-dejavu-core is not installed";
    ASSERT_TRUE(font.Load(bytes.data(), static_cast<std::int64_t>(bytes.size()), 0));
  }

  // An unmapped character gives glyph 0 and so that glyph's outline.
  const GlyphOutline* Outline(char16_t c) { return font.GetGlyph(font.GetGlyphIndex(c)); }

  std::vector<std::uint8_t> bytes;
  TrueTypeFont font;
};

}  // namespace

TEST_F(DejaVu, FaceMetricsAndMapAreRead) {
  EXPECT_EQ(font.GetUnitsPerEm(), 2048);
  EXPECT_GT(font.GetGlyphCount(), 1000);
  EXPECT_NE(font.GetGlyphIndex(u'A'), 0);
  EXPECT_NE(font.GetGlyphIndex(0x20AC), 0);  // the euro sign
  // A negative character is outside the map and gives glyph 0, like an unmapped one.
  EXPECT_EQ(font.GetGlyphIndex(-1), 0);
  EXPECT_EQ(String(u"DejaVu Sans"), font.GetFullName());
  EXPECT_GT(font.GetMetric(font.GetGlyphIndex(u'M')).advanceWidth, 0);
}

TEST_F(DejaVu, OutlinesAlternateOnCurveAndControlPoints) {
  const GlyphOutline* a = Outline(u'A');
  ASSERT_NE(a, nullptr);
  // The letter has an outer contour and one for its hole.
  ASSERT_EQ(a->GetContourCount(), 2);
  for (std::int32_t c = 0; c < a->GetContourCount(); ++c) EXPECT_TRUE((*a)[c][0].onCurve);
  EXPECT_GT(a->xMax, a->xMin);
  const GlyphOutline* o = Outline(u'o');
  ASSERT_NE(o, nullptr);
  for (std::int32_t c = 0; c < o->GetContourCount(); ++c) {
    const GlyphContour& contour = (*o)[c];
    ASSERT_GT(contour.GetPointCount(), 0);
    EXPECT_TRUE(contour[0].onCurve);
    // The loop leaves out the step from the last point back to the first; that pair cannot be two
    // control points because point 0 was just found on the curve.
    for (std::int32_t p = 1; p < contour.GetPointCount(); ++p)
      EXPECT_FALSE(!contour[p].onCurve && !contour[p - 1].onCurve) << "two control points in a row";
  }
  // A space still has an outline object, only without contours.
  EXPECT_EQ(Outline(u' ')->GetContourCount(), 0);
}

TEST_F(DejaVu, CompositeGlyphsKeepEveryComponentInPlace) {
  const GlyphOutline* e = Outline(u'e');
  const GlyphOutline* acute = Outline(0x00E9);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(acute, nullptr);
  EXPECT_GT(acute->GetContourCount(), e->GetContourCount());  // the accent is there
  // The highest point is taken over all contours, so the test does not depend on the order of the
  // letter and its accent.
  double top = -1e9;
  for (std::int32_t c = 0; c < acute->GetContourCount(); ++c)
    for (std::int32_t p = 0; p < (*acute)[c].GetPointCount(); ++p) top = std::max(top, (*acute)[c][p].y);
  EXPECT_GT(top, e->yMax);  // moved above the letter by its offset
}

// A rasterizer puts the origin the 'hmtx' bearing left of the glyph's stored xMin. Glyph
// 1600 stores xMin -1186 against a bearing of -1185 (its leftmost point at -1185), so it
// moves one unit right; 'A' stores the two alike and stays.
TEST_F(DejaVu, GlyphsStandWhereTheirBearingPutsThem) {
  const std::int32_t a = font.GetGlyphIndex(u'A');
  struct Case {
    std::int32_t index;
    double left;
  };
  // The shift is bearing minus stored xMin: -1185 + 1186 = 1, which takes glyph 1600's leftmost
  // point from -1185 to -1184.
  for (const Case& test : {Case{1600, -1184.0}, Case{a, static_cast<double>(font.GetMetric(a).leftSideBearing)}}) {
    const GlyphOutline& glyph = *font.GetGlyph(test.index);
    ASSERT_GT(glyph.GetContourCount(), 0);
    double left = 1e9;
    for (std::int32_t c = 0; c < glyph.GetContourCount(); ++c)
      for (std::int32_t p = 0; p < glyph[c].GetPointCount(); ++p) left = std::min(left, glyph[c][p].x);
    EXPECT_EQ(left, test.left) << "glyph " << test.index;
    // The box moves along with the points: the stored xMin of -1186 becomes -1185, the bearing
    // itself. For glyph 1600 that is one unit left of its leftmost point, so the two checks expect
    // different numbers.
    EXPECT_EQ(glyph.xMin, font.GetMetric(test.index).leftSideBearing) << "glyph " << test.index;
  }
}

TEST_F(DejaVu, CollectionsGiveTheFaceAskedFor) {
  std::vector<std::uint8_t> ttc = MakeCollection(bytes, 3);
  std::string path = ::testing::TempDir() + "fonts.ttc";
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(ttc.data(), 1, ttc.size(), file);
  // Closing the file flushes it, which has to happen before the reader opens it by name.
  std::fclose(file);
  String name = String::FromUtf8(path.c_str());
  // Index 2 is the last of the three faces; 3, tried below, is one past the end and gives null.
  TrueTypeFont* face = TrueTypeFont::LoadCollectionFace(name, 2);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->GetGlyphIndex(u'A'), font.GetGlyphIndex(u'A'));
  // The caller owns the face returned and has to delete it.
  delete face;
  EXPECT_EQ(TrueTypeFont::LoadCollectionFace(name, 3), nullptr);
  EXPECT_EQ(TrueTypeFont::LoadCollectionFace(String::FromUtf8(kDejaVu), 0), nullptr);  // not a collection
  std::remove(path.c_str());
}

TEST_F(DejaVu, DamagedFilesAreRefusedWithoutReadingPastThem) {
  // No shortened length may load, from an empty file, through 11 bytes, one less than the 12-byte
  // header, to a file lacking only its last byte.
  for (std::size_t cut : {std::size_t(0), std::size_t(11), std::size_t(100), bytes.size() / 4, bytes.size() / 2,
                          bytes.size() - 1}) {
    TrueTypeFont damaged;
    EXPECT_FALSE(damaged.Load(bytes.data(), static_cast<std::int64_t>(cut), 0)) << "cut at " << cut;
  }
  std::mt19937 random(3);
  for (int round = 0; round < 40; ++round) {
    std::vector<std::uint8_t> bad = bytes;
    for (int k = 0; k < 16; ++k) bad[random() % 4096] = static_cast<std::uint8_t>(random());  // the directory
    for (int k = 0; k < 64; ++k) bad[random() % bad.size()] = static_cast<std::uint8_t>(random());
    TrueTypeFont damaged;
    // The result is not checked because random damage may leave a loadable file. Either way the
    // object must still answer: 70000 lies beyond 16 bits and maps to glyph 0.
    damaged.Load(bad.data(), static_cast<std::int64_t>(bad.size()), 0);
    EXPECT_EQ(damaged.GetGlyphIndex(70000), 0);
  }
  TrueTypeFont outside;
  // This face offset is 16 short of 2^32, so adding 16 or more in 32 bits would wrap round to the
  // start of the file.
  EXPECT_FALSE(outside.Load(bytes.data(), static_cast<std::int64_t>(bytes.size()), 0xFFFFFFF0u));
}

// Small faces kept with the fuzz inputs: a seed and the files that once made the reader fail.
class SmallFaces : public ::testing::Test {
 protected:
  // An empty read returns false before the reader is called. A second call in the same test
  // replaces `bytes` and loads into the same `font` object.
  bool Load(const std::string& file) {
    bytes = ReadBytes(std::string(VANTOR_FUZZ_FOLDER) + "/" + file);
    return !bytes.empty() && font.Load(bytes.data(), static_cast<std::int64_t>(bytes.size()), 0);
  }
  // Implied midpoints are counted too, since they are part of the outline; a null outline counts
  // as 0 points.
  std::int64_t Points(std::uint16_t unit) const {
    const GlyphOutline* outline = font.GetGlyph(font.GetGlyphIndex(unit));
    std::int64_t points = 0;
    for (std::int32_t c = 0; outline && c < outline->GetContourCount(); ++c) points += (*outline)[c].GetPointCount();
    return points;
  }

  std::vector<std::uint8_t> bytes;
  TrueTypeFont font;
};

TEST_F(SmallFaces, CompositesTakeTheirComponentsMovedAndScaled) {
  ASSERT_TRUE(Load("seeds/truetype_font/small.ttf"));
  EXPECT_EQ(font.GetFullName(), String(u"Small"));
  ASSERT_EQ(font.GetGlyphIndex(u'C'), 3);
  const GlyphOutline& square = *font.GetGlyph(1);
  const GlyphOutline& curve = *font.GetGlyph(2);
  const GlyphOutline& both = *font.GetGlyph(3);
  // Contours follow the order of the components, so contour 0 comes from the square and contour 1
  // from the curve.
  ASSERT_EQ(both.GetContourCount(), square.GetContourCount() + curve.GetContourCount());
  EXPECT_EQ(both[0][2].x, square[0][2].x);
  ASSERT_EQ(both[1].GetPointCount(), curve[0].GetPointCount());
  // The scale applies to the component's points and not to its offset: x = 100 in the curve lands
  // at 200 + 50 = 250, while y is only halved.
  EXPECT_DOUBLE_EQ(both[1][1].x, 200 + 0.5 * curve[0][1].x);
  EXPECT_DOUBLE_EQ(both[1][1].y, 0.5 * curve[0][1].y);
}

// Components many composites share are decoded once; a face whose composites multiply out
// past one glyph's limits is refused instead of taking seconds and gigabytes.
TEST_F(SmallFaces, NestedCompositesAreBuiltOnceAndBounded) {
  ASSERT_TRUE(Load("seeds/truetype_font/nested_composites.ttf"));
  EXPECT_EQ(font.GetGlyph(font.GetGlyphIndex(u'A'))->GetContourCount(), 4096);
  // As many points as contours, so the contours average one point each.
  EXPECT_EQ(Points(u'A'), 4096);
  EXPECT_FALSE(Load("regressions/truetype_font/composite_fan_out.ttf"));
}

// An encoding record pointing past the table rules out that subtable only.
TEST_F(SmallFaces, AnEncodingRecordOutOfRangeLeavesTheOthers) {
  ASSERT_TRUE(Load("regressions/truetype_font/cmap_record_out_of_range.ttf"));
  EXPECT_EQ(font.GetGlyphIndex(u'A'), 1);
  EXPECT_EQ(Points(u'A'), 4);
}

// A contour is closed, so its last and first points are neighbours as well. In the second case the
// pairs 2-3 and 3-0 each gain a midpoint, 4 + 2 = 6 points; three control points alone form three
// pairs and also give 6. The result starts on the curve even when the input does not.
TEST(GlyphContour, ImpliedPointsAreInsertedBetweenControlPoints) {
  struct Case {
    const char* name;
    std::vector<bool> onCurve;
    std::vector<bool> expected;
  } cases[] = {
      {"square", {true, true, true, true}, {true, true, true, true}},
      {"starts on a control point", {false, true, false, false}, {true, false, true, false, true, false}},
      {"control points only", {false, false, false}, {true, false, true, false, true, false}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    GlyphContour contour;
    // A count of zero must succeed too, for the empty case.
    ASSERT_TRUE(contour.SetPointCount(static_cast<std::int32_t>(c.onCurve.size())));
    for (std::size_t i = 0; i < c.onCurve.size(); ++i) {
      contour[static_cast<std::int32_t>(i)].x = static_cast<double>(i) * 10;
      contour[static_cast<std::int32_t>(i)].onCurve = c.onCurve[i];
    }
    contour.InsertImpliedPoints();
    ASSERT_EQ(contour.GetPointCount(), static_cast<std::int32_t>(c.expected.size())) << c.name;
    for (std::size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(contour[static_cast<std::int32_t>(i)].onCurve, c.expected[i]) << c.name << " at " << i;
  }
  // The midpoint between two control points lies halfway.
  GlyphContour contour;
  contour.SetPointCount(3);
  contour[0] = {0, 0, true, {}};
  contour[1] = {10, 0, false, {}};
  contour[2] = {20, 10, false, {}};
  contour.InsertImpliedPoints();
  // Only points 1 and 2 are neighbouring control points; the closing pair ends on the on-curve
  // point 0 and gains nothing. The midpoint of (10, 0) and (20, 10) takes index 2.
  ASSERT_EQ(contour.GetPointCount(), 4);
  EXPECT_DOUBLE_EQ(contour[2].x, 15);
  EXPECT_DOUBLE_EQ(contour[2].y, 5);
}
