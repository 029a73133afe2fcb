/*
 * Exercises the Windows-style file calls on a POSIX file system, and the UTF-8 and UTF-16
 * conversions their paths depend on. Paths are built as UTF-8 and widened by `TempPath`; results
 * are checked as Windows error numbers, attributes and folder names. The folder tests steer the
 * answer through `XDG_CONFIG_HOME` and `HOME`, which are process-wide, so the order of setting and
 * unsetting them matters.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// The two systems number some errors differently: `ENAMETOOLONG` is 36 on Linux but has to come
// out as 38. Passing the Linux value through would therefore be wrong.
TEST(Files, ErrnoIsMappedBySymbol) {
  struct Case {
    int linux;
    int windows;
  } cases[] = {{ENOENT, 2},  {EACCES, 13}, {EPERM, 1},  {EEXIST, 17},       {EIO, 5},   {EISDIR, 21},
               {EINVAL, 22}, {ENFILE, 23}, {EMFILE, 24}, {EROFS, 30}, {ENAMETOOLONG, 38}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(MapErrno(c.linux), c.windows) << c.linux;
  // An error without an entry of its own falls back to `OTHER`.
  EXPECT_EQ(MapErrno(EXDEV), WinErrno::OTHER);
}

TEST(Files, OpenReportsWindowsErrorNumbers) {
  FILE* file = nullptr;
  std::u16string missing = TempPath("no/such/folder/file.bin");
  EXPECT_EQ(_wfopen_s(&file, missing.c_str(), u"rb"), WinErrno::NOENT);
  EXPECT_EQ(file, nullptr);

  // An empty leaf gives the temporary folder itself. On Linux a plain `fopen` can open a folder
  // for reading, so the layer has to refuse it.
  std::u16string folder = TempPath("");
  EXPECT_EQ(_wfopen_s(&file, folder.c_str(), u"rb"), WinErrno::ACCES);

  std::u16string path = TempPath("files_test.bin");
  ASSERT_EQ(_wfopen_s(&file, path.c_str(), u"wb"), 0);
  std::fputs("abc", file);
  // The position counts the three characters even though they may still sit in the stream's
  // buffer.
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
  // Both files exist here, so without the replace flag the move fails and leaves `a` in place for
  // the second attempt.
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

  // The trailing slash must be dropped from the answer, so that callers can append a separator and
  // a name.
  setenv("XDG_CONFIG_HOME", "/tmp/vantor-config/", 1);
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, buffer), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"/tmp/vantor-config");
  // `HOME` is consulted only when `XDG_CONFIG_HOME` is absent, hence the unset first.
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/home/someone", 1);
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, buffer), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"/home/someone/.config");
}

TEST(Files, FlagCreateMakesTheConfigFolderWithItsParents) {
  std::string base = ::testing::TempDir() + "flag_create_" + std::to_string(getpid());
  std::string config = base + "/a/b";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  WCHAR buffer[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, buffer), S_OK);
  // Without the create flag the path is answered but nothing is made on disk.
  EXPECT_EQ(GetFileAttributesW(buffer), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, buffer), S_OK);
  EXPECT_EQ(std::u16string(buffer), Utf8ToUtf16(config.c_str()));
  EXPECT_EQ(GetFileAttributesW(buffer), FILE_ATTRIBUTE_DIRECTORY);
  // Asking again for a folder that already exists still succeeds.
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, buffer), S_OK);

  // A file where the folder should be cannot become the folder.
  std::string blocked = base + "/file";
  FILE* file = std::fopen(blocked.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  setenv("XDG_CONFIG_HOME", (blocked + "/config").c_str(), 1);
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, buffer), E_FAIL);
  unsetenv("XDG_CONFIG_HOME");
  std::system(("rm -rf '" + base + "'").c_str());
}

TEST(Files, CurrentDirectoryAnswersTheSizeItNeeds) {
  char here[4096] = {};
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  std::u16string expected = Utf8ToUtf16(here);
  // The size asked for includes the terminator, while a successful call returns the length without
  // it. For `/tmp` that is 5 and then 4.
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  EXPECT_EQ(needed, expected.size() + 1);
  std::u16string buffer(needed, u'x');
  // One unit too small: the needed size is returned again and the buffer stays untouched, as the
  // `x` shows.
  EXPECT_EQ(GetCurrentDirectoryW(needed - 1, buffer.data()), needed);
  EXPECT_EQ(buffer[0], u'x');
  EXPECT_EQ(GetCurrentDirectoryW(needed, buffer.data()), needed - 1);
  EXPECT_EQ(std::u16string(buffer.c_str()), expected);
}

TEST(Text, Utf16RoundTripsThroughUtf8) {
  // Covers one to four UTF-8 bytes per character; the last two units are a surrogate pair that
  // becomes a single four-byte sequence.
  const char16_t text[] = {u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0};
  std::string utf8 = Utf16ToUtf8(text);
  EXPECT_EQ(utf8, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToUtf16(utf8.c_str()), std::u16string(text));
  // A surrogate without its partner becomes the replacement character U+FFFD, and the text after
  // it is kept.
  const char16_t lone[] = {0xD800, u'x', 0};
  EXPECT_EQ(Utf16ToUtf8(lone), "\xEF\xBF\xBDx");
}
