/*
 * Turns a Windows face name, weight and slant into an installed font file by asking fontconfig.
 * Both matchers hold one mutex for their whole run, initialise fontconfig, start from the same
 * style pattern and then add family names to it. What they find is copied into the caller's
 * FontMatch before the fontconfig objects that own the strings are destroyed.
 */
#include "platform/gdi/FontMatch.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/win32/Text.h"

namespace {

struct Substitution {
  // Compared with a lower-cased name, so an entry must be written in lower case to be found.
  const char* face;
  const char* family;
  const char* generic;
};

// Liberation Sans and Serif keep the widths of the faces they replace; Tahoma and Segoe UI have no such
// twin, and DejaVu Sans is the nearest in shape and width.
constexpr Substitution kSubstitutions[] = {
    {"arial", "Liberation Sans", "sans-serif"},
    {"ms sans serif", "Liberation Sans", "sans-serif"},
    {"ms shell dlg", "Liberation Sans", "sans-serif"},
    {"times new roman", "Liberation Serif", "serif"},
    {"tahoma", "DejaVu Sans", "sans-serif"},
    {"segoe ui", "DejaVu Sans", "sans-serif"},
};

// The lambda takes unsigned char because std::tolower is undefined for negative values, which the
// bytes of non-ASCII UTF-8 text would be where char is signed.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Only the whole name counts, whatever its case: "Arial" finds its entry, "Arial Black" does not.
// The result points into the static table and stays valid.
const Substitution* FindSubstitution(const std::string& face) {
  std::string key = Lower(face);
  for (const Substitution& entry : kSubstitutions) {
    if (key == entry.face) return &entry;
  }
  return nullptr;
}

// GDI weights run to 1000 on a scale fontconfig does not share: 700 becomes FC_WEIGHT_BOLD, which
// is 200. FW_DONTCARE and negative weights count as regular, and 5000 is clamped to 1000.
int FontconfigWeight(LONG weight) {
  if (weight <= 0) return FC_WEIGHT_REGULAR;
  return FcWeightFromOpenType(std::clamp<int>(weight, 1, 1000));
}

}  // namespace

std::string SubstituteFontFamily(const std::string& face) {
  if (face.empty()) return "Liberation Sans";
  const Substitution* entry = FindSubstitution(face);
  return entry != nullptr ? entry->family : face;
}

namespace {

// Fontconfig's configuration is process-wide and not safe to initialise twice at once.
std::mutex& FontconfigMutex() {
  // Never freed, so the lock still works while static objects are destroyed at exit.
  static auto* mutex = new std::mutex;
  return *mutex;
}

// Fills `match` from a font pattern; false without a file.
bool Describe(FcPattern* found, FontMatch* match) {
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  int index = 0;
  FcBool embolden = FcFalse;
  // Only the file is required. A missing family, index or embolden flag falls back to empty, 0 and
  // false, and without a file `match` is left untouched.
  bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch;
  if (ok) {
    match->file = reinterpret_cast<const char*>(file);
    match->family = FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch
                        ? reinterpret_cast<const char*>(family)
                        : std::string();
    match->index = FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
    match->embolden = FcPatternGetBool(found, FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden == FcTrue;
  }
  return ok;
}

// The best font for the pattern, which this takes.
bool Match(FcPattern* pattern, FontMatch* match) {
  // Configuration rules come first, then defaults for whatever is still unset; FcFontMatch expects
  // both to have been applied.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (found == nullptr) return false;
  bool ok = Describe(found, match);
  FcPatternDestroy(found);
  return ok;
}

// The caller owns the pattern and must destroy it. Null when it cannot be allocated.
FcPattern* StylePattern(LONG weight, bool italic) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return nullptr;
  FcPatternAddInteger(pattern, FC_WEIGHT, FontconfigWeight(weight));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  return pattern;
}

}  // namespace

bool MatchFallbackFont(char32_t character, LONG weight, bool italic, FontMatch* match) {
  std::lock_guard lock(FontconfigMutex());
  if (FcInit() == FcFalse) return false;
  FcPattern* pattern = StylePattern(weight, italic);
  if (pattern == nullptr) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  // The fonts in order of closeness to the style; the first that has the character wins.
  FcResult result = FcResultNoMatch;
  // Trimming (FcTrue) drops only fonts that add no characters to those before them, so a character
  // that some font has can still be found.
  FcFontSet* fonts = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
  FcPatternDestroy(pattern);
  if (fonts == nullptr) return false;
  bool found = false;
  // A font that has the character but names no file leaves `found` false, and the search goes on.
  for (int i = 0; i < fonts->nfont && !found; ++i) {
    FcCharSet* characters = nullptr;
    if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &characters) == FcResultMatch &&
        FcCharSetHasChar(characters, character) == FcTrue) {
      found = Describe(fonts->fonts[i], match);
    }
  }
  FcFontSetDestroy(fonts);
  return found;
}

bool MatchFont(LPCWSTR face, LONG weight, bool italic, FontMatch* match) {
  std::lock_guard lock(FontconfigMutex());
  if (FcInit() == FcFalse) return false;

  std::string requested = face != nullptr ? Utf16ToUtf8(face) : std::string();
  const Substitution* entry = FindSubstitution(requested);
  std::string family = SubstituteFontFamily(requested);

  FcPattern* pattern = StylePattern(weight, italic);
  if (pattern == nullptr) return false;
  // Families are tried in the order added: "Times New Roman" asks for Liberation Serif, then
  // serif. A null or empty face has no entry, so it asks for Liberation Sans, then sans-serif.
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(entry != nullptr ? entry->generic : "sans-serif"));
  return Match(pattern, match);
}
