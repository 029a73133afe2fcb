/*
 * Decodes the tables of a TrueType face from a byte buffer into arrays the font object owns, so
 * the buffer can be released after loading. Load reads the table directory, then the tables that
 * others depend on, then the dependent ones, and decodes the outlines last. Table reads go through
 * a bounded big-endian reader whose failure mark is checked after a group of reads. Composite
 * glyphs are built recursively from the stored outlines of their components, and a final step
 * shifts outlines to agree with the horizontal metrics. A load that fails ends with the object
 * cleared.
 */
#include "library/image/fonts/TrueTypeFont.h"

#include <cstring>
#include <new>

#include "library/core/Assert.h"
#include "library/core/File.h"
#include "library/core/MemoryStream.h"

namespace QEL {

namespace {

// Packs four characters with the first in the highest byte, as a big-endian read of the file
// yields them: "glyf" becomes 0x676C7966. Being constexpr, the result can serve as a case label.
constexpr std::uint32_t Tag(const char (&name)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[3]));
}

// Composites nest rarely more than two or three levels; deeper ones are damaged files.
constexpr std::int32_t kMaxCompositeDepth = 8;
// Also the size of the local directory array in Load, so the table count must be checked against
// it before the array is filled.
constexpr std::int32_t kMaxTables = 512;
// A composite may hold as many contours and points as one simple glyph can.
constexpr std::int64_t kMaxGlyphContours = 65536;
constexpr std::int64_t kMaxGlyphPoints = 65536;
// All outlines of one face together; beyond this the components are copied over and over
// (a small file of nested composites), which no real face does.
constexpr std::int64_t kMaxFacePoints = std::int64_t{1} << 24;

// Pending must stay 0, because ReadGlyphs gets its state array zero-initialized.
enum GlyphState : std::uint8_t { kGlyphPending = 0, kGlyphDecoding = 1, kGlyphDone = 2 };

// Counts points as they are stored, which includes the midpoints added to simple glyphs.
std::int64_t PointCount(const GlyphOutline& outline) {
  std::int64_t points = 0;
  for (std::int32_t k = 0; k < outline.GetContourCount(); ++k) points += outline[k].GetPointCount();
  return points;
}

}  // namespace

struct TrueTypeFont::Table {
  std::uint32_t tag = 0, offset = 0, length = 0;
};

// Big-endian reads inside one range of the file. A read past the range fails, leaves the
// value 0 and marks the reader, so that a table is judged once at its end.
class TrueTypeFont::Reader {
 public:
  Reader(const std::uint8_t* bytes, std::uint64_t start, std::uint64_t end)
      : bytes(bytes), start(start), end(end), position(start) {}

  // Offsets count from the start of the range, not of the file. An offset equal to the length is
  // accepted and leaves nothing to read; a refused one leaves the position where it was.
  bool Seek(std::uint64_t offset) {
    if (offset > end - start) return Fail();
    position = start + offset;
    return true;
  }
  bool Skip(std::uint64_t count) { return Seek(position - start + count); }
  std::uint64_t Tell() const { return position - start; }
  std::uint64_t Left() const { return end - position; }
  bool Failed() const { return failed; }
  bool Fail() {
    failed = true;
    return false;
  }

  std::uint8_t U8() {
    if (Left() < 1) return Fail(), 0;
    return bytes[position++];
  }
  std::uint16_t U16() {
    if (Left() < 2) return Fail(), 0;
    std::uint16_t v = static_cast<std::uint16_t>(bytes[position] << 8 | bytes[position + 1]);
    position += 2;
    return v;
  }
  std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
  // The high half is read in a statement of its own, because the order of two reads within one
  // expression would not be fixed.
  std::uint32_t U32() {
    std::uint32_t high = U16();
    return high << 16 | U16();
  }
  // A reader over a part of this one's range.
  Reader Sub(std::uint64_t offset, std::uint64_t length) {
    // The length is compared with what remains after offset, so no sum can overflow. On failure
    // the mark is set on this reader, while the one returned is empty and gets its own mark at its
    // first read.
    if (offset > end - start || length > end - start - offset) {
      Fail();
      return Reader(bytes, end, end);
    }
    return Reader(bytes, start + offset, start + offset + length);
  }

 private:
  const std::uint8_t* bytes;
  std::uint64_t start, end, position;
  bool failed = false;

