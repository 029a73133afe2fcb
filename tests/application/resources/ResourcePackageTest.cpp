/*
 * Checks the package that holds a program's resources: a manifest of names and source files, and
 * the resources built from it. A package reads both files from its folder when it is constructed,
 * so tests write files first or construct a second package to see what was stored. BuildResources
 * turns the manifest into entries and writes the resource file, and the tests compare the bytes,
 * lookups and reported errors that follow. The last tests go on to bitmaps, the window icon and
 * the package written by the program's build.
 */
#include "application/ResourcePackage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ResourceFiles.h"
#include "application/ApplicationIcon.h"
#include "library/data/DataContainer.h"
#include "library/image/Bitmap.h"
#include "platform/gdiplus/Gdiplus.h"

namespace QEL {
namespace {

// The error reporter is a plain function and cannot carry a test's state, so messages are gathered
// here. SetUp empties the list, as it outlives the single test.
std::vector<String> reported;

void Record(const String& text) { reported.push_back(text); }

class Resources : public ResourceFolder {
 protected:
  void SetUp() override {
    ResourceFolder::SetUp();
    reported.clear();
  }

  // Appends one manifest entry, which the manifest owns once Add has taken it. A failed assertion
  // in here leaves only this helper; the calling test goes on.
  void AddSource(ResourcePackage& package, const char16_t* name, const String& source) {
    DataContainerHolder* entry = CreateManifestEntry();
    ASSERT_NE(entry, nullptr);
    entry->container->SetString(ResourcePackage::kEntryNameId, name);
    entry->container->SetString(ResourcePackage::kSourcePathId, source);
    ASSERT_TRUE(package.GetManifest().Add(entry));
  }

