#include "platform/win32/Registry.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/FontStyle.h"
#include "platform/win32/Text.h"

const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));

namespace {

struct RegistryValue {
  std::u16string name;
  std::u16string data;  // REG_MULTI_SZ values hold their inner terminators
  DWORD type;
};

struct RegistryKey {
  std::vector<RegistryValue> values;
};

struct Face {
  std::string family;
  int index = 0;
  bool bold = false;
  bool italic = false;
};

// Folds ASCII letters only and leaves other bytes alone, so UTF-8 sequences come through
// unchanged.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::u16string Lower(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

std::string StyledName(const std::string& family, bool bold, bool italic) {
  std::string name = family;
  if (bold) name += " Bold";
  if (italic) name += " Italic";
  return name;
}

// The extension test ignores case, and the length check requires something before the extension.
bool IsTrueTypeFile(const std::string& path) {
  std::string lower = Lower(path);
  return lower.size() > 4 && (lower.ends_with(".ttf") || lower.ends_with(".ttc"));
}

// The families the system names in its defaults and panels, and a face that fontconfig
// considers a metric-compatible stand-in for each.
const char* const kAliases[] = {"Arial", "Times New Roman", "Courier New", "Tahoma", "MS Sans Serif", "Segoe UI"};

// Asks fontconfig for its closest font, which may belong to quite another family. The answer is
// accepted only if it is face 0 of a .ttf or .ttc file; otherwise the result is empty, and the
// callers add no value.
std::string MatchFile(FcConfig* config, const char* family, bool bold, bool italic, const char* language) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
  if (language) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
  // Both substitutions must precede FcFontMatch: the first applies the configured rules, such as
  // family aliases, and the second fills in properties still unset.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::string file;
  FcChar8* path = nullptr;
  int index = 0;
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
      FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch && index == 0 &&
      IsTrueTypeFile(reinterpret_cast<const char*>(path)))
    file = reinterpret_cast<const char*>(path);
  // path points into match, so the pattern may be destroyed only after the string has been copied
  // to file.
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

