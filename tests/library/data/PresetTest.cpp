/*
 * Covers presets from the values new objects start with, through the binary record, to the file on
 * disk. A container made from a template is passed to ApplyClassPresets, which finds or builds the
 * preset group for its class, adds attributes the group lacks and copies the default preset's
 * values in. A store hands out groups once it has been loaded, so tests load an empty record
 * first. Reads that fail must leave both the store and the file as they were.
 */
#include "library/data/Preset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "TestProgramServices.h"
#include "library/core/File.h"
#include "library/core/MemoryStream.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/PresetFile.h"

namespace QEL {
namespace {

// The record is a version of 0 followed by a group count of 0. A failed ASSERT here leaves this
// helper but not its caller.
void LoadEmpty(PresetStore& store) {
  MemoryStream stream;
  stream.WriteInt32(0);
  stream.WriteInt32(0);
  stream.SetPosition(0);
  ASSERT_TRUE(store.Read(stream));
}

class PresetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestProgram().presetSaves = 0;
    // The store is shared by the tests of the program, so it is loaded once and keeps its groups.
    // Tests that use it therefore take a class id of their own, such as 0x5101 and 0x5102.
    if (!TestProgram().presets->IsLoaded()) LoadEmpty(*TestProgram().presets);
    attributeTemplate.AddInt(0x10, 3, 0, 100);
    attributeTemplate.AddFloat(0x20, 0.5, 0.0, 1.0, 0.1, 0.1);
  }

  // A fresh container set up as a class's Init does.
  DataContainer* NewObjectAttributes(std::int32_t classId) {
    DataContainer* container = attributeTemplate.CreateContainer();
    ApplyClassPresets(classId, u"Test", &attributeTemplate, container);
    return container;
  }

  AttributeTemplate attributeTemplate{u"Test", 0x5100};
};

TEST_F(PresetTest, DefaultPresetGivesNewObjectsTheirStartValues) {
  const std::int32_t classId = 0x5101;
  DataContainer* first = NewObjectAttributes(classId);
  EXPECT_EQ(first->GetInt32(0x10), 3);
  // Building the group with both of its attributes costs one save, not one per attribute.
  EXPECT_EQ(TestProgram().presetSaves, 1);

  PresetGroup* group = TestProgram().presets->GetGroup(classId, u"Test");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetPresetCount(), 2);
  EXPECT_TRUE(group->GetPreset(0)->name == String(u"Factory Defaults"));
  EXPECT_TRUE(group->GetPreset(1)->name == String(u"Default"));
  // Changes the preset alone, not the template, so the 42 seen in the next container can come from
  // nowhere else. Attribute 0x20 keeps its 0.5.
  group->GetPreset(PresetGroup::kDefault)->FindValue(0x10)->SetInt32(42);

  DataContainer* second = NewObjectAttributes(classId);
  EXPECT_EQ(second->GetInt32(0x10), 42);
  EXPECT_EQ(second->GetFloat64(0x20), 0.5);
  // Still 1: an object whose attributes are all known to the group causes no further save.
  EXPECT_EQ(TestProgram().presetSaves, 1);

  // Brings the default preset back to the template's value, so 42 becomes 3 again.
  group->ResetDefaultPreset();
  DataContainer* third = NewObjectAttributes(classId);
  EXPECT_EQ(third->GetInt32(0x10), 3);
  delete first;
  delete second;
  delete third;
}

TEST_F(PresetTest, AttributeAddedLaterEntersEveryPresetAndSaves) {
  const std::int32_t classId = 0x5102;
  // Only the side effect matters here: the call creates the group that is fetched next.
  delete NewObjectAttributes(classId);
  PresetGroup* group = TestProgram().presets->GetGroup(classId, u"Test");
  Preset* user = group->AddPreset(u"Mine");
  DataContainer* values = attributeTemplate.CreateContainer();
  values->SetInt32(0x10, 77);
  group->CaptureValues(user, values);
  delete values;
  ASSERT_NE(user->FindValue(0x10), nullptr);
  EXPECT_EQ(user->FindValue(0x10)->GetInt32(), 77);

  // Set to zero so that the count covers just the save caused by attribute 0x30.
  TestProgram().presetSaves = 0;
  attributeTemplate.AddBool(0x30, true);
  delete NewObjectAttributes(classId);
  EXPECT_EQ(TestProgram().presetSaves, 1);
  // The group now has three presets, the two built-in ones and "Mine", and each must have received
  // the new attribute with its template default.
  for (std::int32_t i = 0; i < group->GetPresetCount(); ++i) {
    ASSERT_NE(group->GetPreset(i)->FindValue(0x30), nullptr) << i;
    EXPECT_TRUE(group->GetPreset(i)->FindValue(0x30)->GetBool()) << i;
  }
  // The fresh container starts with 3 from the template, so 77 proves that the user preset was
  // applied.
  DataContainer* target = attributeTemplate.CreateContainer();
  group->ApplyPreset(user, target);
  EXPECT_EQ(target->GetInt32(0x10), 77);
  delete target;
}