  std::string EntryText(const ResourcePackage& package, const char16_t* name) {
    const ResourceEntry* entry = package.FindEntry(name);
    if (!entry) return "<none>";
    return std::string(entry->data.GetItems(), entry->data.GetItems() + entry->data.GetCount());
  }
};

TEST_F(Resources, BothFilesRoundTripWithTheirEmptySlots) {
  WriteFile("a.txt", {'a', 'b', 'c'});
  WriteFile("empty.bin", {});
  {
    ResourcePackage package(Folder());
    EXPECT_EQ(package.GetManifest().GetCount(), 0);
    EXPECT_EQ(package.GetResources().GetCount(), 0);
    AddSource(package, u"Texts/A.txt", PathOf("a.txt"));
    // An empty slot in the middle has to survive saving and reading with its position, so the
    // entry after it stays at index 2.
    ASSERT_TRUE(package.GetManifest().Add(nullptr));
    AddSource(package, u"Empty", PathOf("empty.bin"));
    // The build writes the resource file itself, while the manifest has to be saved separately.
    ASSERT_TRUE(package.BuildResources());
    ASSERT_TRUE(package.SaveManifest(Folder() + ResourcePackage::kManifestFileName));
  }
  ResourcePackage first(Folder());
  ASSERT_EQ(first.GetManifest().GetCount(), 3);
  EXPECT_EQ(first.GetManifest()[1], nullptr);
  const DataContainer* read = first.GetManifest()[0]->container;
  EXPECT_EQ(read->GetString(ResourcePackage::kEntryNameId).ToUtf8(), "Texts/A.txt");
  EXPECT_EQ(read->GetString(ResourcePackage::kSourcePathId), PathOf("a.txt"));
  // Three manifest slots give two resources, as the empty slot produces none. The empty file still
  // does, with no bytes in it.
  EXPECT_EQ(first.GetResources().GetCount(), 2);
  EXPECT_EQ(EntryText(first, u"Texts/A.txt"), "abc");
  EXPECT_EQ(EntryText(first, u"Empty"), "");

  // Written again, both payloads are the bytes that were read.
  MemoryStream manifest, resources;
  ASSERT_TRUE(first.WriteManifest(manifest));
  ASSERT_TRUE(first.WriteResources(resources));
  ASSERT_TRUE(first.SaveManifest(PathOf("again.manifest")));
  ASSERT_TRUE(first.SaveResources(PathOf("again.resources")));
  ResourcePackage second(Folder());
  MemoryStream manifestAgain, resourcesAgain;
  ASSERT_TRUE(second.WriteManifest(manifestAgain));
  ASSERT_TRUE(second.WriteResources(resourcesAgain));
  EXPECT_EQ(Content(manifestAgain), Content(manifest));
  EXPECT_EQ(Content(resourcesAgain), Content(resources));
  EXPECT_TRUE(reported.empty());
}

TEST_F(Resources, ResourcesPayloadHasItsLayout) {
  // After the leading 16 comes the slot count 3, which includes the empty slot. That slot is a
  // single 0 byte, while "two" is present and merely has no content.
  const std::vector<std::uint8_t> payload =
      Bytes().Int(16).Int(3).Entry(u"one", "xy").Byte(0).Entry(u"two", "").data;
  MemoryStream stream;
  Fill(stream, payload, payload.size());
  ResourcePackage package(Folder());
  package.ReadResources(stream);
  ASSERT_EQ(package.GetResources().GetCount(), 3);
  EXPECT_EQ(package.GetResources()[1], nullptr);
  MemoryStream written;
  ASSERT_TRUE(package.WriteResources(written));
  // Byte equality works because Entry writes a capacity equal to the size, and the empty slot has
  // to be written back at its place.
  EXPECT_EQ(Content(written), payload);
}

TEST_F(Resources, FindEntryMatchesWholeNamesExactlyAndSkipsEmptySlots) {
  // The file is written before the package is constructed, since construction reads it. Empty
  // slots stand first and between the entries, so the search has to step over null pointers. Two
  // entries share one name to show that the first wins.
  ASSERT_TRUE(WritePacked(PathOf("Vantor.resources"),
                          Bytes()
                              .Int(16)
                              .Int(5)
                              .Byte(0)
                              .Entry(u"Images/Logo.png", "first")
                              .Entry(u"images/logo.png", "lower")
                              .Byte(0)
                              .Entry(u"Images/Logo.png", "second")
                              .data,
                          "vntr"));
  ResourcePackage package(Folder());
  struct Case {
    const char16_t* name;
    const char* found;
  } cases[] = {
      {u"Images/Logo.png", "first"},  {u"images/logo.png", "lower"}, {u"IMAGES/LOGO.PNG", "<none>"},
      {u"Images/Logo.pn", "<none>"},  {u"Images\\Logo.png", "<none>"}, {u"Logo.png", "<none>"},
      {u"", "<none>"},
  };
  for (const Case& c : cases) EXPECT_EQ(EntryText(package, c.name), c.found) << String(c.name).ToUtf8();

  // Looks up through the interface that other code uses. The bytes are not a copy to be freed:
  // they belong to the package and are valid only as long as its entry.
  const ResourceSource& source = package;
  const std::uint8_t* bytes = nullptr;
  std::int64_t size = 0;
  ASSERT_TRUE(source.FindEntry(u"Images/Logo.png", &bytes, &size));
  EXPECT_EQ(std::string(bytes, bytes + size), "first");
  EXPECT_FALSE(source.FindEntry(u"Other", &bytes, &size));
}

TEST_F(Resources, SceneSourcesKeepTheirPayloadOthersTheirBytes) {
  const std::vector<std::uint8_t> scene = {'s', 'c', 'e', 'n', 'e', 0, 1, 2};
  ASSERT_TRUE(WritePacked(PathOf("room.vnt"), scene, "vntf"));
  std::vector<std::uint8_t> file = ReadFile("room.vnt");
  // The same packed bytes under an upper-case extension. The comparison is case-sensitive, so
  // room.vnt is unpacked to its payload while room.VNT is taken over as an ordinary file, its
  // "vntf" magic included.
  WriteFile("room.VNT", file);
  ResourcePackage package(Folder());
  AddSource(package, u"Scenes/Room", PathOf("room.vnt"));
  AddSource(package, u"Scenes/RoomRaw", PathOf("room.VNT"));
  ASSERT_TRUE(package.BuildResources());
  EXPECT_EQ(EntryText(package, u"Scenes/Room"), std::string(scene.begin(), scene.end()));
  EXPECT_EQ(EntryText(package, u"Scenes/RoomRaw"), std::string(file.begin(), file.end()));
  EXPECT_EQ(EntryText(package, u"Scenes/RoomRaw").substr(0, 4), "vntf");
}

TEST_F(Resources, FailedBuildStopsAndKeepsPackageAndFile) {
  WriteFile("good.txt", {'o', 'l', 'd'});
  WriteFile("not-a-scene.vnt", {'p', 'l', 'a', 'i', 'n'});
  ResourcePackage package(Folder());
  package.SetErrorReporter(Record);
  AddSource(package, u"Good", PathOf("good.txt"));
  ASSERT_TRUE(package.BuildResources());
  // The file's bytes and the entry's address are noted after a good build, to be compared after
  // each failed one.
  const std::vector<std::uint8_t> before = ReadFile("Vantor.resources");
  const ResourceEntry* entry = package.FindEntry(u"Good");
  ASSERT_NE(entry, nullptr);

  // The first three sources go through the plain file path: a missing file, an empty path and a
  // folder. The last two end in .vnt and are opened as scenes, one missing and one present but not
  // packed.
  struct Case {
    String source;
    String message;
  } cases[] = {
      {PathOf("missing.txt"), String(u"Failed to open source file: ") + PathOf("missing.txt")},
      {String(), String(u"Failed to open source file: ")},
      {Folder(), String(u"Failed to open source file: ") + Folder()},
      {PathOf("missing.vnt"), String(u"Failed to open source scene file: ") + PathOf("missing.vnt")},
      {PathOf("not-a-scene.vnt"), String(u"Failed to open source scene file: ") + PathOf("not-a-scene.vnt")},
  };
  // The source of "Good" now differs from what was built. A failed build that had already replaced
  // this entry would show "new" instead of "old".
  WriteFile("good.txt", {'n', 'e', 'w'});
  for (const Case& c : cases) {
    reported.clear();
    AddSource(package, u"Bad", c.source);
    // Stands after the bad source, so a build that carried on past the failure would leave this
    // entry behind.
    AddSource(package, u"Later", PathOf("good.txt"));
    EXPECT_FALSE(package.BuildResources());
    // One message for each failed build, since it stops at the first bad source.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].ToUtf8(), c.message.ToUtf8());
    EXPECT_EQ(ReadFile("Vantor.resources"), before);
    // The same address, not just equal content: the old entries are kept and not rebuilt.
    EXPECT_EQ(package.FindEntry(u"Good"), entry);
    EXPECT_EQ(EntryText(package, u"Good"), "old");
    EXPECT_EQ(package.FindEntry(u"Later"), nullptr);
    EXPECT_EQ(package.GetResources().GetCount(), 1);
    // The higher index goes first. Removing 1 before 2 would move "Later" down to 1 and leave
    // nothing at 2.
    ASSERT_TRUE(package.RemoveManifestEntry(2));
    ASSERT_TRUE(package.RemoveManifestEntry(1));
  }
  // With the bad entries gone the same package builds again, and now picks up the changed source.
  EXPECT_TRUE(package.BuildResources());
  EXPECT_EQ(EntryText(package, u"Good"), "new");
}

TEST_F(Resources, BuildThatCannotWriteItsFileKeepsThePackage) {
  WriteFile("good.txt", {'o', 'k'});
  // The package's folder does not exist but its source file does, so the build gets as far as
  // writing its output and fails there.
  ResourcePackage package(PathOf("no/such/folder/"));
  package.SetErrorReporter(Record);
  AddSource(package, u"Good", PathOf("good.txt"));
  EXPECT_FALSE(package.BuildResources());
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].ToUtf8(), "The resource file could not be created");
  // The entry was read successfully, yet it must not appear in the package when the file could not
  // be written.
  EXPECT_EQ(package.GetResources().GetCount(), 0);
  EXPECT_FALSE(package.SaveManifest(PathOf("no/such/folder/Vantor.manifest")));
  EXPECT_EQ(reported.back().ToUtf8(), "The manifest file could not be created");
}

