#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/win32/Files.h"
#include "platform/win32/Text.h"

namespace {

std::u16string TempPath(const char* leaf) {
  std::string base = ::testing::TempDir();
  return Utf8ToUtf16((base + leaf).c_str());
}

}  // namespace

TEST(Files, ErrnoIsMappedBySymbol) {
  struct Case {
    int linux;
    int windows;
  } cases[] = {{ENOENT, 2},  {EACCES, 13}, {EPERM, 1},  {EEXIST, 17},       {EIO, 5},   {EISDIR, 21},
               {EINVAL, 22}, {ENFILE, 23}, {EMFILE, 24}, {EROFS, 30}, {ENAMETOOLONG, 38}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(MapErrno(c.linux), c.windows) << c.linux;
  EXPECT_EQ(MapErrno(EXDEV), WinErrno::OTHER);
}

TEST(Files, OpenReportsWindowsErrorNumbers) {
  FILE* file = nullptr;
  std::u16string missing = TempPath("no/such/folder/file.bin");
  EXPECT_EQ(_wfopen_s(&file, missing.c_str(), u"rb"), WinErrno::NOENT);
  EXPECT_EQ(file, nullptr);

  std::u16string folder = TempPath("");
  EXPECT_EQ(_wfopen_s(&file, folder.c_str(), u"rb"), WinErrno::ACCES);

  std::u16string path = TempPath("files_test.bin");
  ASSERT_EQ(_wfopen_s(&file, path.c_str(), u"wb"), 0);
  std::fputs("abc", file);
  EXPECT_EQ(_ftelli64(file), 3);
  std::fclose(file);
  EXPECT_EQ(GetFileAttributesW(path.c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(DeleteFileW(path.c_str()));
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Files, MoveReplacesTargetOnlyWhenAsked) {
  std::u16string a = TempPath("move_a"), b = TempPath("move_b");
  for (const auto& p : {a, b}) {
    FILE* file = nullptr;
    ASSERT_EQ(_wfopen_s(&file, p.c_str(), u"wb"), 0);
    std::fclose(file);
  }
  EXPECT_FALSE(MoveFileExW(a.c_str(), b.c_str(), 0));
  EXPECT_TRUE(MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetFileAttributesW(a.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileW(b.c_str());
}

TEST(Files, FoldersOfTheProgramAndUser) {
  WCHAR buffer[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(buffer[0], u'/');

  setenv("XDG_CONFIG_HOME", "/tmp/vantor-config/", 1);
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, buffer), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"/tmp/vantor-config");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/home/someone", 1);
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, buffer), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"/home/someone/.config");
}

TEST(Text, Utf16RoundTripsThroughUtf8) {
  const char16_t text[] = {u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0};
  std::string utf8 = Utf16ToUtf8(text);
  EXPECT_EQ(utf8, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToUtf16(utf8.c_str()), std::u16string(text));
  const char16_t lone[] = {0xD800, u'x', 0};
  EXPECT_EQ(Utf16ToUtf8(lone), "\xEF\xBF\xBDx");
}