  // An enclosing class has no special access to a nested class's private members; ReadCmap needs
  // start and end to work out how much of the table follows an offset.
  friend class TrueTypeFont;
};

TrueTypeFont::~TrueTypeFont() { Clear(); }

// Serves the destructor, the start of Load and its failure paths. The pointers are set to null
// because the object can be loaded again or cleared twice.
void TrueTypeFont::Clear() {
  delete[] metrics;
  delete[] offsets;
  delete[] glyphs;
  delete[] kerning;
  delete[] map;
  metrics = nullptr;
  offsets = nullptr;
  glyphs = nullptr;
  kerning = nullptr;
  map = nullptr;
  numGlyphs = 0;
  kerningCount = 0;
  head = Head{};
  hhea = Hhea{};
  fullName = String();
  version = String();
  manufacturer = String();
  licenceUrl = String();
}

bool TrueTypeFont::LoadFile(const String& path) {
  if (path.IsEmpty()) return false;
  MemoryStream* stream = ReadWholeFile(path);
  if (!stream) return false;
  bool loaded = Load(stream->GetData(), stream->GetSize(), 0);
  stream->Destroy();
  return loaded;
}

TrueTypeFont* TrueTypeFont::LoadCollectionFace(const String& path, std::int32_t faceIndex) {
  if (path.IsEmpty() || faceIndex < 0) return nullptr;
  MemoryStream* stream = ReadWholeFile(path);
  if (!stream) return nullptr;
  TrueTypeFont* font = nullptr;
  // The collection header takes 12 bytes, followed by one 4-byte offset per face. For face 2 the
  // reader skips 8 bytes and takes the offset at byte 20.
  Reader header(stream->GetData(), 0, static_cast<std::uint64_t>(stream->GetSize()));
  std::uint32_t tag = header.U32();
  header.U16();
  header.U16();
  std::uint32_t faces = header.U32();
  if (!header.Failed() && tag == Tag("ttcf") && faces > static_cast<std::uint32_t>(faceIndex) &&
      header.Skip(4ull * static_cast<std::uint32_t>(faceIndex))) {
    std::uint32_t offset = header.U32();
    if (!header.Failed()) {
      font = new (std::nothrow) TrueTypeFont;
      // Table offsets in a collection count from the start of the whole file, so the full buffer
      // is passed along with the face's offset. The caller owns the font that is returned.
      if (font && !font->Load(stream->GetData(), stream->GetSize(), offset)) {
        delete font;
        font = nullptr;
      }
    }
  }
  stream->Destroy();
  return font;
}

