// "Vantor.config" and "Vantor.presets" across restarts of the core object: written when
// missing, read back, kept when they cannot be read, and older records completed from the
// pages' defaults.
#include <gtest/gtest.h>

#include "RunningLibrary.h"
#include "application/KeyboardManager.h"
#include "application/PreferencesGeneral.h"
#include "application/SettingsFiles.h"
#include "library/core/ProgramServices.h"
#include "library/data/DataContainer.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"
#include "library/data/Preset.h"
#include "library/data/PresetFile.h"
#include "library/gui/Window.h"

namespace QEL {
namespace {

using test::Bytes;

// Adds the paths of both settings files and a shortcut to the General page's values. General()
// goes through the library pointer, so it may be called only between Start and Stop, and its
// reference has to be fetched again after a restart.
class SettingsFiles : public test::RunningLibrary {
 protected:
  std::string Config() const { return AppData("Vantor.config"); }
  std::string Presets() const { return AppData("Vantor.presets"); }
  DataContainer& General() const { return *library->general->GetAttributes(); }

  // The General page as an older version would have stored it: without the given ids.
  void DropGeneralValues(std::initializer_list<std::int32_t> ids) {
    // Copies every value whose id is not listed into a new container of the same name and class
    // id, then gives that container to the page. The next Stop stores the shortened record, and
    // the next Start has to complete it.
    DataContainer& general = General();
    auto* older = new DataContainer(general.GetName(), general.GetClassId());
    Array<Data*> values;
    ASSERT_TRUE(general.Collect(values));
    for (std::int32_t i = 0; i < values.GetCount(); ++i) {
      bool dropped = false;
      for (std::int32_t id : ids) dropped = dropped || values[i]->GetId() == id;
      if (!dropped) older->SetData(values[i]->GetId(), *values[i]);
    }
    // The exchange comes last, because the loop above still reads the values of the old container.
    library->general->SetAttributes(older);
  }
};

TEST_F(SettingsFiles, AMissingConfigurationIsWrittenWithTheDefaultsAndChangesSurviveARestart) {
  Start();
  const Bytes file = ReadBytes(Config());
  ASSERT_GE(file.size(), 20u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "vntc");
  // The field at offset 12 holds the length of the whole file, header included, which is how a
  // shortened file can be told from a complete one.
  EXPECT_EQ(Field(file, 12), file.size());
  EXPECT_FALSE(IsConfigFileKept());
  EXPECT_TRUE(LoadConfigFile());
  EXPECT_TRUE(std::filesystem::exists(Presets())) << "the presets file is made the same way";

  General().SetInt32(PreferencesGeneral::kUndoDepthId, 77);
  library->general->AddRecentFile(u"/scenes/recent.vnt");
  // Start builds a new Library, so both changes can come back only through the file that Stop
  // leaves behind.
  Stop();
  Start();
  EXPECT_EQ(General().GetInt32(PreferencesGeneral::kUndoDepthId), 77);
  EXPECT_EQ(library->general->GetRecentFile(0), String(u"/scenes/recent.vnt"));
}

TEST_F(SettingsFiles, AnOlderRecordKeepsTheDefaultsItLacksButNotTheWelcomeSwitch) {
  Start();
  const std::int32_t depth = General().GetInt32(PreferencesGeneral::kUndoDepthId);
  const double radius = General().GetFloat64(PreferencesGeneral::kPickRadiusId);
  // The pick radius is read both as a float and as an integer, and the completed default has to
  // agree with both readings.
  const std::int32_t radiusInt = General().GetInt32(PreferencesGeneral::kPickRadiusId);
  // The switch is on by default, so its absence after the restart shows that it was not completed
  // like the other two.
  ASSERT_TRUE(General().GetBool(PreferencesGeneral::kShowWelcomeId));
  DropGeneralValues({PreferencesGeneral::kUndoDepthId, PreferencesGeneral::kPickRadiusId,
                     PreferencesGeneral::kShowWelcomeId});
  Stop();
  Start();
  EXPECT_EQ(General().GetInt32(PreferencesGeneral::kUndoDepthId), depth);
  // Find checks that the value is really back in the container, not just that the getter returns
  // the right number.
  EXPECT_NE(General().Find(PreferencesGeneral::kUndoDepthId), nullptr);
  EXPECT_EQ(General().GetFloat64(PreferencesGeneral::kPickRadiusId), radius);
  EXPECT_EQ(General().GetInt32(PreferencesGeneral::kPickRadiusId), radiusInt);
  // A configuration from before the welcome window keeps that window closed.
  EXPECT_EQ(General().Find(PreferencesGeneral::kShowWelcomeId), nullptr);
}

// Each damaged file goes through the same round: a start that answers one box, a refused save, and
// a stop that must leave the bytes as they were.
TEST_F(SettingsFiles, ADamagedOrNewerConfigurationIsKeptAndNeverOverwritten) {
  Start();
  General().SetInt32(PreferencesGeneral::kUndoDepthId, 55);
  Stop();
  const Bytes good = ReadBytes(Config());
  Bytes newer = good;
  // Byte 4 follows the four magic letters; a 2 there makes the file pass for a newer one.
  newer[4] = 2;
  // Seven bytes are missing, so the length stored at offset 12 no longer agrees with the file.
  Bytes truncated(good.begin(), good.end() - 7);
  Bytes flipped = good;
  // XOR with a nonzero value changes the byte whatever it was, while the file keeps its length.
  flipped[good.size() / 2] ^= 0x5A;
  for (const Bytes& damaged : {newer, truncated, flipped}) {
    WriteBytes(Config(), damaged);
    Press(VK_RETURN);
    Start();
    EXPECT_TRUE(IsConfigFileKept());
    EXPECT_NE(General().GetInt32(PreferencesGeneral::kUndoDepthId), 55) << "the pages run with their defaults";
    // The changed page gives Stop something to save, so the comparison below would notice an
    // overwritten file.
    General().SetInt32(PreferencesGeneral::kUndoDepthId, 3);
    EXPECT_FALSE(SaveConfigFile());
    Stop();
    EXPECT_EQ(ReadBytes(Config()), damaged);
  }
  // Whether the file is kept is decided anew at each start: with the intact bytes back in place,
  // 55 is read again.
  WriteBytes(Config(), good);
  Start();
  EXPECT_FALSE(IsConfigFileKept());
  EXPECT_EQ(General().GetInt32(PreferencesGeneral::kUndoDepthId), 55);
}

TEST_F(SettingsFiles, AnUnreadablePresetsFileIsKeptAndTheStoreRefusesToReplaceIt) {
  Start();
  EXPECT_TRUE(library->presets->IsLoaded());
  EXPECT_TRUE(Services().SavePresets()) << "the program writes the store";
  Stop();
  const Bytes good = ReadBytes(Presets());
  const Bytes damaged(good.begin(), good.end() - 3);
  WriteBytes(Presets(), damaged);
  Press(VK_RETURN);
  Start();
  EXPECT_FALSE(library->presets->IsLoaded());
  // Saving is refused because the store was not loaded, and writing it now would replace presets
  // that nobody has read.
  EXPECT_FALSE(Services().SavePresets());
  Stop();
  EXPECT_EQ(ReadBytes(Presets()), damaged);

  // Deleted while the program runs: the next change writes it again.
  std::filesystem::remove(Presets());
  Start();
  // Start has just made the missing file, so it is removed once more to leave a loaded store
  // without its file. Unlike an unreadable file, a missing one does not block saving.
  std::filesystem::remove(Presets());
  EXPECT_TRUE(Services().SavePresets());
  EXPECT_TRUE(std::filesystem::exists(Presets()));
}

TEST_F(SettingsFiles, AnUnwritableFolderReportsBothFilesAndTheProgramRunsWithDefaults) {
  // The folder's place is taken by a file, so neither settings file can be made.
  const std::filesystem::path blocked = folder / "blocked";
  WriteBytes(blocked.string(), Bytes{1});
  setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
  // The number has to match the boxes shown by Start exactly. A key left over would stay queued,
  // and Pump below would not return 0.
  for (int box = 0; box < 4; ++box) Press(VK_RETURN);
  Start();
  EXPECT_EQ(VirtualScreen::Pump(), 0) << "every box was answered";
  EXPECT_FALSE(std::filesystem::exists(Config()));
  EXPECT_TRUE(General().GetBool(PreferencesGeneral::kShowWelcomeId));
  EXPECT_FALSE(library->presets->IsLoaded());
  // The stop gets a key of its own, queued only after the check that the start used up the others.
  Press(VK_RETURN);
  Stop();
}

// Counts the calls, so that the test can tell that the editing was ended exactly once.
class EditingWindow : public Window {
 public:
  void OnFocusLost() override { ++lostFocus; }
  int lostFocus = 0;
};

TEST_F(SettingsFiles, AnUndoStepEndsTheCreationInProgressAndTheControlEditing) {
  Start();
  EditingWindow window;
  // The focus control only has to be non-null for this test, so the window's own address is used.
  // It is no Control and must not be called through.
  window.SetFocusControl(reinterpret_cast<Control*>(&window));
  library->keyboard->SetFocusWindow(&window);
  BaseClass* placed = Current()->GetRootNode();
  library->creation.object = placed;
  library->creation.step = 2;
  HistoryCommand command(u"New Group");
  HistoryCommand inverse(u"");
  // Running the command has to reset the creation to no object and step -1, and to take the focus
  // from the control being edited.
  command.Execute(&inverse);
  EXPECT_EQ(library->creation.object, nullptr);
  EXPECT_EQ(library->creation.step, -1);
  EXPECT_EQ(window.lostFocus, 1);
  EXPECT_EQ(window.GetFocusControl(), nullptr);
  // The window lives on the stack, so the manager has to let go of it before the test returns.
  library->keyboard->SetFocusWindow(nullptr);
}

}  // namespace
}  // namespace QEL
