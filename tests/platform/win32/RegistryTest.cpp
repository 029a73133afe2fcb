/*
 * Reads the font keys of an emulated registry and checks their contents, the access rules and the
 * handling of short buffers. `ReadAll` opens a key, walks its values by index and closes it; the
 * content tests work on the list it returns. The results depend on the fonts installed on the
 * machine: DejaVu Sans and Liberation have to be present.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/Registry.h"
#include "platform/win32/Text.h"

namespace {

struct Value {
  std::u16string name;
  std::u16string data;
};

// Returns an empty list when the key cannot be opened, so callers check the size first. Data is
// read up to its first terminator.
std::vector<Value> ReadAll(const char16_t* path) {
  std::vector<Value> values;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  for (DWORD index = 0;; ++index) {
    WCHAR name[519];
    BYTE data[4096];
    // Both sizes are input and output, so they are set again on each pass; otherwise the length of
    // one name would become the limit for the next.
    DWORD nameLength = 519, dataSize = sizeof data, type = 0;
    if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
    values.push_back({std::u16string(name, nameLength), std::u16string(reinterpret_cast<const char16_t*>(data))});
  }
  RegCloseKey(key);
  return values;
}

const char16_t kFonts[] = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

}  // namespace

TEST(Registry, FontListNamesFacesWithTheirFiles) {
  std::vector<Value> values = ReadAll(kFonts);
  ASSERT_FALSE(values.empty());
  bool dejavu = false, dejavuBold = false, arialAlias = false;
  for (const Value& v : values) {
    std::string name = Utf16ToUtf8(v.name.c_str());
    std::string file = Utf16ToUtf8(v.data.c_str());
    EXPECT_TRUE(name.ends_with(" (TrueType)")) << name;
    EXPECT_EQ(file.front(), '/') << file;
    dejavu |= name == "DejaVu Sans (TrueType)";
    dejavuBold |= name == "DejaVu Sans Bold (TrueType)";
    // Arial is expected as an alias whose file is a Liberation font.
    arialAlias |= name == "Arial (TrueType)" && file.find("Liberation") != std::string::npos;
  }
  EXPECT_TRUE(dejavu);
  EXPECT_TRUE(dejavuBold);
  EXPECT_TRUE(arialAlias);
}

TEST(Registry, KeysOpenOnlyForReadingAndOnlyWhenKnown) {
  HKEY key = nullptr;
  // Key paths are matched without regard to case.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\microsoft\\windows nt\\currentversion\\fonts", 0, KEY_READ,
                          &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // This path says `Windows` where the known key says `Windows NT`, so it must not be found.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\Fonts", 0, KEY_READ,
                          &key),
            ERROR_FILE_NOT_FOUND);
  // One access bit beyond `KEY_READ` is enough for the open to be refused.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFonts, 0, KEY_READ | 0x2, &key), ERROR_ACCESS_DENIED);
}

TEST(Registry, SmallBuffersAreReportedNotCut) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFonts, 0, KEY_READ, &key), ERROR_SUCCESS);
  WCHAR name[519];
  BYTE data[8];
  DWORD nameLength = 519, dataSize = sizeof data, type = 0;
  // Eight bytes hold only four UTF-16 units, too few for a font path. The call fails and reports
  // the size it needs in `dataSize`.
  EXPECT_EQ(RegEnumValueW(key, 0, name, &nameLength, nullptr, &type, data, &dataSize), ERROR_MORE_DATA);
  EXPECT_GT(dataSize, 8u);
  WCHAR tiny[2];
  nameLength = 2;
  dataSize = 4096;
  // No data buffer is passed here, so the error can come only from the two-character name buffer.
  EXPECT_EQ(RegEnumValueW(key, 0, tiny, &nameLength, nullptr, &type, nullptr, &dataSize), ERROR_MORE_DATA);
  nameLength = 519;
  // An index far past the last value gives the code that ends an enumeration.
  EXPECT_EQ(RegEnumValueW(key, 1000000, name, &nameLength, nullptr, &type, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST(Registry, FontLinkGivesAFallbackFileForTahoma) {
  std::vector<Value> links = ReadAll(u"Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink");
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].name, u"Tahoma");
  std::string data = Utf16ToUtf8(links[0].data.c_str());
  // The comma separates the parts of a link entry, so its presence shows that more than a bare
  // file name is stored.
  EXPECT_NE(data.find(','), std::string::npos);
}