bool TrueTypeFont::Load(const std::uint8_t* bytes, std::int64_t size, std::uint32_t offset) {
  Clear();
  if (!bytes || size <= 0) return false;
  Reader file(bytes, 0, static_cast<std::uint64_t>(size));
  if (!file.Seek(offset)) return false;
  file.U32();  // sfnt version
  std::uint16_t numTables = file.U16();
  // Passes over three 16-bit fields that only help a binary search of the directory.
  file.Skip(6);
  if (file.Failed() || numTables == 0 || numTables > kMaxTables) return false;
  Table tables[kMaxTables];
  for (std::uint16_t i = 0; i < numTables; ++i) {
    tables[i].tag = file.U32();
    file.U32();  // checksum, not verified
    tables[i].offset = file.U32();
    tables[i].length = file.U32();
    // The sum is formed in 64 bits; in 32 bits a large offset plus length could wrap around and
    // pass the check.
    if (static_cast<std::uint64_t>(tables[i].offset) + tables[i].length > static_cast<std::uint64_t>(size))
      return false;  // a table that runs past the file: the file is cut short
  }
  if (file.Failed()) return false;

  // Zero-initialized, so a code that no subtable covers gives glyph 0. It must exist before the
  // first pass, where ReadCmap writes into it.
  map = new (std::nothrow) std::uint16_t[kMapSize]();
  if (!map) return false;
  auto reader = [&](const Table& t) { return file.Sub(t.offset, t.length); };
  bool haveHead = false, haveMaxp = false;
  const Table* glyf = nullptr;
  bool ok = true;
  // Two passes make the result independent of the directory's order. 'hmtx' needs the glyph count
  // from 'maxp' and the pair count from 'hhea', and 'loca' needs the glyph count and the offset
  // format from 'head'.
  for (std::uint16_t i = 0; i < numTables && ok; ++i) {
    Reader r = reader(tables[i]);
    switch (tables[i].tag) {
      case Tag("cmap"): ok = ReadCmap(r); break;
      case Tag("head"): ok = haveHead = ReadHead(r); break;
      case Tag("hhea"): ok = ReadHhea(r); break;
      case Tag("maxp"): ok = haveMaxp = ReadMaxp(r); break;
      default: break;
    }
  }
  if (!ok || !haveHead || !haveMaxp || head.unitsPerEm == 0) {
    Clear();
    return false;
  }
  for (std::uint16_t i = 0; i < numTables && ok; ++i) {
    Reader r = reader(tables[i]);
    switch (tables[i].tag) {
      case Tag("hmtx"): ok = ReadHmtx(r); break;
      case Tag("kern"): ok = ReadKern(r); break;
      case Tag("loca"): {
        std::uint32_t glyfLength = 0;
        // 'loca' is checked against the size of 'glyf', which may come later in the directory, so
        // its entry is looked up here.
        for (std::uint16_t k = 0; k < numTables; ++k)
          if (tables[k].tag == Tag("glyf")) glyfLength = tables[k].length;
        ok = ReadLoca(r, glyfLength);
        break;
      }
      case Tag("name"): ok = ReadName(r); break;
      // Its position is just noted: decoding needs the offsets from 'loca' and the bearings from
      // 'hmtx', which this pass may not have reached yet.
      case Tag("glyf"): glyf = &tables[i]; break;
      case Tag("DSIG"): case Tag("GDEF"): case Tag("GSUB"): case Tag("GPOS"): case Tag("JSTF"):
      case Tag("LTSH"): case Tag("OS/2"): case Tag("PCLT"): case Tag("VDMX"): case Tag("cmap"):
      case Tag("cvt "): case Tag("fpgm"): case Tag("gasp"): case Tag("hdmx"): case Tag("head"):
      case Tag("hhea"): case Tag("maxp"): case Tag("post"): case Tag("prep"):
        break;
      default: break;  // tables the outlines do not need
    }
  }
  // Without 'glyf' or 'loca' the face still loads with its metrics and character map, and GetGlyph
  // returns null. Offsets exist only when there is at least one glyph.
  if (ok && glyf && offsets) {
    Reader r = reader(*glyf);
    ok = ReadGlyphs(r);
  }
  if (!ok) Clear();
  return ok;
}

// The fields have no stored positions, so the statements must keep the order of the file. Together
// they take 54 bytes; one check at the end covers them all.
bool TrueTypeFont::ReadHead(Reader& r) {
  head.majorVersion = r.U16();
  head.minorVersion = r.U16();
  head.revisionHigh = r.U16();
  head.revisionLow = r.U16();
  head.checkSumAdjustment = r.U32();
  head.magicNumber = r.U32();
  head.flags = r.U16();
  head.unitsPerEm = r.U16();
  for (std::uint8_t& b : head.created) b = r.U8();
  for (std::uint8_t& b : head.modified) b = r.U8();
  head.xMin = r.S16();
  head.yMin = r.S16();
  head.xMax = r.S16();
  head.yMax = r.S16();
  head.macStyle = r.U16();
  head.lowestRecPPEM = r.U16();
  head.fontDirectionHint = r.S16();
  head.indexToLocFormat = r.S16();
  head.glyphDataFormat = r.S16();
  return !r.Failed();
}

bool TrueTypeFont::ReadMaxp(Reader& r) {
  maxpMajor = r.U16();
  maxpMinor = r.U16();
  numGlyphs = r.U16();
  // Version 1.0 carries thirteen more values after the glyph count. Other versions may end there,
  // and reading on would make a short table fail.
  if (maxpMajor == 1 && maxpMinor == 0)
    for (std::uint16_t& v : maxp) v = r.U16();
  return !r.Failed();
}

bool TrueTypeFont::ReadHhea(Reader& r) {
  hhea.majorVersion = r.U16();
  hhea.minorVersion = r.U16();
  hhea.ascender = r.S16();
  hhea.descender = r.S16();
  hhea.lineGap = r.S16();
  hhea.advanceWidthMax = r.U16();
  hhea.minLeftSideBearing = r.S16();
  hhea.minRightSideBearing = r.S16();
  hhea.xMaxExtent = r.S16();
  hhea.caretSlopeRise = r.S16();
  hhea.caretSlopeRun = r.S16();
  hhea.caretOffset = r.S16();
  // Four reserved 16-bit values stand before the metric format.
  r.Skip(8);
  hhea.metricDataFormat = r.S16();
  hhea.numberOfHMetrics = r.U16();
  return !r.Failed();
}

// A face with more metric pairs than glyphs keeps the pairs of its glyphs only; one with
// none repeats a zero advance.
bool TrueTypeFont::ReadHmtx(Reader& r) {
  if (numGlyphs == 0) return true;
  delete[] metrics;
  metrics = new (std::nothrow) HorizontalMetric[numGlyphs]();
  if (!metrics) return false;
  std::int32_t pairs = hhea.numberOfHMetrics < numGlyphs ? hhea.numberOfHMetrics : numGlyphs;
  std::uint16_t advance = 0;
  // Pairs come first, then bare bearings. With 3 pairs and 5 glyphs, glyphs 3 and 4 repeat the
  // advance of glyph 2 and have just their own bearing read.
  for (std::int32_t g = 0; g < numGlyphs; ++g) {
    if (g < pairs) advance = r.U16();
    metrics[g].advanceWidth = advance;
    metrics[g].leftSideBearing = r.S16();
  }
  return !r.Failed();
}

bool TrueTypeFont::ReadLoca(Reader& r, std::uint32_t glyfLength) {
  if (numGlyphs == 0) return true;
  delete[] offsets;
  // One entry more than there are glyphs: glyph g spans offsets[g] to offsets[g + 1], so the last
  // glyph needs an end as well.
  offsets = new (std::nothrow) std::uint32_t[numGlyphs + 1];
  if (!offsets) return false;
  for (std::int32_t g = 0; g <= numGlyphs; ++g) {
    // The short format stores half the byte offset, so a stored 100 means byte 200.
    offsets[g] = head.indexToLocFormat != 0 ? r.U32() : static_cast<std::uint32_t>(r.U16()) * 2;
    // Offsets go up and stay inside 'glyf'; anything else is a damaged table.
    if (offsets[g] > glyfLength || (g > 0 && offsets[g] < offsets[g - 1])) return false;
  }
  return !r.Failed();
}

