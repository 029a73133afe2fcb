/*
 * Reads the registry's font values once, at construction, into a sorted list, and then picks the
 * fallback links out of that list, so the list has to be built first. GetFont turns a list entry
 * into a Font, kept in a small cache under its file name and face index. Font::GetGlyph looks in
 * the face's own data first and then in the links, whose data is loaded on demand and shared by
 * the fonts of the library. Fonts only borrow that shared data, so none may outlive the library.
 */
#include "library/image/fonts/FontLibrary.h"

#include <cstdlib>
#include <new>

#include "library/image/fonts/GlyphOutline.h"
#include "library/image/fonts/TrueTypeFont.h"
#include "platform/win32/Registry.h"

namespace QEL {

namespace {

// Big enough for any file path a font list gives, so that no value is cut short.
constexpr DWORD kNameUnits = 16384;
constexpr DWORD kDataBytes = 65536;

const char16_t kFontsKey[] = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
const char16_t kFontsKeyOld[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";
const char16_t kLinksKey[] = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink";
const char16_t kLinksKeyOld[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\FontLink\\SystemLink";

// Only A to Z change; other letters keep their case, so file names that differ in the case of an
// accented letter do not match.
String LowerAscii(const String& text) {
  String out;
  for (std::int32_t i = 0; i < text.GetLength(); ++i) {
    char16_t c = text[i];
    out.AppendChar(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c);
  }
  return out;
}

bool Equal(const String& a, const String& b) { return a == b; }

// Face names order by UTF-16 units, a prefix first.
bool NameLess(const FontEntry* a, const FontEntry* b) {
  const String& x = a->faceName;
  const String& y = b->faceName;
  std::int32_t n = x.GetLength() < y.GetLength() ? x.GetLength() : y.GetLength();
  for (std::int32_t i = 0; i < n; ++i)
    if (x[i] != y[i]) return x[i] < y[i];
  return x.GetLength() < y.GetLength();
}

void InsertionSort(FontEntry** e, std::int32_t low, std::int32_t high) {
  for (std::int32_t i = low + 1; i <= high; ++i) {
    FontEntry* item = e[i];
    std::int32_t j = i - 1;
    while (j >= low && NameLess(item, e[j])) {
      e[j + 1] = e[j];
      --j;
    }
    e[j + 1] = item;
  }
}

// Sorts with inclusive bounds and leaves ranges of ten or fewer to InsertionSort. Entries with
// equal names may change places.
void QuickSort(FontEntry** e, std::int32_t low, std::int32_t high) {
  while (high - low + 1 >= 11) {
    std::int32_t middle = low + (high - low) / 2;
    // These three swaps order the low, middle and high entries, so the median becomes the pivot
    // and the outer two stop the unchecked scans below from leaving the range.
    if (NameLess(e[middle], e[low])) std::swap(e[middle], e[low]);
    if (NameLess(e[high], e[low])) std::swap(e[high], e[low]);
    if (NameLess(e[high], e[middle])) std::swap(e[high], e[middle]);
    FontEntry* pivot = e[middle];
    std::int32_t i = low, j = high;
    while (i <= j) {
      while (NameLess(e[i], pivot)) ++i;
      while (NameLess(pivot, e[j])) --j;
      // Both indexes move even when they meet, which lets the loop end with j below i and the two
      // parts apart.
      if (i <= j) std::swap(e[i++], e[j--]);
    }
    // Recurse into the smaller part so that the depth stays logarithmic.
    if (j - low < high - i) {
      QuickSort(e, low, j);
      low = i;
    } else {
      QuickSort(e, i, high);
      high = j;
    }
  }
  InsertionSort(e, low, high);
}

}  // namespace

// The data pointer stays null in the copy, since two owners would free it twice.
FontEntry::FontEntry(const FontEntry& other)
    : faceName(other.faceName),
      fileName(other.fileName),
      path(other.path),
      faceIndex(other.faceIndex),
      kind(other.kind),
      style(other.style) {}

void FontEntry::Free() {
  delete data;
  data = nullptr;
}

bool RegistryKeyExists(const String& keyPath) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.GetText(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Callers count the index up from zero until this gives false, so any failure ends their listing,
// not just the end of the key.
bool RegistryEnumValue(const String& keyPath, std::int32_t index, String& name, String& data) {
  HKEY key = nullptr;
  if (index < 0 || RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.GetText(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  auto* nameBuffer = new (std::nothrow) WCHAR[kNameUnits];
  // The two extra bytes leave room for a terminator after a full buffer, as registry text may be
  // stored without one.
  auto* dataBuffer = new (std::nothrow) BYTE[kDataBytes + 2];
  bool ok = false;
  if (nameBuffer && dataBuffer) {
    DWORD nameLength = kNameUnits, dataSize = kDataBytes, type = 0;
    if (RegEnumValueW(key, static_cast<DWORD>(index), nameBuffer, &nameLength, nullptr, &type, dataBuffer,
                      &dataSize) == ERROR_SUCCESS) {
      dataBuffer[dataSize] = 0;
      dataBuffer[dataSize + 1] = 0;
      name = String::FromWide(nameBuffer, static_cast<std::int32_t>(nameLength));
      // Of a value holding several strings only the first is returned, so BuildFontLinks sees one
      // file per value.
      data = String::FromWide(reinterpret_cast<const char16_t*>(dataBuffer));  // up to the first zero
      ok = true;
    }
  }
  delete[] nameBuffer;
  delete[] dataBuffer;
  RegCloseKey(key);
  return ok;
}

// "Arial Bold Italic (TrueType)" gives one face; "Cambria & Cambria Math (TrueType)" the
// faces of a collection in order, the "&" separating them.
void FontLibrary::ParseFontValue(const String& valueName, const String& data, ArrayPtr<FontEntry>& out) {
  // The lower-cased name serves for comparing and for the extension, while data keeps its case for
  // opening the file. Other extensions add no entry.
  String file = LowerAscii(data);
  String extension = String::GetPathExtension(file);
  std::int32_t kind;
  if (Equal(extension, u"ttf"))
    kind = FontEntry::KindTrueType;
  else if (Equal(extension, u"ttc"))
    kind = FontEntry::KindCollection;
  else
    return;
  String name;
  std::int32_t faceIndex = 0;
  bool bold = false, italic = false;
  // Captures by reference, so each call stores the name, face index and kind as they stand at that
  // moment.
  auto add = [&](std::int32_t style) {
    auto* entry = new (std::nothrow) FontEntry;
    if (!entry) return;
    entry->faceName = name;
    entry->fileName = file;
    entry->path = data;
    entry->faceIndex = faceIndex;
    entry->kind = kind;
    entry->style = style;
    if (!out.Add(entry)) delete entry;
  };
  std::int32_t length = valueName.GetLength();
  // The bound includes length itself: a start there gives an empty word, and end + 1 then ends the
  // loop.
  for (std::int32_t start = 0; start <= length;) {
    std::int32_t end = start;
    while (end < length && valueName[end] != u' ') ++end;
    String word = valueName.Mid(start, end - start);
    start = end + 1;
    if (word.IsEmpty()) continue;
    String lower = LowerAscii(word);
    if (Equal(lower, u"bold")) {
      bold = true;
    } else if (Equal(lower, u"italic") || Equal(lower, u"italic(truetype)")) {
      italic = true;
    } else if (Equal(lower, u"(truetype)")) {
    } else if (Equal(lower, u"(opentype)")) {
      kind = FontEntry::KindOpenType;
    } else if (Equal(lower, u"&")) {
      // Faces before an "&" get style 0; bold or italic anywhere in the value goes to the last
      // face, added after the loop.
      add(0);
      name = String();
      ++faceIndex;
    } else {
      if (!name.IsEmpty()) name.AppendChar(u' ');
      name.Append(word);
    }
  }
  // "Arial Bold Italic (TrueType)" ends here with the name "Arial" and style 1 | 2 = 3.
  add((italic ? FontEntry::StyleItalic : 0) | (bold ? FontEntry::StyleBold : 0));
}

void FontLibrary::SortFontEntries(FontEntry** items, std::int32_t count) {
  if (count > 1) QuickSort(items, 0, count - 1);
}

FontLibrary::FontLibrary() {
  InitializeCriticalSection(&layoutLock);
  BuildFontList();
  BuildFontLinks();
}

FontLibrary::~FontLibrary() {
  // Cached fonts point into the data of the link entries, so they go here, before the members are
  // destroyed.
  for (CacheSlot& slot : cache) delete slot.font;
  DeleteCriticalSection(&layoutLock);
}

void FontLibrary::BuildFontList() {
  // The older key is used only when the newer one is absent; the two are not merged.
  String key = RegistryKeyExists(kFontsKey) ? String(kFontsKey) : String(kFontsKeyOld);
  if (!RegistryKeyExists(key)) return;
  String name, data;
  for (std::int32_t index = 0; RegistryEnumValue(key, index, name, data); ++index) ParseFontValue(name, data, entries);
  SortFontEntries(entries.GetItems(), entries.GetCount());
}

void FontLibrary::BuildFontLinks() {
  String key = RegistryKeyExists(kLinksKey) ? String(kLinksKey) : String(kLinksKeyOld);
  if (!RegistryKeyExists(key)) return;
  String name, data;
  for (std::int32_t index = 0; RegistryEnumValue(key, index, name, data); ++index) {
    // Only the links of this one face are taken, and they serve as fallback for every font.
    if (!Equal(name, u"Tahoma")) continue;
    String lower = LowerAscii(data);
    // The data is a file name and a face name: "SIMSUN.TTC,SimSun" gives "simsun.ttc". Without a
    // comma the whole text is the file.
    std::int32_t comma = 0;
    while (comma < lower.GetLength() && lower[comma] != u',') ++comma;
    String file = lower.Mid(0, comma);
    for (std::int32_t i = 0; i < entries.GetCount(); ++i) {
      if (!Equal(entries[i]->fileName, file)) continue;
      // A copy, because GetGlyph stores loaded data in the link and the link then owns it. Only
      // the first listed face of the file is taken.
      auto* link = new (std::nothrow) FontEntry(*entries[i]);
      if (link && !links.Add(link)) delete link;
      break;
    }
  }
}

Font* FontLibrary::GetFont(const String& faceName, bool bold, bool italic) {
  std::int32_t wanted = (italic ? FontEntry::StyleItalic : 0) | (bold ? FontEntry::StyleBold : 0);
  const FontEntry* chosen = nullptr;
  for (std::int32_t i = 0; i < entries.GetCount(); ++i) {
    const FontEntry* entry = entries[i];
    if (!Equal(entry->faceName, faceName)) continue;
    if (entry->style == wanted) {
      chosen = entry;
      break;
    }
    if (!chosen) chosen = entry;
  }
  if (!chosen) return nullptr;
  // The search above needs no lock, as the list does not change after construction; the cache
  // does.
  LockLayout();
  Font* font = CachedOrLoaded(*chosen);
  UnlockLayout();
  return font;
}

Font* FontLibrary::CachedOrLoaded(const FontEntry& chosen) {
  // Faces of one collection share a file: the face index tells them apart.
  for (CacheSlot& slot : cache)
    if (slot.font && slot.faceIndex == chosen.faceIndex && Equal(slot.fileName, chosen.fileName)) return slot.font;
  auto* font = new (std::nothrow) Font(this);
  if (!font) return nullptr;
  if (!font->Load(chosen)) {
    delete font;
    return nullptr;
  }
  // Reached only after a successful load, so a file that fails evicts nothing. Slots are reused in
  // the order they were filled; a cache hit does not renew a font's place.
  CacheSlot& slot = cache[nextSlot];
  delete slot.font;
  slot.font = font;
  slot.fileName = chosen.fileName;
  slot.faceIndex = chosen.faceIndex;
  nextSlot = (nextSlot + 1) % kCacheSlots;
  return font;
}

Font::Font(FontLibrary* library) : library(library) {}

// The linked fonts are not deleted here, because the library's link entries own them.
Font::~Font() { delete data; }

TrueTypeFont* Font::ReleaseData() {
  TrueTypeFont* taken = data;
  data = nullptr;
  return taken;
}

// The font list names files by their full path; a Windows-style list names them inside
// the system's font folder, which "windir" gives.
bool Font::Load(const FontEntry& entry) {
  delete data;
  data = nullptr;
  // The path as listed is tried first, then the one under the font folder; the first that loads
  // wins.
  String candidates[2] = {entry.path, String()};
  if (const char* windir = std::getenv("windir"); windir && *windir)
    candidates[1] = String::FromUtf8(windir) + u"/Fonts/" + entry.path;
  for (const String& path : candidates) {
    if (path.IsEmpty()) continue;
    if (entry.kind == FontEntry::KindCollection) {
      data = TrueTypeFont::LoadCollectionFace(path, entry.faceIndex);
    } else {
      data = new (std::nothrow) TrueTypeFont;
      if (data && !data->LoadFile(path)) {
        delete data;
        data = nullptr;
      }
    }
    if (data) return true;
  }
  return false;
}

void Font::ResetCursor() {
  glyph = previousGlyph = nullptr;
  scale = previousScale = 0.0;
  advance = previousAdvance = 0;
  bearing = previousBearing = 0;
}

// Moves the current glyph into the previous one, then looks the character up. Codes outside 0 to
// 65535 are clamped to the nearest end.
const GlyphOutline* Font::GetGlyph(std::int32_t code) {
  previousGlyph = glyph;
  previousScale = scale;
  previousAdvance = advance;
  previousBearing = bearing;
  std::int32_t c = code < 0 ? 0 : code > 65535 ? 65535 : code;
  const TrueTypeFont* chosen = data;
  std::int32_t index = data ? data->GetGlyphIndex(c) : 0;
  // Glyph index 0 means the character is missing. Each round searches the fonts linked so far and,
  // if none has it, attaches one more link and tries again, until the links or the slots run out.
  while (index == 0) {
    bool found = false;
    for (std::int32_t i = 0; i < linkedCount && !found; ++i) {
      if (linked[i] && linked[i]->GetGlyphIndex(c)) {
        chosen = linked[i];
        index = linked[i]->GetGlyphIndex(c);
        found = true;
      }
    }
    if (found || !library || linkedCount >= library->GetLinkCount() || linkedCount >= kMaxLinkedFonts) break;
    FontEntry& link = library->GetLink(linkedCount);
    if (!link.data) {
      // The temporary Font serves only to find and load the file; ReleaseData keeps its destructor
      // from freeing what the link now owns.
      Font loader(library);
      if (loader.Load(link)) link.data = loader.ReleaseData();
    }
    // A link that failed to load is stored as null, so that linkedCount still moves on to the
    // next; the search skips nulls.
    linked[linkedCount++] = link.data;
  }
  if (index == 0) chosen = data;
  glyph = nullptr;
  advance = bearing = 0;
  scale = 0;
  if (chosen) {
    // If no font has the character, index 0 selects the face's own glyph for missing characters.
    glyph = chosen->GetGlyph(index);
    TrueTypeFont::HorizontalMetric metric = chosen->GetMetric(index);
    advance = metric.advanceWidth;
    bearing = metric.leftSideBearing;
    // Kept for each glyph, since a linked font may divide its em differently: 2048 units give
    // 1/2048.
    scale = chosen->GetUnitsPerEm() ? 1.0 / chosen->GetUnitsPerEm() : 0.0;
  }
  return glyph;
}

// The first glyph is shifted so that its outline starts at zero: xMin 100 at 2000 units an em
// gives -0.05. After that the previous glyph's advance less its bearing is added to x, in that
// glyph's own scale: (1100 - 100) / 2000 adds 0.5. A previous character without an outline counts
// as none.
double Font::GetKerningOffset(double x) const {
  if (!previousGlyph) return glyph ? -(glyph->xMin * scale) : 0.0;
  return (previousAdvance - previousBearing) * previousScale + x;
}

}  // namespace QEL
