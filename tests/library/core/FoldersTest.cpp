/*
 * Compares the folder getters with what Linux itself reports: the link of the running executable,
 * a configuration folder set for the test, and the working directory. The last two tests change
 * state that belongs to the whole process and put it back at their end.
 */
#include "library/core/Folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

using namespace QEL;

namespace {

bool IsFolder(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Removes leftovers but creates nothing, so a test can see who creates the folder.
std::string FreshFolder(const char* leaf) {
  std::string path = ::testing::TempDir() + leaf + std::to_string(getpid());
  std::system(("rm -rf '" + path + "'").c_str());
  return path;
}

}  // namespace

TEST(Folders, ProgramFolderHoldsTheProgram) {
  String folder = GetProgramFolder();
  ASSERT_FALSE(folder.IsEmpty());
  EXPECT_EQ(folder[folder.GetLength() - 1], u'/');
  // readlink writes no terminator; the zeroed buffer and the size less one supply it.
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  std::string expected(self);
  EXPECT_EQ(folder.ToUtf8(), expected.substr(0, expected.rfind('/') + 1));
}

TEST(Folders, AppDataFolderIsCreatedConfigFolderPlusVantor) {
  const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
  std::string saved = savedConfig ? savedConfig : "";
  std::string base = FreshFolder("folders_config");
  std::string config = base + "/nested/config";
  // The trailing slash checks that the result does not get a doubled one.
  setenv("XDG_CONFIG_HOME", (config + "/").c_str(), 1);
  EXPECT_EQ(GetAppDataFolder().ToUtf8(), config + "/Vantor/");
  EXPECT_TRUE(IsFolder(config));
  EXPECT_FALSE(IsFolder(config + "/Vantor"));
  if (savedConfig) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  std::system(("rm -rf '" + base + "'").c_str());
}

TEST(Folders, CurrentFolderHasNoLengthLimit) {
  char saved[4096] = {};
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  std::string deep = FreshFolder("folders_deep");
  ASSERT_EQ(mkdir(deep.c_str(), 0777), 0);
  ASSERT_EQ(chdir(deep.c_str()), 0);
  // Eight levels of 60 letters and a slash make 488 characters, past the 480 tested below.
  std::string leaf(60, 'f');
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(mkdir(leaf.c_str(), 0777), 0);
    ASSERT_EQ(chdir(leaf.c_str()), 0);
  }
  char here[4096] = {};
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  String folder = GetCurrentFolder();
  EXPECT_GT(folder.GetLength(), 480);
  EXPECT_EQ(folder.ToUtf8(), std::string(here) + "/");
  ASSERT_EQ(chdir(saved), 0);
  std::system(("rm -rf '" + deep + "'").c_str());
}