// The character map: a Unicode subtable of format 12 (full repertoire) is preferred to one
// of format 4 (the basic plane), and those to a symbol subtable, whatever order the file
// lists them in. Symbol fonts answer character codes 0 to 255 by their low byte.
bool TrueTypeFont::ReadCmap(Reader& r) {
  r.U16();
  std::uint16_t count = r.U16();
  if (r.Failed()) return false;
  struct Choice {
    std::uint32_t offset = 0;
    int rank = 0;
    bool symbol = false;
  } best;
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint16_t platform = r.U16(), encoding = r.U16();
    std::uint32_t offset = r.U32();
    if (r.Failed()) return false;
    // A subtable outside the table only disqualifies that subtable.
    if (offset > r.end - r.start) continue;
    Reader sub = r.Sub(offset, r.end - r.start - offset);
    std::uint16_t format = sub.U16();
    if (sub.Failed()) continue;
    bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    bool symbol = platform == 3 && encoding == 0;
    int rank = 0;
    if (unicode && format == 12) rank = 3;
    else if (unicode && format == 4) rank = 2;
    else if (symbol && format == 4) rank = 1;
    // The comparison is strict, so of two subtables with the same rank the one listed first is
    // kept.
    if (rank > best.rank) best = {offset, rank, symbol};
  }
  // A face without a usable subtable still loads; its codes all map to glyph 0.
  if (best.rank == 0) return true;
  Reader t = r.Sub(best.offset, r.end - r.start - best.offset);
  std::uint16_t format = t.U16();
  auto store = [&](std::uint32_t code, std::uint32_t glyph) {
    // In a symbol subtable code 0xF041 goes to slot 0x41. Codes beyond the map are dropped.
    std::uint32_t slot = best.symbol ? (code & 0xFF) : code;
    if (slot < static_cast<std::uint32_t>(kMapSize)) map[slot] = static_cast<std::uint16_t>(glyph);
  };
  if (format == 12) {
    t.U16();
    t.U32();
    t.U32();
    std::uint32_t groups = t.U32();
    // A group takes 12 bytes. Dividing what is left, instead of multiplying the count, avoids
    // overflow and refuses an impossible count before the loop.
    if (t.Failed() || groups > t.Left() / 12) return false;
    for (std::uint32_t i = 0; i < groups; ++i) {
      std::uint32_t first = t.U32(), last = t.U32(), glyph = t.U32();
      if (last < first) return false;
      // The limit on c stops a group that reaches past the basic plane. A group from 0x41 to 0x5A
      // starting at glyph 36 gives glyph 38 for 0x43.
      for (std::uint32_t c = first; c <= last && c < static_cast<std::uint32_t>(kMapSize); ++c)
        store(c, glyph + (c - first));
    }
    return !t.Failed();
  }
  t.U16();  // length
  t.U16();  // language
  std::uint16_t segments = t.U16() / 2;
  t.Skip(6);
  std::uint64_t arrays = t.Tell();
  // Four arrays of 16-bit values follow, with two bytes of padding after the first: 8 bytes per
  // segment plus 2.
  if (t.Failed() || static_cast<std::uint64_t>(segments) * 8 + 2 > t.Left()) return false;
  // Works on a copy of the reader, so neither the position nor the failure mark of t changes. A
  // position outside the subtable reads as 0, which means no glyph.
  auto at = [&](std::uint64_t position) {
    Reader v = t;
    return v.Seek(position) ? v.U16() : static_cast<std::uint16_t>(0);
  };
  for (std::uint16_t s = 0; s < segments; ++s) {
    // End codes, start codes, deltas and range offsets lie in parallel arrays. With 3 segments
    // they begin 0, 8, 14 and 20 bytes after arrays.
    std::uint16_t end = at(arrays + 2ull * s);
    std::uint16_t start = at(arrays + 2ull * segments + 2 + 2ull * s);
    std::uint16_t delta = at(arrays + 4ull * segments + 2 + 2ull * s);
    std::uint64_t rangePosition = arrays + 6ull * segments + 2 + 2ull * s;
    std::uint16_t rangeOffset = at(rangePosition);
    // The counter is wider than 16 bits because a segment may end at 0xFFFF, where a 16-bit
    // counter would wrap and never finish.
    for (std::uint32_t c = start; c <= end; ++c) {
      std::uint32_t glyph;
      if (rangeOffset == 0) {
        // The delta works modulo 65536, which lets it act as a negative number: code 65 with delta
        // 65507 gives glyph 36.
        glyph = (c + delta) & 0xFFFF;
      } else {
        // The range offset counts from the place where it is stored itself, hence rangePosition in
        // the sum. A 0 found there stays 0 and is not shifted by the delta.
        glyph = at(rangePosition + rangeOffset + 2ull * (c - start));
        if (glyph) glyph = (glyph + delta) & 0xFFFF;
      }
      store(c, glyph);
    }
  }
  return true;
}

bool TrueTypeFont::ReadKern(Reader& r) {
  r.U16();
  std::uint16_t tables = r.U16();
  for (std::uint16_t i = 0; i < tables && !r.Failed(); ++i) {
    std::uint64_t subtableStart = r.Tell();
    r.U16();
    std::uint16_t length = r.U16();
    std::uint16_t coverage = r.U16();
    // The high byte of coverage is the subtable's format, and pairs are read from format 0. Others
    // are skipped by their length, which must cover the 6 header bytes already read, or the reader
    // would move backwards.
    if ((coverage >> 8) != 0) {
      if (length < 6) return false;
      r.Seek(subtableStart + length);
      continue;
    }
    std::uint16_t pairs = r.U16();
    r.Skip(6);
    // A pair takes 6 bytes, so this refuses a count the table cannot hold before memory is taken
    // for it.
    if (r.Failed() || pairs > r.Left() / 6) return false;
    delete[] kerning;
    kerning = new (std::nothrow) KerningPair[pairs ? pairs : 1];
    if (!kerning) return false;
    kerningCount = pairs;
    for (std::uint16_t k = 0; k < pairs; ++k) {
      kerning[k].left = r.U16();
      kerning[k].right = r.U16();
      kerning[k].value = r.S16();
    }
  }
  return !r.Failed();
}