void BuildKeys(std::map<std::u16string, RegistryKey>& keys) {
  // If fontconfig cannot start, the table stays empty and opening either key reports
  // ERROR_FILE_NOT_FOUND.
  if (!FcInit()) return;
  FcConfig* config = FcConfigGetCurrent();
  FcPattern* all = FcPatternCreate();
  FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
  FcFontSet* set = FcFontList(config, all, fields);
  FcObjectSetDestroy(fields);
  FcPatternDestroy(all);

  // Keyed by path, so the values are enumerated in path order, whatever order fontconfig lists the
  // fonts in.
  std::map<std::string, std::vector<Face>> files;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcChar8* file = nullptr;
    FcChar8* text = nullptr;
    int index = 0;
    FontFaceTraits traits;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
    for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &text) == FcResultMatch; ++n)
      traits.families.emplace_back(reinterpret_cast<const char*>(text));
    if (traits.families.empty()) continue;
    if (FcPatternGetString(font, FC_STYLE, 0, &text) == FcResultMatch) traits.style = reinterpret_cast<const char*>(text);
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    // A property the font lacks leaves the default from FontFaceTraits in place: weight 80, slant
    // 0, width 100.
    FcPatternGetInteger(font, FC_WEIGHT, 0, &traits.weight);
    FcPatternGetInteger(font, FC_SLANT, 0, &traits.slant);
    FcPatternGetInteger(font, FC_WIDTH, 0, &traits.width);
    std::string path = reinterpret_cast<const char*>(file);
    if (!IsTrueTypeFile(path) || index < 0 || index > 0xFFFF) continue;  // variable instances carry high indices
    FontFaceName name = NameFontFace(traits);
    files[path].push_back({name.family, index, name.bold, name.italic});
  }
  if (set) FcFontSetDestroy(set);

  RegistryKey fonts;
  std::vector<std::string> families;
  for (auto& [path, faces] : files) {
    // Sorting by index puts duplicates side by side, which std::unique needs, and the naming loop
    // below relies on ascending indices.
    std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.index < b.index; });
    faces.erase(std::unique(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.index == b.index; }),
                faces.end());
    std::string name;
    if (faces.size() == 1 && faces[0].index == 0) {
      name = StyledName(faces[0].family, faces[0].bold, faces[0].italic);
    } else {
      // A collection lists its faces by position; a gap keeps the family of the file.
      int next = 0;
      for (const Face& face : faces) {
        // Keeps each name's position equal to its face index. With regular faces A at 0 and C at
        // 2, the missing index 1 is filled with A, giving "A & A & C".
        while (next < face.index) {
          name += (name.empty() ? "" : " & ") + faces[0].family;
          ++next;
        }
        name += (name.empty() ? "" : " & ") + StyledName(face.family, face.bold, face.italic);
        ++next;
      }
    }
    // Collected over all files so that the alias loop can tell which families are really
    // installed.
    for (const Face& face : faces) families.push_back(face.family);
    fonts.values.push_back({Utf8ToUtf16((name + " (TrueType)").c_str()), Utf8ToUtf16(path.c_str()), REG_SZ});
  }
  for (const char* alias : kAliases) {
    if (std::find(families.begin(), families.end(), alias) != families.end()) continue;
    for (int style = 0; style < 4; ++style) {
      // The two low bits enumerate the styles: 0 regular, 1 bold, 2 italic, 3 bold italic.
      // Different styles may resolve to the same file, and each still gets its own value.
      bool bold = style & 1, italic = style & 2;
      std::string file = MatchFile(config, alias, bold, italic, nullptr);
      if (file.empty()) continue;
      std::string name = StyledName(alias, bold, italic) + " (TrueType)";
      fonts.values.push_back({Utf8ToUtf16(name.c_str()), Utf8ToUtf16(file.c_str()), REG_SZ});
    }
  }
  keys[Lower(std::u16string(u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"))] = fonts;

  // The fallback for characters the chosen face lacks: the font fontconfig prefers for
  // wide coverage, as "file,face".
  RegistryKey links;
  std::string fallback = MatchFile(config, "sans-serif", false, false, "zh-cn");
  if (!fallback.empty()) {
    std::u16string data = Utf8ToUtf16((fallback + ",Fallback").c_str());
    // Ends the single entry of the list. RegEnumValueW adds the string's own terminator, which
    // makes the double null that closes a REG_MULTI_SZ: a 15-character entry is stored as 16 units
    // and returned as 17, or 34 bytes.
    data.push_back(0);
    links.values.push_back({u"Tahoma", data, REG_MULTI_SZ});
  }
  keys[Lower(std::u16string(u"Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink"))] = links;
}

std::map<std::u16string, RegistryKey>& Keys() {
  static std::map<std::u16string, RegistryKey> keys;
  static std::once_flag built;
  // Threads that arrive during the first build wait here until it is complete, so none sees a
  // half-filled map.
  std::call_once(built, [] { BuildKeys(keys); });
  return keys;
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, HKEY* result) {
  if (!result || !subKey) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (key != HKEY_LOCAL_MACHINE) return ERROR_FILE_NOT_FOUND;
  // Any right beyond KEY_READ is refused, before the key name is even looked up.
  if (access & ~KEY_READ) return ERROR_ACCESS_DENIED;
  auto& keys = Keys();
  auto found = keys.find(Lower(std::u16string(subKey)));
  if (found == keys.end()) return ERROR_FILE_NOT_FOUND;
  *result = reinterpret_cast<HKEY>(&found->second);
  return ERROR_SUCCESS;
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD*, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
  // The predefined root is a fixed constant and not the address of a RegistryKey, so it must be
  // rejected before the cast below.
  if (!key || key == HKEY_LOCAL_MACHINE) return ERROR_INVALID_HANDLE;
  if (!name || !nameLength) return ERROR_INVALID_PARAMETER;
  const auto* entry = reinterpret_cast<const RegistryKey*>(key);
  if (index >= entry->values.size()) return ERROR_NO_MORE_ITEMS;
  const RegistryValue& value = entry->values[index];
  std::size_t bytes = (value.data.size() + 1) * sizeof(WCHAR);
  // Both buffers need room for a terminator: "Arial (TrueType)" has 16 characters, so nameLength
  // must be at least 17 and comes back as 16. On ERROR_MORE_DATA nothing is copied and nameLength
  // is unchanged, but dataSize receives the bytes needed, even when only the name was too long.
  if (value.name.size() + 1 > *nameLength || (data && dataSize && bytes > *dataSize)) {
    if (dataSize) *dataSize = static_cast<DWORD>(bytes);
    return ERROR_MORE_DATA;
  }
  std::memcpy(name, value.name.c_str(), (value.name.size() + 1) * sizeof(WCHAR));
  *nameLength = static_cast<DWORD>(value.name.size());
  if (type) *type = value.type;
  if (data && dataSize) std::memcpy(data, value.data.c_str(), bytes);
  if (dataSize) *dataSize = static_cast<DWORD>(bytes);
  return ERROR_SUCCESS;
}

// Keys live in the static table until the process ends, so there is nothing to release.
LSTATUS RegCloseKey(HKEY key) { return key ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }
