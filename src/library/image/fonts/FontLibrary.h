#pragma once
// The installed fonts: one entry per face from the system's font list, sorted by face
// name; faces resolved by name and style into loaded fonts, the last sixteen of them
// kept; fallback fonts from the font-link settings for characters a face lacks.
//
// A loaded font carries the state of the text being laid out, and a lookup may replace the
// oldest font of the cache: a thread holds the layout lock from its GetFont to its last
// glyph. GetFont takes the lock too, so that a lookup alone is safe.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"
#include "platform/win32/Kernel.h"

namespace QEL {

class Font;
class GlyphOutline;
class TrueTypeFont;

struct FontEntry {
  enum Kind : std::int32_t { KindTrueType = 0, KindOpenType = 1, KindCollection = 2 };
  enum Style : std::int32_t { StyleItalic = 1, StyleBold = 2 };

  String faceName;
  String fileName;  // lower-cased, for comparisons
  String path;      // as the font list gives it, for opening
  std::int32_t faceIndex = 0;
  std::int32_t kind = KindTrueType;
  std::int32_t style = 0;
  TrueTypeFont* data = nullptr;  // owned; loaded on demand for link entries

  FontEntry() = default;
  FontEntry(const FontEntry& other);  // copies the names, not the loaded data
  FontEntry& operator=(const FontEntry&) = delete;
  ~FontEntry() { Free(); }
  void Free();
};

class FontLibrary {
 public:
  static constexpr std::int32_t kCacheSlots = 16;

  FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;
  ~FontLibrary();

  // The first entry of that exact name with the style, else the first of that name;
  // null when there is none or its file does not load. The font stays the library's.
  Font* GetFont(const String& faceName, bool bold, bool italic);
  // Recursive: the holder may look fonts up.
  void LockLayout() { EnterCriticalSection(&layoutLock); }
  void UnlockLayout() { LeaveCriticalSection(&layoutLock); }

  // Reads one registry value's name and data into an entry list; public for the font
  // selection window's sake and for tests.
  static void ParseFontValue(const String& valueName, const String& data, ArrayPtr<FontEntry>& out);
  static void SortFontEntries(FontEntry** entries, std::int32_t count);

  std::int32_t GetEntryCount() const { return entries.GetCount(); }
  const FontEntry& GetEntry(std::int32_t index) const { return *entries[index]; }
  std::int32_t GetLinkCount() const { return links.GetCount(); }
  FontEntry& GetLink(std::int32_t index) { return *links[index]; }

 private:
  struct CacheSlot {
    Font* font = nullptr;
    String fileName;
    std::int32_t faceIndex = 0;
  };

  void BuildFontList();
  void BuildFontLinks();
  Font* CachedOrLoaded(const FontEntry& chosen);

  ArrayPtr<FontEntry> entries;
  ArrayPtr<FontEntry> links;
  CacheSlot cache[kCacheSlots];
  std::int32_t nextSlot = 0;
  CRITICAL_SECTION layoutLock;
};

class Font {
 public:
  static constexpr std::int32_t kMaxLinkedFonts = 60;

  explicit Font(FontLibrary* library);
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  virtual ~Font();

  bool Load(const FontEntry& entry);
  // Forgets the current and the previous glyph, as at the start of a text.
  void ResetCursor();
  // Steps the glyph state to the next character; null when no face has an outline for it.
  const GlyphOutline* GetGlyph(std::int32_t code);
  // The horizontal offset before the current glyph, x being the pen's position.
  double GetKerningOffset(double x) const;
  double GetScale() const { return scale; }

  // Takes over loaded data (for link entries that keep it).
  TrueTypeFont* ReleaseData();

 private:
  FontLibrary* library;
  TrueTypeFont* data = nullptr;
  TrueTypeFont* linked[kMaxLinkedFonts] = {};
  std::int32_t linkedCount = 0;
  const GlyphOutline* glyph = nullptr;
  const GlyphOutline* previousGlyph = nullptr;
  double scale = 0.0, previousScale = 0.0;
  std::int32_t advance = 0, previousAdvance = 0;
  std::int32_t bearing = 0, previousBearing = 0;
};

// Registry lookups under HKEY_LOCAL_MACHINE, read only.
bool RegistryKeyExists(const String& keyPath);
bool RegistryEnumValue(const String& keyPath, std::int32_t index, String& name, String& data);

}  // namespace QEL
