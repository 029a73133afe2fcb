#pragma once
// One face of a TrueType font file, read completely into memory: metrics, the character
// map and every glyph's outline. The whole file is read first and every table is checked
// against it, so a damaged file is refused instead of read past its end.
#include <cstdint>

#include "library/core/String.h"
#include "library/image/fonts/GlyphOutline.h"

namespace QEL {

class TrueTypeFont {
 public:
  struct Head {
    std::uint16_t majorVersion = 0, minorVersion = 0;
    std::uint16_t revisionHigh = 0, revisionLow = 0;
    std::uint32_t checkSumAdjustment = 0, magicNumber = 0;
    std::uint16_t flags = 0, unitsPerEm = 0;
    std::uint8_t created[8] = {}, modified[8] = {};
    std::int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::uint16_t macStyle = 0, lowestRecPPEM = 0;
    std::int16_t fontDirectionHint = 0, indexToLocFormat = 0, glyphDataFormat = 0;
  };
  struct Hhea {
    std::uint16_t majorVersion = 0, minorVersion = 0;
    std::int16_t ascender = 0, descender = 0, lineGap = 0;
    std::uint16_t advanceWidthMax = 0;
    std::int16_t minLeftSideBearing = 0, minRightSideBearing = 0, xMaxExtent = 0;
    std::int16_t caretSlopeRise = 0, caretSlopeRun = 0, caretOffset = 0;
    std::int16_t metricDataFormat = 0;
    std::uint16_t numberOfHMetrics = 0;
  };
  struct HorizontalMetric {
    std::uint16_t advanceWidth = 0;
    std::int16_t leftSideBearing = 0;
  };
  struct KerningPair {
    std::uint16_t left = 0, right = 0;
    std::int16_t value = 0;
  };

  static constexpr std::int32_t kMapSize = 65536;

  TrueTypeFont() = default;
  TrueTypeFont(const TrueTypeFont&) = delete;
  TrueTypeFont& operator=(const TrueTypeFont&) = delete;
  ~TrueTypeFont();

  // A single-face file.
  bool LoadFile(const String& path);
  // Face faceIndex of a collection ("ttcf"); null when the file or the face is not there.
  static TrueTypeFont* LoadCollectionFace(const String& path, std::int32_t faceIndex);
  // Reads the face whose offset table starts at offset in the file's bytes.
  bool Load(const std::uint8_t* bytes, std::int64_t size, std::uint32_t offset);

  // The glyph of a UTF-16 code unit; 0 when the face has none.
  std::uint16_t GetGlyphIndex(std::int32_t unit) const {
    return map && unit >= 0 && unit < kMapSize ? map[unit] : 0;
  }
  std::int32_t GetGlyphCount() const { return numGlyphs; }
  std::uint16_t GetUnitsPerEm() const { return head.unitsPerEm; }
  const GlyphOutline* GetGlyph(std::int32_t index) const;
  HorizontalMetric GetMetric(std::int32_t index) const;
  const Head& GetHead() const { return head; }
  const Hhea& GetHhea() const { return hhea; }
  std::int32_t GetKerningPairCount() const { return kerningCount; }
  const KerningPair* GetKerningPairs() const { return kerning; }
  const String& GetFullName() const { return fullName; }
  const String& GetVersion() const { return version; }
  const String& GetManufacturer() const { return manufacturer; }
  const String& GetLicenceUrl() const { return licenceUrl; }

 private:
  struct Table;
  class Reader;
  struct GlyphPass;

  void Clear();
  bool ReadHead(Reader& reader);
  bool ReadMaxp(Reader& reader);
  bool ReadHhea(Reader& reader);
  bool ReadHmtx(Reader& reader);
  bool ReadLoca(Reader& reader, std::uint32_t glyfLength);
  bool ReadCmap(Reader& reader);
  bool ReadKern(Reader& reader);
  bool ReadName(Reader& reader);
  bool ReadGlyphs(Reader& reader);
  bool DecodeGlyph(GlyphPass& pass, std::int32_t index, std::int32_t depth);
  bool ReadGlyph(GlyphPass& pass, std::int32_t index, std::int32_t depth);
  static void MoveToOrigin(GlyphOutline& outline, double origin);

  Head head;
  Hhea hhea;
  std::uint16_t maxpMajor = 0, maxpMinor = 0;
  std::uint16_t maxp[13] = {};
  std::int32_t numGlyphs = 0;
  HorizontalMetric* metrics = nullptr;
  std::uint32_t* offsets = nullptr;  // numGlyphs + 1 byte offsets into 'glyf'
  GlyphOutline* glyphs = nullptr;
  KerningPair* kerning = nullptr;
  std::int32_t kerningCount = 0;
  std::uint16_t* map = nullptr;
  String fullName, version, manufacturer, licenceUrl;
};

}  // namespace QEL