TEST_F(Resources, ManifestEntriesAreEditedInPlace) {
  ResourcePackage package(Folder());
  // This entry is never added to a manifest, so the test has to free it itself.
  std::unique_ptr<DataContainerHolder> fresh(CreateManifestEntry());
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->container->GetString(ResourcePackage::kEntryNameId).ToUtf8(), "Name");
  EXPECT_EQ(fresh->container->GetString(ResourcePackage::kSourcePathId).ToUtf8(), "File");
  EXPECT_EQ(fresh->container->GetClassId(), -1);
  for (const char16_t* name : {u"a", u"b", u"c"}) AddSource(package, name, u"x");
  auto names = [&package] {
    std::string text;
    for (std::int32_t i = 0; i < package.GetManifest().GetCount(); ++i)
      text += package.GetManifest()[i]->container->GetString(ResourcePackage::kEntryNameId).ToUtf8();
    return text;
  };
  package.SwapManifestEntries(-1, 0);
  package.SwapManifestEntries(2, 3);
  // Each of the two calls above has one index outside 0 to 2, and both must leave the order alone
  // instead of touching a slot out of range.
  EXPECT_EQ(names(), "abc");
  package.SwapManifestEntries(0, 2);
  EXPECT_EQ(names(), "cba");
  EXPECT_FALSE(package.RemoveManifestEntry(3));
  EXPECT_FALSE(package.RemoveManifestEntry(-1));
  EXPECT_TRUE(package.RemoveManifestEntry(1));
  // Swapping 0 and 2 turned "abc" into "cba"; removing index 1 takes out "b" and closes the gap.
  EXPECT_EQ(names(), "ca");
}