bool TrueTypeFont::ReadName(Reader& r) {
  r.U16();
  std::uint16_t count = r.U16();
  // Where the strings begin, from the start of the table. A record's offset counts from there:
  // storage 150 and offset 20 mean byte 170.
  std::uint16_t storage = r.U16();
  for (std::uint16_t i = 0; i < count && !r.Failed(); ++i) {
    std::uint16_t platform = r.U16(), encoding = r.U16();
    r.U16();
    std::uint16_t id = r.U16(), length = r.U16(), offset = r.U16();
    // Ids without a field here are passed over. Their record has been read in full by now, so the
    // reader already stands at the next one.
    String* target = id == 4 ? &fullName : id == 5 ? &version : id == 8 ? &manufacturer : id == 14 ? &licenceUrl : nullptr;
    if (!target) continue;
    String text;
    if (platform == 0 || (platform == 3 && encoding == 1)) {
      Reader s = r.Sub(static_cast<std::uint64_t>(storage) + offset, length);
      if (s.Failed()) continue;  // a string outside the table is left out
      for (std::uint16_t k = 0; k < length / 2; ++k) text.AppendChar(static_cast<char16_t>(s.U16()));
    }
    *target = text;
  }
  return !r.Failed();
}

// Work done while the outlines are decoded: the state of every glyph, so that a component
// many composites use is decoded once, and the points the face may still take.
struct TrueTypeFont::GlyphPass {
  Reader& glyf;
  std::uint8_t* states;
  double* origins;  // x of the glyph's origin in its own coordinates
  std::int64_t pointsLeft;
};

bool TrueTypeFont::ReadGlyphs(Reader& r) {
  delete[] glyphs;
  glyphs = new (std::nothrow) GlyphOutline[numGlyphs];
  std::uint8_t* states = new (std::nothrow) std::uint8_t[numGlyphs]();
  double* origins = new (std::nothrow) double[numGlyphs]();
  GlyphPass pass{r, states, origins, kMaxFacePoints};
  bool ok = glyphs && states && origins;
  // Components may have higher indices than their composite, so a glyph can already be done when
  // the loop reaches it; DecodeGlyph then returns at once.
  for (std::int32_t g = 0; ok && g < numGlyphs; ++g) ok = DecodeGlyph(pass, g, 0);
  // Composites are built from their components as stored, so glyphs are only moved to
  // their origins once all are decoded.
  for (std::int32_t g = 0; ok && g < numGlyphs; ++g) MoveToOrigin(glyphs[g], origins[g]);
  delete[] states;
  delete[] origins;
  return ok;
}

// Shifts the points and the horizontal bounds by the same amount. With xMin 50 and a bearing of 30
// the origin is 20, and a point at x 50 moves to 30, where the bearing puts it.
void TrueTypeFont::MoveToOrigin(GlyphOutline& outline, double origin) {
  if (origin == 0.0 || outline.GetContourCount() == 0) return;
  for (std::int32_t c = 0; c < outline.GetContourCount(); ++c) {
    GlyphContour& contour = outline[c];
    for (std::int32_t p = 0; p < contour.GetPointCount(); ++p) contour[p].x -= origin;
  }
  outline.xMin -= origin;
  outline.xMax -= origin;
}

// A glyph met again while it is being decoded is a component of itself: a damaged file.
bool TrueTypeFont::DecodeGlyph(GlyphPass& pass, std::int32_t index, std::int32_t depth) {
  if (pass.states[index] == kGlyphDone) return true;
  if (pass.states[index] == kGlyphDecoding) return false;
  // Must be set before ReadGlyph, which can come back here through the components; this state is
  // what ends a cycle.
  pass.states[index] = kGlyphDecoding;
  if (!ReadGlyph(pass, index, depth)) return false;
  pass.states[index] = kGlyphDone;
  // Charged once per glyph, after decoding. A composite is charged for its own copies of its
  // components' points.
  pass.pointsLeft -= PointCount(glyphs[index]);
  return pass.pointsLeft >= 0;
}