TEST_F(PresetTest, StoreRecordRoundTripsAndOlderGroupsAreRebuilt) {
  PresetStore store;
  LoadEmpty(store);
  PresetGroup* group = store.GetGroup(0x5200, u"Round");
  DataContainer* values = attributeTemplate.CreateContainer();
  group->AddAttribute(0x10, values);
  // Adding the same id again must not make a second entry, hence the count of 2 after reading.
  group->AddAttribute(0x10, values);
  group->AddAttribute(0x20, values);
  delete values;
  // GetGroup hands out groups of version 0, so a stored 1 marks this one as out of step.
  group->version = 1;
  MemoryStream stream;
  ASSERT_TRUE(store.Write(stream));

  PresetStore copy;
  stream.SetPosition(0);
  ASSERT_TRUE(copy.Read(stream));
  EXPECT_EQ(stream.GetRemaining(), 0);
  ASSERT_EQ(copy.GetGroupCount(), 1);
  // GetGroupAt shows the group as it was read, version 1 included. GetGroup below replaces its
  // contents, so this check has to come first.
  const PresetGroup* read = copy.GetGroupAt(0);
  EXPECT_EQ(read->attributeIds.GetCount(), 2);
  EXPECT_EQ(read->version, 1);
  EXPECT_EQ(read->GetPreset(1)->FindValue(0x20)->GetFloat64(), 0.5);

  PresetGroup* rebuilt = copy.GetGroup(0x5200, u"Round");
  EXPECT_EQ(copy.GetGroupCount(), 1);
  EXPECT_EQ(rebuilt->version, 0);
  EXPECT_EQ(rebuilt->attributeIds.GetCount(), 0);
  EXPECT_EQ(rebuilt->GetPresetCount(), 2);
}

TEST_F(PresetTest, OtherVersionOrShortDataLoadsNothing) {
  PresetStore store;
  LoadEmpty(store);
  store.GetGroup(0x5300, u"Kept");
  MemoryStream full;
  ASSERT_TRUE(store.Write(full));

  MemoryStream newer;
  // A leading 1 is a record version that the store refuses; it stays unloaded, and GetGroup then
  // returns null.
  newer.WriteInt32(1);
  newer.WriteInt32(0);
  newer.SetPosition(0);
  PresetStore fresh;
  EXPECT_FALSE(fresh.Read(newer));
  EXPECT_FALSE(fresh.IsLoaded());
  EXPECT_EQ(fresh.GetGroup(0x5300, u"Kept"), nullptr);

  MemoryStream shorter;
  // One missing byte is enough to fail the read. The store was loaded before, and its single group
  // must be neither dropped nor doubled.
  shorter.Write(full.GetData(), full.GetSize() - 1);
  shorter.SetPosition(0);
  EXPECT_FALSE(store.Read(shorter));
  EXPECT_EQ(store.GetGroupCount(), 1);
}

class PresetFileTest : public ::testing::Test {
 protected:
  // Also runs when an ASSERT has ended the test early, so no file is left behind.
  void TearDown() override { std::remove(path.c_str()); }

  std::string ReadBytes() {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Each test runs in its own process next to the others: one file per process.
  std::string path = ::testing::TempDir() + "Vantor_" + std::to_string(getpid()) + ".presets";
  String Path() const { return String::FromUtf8(path.c_str()); }
};

TEST_F(PresetFileTest, MissingFileIsCreatedAndSavedStoresReadBack) {
  // A leftover file would turn the expected kCreated into kLoaded.
  std::remove(path.c_str());
  PresetStore store;
  EXPECT_EQ(LoadPresetsFile(store, Path()), PresetFileResult::kCreated);
  EXPECT_TRUE(store.IsLoaded());
  EXPECT_TRUE(FileExists(Path()));
  store.GetGroup(0x5400, u"Saved");
  EXPECT_TRUE(SavePresetsFile(store, Path()));

  PresetStore again;
  EXPECT_EQ(LoadPresetsFile(again, Path()), PresetFileResult::kLoaded);
  ASSERT_EQ(again.GetGroupCount(), 1);
  EXPECT_EQ(again.GetGroupAt(0)->classId, 0x5400);
}

// A file that can't be read may still hold a user's presets, so neither the load nor a later save
// may overwrite it.
TEST_F(PresetFileTest, UnreadableFileIsKeptOnDisk) {
  PresetStore good;
  std::remove(path.c_str());
  ASSERT_EQ(LoadPresetsFile(good, Path()), PresetFileResult::kCreated);
  good.GetGroup(0x5500, u"Precious");
  ASSERT_TRUE(SavePresetsFile(good, Path()));
  const std::string intact = ReadBytes();

  // Newer payload version, damaged bytes, a cut-off file.
  MemoryStream newer;
  newer.WriteInt32(1);
  newer.WriteInt32(0);
  const std::string damaged = std::string("vntp") + std::string(16, '\x7f') + "garbage";
  // Damaged content of 4 + 16 + 7 = 27 bytes, a good file without its last 3 bytes, and just the
  // first 10 bytes of one.
  const std::string files[] = {damaged, intact.substr(0, intact.size() - 3), intact.substr(0, 10)};
  // The inner block closes the output stream, so the bytes are on disk before the load opens the
  // file.
  for (const std::string& bytes : files) {
    { std::ofstream(path, std::ios::binary) << bytes; }
    PresetStore store;
    EXPECT_EQ(LoadPresetsFile(store, Path()), PresetFileResult::kUnreadable);
    EXPECT_FALSE(store.IsLoaded());
    // Saving is refused because the failed load left the store unloaded; writing it out would
    // replace the file with an empty store.
    EXPECT_FALSE(SavePresetsFile(store, Path()));
    EXPECT_EQ(ReadBytes(), bytes);
  }
  // Unlike the raw bytes above, this payload goes through the packer, and it starts with the
  // version 1 that PresetStore refuses.
  ASSERT_TRUE(WritePackedFile(Path(), &newer, kPresetsMagic));
  const std::string newerBytes = ReadBytes();
  PresetStore store;
  EXPECT_EQ(LoadPresetsFile(store, Path()), PresetFileResult::kUnreadable);
  EXPECT_EQ(ReadBytes(), newerBytes);
}

}  // namespace
}  // namespace QEL