// The icon image of the program's own manifest decodes through the bitmap loader's source and
// becomes the window icon.
TEST_F(Resources, BitmapsAndTheApplicationIconLoadFromThePackage) {
  GdiplusStartupInput input;
  ULONG_PTR token = 0;
  ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
  ResourcePackage package(Folder());
  // The package has no icon entry yet, and that gives null and not a failure.
  EXPECT_EQ(CreateApplicationIcon(package), nullptr);
  AddSource(package, kApplicationIconEntry, String::FromUtf8(VANTOR_ICON_FILE));
  ASSERT_TRUE(package.BuildResources());
  // The bitmap loader's source is set for the whole process and points at a local package, so it
  // is reset right after the one load, before the package goes out of scope.
  SetBitmapResourceSource(&package);
  std::unique_ptr<Bitmap> image(Bitmap::LoadFromResources(kApplicationIconEntry));
  SetBitmapResourceSource(nullptr);
  HICON icon = CreateApplicationIcon(package);
  // Shut down ahead of the checks on the image and the icon, because a failing ASSERT returns from
  // the test and would leave GDI+ running.
  GdiplusShutdown(token);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 128);
  EXPECT_EQ(image->GetHeight(), 128);
  // Transparent corners around an opaque cube.
  const auto* words = reinterpret_cast<const std::uint32_t*>(image->GetPixels());
  EXPECT_EQ(words[0] >> 24, 0u);
  EXPECT_EQ(words[64 * 128 + 40] >> 24, 0xFFu);
  EXPECT_NE(icon, nullptr);
  EXPECT_TRUE(DestroyIcon(icon));
}

// The package the build writes beside the program holds what its manifest source lists.
TEST(ProgramResources, TheBuildWritesTheManifestAndTheIconEntry) {
  ResourcePackage package(String::FromUtf8(VANTOR_PROGRAM_FOLDER));
  // Has to stop the test when the manifest is empty, as slot 0 is used next.
  ASSERT_GE(package.GetManifest().GetCount(), 1);
  const DataContainer* first = package.GetManifest()[0]->container;
  EXPECT_EQ(first->GetString(ResourcePackage::kEntryNameId), String(kApplicationIconEntry));
  EXPECT_EQ(first->GetString(ResourcePackage::kSourcePathId).ToUtf8(), VANTOR_ICON_FILE);
  const ResourceEntry* icon = package.FindEntry(kApplicationIconEntry);
  ASSERT_NE(icon, nullptr);
  // A PNG file begins with the byte 0x89 followed by the letters "PNG", so the comparison starts
  // at the second byte.
  EXPECT_EQ(std::string(icon->data.GetItems() + 1, icon->data.GetItems() + 4), "PNG");
}

}  // namespace
}  // namespace QEL
