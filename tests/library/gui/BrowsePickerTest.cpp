/*
 * Follows a click on the browse button of an edit field through to the text it leaves behind, for
 * the folder and the font picker, with OK and with cancel. Browse binds a start text, arms a
 * driver with a step and clicks; the step then picks a row and presses a button in the picker. The
 * host's log shows whether the choice arrived as one undo record followed by one change, or not at
 * all. The driver has to be armed before the click, because the picker is already finished when
 * the mouse release returns.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "PickerTesting.h"
#include "WindowFixture.h"
#include "library/data/Data.h"
#include "library/data/WindowHost.h"
#include "library/gui/ControlButton.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlList.h"
#include "library/gui/WindowFolderSelect.h"
#include "library/gui/WindowFontSelect.h"
#include "library/image/fonts/FontLibrary.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL {
namespace {

// Each undo snapshot and change with the bound text at that moment.
struct TextHost : WindowHost {
  String GetClassName() const override { return u"TextHost"; }
  void RecordAttributesChange(std::int32_t, String) override { log.push_back("record " + Now()); }
  void OnAttributesChanged(std::int32_t) override { log.push_back("changed " + Now()); }
  // Reads the text at the moment of the call, which is how the log tells that the record comes
  // while the old text is still bound and the change after the new one is set. Gives "-" when
  // there is no text.
  std::string Now() const { return bound && bound->GetString() ? bound->GetString()->ToUtf8() : "-"; }
  const Data* bound = nullptr;
  std::vector<std::string> log;
};

class BrowsePickerTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    base = ::testing::TempDir() + "browse-" + std::to_string(getpid());
    // A directory left by an earlier process with the same id would make the mkdir below fail.
    std::system(("rm -rf '" + base + "'").c_str());
    ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((base + "/Beta").c_str(), 0755), 0);
    fonts = new FontLibrary;
    services.fonts = fonts;

    panel = new Window;
    ASSERT_TRUE(CreateFloating(*panel, 0, 0, 300, 200));
    panel->SetHost(&host);
    edit = new ControlEdit(panel);
    panel->AddControl(edit);
    edit->SetRect(10, 10, 120, 18);
    edit->SetId(7);
    bound = Data::CreateNull();
    host.bound = bound;
    driver = new PickerDriver;
    ASSERT_TRUE(CreateFloating(*driver, 1000, 600, 100, 100));
  }
  void TearDown() override {
    driver->Disarm();
    // The edit that shows the bound data goes and the host is detached before the data is deleted.
    // The fonts outlive the closing of the windows in the base TearDown.
    panel->RemoveControls(true);
    panel->SetHost(nullptr);
    delete bound;
    std::system(("rm -rf '" + base + "'").c_str());
    WindowFixture::TearDown();
    delete fonts;
  }

  // A press and release on the browse button while the driver waits for the picker.
  template <typename Picker>
  void Browse(std::int32_t buttonKind, const std::string& start, std::function<void(Picker&)> step) {
    bound->SetString(String::FromUtf8(start.c_str()));
    edit->SetButtonKind(buttonKind);
    edit->SetData(0, bound);
    edit->LoadText();
    edit->Layout();
    // Binding and loading the start text may log entries of their own; only those of the click are
    // to count.
    host.log.clear();
    services.focus = panel;
    driver->Arm<Picker>(step);
    paints = panel->GetPaintCount();
    // The handlers are called on the edit itself, so the point is in its own coordinates: as a
    // panel point, y 9 would lie above the edit's top at 10.
    const PointInt button{110, 9};
    edit->OnMouseLButtonDown(0, button);
    edit->OnMouseLButtonUp(0, button);
    EXPECT_TRUE(driver->done);
    driver->Disarm();
    VirtualScreen::Pump();
  }

  std::string base;
  FontLibrary* fonts = nullptr;
  Window* panel = nullptr;
  ControlEdit* edit = nullptr;
  Data* bound = nullptr;
  TextHost host;
  // Closed with the other windows.
  PickerDriver* driver = nullptr;
  std::int32_t paints = 0;
};

TEST_F(BrowsePickerTest, FolderOkFillsTheFieldInOneStepAndCancelChangesNothing) {
  const std::string start = base + "/";
  for (const bool ok : {true, false}) {
    Browse<WindowFolderSelect>(ControlEdit::kButtonFolder, start, [ok](WindowFolderSelect& picker) {
      std::int32_t beta = -1;
      // The row is looked up by name, so the test does not depend on the order in which folders
      // are listed.
      for (std::int32_t i = 0; i < picker.GetFolderCount(); ++i)
        if (picker.GetFolder(i).name == String(u"Beta")) beta = i;
      picker.ControlNotifyAction(picker.GetFolderList(), ListAction{2, beta});
      picker.ControlNotifyCommand(ok ? picker.GetOkButton() : picker.GetCancelButton(), 0);
    });
    const std::string expected = ok ? start + "Beta/" : start;
    EXPECT_EQ(bound->GetString()->ToUtf8(), expected);
    EXPECT_EQ(edit->GetEditText().ToUtf8(), expected);
    if (ok)
      EXPECT_EQ(host.log, (std::vector<std::string>{"record " + start, "changed " + expected}));
    else
      EXPECT_TRUE(host.log.empty());
    // Cancel must repaint the panel as well, although it leaves the text and the log untouched.
    EXPECT_GT(panel->GetPaintCount(), paints) << ok;
  }
}

TEST_F(BrowsePickerTest, FontOkFillsTheFieldInOneStepAndCancelChangesNothing) {
  std::string first;
  // The expected name is that of the first entry with style 0, which row 0 of the picker's list
  // has to match.
  for (std::int32_t i = 0; i < fonts->GetEntryCount() && first.empty(); ++i)
    if (fonts->GetEntry(i).style == 0) first = fonts->GetEntry(i).faceName.ToUtf8();
  if (first.empty()) GTEST_SKIP() << "no fonts installed";
  for (const bool ok : {true, false}) {
    Browse<WindowFontSelect>(ControlEdit::kButtonFont, "Old Face", [ok](WindowFontSelect& picker) {
      picker.ControlNotifyAction(picker.GetFontList(), ListAction{ListAction::kSelect, 0});
      picker.ControlNotifyCommand(ok ? picker.GetOkButton() : picker.GetCancelButton(), 0);
    });
    const std::string expected = ok ? first : "Old Face";
    EXPECT_EQ(bound->GetString()->ToUtf8(), expected);
    if (ok)
      EXPECT_EQ(host.log, (std::vector<std::string>{"record Old Face", "changed " + first}));
    else
      EXPECT_TRUE(host.log.empty());
    EXPECT_GT(panel->GetPaintCount(), paints) << ok;
  }
}

}  // namespace
}  // namespace QEL