// Simple glyphs give their contours; a composite gives the contours of all its components,
// each moved by its offset and transformed by its scale.
bool TrueTypeFont::ReadGlyph(GlyphPass& pass, std::int32_t index, std::int32_t depth) {
  GlyphOutline& outline = glyphs[index];
  // A rasterizer puts the origin the left side bearing of 'hmtx' before the glyph's xMin
  // (the first phantom point), so where a font's two disagree the outline follows the
  // bearing its advance was set against. A composite may take a component's instead.
  const double bearing = metrics ? metrics[index].leftSideBearing : 0.0;
  // Holds for glyphs without data, whose xMin counts as 0; glyphs with a header get their value
  // below.
  pass.origins[index] = metrics ? -bearing : 0.0;
  // Equal offsets mean a glyph without an outline, such as a space. That is valid, and the outline
  // stays empty.
  if (offsets[index + 1] == offsets[index]) return true;
  Reader r = pass.glyf.Sub(offsets[index], offsets[index + 1] - offsets[index]);
  std::int16_t contours = r.S16();
  std::int16_t xMin = r.S16(), yMin = r.S16(), xMax = r.S16(), yMax = r.S16();
  if (r.Failed()) return false;
  outline.xMin = xMin;
  outline.yMin = yMin;
  outline.xMax = xMax;
  outline.yMax = yMax;
  if (metrics) pass.origins[index] = xMin - bearing;
  if (contours < 0) {
    // Composites are expanded at depths 0 to 7; a simple glyph may still be a component at depth
    // 8.
    if (depth >= kMaxCompositeDepth) return false;
    constexpr std::uint16_t kWords = 0x1, kXY = 0x2, kScale = 0x8, kMore = 0x20, kXYScale = 0x40, kTwoByTwo = 0x80,
                            kMyMetrics = 0x200;
    std::int64_t points = 0;
    std::uint16_t flags;
    do {
      flags = r.U16();
      std::uint16_t component = r.U16();
      double dx, dy;
      if (flags & kWords) {
        dx = r.S16();
        dy = r.S16();
      } else {
        // The byte form is signed, so 0xF6 means -10; without the cast it would be 246.
        dx = static_cast<std::int8_t>(r.U8());
        dy = static_cast<std::int8_t>(r.U8());
      }
      if (!(flags & kXY)) dx = dy = 0;  // anchored by matching points: placed at the origin
      double a = 1, b = 0, c = 0, d = 1;
      // Signed fixed-point numbers with 14 fraction bits: 0x4000 is 1.0, 0x2000 is 0.5.
      auto f2dot14 = [&r] { return r.S16() / 16384.0; };
      if (flags & kScale) {
        a = d = f2dot14();
      } else if (flags & kXYScale) {
        a = f2dot14();
        d = f2dot14();
      } else if (flags & kTwoByTwo) {
        a = f2dot14();
        b = f2dot14();
        c = f2dot14();
        d = f2dot14();
      }
      // The index is checked before DecodeGlyph uses it on the state array.
      if (r.Failed() || component >= numGlyphs) return false;
      if (!DecodeGlyph(pass, component, depth + 1)) return false;
      // The part is always a different glyph, since DecodeGlyph refuses one still being decoded.
      // Growing outline below therefore cannot move the contours read through this reference.
      const GlyphOutline& part = glyphs[component];
      if ((flags & kMyMetrics) && metrics) pass.origins[index] = pass.origins[component];
      std::int32_t first = outline.GetContourCount();
      points += PointCount(part);
      if (first + static_cast<std::int64_t>(part.GetContourCount()) > kMaxGlyphContours || points > kMaxGlyphPoints)
        return false;
      if (!outline.SetContourCount(first + part.GetContourCount())) return false;
      for (std::int32_t k = 0; k < part.GetContourCount(); ++k) {
        GlyphContour& target = outline[first + k];
        target = part[k];
        for (std::int32_t p = 0; p < target.GetPointCount(); ++p) {
          GlyphPoint& point = target[p];
          // Both old coordinates are saved first, because the new y also depends on the old x. The
          // offset is added after scaling: with scale 0.5, dx 100 and dy 0, the point (200, 40)
          // becomes (200, 20).
          double x = point.x, y = point.y;
          point.x = a * x + c * y + dx;
          point.y = b * x + d * y + dy;
        }
      }
    } while (flags & kMore);
    return true;
  }
  if (contours == 0) return true;
  std::int32_t contourCount = contours;
  // Each end point takes two bytes and each point at least one flag byte.
  if (static_cast<std::uint64_t>(contourCount) * 2 > r.Left()) return false;
  std::uint16_t* ends = new (std::nothrow) std::uint16_t[contourCount];
  if (!ends) return false;
  for (std::int32_t i = 0; i < contourCount; ++i) ends[i] = r.U16();
  // End points are the index of a contour's last point, so the last of them plus one is the number
  // of points.
  std::int32_t points = ends[contourCount - 1] + 1;
  std::uint16_t instructions = r.U16();
  r.Skip(instructions);
  bool ok = !r.Failed();  // end points are 16-bit: at most 65536 points
  // Strictly rising ends give each contour at least one point and keep the indices below points,
  // which the copy loop further down relies on.
  for (std::int32_t i = 1; ok && i < contourCount; ++i) ok = ends[i] > ends[i - 1];
  std::uint8_t* flags = ok ? new (std::nothrow) std::uint8_t[points] : nullptr;
  double* xs = ok ? new (std::nothrow) double[points] : nullptr;
  double* ys = ok ? new (std::nothrow) double[points] : nullptr;
  ok = ok && flags && xs && ys;
  for (std::int32_t p = 0; ok && p < points;) {
    std::uint8_t flag = r.U8();
    flags[p++] = flag;
    // Bit 0x08 says that the next byte counts further points with the same flag: a repeat of 3
    // fills four entries in all.
    if (flag & 0x08) {
      std::uint8_t repeat = r.U8();
      if (repeat > points - p) ok = false;  // a repeat past the last point
      for (std::uint8_t k = 0; ok && k < repeat; ++k) flags[p++] = flag;
    }
    ok = ok && !r.Failed();
  }
  // All x values come before all y values. A short delta is one byte with sameBit as its sign: 12
  // means +12 when it is set and -12 when not. Without shortBit, a set sameBit repeats the
  // previous coordinate, and a clear one reads a signed 16-bit delta.
  for (int axis = 0; ok && axis < 2; ++axis) {
    std::uint8_t shortBit = axis == 0 ? 0x02 : 0x04, sameBit = axis == 0 ? 0x10 : 0x20;
    double* values = axis == 0 ? xs : ys;
    double value = 0;
    for (std::int32_t p = 0; p < points; ++p) {
      if (flags[p] & shortBit) {
        std::uint8_t delta = r.U8();
        value += (flags[p] & sameBit) ? delta : -static_cast<double>(delta);
      } else if (!(flags[p] & sameBit)) {
        value += r.S16();
      }
      values[p] = value;
    }
    ok = !r.Failed();
  }
  if (ok) ok = outline.SetContourCount(contourCount);
  // With ends 3 and 7 the contours take points 0 to 3 and 4 to 7. The next begin must be worked
  // out before i advances, as it uses the end of the contour just copied.
  for (std::int32_t i = 0, begin = 0; ok && i < contourCount; begin = ends[i] + 1, ++i) {
    GlyphContour& contour = outline[i];
    if (!contour.SetPointCount(ends[i] + 1 - begin)) {
      ok = false;
      break;
    }
    for (std::int32_t p = begin; p <= ends[i]; ++p) {
      GlyphPoint& point = contour[p - begin];
      point.x = xs[p];
      point.y = ys[p];
      point.onCurve = flags[p] & 0x01;
    }
    // Comes after the copy, because it changes the number and order of points, and p - begin would
    // no longer address the right one.
    contour.InsertImpliedPoints();
  }
  // From the allocation of ends on, failures are carried in ok instead of returning, so that these
  // buffers are freed on each path.
  delete[] ends;
  delete[] flags;
  delete[] xs;
  delete[] ys;
  return ok;
}

// The pointer stays valid until the font is loaded again or destroyed.
const GlyphOutline* TrueTypeFont::GetGlyph(std::int32_t index) const {
  return glyphs && index >= 0 && index < numGlyphs ? &glyphs[index] : nullptr;
}

// An index out of range, or a face without 'hmtx', gives a zero advance and bearing.
TrueTypeFont::HorizontalMetric TrueTypeFont::GetMetric(std::int32_t index) const {
  return metrics && index >= 0 && index < numGlyphs ? metrics[index] : HorizontalMetric{};
}

}  // namespace QEL
