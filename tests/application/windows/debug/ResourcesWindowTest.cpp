/*
 * Works on a real resource package in a temporary folder and checks the window that edits its
 * manifest and rebuilds its resources. AddEntry writes a source file and registers it in the
 * manifest, BuildResources turns the entries into the resources file, and the window shows both
 * lists. Button presses and row actions are sent by hand. Errors arrive in a list shared by the
 * whole file, and the manifest reaches the disk when the window closes.
 */
#include "application/windows/debug/WindowResources.h"

#include <filesystem>
#include <fstream>

#include "DeveloperFixture.h"
#include "application/ResourcePackage.h"
#include "library/data/DataContainer.h"
#include "library/gui/ControlButton.h"
#include "library/gui/ControlEdit.h"

namespace QEL::test {
namespace {

// Kept outside the fixture because the reporter lambda captures nothing. SetUp empties it, so
// errors of one test do not count in the next.
std::vector<String> reported;

class ResourcesWindow : public DeveloperFixture {
 protected:
  void SetUp() override {
    DeveloperFixture::SetUp();
    reported.clear();
    // The process id keeps test runs at the same time out of each other's folder.
    folder = std::filesystem::temp_directory_path() / ("vantor-resources-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    package = std::make_unique<ResourcePackage>(String::FromUtf8((folder.string() + "/").c_str()));
    package->SetErrorReporter([](const String& text) { reported.push_back(text); });
  }
  void TearDown() override {
    package.reset();
    // The package is released before its folder is deleted, and the base state is taken down last.
    std::filesystem::remove_all(folder);
    DeveloperFixture::TearDown();
  }

  // With null bytes the entry is added but its source file is not written. The asserts leave just
  // this helper, so the calling test runs on after a failure.
  void AddEntry(const char* name, const std::string& file, const char* bytes) {
    if (bytes) std::ofstream(folder / file, std::ios::binary) << bytes;
    DataContainerHolder* entry = CreateManifestEntry();
    ASSERT_NE(entry, nullptr);
    entry->container->SetString(ResourcePackage::kEntryNameId, String::FromUtf8(name));
    entry->container->SetString(ResourcePackage::kSourcePathId, String::FromUtf8((folder / file).string().c_str()));
    ASSERT_TRUE(package->GetManifest().Add(entry));
  }
  static String EntryName(const ResourcePackage& package, std::int32_t index) {
    // A missing or non-text name reads as empty. The index is not checked and has to be in range.
    const Data* name = package.GetManifest()[index]->container->Find(ResourcePackage::kEntryNameId);
    return name && name->GetString() ? *name->GetString() : String();
  }
  std::filesystem::path ResourcesFile() const { return folder / "Vantor.resources"; }

  std::filesystem::path folder;
  std::unique_ptr<ResourcePackage> package;
};

TEST_F(ResourcesWindow, AFailedRebuildShowsItsErrorAndKeepsTheResourcesAndTheirFile) {
  AddEntry("First", "first.txt", "one");
  AddEntry("Second", "second.txt", "second");
  ASSERT_TRUE(package->BuildResources());
  // Taken after the good build, to show later that the failed one did not touch the file.
  const auto written = std::filesystem::last_write_time(ResourcesFile());
  const auto size = std::filesystem::file_size(ResourcesFile());
  // This entry has no file, so the next build has to fail on it.
  AddEntry("Third", "third.txt", nullptr);

  WindowResources window(package.get());
  // The last row holds the add button.
  ASSERT_EQ(window.GetManifestList()->GetRowCount(), 4);
  ASSERT_EQ(window.GetResourcesList()->GetRowCount(), 2);
  EXPECT_EQ(Utf8(Cell(*window.GetResourcesList(), 1, 0)), "Second");
  // The size column counts bytes: "second" has 6.
  EXPECT_EQ(Utf8(Cell(*window.GetResourcesList(), 1, 1)), "6");

  window.ControlNotifyCommand(window.GetRebuildButton(), 0);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(Utf8(reported[0]).find("third.txt"), std::string::npos) << Utf8(reported[0]);
  EXPECT_EQ(window.GetResourcesList()->GetRowCount(), 2);
  EXPECT_EQ(std::filesystem::last_write_time(ResourcesFile()), written);
  EXPECT_EQ(std::filesystem::file_size(ResourcesFile()), size);
}

TEST_F(ResourcesWindow, RowsMoveAndAreAddedAndTheManifestIsWrittenOnClose) {
  AddEntry("First", "first.txt", "one");
  AddEntry("Second", "second.txt", "two");
  {
    // The inner block closes the window, which writes the manifest, before the folder is read
    // again.
    WindowResources window(package.get());
    ControlList& manifest = *window.GetManifestList();
    ASSERT_NE(manifest.GetRow(0)->cells[0].editor, nullptr) << "the name is edited in its cell";
    // Moving row 1 up turns First, Second into Second, First, and the selection goes along to row
    // 0.
    window.ControlNotifyAction(&manifest, ListAction{WindowResources::kMoveUp, 1});
    EXPECT_EQ(Utf8(EntryName(*package, 0)), "Second");
    EXPECT_EQ(manifest.GetSelectedRow(), 0);
    window.ControlNotifyAction(&manifest, ListAction{WindowResources::kMoveUp, 0});
    EXPECT_EQ(Utf8(EntryName(*package, 0)), "Second") << "nothing moves past the first row";
    // There is no row 9, so the removal has to leave both entries in place.
    window.ControlNotifyAction(&manifest, ListAction{WindowResources::kRemove, 9});
    EXPECT_EQ(package->GetManifest().GetCount(), 2);
    // Adding needs no row, hence -1. Three entries and the row of the add button make four rows.
    window.ControlNotifyAction(&manifest, ListAction{WindowResources::kAdd, -1});
    ASSERT_EQ(manifest.GetRowCount(), 4);
    EXPECT_EQ(Utf8(EntryName(*package, 2)), "Name");

    EXPECT_EQ(window.GetMaxWidth(), 800);
    window.OnSize(320, 240);
    EXPECT_EQ(manifest.GetHeight(), 90);
    EXPECT_EQ(window.GetResourcesList()->GetHeight(), 70);
  }
  // A second package on the same folder sees what was written to disk, not the first one's memory.
  ResourcePackage reread(String::FromUtf8((folder.string() + "/").c_str()));
  ASSERT_EQ(reread.GetManifest().GetCount(), 3);
  EXPECT_EQ(Utf8(EntryName(reread, 0)), "Second");
  EXPECT_EQ(Utf8(EntryName(reread, 2)), "Name");
}

}  // namespace
}  // namespace QEL::test
