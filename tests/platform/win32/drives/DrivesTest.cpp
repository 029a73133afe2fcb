/*
 * Checks the drive listing, drive types, volume names and folder search against folders built for
 * each test. The drive fixture writes a mount table, label links and block-device flags under a
 * temporary folder, then a DriveSourcesScope directs the listing and HOME there until TearDown.
 * The search fixture needs only an empty folder, which its tests fill before they collect sorted
 * results through Find. Both fixtures put the process id into the folder's name and delete
 * leftovers first, so runs side by side do not meet.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DriveSourcesScope.h"
#include "platform/win32/Drives.h"
#include "platform/win32/Files.h"
#include "platform/win32/Text.h"

namespace {

// Makes one level only, so a parent must be made before its children.
void MakeFolder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

// The temporary stream is closed at the end of the statement, so the text is on disk when this
// returns.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The target is stored as written and need not exist; a relative one counts from the link's own
// folder.
void Link(const std::string& target, const std::string& link) {
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
}

// A mount table, label links and block flags in a temporary folder, standing for the system's.
class DrivesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    base = ::testing::TempDir() + "drives-" + std::to_string(getpid());
    std::system(("rm -rf '" + base + "'").c_str());
    MakeFolder(base);
    for (const char* leaf : {"/home", "/data disk", "/plain", "/stick", "/cdrom", "/net", "/labels", "/sys"})
      MakeFolder(base + leaf);
    // As in the kernel's tree, a partition's folder lies within its disk's folder, and the
    // removable flag belongs to the disk. The flag for sdd1 is thus found only by way of sdd.
    MakeFolder(base + "/sys/sdd");
    MakeFolder(base + "/sys/sdd/sdd1");
    MakeFolder(base + "/sys/sdb");
    MakeFolder(base + "/sys/sdb/sdb1");
    WriteText(base + "/sys/sdd/removable", "1\n");
    WriteText(base + "/sys/sdb/removable", "0\n");
    Link("sdd/sdd1", base + "/sys/sdd1");
    Link("sdb/sdb1", base + "/sys/sdb1");
    // The target leads nowhere here; its last part names the device the label belongs to.
    Link("../../sdb1", base + "/labels/Data");
    // The doubled backslash puts a literal \x20 into the file name, the escaped form of a space in
    // a label.
    Link("../../sdd1", base + "/labels/My\\x20Stick");

    const std::string b = base;
    // The fields are device, mount point, file system, options and two numbers. Spaces, tabs and
    // backslashes in a mount point are written in octal as \040, \011 and \134; \08 is no octal
    // number and must stay as it is. The table also holds a repeated mount, mounts under /sys and
    // /dev, a mount point that does not exist and a line with too few fields.
    WriteText(base + "/mounts",
              "/dev/sda1 / ext4 rw 0 0\n"
              "proc /proc proc rw 0 0\n"
              "tmpfs /run tmpfs rw 0 0\n"
              "/dev/sdb1 " + b + "/data\\040disk ext4 rw 0 0\n"
              "/dev/sdc1 " + b + "/plain ext4 rw 0 0\n"
              "/dev/sdd1 " + b + "/stick vfat rw 0 0\n"
              "/dev/sr0 " + b + "/cdrom iso9660 ro 0 0\n"
              "server:/export " + b + "/net nfs4 rw 0 0\n"
              "/dev/loop3 " + b + "/snap squashfs ro 0 0\n"
              "/dev/sda2 " + b + "/home ext4 rw 0 0\n"
              "/dev/sdc1 " + b + "/plain ext4 rw 0 0\n"
              "/dev/sda3 /sys/firmware/efi ext4 rw 0 0\n"
              "/dev/sde1 /dev/shm/vault ext4 rw 0 0\n"
              "/dev/sdf1 " + b + "/gone ext4 rw 0 0\n"
              "/dev/sdg1 " + b + "/tab\\011and\\134back ext4 rw 0 0\n"
              "/dev/sdh1 " + b + "/not\\08octal ext4 rw 0 0\n"
              "short line\n");

    sources = std::make_unique<DriveSourcesScope>(base);
  }

  void TearDown() override {
    // The system's sources and HOME return before the folder they were pointed at is deleted.
    sources.reset();
    std::system(("rm -rf '" + base + "'").c_str());
  }

  // Asks for the size first, then reads the list: names each ended by a null, with one more null
  // after the last. The first call counts that final null, the second does not: "/" alone would
  // need 3 and return 2.
  static std::vector<std::string> Drives() {
    const DWORD needed = GetLogicalDriveStringsW(0, nullptr);
    // Filled with 'x' so that a terminator left unwritten can't pass for one.
    std::u16string buffer(needed, u'x');
    EXPECT_EQ(GetLogicalDriveStringsW(needed, buffer.data()), needed - 1);
    std::vector<std::string> roots;
    for (std::size_t at = 0; at < buffer.size() && buffer[at];) {
      const std::size_t end = buffer.find(u'\0', at);
      roots.push_back(Utf16ToUtf8(buffer.data() + at, end - at));
      at = end + 1;
    }
    return roots;
  }

  static UINT TypeOf(const std::string& root) { return GetDriveTypeW(Utf8ToUtf16(root.c_str()).c_str()); }

  std::string base;
  std::unique_ptr<DriveSourcesScope> sources;
};

// Home comes second and once, although the table has it tenth, and the twice mounted /plain
// appears once. The network, tmpfs, proc and squashfs mounts are left out, while /gone is listed
// without existing.
TEST_F(DrivesFixture, ListsRootHomeThenBlockMountsInTableOrder) {
  const std::vector<std::string> expected{"/",
                                          base + "/home/",
                                          base + "/data disk/",
                                          base + "/plain/",
                                          base + "/stick/",
                                          base + "/cdrom/",
                                          base + "/gone/",
                                          base + "/tab\tand\\back/",
                                          base + "/not\\08octal/"};
  EXPECT_EQ(Drives(), expected);
}

TEST_F(DrivesFixture, ShortBufferAsksForTheWholeList) {
  const DWORD needed = GetLogicalDriveStringsW(0, nullptr);
  WCHAR small[4] = {u'x', u'x', u'x', u'x'};
  // The result is the size needed, as with no buffer at all, and the buffer stays untouched.
  EXPECT_EQ(GetLogicalDriveStringsW(4, small), needed);
  EXPECT_EQ(small[0], u'x');
}

TEST_F(DrivesFixture, UnreadableTableLeavesRootAndHome) {
  // The sources are replaced within the fixture's scope, whose end still brings the system's back.
  SetDriveSources({base + "/no-such-table", base + "/labels", base + "/sys"});
  EXPECT_EQ(Drives(), (std::vector<std::string>{"/", base + "/home/"}));
}

// The stick is removable through its disk's flag, and the devices with no entry under "sys" count
// as fixed. Home is recognised with or without the closing slash. The labels folder exists but is
// no mount point, so it has no root.
TEST_F(DrivesFixture, DriveTypesByDeviceAndFileSystem) {
  const struct {
    std::string root;
    UINT type;
  } cases[] = {
      {"/", DRIVE_FIXED},
      {base + "/home/", DRIVE_FIXED},
      {base + "/home", DRIVE_FIXED},
      {base + "/data disk/", DRIVE_FIXED},
      {base + "/plain/", DRIVE_FIXED},
      {base + "/stick/", DRIVE_REMOVABLE},
      {base + "/cdrom/", DRIVE_CDROM},
      {base + "/net/", DRIVE_REMOTE},
      {"/run/", DRIVE_RAMDISK},
      {base + "/labels/", DRIVE_NO_ROOT_DIR},
  };
  for (const auto& c : cases) EXPECT_EQ(TypeOf(c.root), c.type) << c.root;
}

// A mounted volume without a label still reads, with an empty name, while a mount point that does
// not exist fails.
TEST_F(DrivesFixture, VolumeNamesFromLabelsAndHome) {
  const struct {
    std::string root;
    bool reads;
    std::u16string name;
    std::u16string fileSystem;
  } cases[] = {
      {base + "/data disk/", true, u"Data", u"ext4"},
      {base + "/stick/", true, u"My Stick", u"vfat"},
      {base + "/plain/", true, u"", u"ext4"},
      {base + "/home/", true, u"Home", u"ext4"},
      {base + "/gone/", false, u"", u""},
  };
  for (const auto& c : cases) {
    // The '?' would remain if the call succeeded without writing, which the empty name of /plain
    // would otherwise hide.
    WCHAR name[64] = {u'?', 0};
    WCHAR fileSystem[16] = {u'?', 0};
    const BOOL reads = GetVolumeInformationW(Utf8ToUtf16(c.root.c_str()).c_str(), name, 64, nullptr, nullptr,
                                             nullptr, fileSystem, 16);
    EXPECT_EQ(reads != FALSE, c.reads) << c.root;
    if (!c.reads) continue;
    EXPECT_EQ(std::u16string(name), c.name) << c.root;
    EXPECT_EQ(std::u16string(fileSystem), c.fileSystem) << c.root;
  }
}

TEST_F(DrivesFixture, VolumeThatCannotBeEnteredFails) {
  const std::string locked = base + "/plain";
  const std::string open = base + "/home";
  // Without any rights the folder exists and is mounted but can't be entered.
  chmod(locked.c_str(), 0);
  // The superuser enters every folder, so a superuser's run asks from a child that gave its
  // rights up for those of the unprivileged "nobody".
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The group goes first: once the user id is given up, the right to change the group is gone.
    // An ordinary user's run skips this and keeps its own rights.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    const auto volume = [](const std::string& root) {
      return GetVolumeInformationW(Utf8ToUtf16((root + "/").c_str()).c_str(), nullptr, 0, nullptr, nullptr, nullptr,
                                   nullptr, 0);
    };
    // The exit code carries the outcome, as expectations recorded in the child would not reach the
    // parent. The open volume is asked too, so a child that can read nothing does not pass.
    _exit(volume(open) && !volume(locked) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Rights are restored before the assertions, which may leave the test early.
  chmod(locked.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the locked volume answered or the open one did not; 2: no unprivileged user";
}

class FolderSearchFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    base = ::testing::TempDir() + "search-" + std::to_string(getpid());
    std::system(("rm -rf '" + base + "'").c_str());
    MakeFolder(base);
  }
  void TearDown() override { std::system(("rm -rf '" + base + "'").c_str()); }

  // Every name found, with 'd' for a folder and 'f' for anything else.
  static std::vector<std::string> Find(const std::string& pattern) {
    std::vector<std::string> found;
    WIN32_FIND_DATAW data{};
    HANDLE search = FindFirstFileW(Utf8ToUtf16(pattern.c_str()).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return found;
    // FindFirstFileW has already filled in the first entry, so it is recorded before the next is
    // asked for.
    do {
      const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      found.push_back(std::string(folder ? "d " : "f ") + Utf16ToUtf8(data.cFileName));
    } while (FindNextFileW(search, &data));
    EXPECT_TRUE(FindClose(search));
    // Folders give their entries in no fixed order.
    std::sort(found.begin(), found.end());
    return found;
  }

  std::string base;
};

// A link takes the kind of its target: toAlpha is a folder, toFile a file. Left out are the
// dot-named folder, the link to nothing, and the name with byte 0xFF, which is not valid UTF-8 and
// so has no UTF-16 form that leads back to it.
TEST_F(FolderSearchFixture, FollowsLinksAndSkipsWhatCannotBeShownOrReopened) {
  MakeFolder(base + "/Alpha");
  MakeFolder(base + "/$Bin");
  MakeFolder(base + "/.hidden");
  MakeFolder(base + "/sp ace");
  WriteText(base + "/file.txt", "x");
  Link("Alpha", base + "/toAlpha");
  Link("missing", base + "/broken");
  Link("file.txt", base + "/toFile");
  WriteText(base + "/bad\xff" "name", "x");
  MakeFolder(base + "/\xc3\xa9t\xc3\xa9");

  const std::vector<std::string> expected{"d $Bin", "d .",       "d ..",       "d Alpha",  "d sp ace",
                                          "d toAlpha", "d \xc3\xa9t\xc3\xa9", "f file.txt", "f toFile"};
  EXPECT_EQ(Find(base + "/*"), expected);
}

// Find gives an empty list when the search can't start: for a missing folder, for a file used as a
// folder and for a pattern nothing matches.
TEST_F(FolderSearchFixture, PatternsAndFailures) {
  MakeFolder(base + "/one");
  WriteText(base + "/two.txt", "x");
  EXPECT_EQ(Find(base + "/*.txt"), (std::vector<std::string>{"f two.txt"}));
  EXPECT_TRUE(Find(base + "/missing/*").empty());
  EXPECT_TRUE(Find(base + "/two.txt/*").empty());
  EXPECT_TRUE(Find(base + "/*.none").empty());
  WIN32_FIND_DATAW data{};
  EXPECT_EQ(FindFirstFileW(nullptr, &data), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(FindNextFileW(INVALID_HANDLE_VALUE, &data));
  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

TEST(FolderSearch, RootHasNoParentEntry) {
  WIN32_FIND_DATAW data{};
  // This reads the machine's real root, so it checks only the two dot entries.
  HANDLE search = FindFirstFileW(u"/*", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  bool dot = false, parent = false;
  do {
    const std::u16string name(data.cFileName);
    dot = dot || name == u".";
    parent = parent || name == u"..";
  } while (FindNextFileW(search, &data));
  FindClose(search);
  EXPECT_TRUE(dot);
  EXPECT_FALSE(parent);
}

}  // namespace
