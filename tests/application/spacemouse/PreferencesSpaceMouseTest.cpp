/*
 * Checks the space mouse preferences page, which turns raw axis values into filtered motion and
 * passes motion and buttons to the last active view or to the document's tool manager. The fixture
 * hooks a page, a recording view and a scene into the program's globals and unhooks them
 * afterwards. Device calls end in a simulated layer that logs them as strings, so no hardware is
 * needed. Some tests write raw axes into the page and call ApplyMotion themselves; the last one
 * simulates device events and lets LibraryWindowServices deliver them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../document/DocumentFixture.h"
#include "application/Library.h"
#include "application/LibraryWindowServices.h"
#include "application/PreferencesSpaceMouse.h"
#include "application/ProgramGlobals.h"
#include "library/core/Messages.h"
#include "library/gui/Window.h"
#include "library/view/SpaceMouse.h"
#include "platform/spacemouse/SpaceWare.h"

namespace QEL::test {
namespace {

// Stands in for the active view. Modes and buttons grow by one entry per call, so their sizes
// count the deliveries, while last keeps only the newest motion.
class RecordingView : public Window {
 public:
  void OnSpaceMouseMotion(std::int32_t mode, const double (&values)[6]) override {
    modes.push_back(mode);
    last.assign(values, values + 6);
  }
  void OnSpaceMouseButton(std::int32_t button) override { buttons.push_back(button); }
  std::vector<std::int32_t> modes;
  std::vector<double> last;
  std::vector<std::int32_t> buttons;
};

class PreferencesSpaceMouseTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    // The template has to be registered before the page can take its attributes from it.
    ASSERT_TRUE(PreferencesSpaceMouse::RegisterTemplate());
    ASSERT_TRUE(page.CreateAttributesFromTemplate());
    scene = NewScene();
    services.currentDocument = scene.get();
    // The library only borrows the view, which is a member of this fixture; TearDown clears the
    // pointer before the view is destroyed.
    GetLibrary().lastActiveView = &view;
  }
  void TearDown() override {
    GetLibrary().lastActiveView = nullptr;
    // Closed while the simulated layer is still selected, so that the closing calls go to the
    // layer that opened the device.
    GetSpaceMouse().Close();
    SiSelectSimulatedDevice(false);
    // Cleared before the scene is freed, so the pointer never refers to a deleted document.
    services.currentDocument = nullptr;
    scene.reset();
    DocumentFixture::TearDown();
  }

  void OpenSimulatedDevice() {
    // The layer must be chosen before SiInitialize, or the calls below would go to the real one.
    SiSelectSimulatedDevice(true);
    ASSERT_EQ(SiInitialize(), SPW_NO_ERROR);
    SiOpenData open{};
    SiOpenWinInit(&open, nullptr);
    SiHdl device = SiOpen("Vantor", SI_ANY_DEVICE, nullptr, SI_EVENT, &open);
    ASSERT_NE(device, nullptr);
    GetSpaceMouse().SetDevice(device);
    // Drops the calls made while opening, so a test sees only those it causes itself.
    SiClearSimulatedCalls();
  }

  // Needs six values. The axis ids lie 0x10 apart, so axis 5 is stored at kRawAxisId + 0x50.
  void SetRaw(std::vector<double> raw) {
    for (std::int32_t axis = 0; axis < 6; ++axis) {
      page.GetAttributes()->SetFloat64(PreferencesSpaceMouse::kRawAxisId + axis * 0x10, raw[static_cast<std::size_t>(axis)]);
    }
  }

  PreferencesSpaceMouse page;
  RecordingView view;
  std::unique_ptr<DocumentScene> scene;
};

TEST_F(PreferencesSpaceMouseTest, ApplyMotionFiltersTheRawAxes) {
  struct Setting {
    std::int32_t id;
    double value;  // bools as 0 or 1
  };
  struct Case {
    const char* name;
    std::vector<Setting> settings;
    std::vector<double> raw;
    std::vector<double> expected;
  };
  // With default speeds a translation is the raw value times 0.00005 and a rotation the raw value
  // times 0.001: 300 gives 0.015 and 10 gives 0.01. A dead zone of 0.1 takes 204.8 off the
  // magnitude, so 300 leaves 95.2 and gives 0.00476, and anything smaller than 204.8 gives 0. The
  // dominant-axis switch keeps only the largest magnitude, here -250.
  const std::vector<Case> cases = {
      {"defaults", {}, {300, 0, 0, 0, 0, 0}, {0.015, 0, 0, 0, 0, 0}},
      {"dead zone", {{0x6190, 0.1}}, {300, 0, 0, 0, 0, 0}, {0.00476, 0, 0, 0, 0, 0}},
      {"below the dead zone", {{0x6190, 0.1}}, {-200, 150, 0, -100, 0, 0}, {0, 0, 0, 0, 0, 0}},
      {"negative beyond the dead zone", {{0x6190, 0.1}}, {-300, 0, 0, 0, 0, -304.8}, {-0.00476, 0, 0, 0, 0, -0.1}},
      {"dominant axis", {{0x6180, 1}}, {100, 0, 0, 0, 0, -250}, {0, 0, 0, 0, 0, -0.25}},
      {"translations off", {{0x6100, 0}}, {100, 200, 300, 10, 20, 30}, {0, 0, 0, 0.01, 0.02, 0.03}},
      {"one rotation off", {{0x6160, 0}}, {0, 0, 0, 10, 20, 30}, {0, 0, 0, 0.01, 0, 0.03}},
      {"speeds and inversion", {{0x6210, 2}, {0x6240, 1}}, {100, 0, 0, 0, 0, 10}, {0.01, 0, 0, 0, 0, -0.01}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh attributes for each case, so that no setting carries over from the one before.
    ASSERT_TRUE(page.CreateAttributesFromTemplate());
    for (const Setting& s : c.settings) {
      // Of the ids used in the table only these two hold doubles; the others are switches and must
      // be stored as bools.
      if (s.id == 0x6190 || s.id == 0x6210) page.GetAttributes()->SetFloat64(s.id, s.value);
      else page.GetAttributes()->SetBool(s.id, s.value != 0);
    }
    SetRaw(c.raw);
    // Emptied so that the size check proves a delivery for this case. Motion that is filtered down
    // to zero still reaches the view.
    view.last.clear();
    page.ApplyMotion();
    ASSERT_EQ(view.last.size(), 6u);
    for (std::size_t axis = 0; axis < 6; ++axis) EXPECT_NEAR(view.last[axis], c.expected[axis], 1e-12) << axis;
  }
}

TEST_F(PreferencesSpaceMouseTest, ModeAndEnableChooseWhereMotionAndButtonsGo) {
  SetRaw({300, 0, 0, 0, 0, 0});
  page.GetAttributes()->SetInt32(PreferencesSpaceMouse::kModeId, 1);
  page.ApplyMotion();
  EXPECT_EQ(view.modes, std::vector<std::int32_t>{1});
  EXPECT_EQ(scene->GetToolManager()->GetSpaceMouseMotionCount(), 0);

  // In mode 3 the motion goes to the document's tool manager instead, and the view's count stays
  // at 1.
  page.GetAttributes()->SetInt32(PreferencesSpaceMouse::kModeId, 3);
  page.ApplyMotion();
  EXPECT_EQ(view.modes.size(), 1u);
  EXPECT_EQ(scene->GetToolManager()->GetSpaceMouseMotionCount(), 1);
  EXPECT_EQ(scene->GetToolManager()->GetLastSpaceMouseMode(), 3);
  EXPECT_NEAR(scene->GetToolManager()->GetLastSpaceMouseMotion()[0], 0.015, 1e-12);

  // Buttons go to the view even while mode 3 sends motion elsewhere.
  page.OnButton(1);
  EXPECT_EQ(view.buttons, std::vector<std::int32_t>{1});

  page.GetAttributes()->SetBool(PreferencesSpaceMouse::kEnabledId, false);
  // Mode 0 would send motion to the view, so it is the cleared switch alone that stops it.
  page.GetAttributes()->SetInt32(PreferencesSpaceMouse::kModeId, 0);
  page.ApplyMotion();
  page.OnButton(0);
  EXPECT_EQ(view.modes.size(), 1u);
  EXPECT_EQ(view.buttons.size(), 1u);

  page.GetAttributes()->SetBool(PreferencesSpaceMouse::kEnabledId, true);
  // The page is enabled again, but without an active view both calls must return without
  // delivering anything.
  GetLibrary().lastActiveView = nullptr;
  page.ApplyMotion();
  page.OnButton(0);
  EXPECT_EQ(view.modes.size(), 1u);
  EXPECT_EQ(view.buttons.size(), 1u);
}

TEST_F(PreferencesSpaceMouseTest, TheOpenDeviceGetsItsLightsAndRezero) {
  // Without a device nothing reaches the layer.
  SiSelectSimulatedDevice(true);
  // Asking for the state of this id also sets the device's lights, which is why a plain query
  // appears in this test.
  page.IsAttributeEnabled(PreferencesSpaceMouse::kEnabledId);
  page.OnControlCommand(PreferencesSpaceMouse::kRezeroId, 0);
  EXPECT_TRUE(SiGetSimulatedCalls().empty());

  OpenSimulatedDevice();
  EXPECT_TRUE(page.IsAttributeEnabled(PreferencesSpaceMouse::kEnabledId));
  page.GetAttributes()->SetBool(PreferencesSpaceMouse::kEnabledId, false);
  page.IsAttributeEnabled(PreferencesSpaceMouse::kEnabledId);
  // Neither this query nor the command 0x6040 below may reach the device; the expected log has no
  // entry for them.
  page.IsAttributeEnabled(0x6110);
  page.OnControlCommand(PreferencesSpaceMouse::kRezeroId, 0);
  page.OnControlCommand(0x6040, 0);
  EXPECT_EQ(SiGetSimulatedCalls(), (std::vector<std::string>{"SiSetLEDs 1", "SiSetLEDs 0", "SiRezero"}));

  // At exit an opened device's light goes out, it is closed and the SDK shut down, once.
  SiClearSimulatedCalls();
  GetSpaceMouse().Close();
  // The second call finds the device closed already and must add nothing to the log.
  GetSpaceMouse().Close();
  EXPECT_EQ(SiGetSimulatedCalls(), (std::vector<std::string>{"SiSetLEDs 0", "SiClose", "SiTerminate"}));
  EXPECT_FALSE(GetSpaceMouse().IsOpen());
}

TEST_F(PreferencesSpaceMouseTest, AxisSwitchesFollowTheirGroupAndChangesBroadcast) {
  struct Case {
    std::int32_t id;
    bool translations, rotations, enabled;
  };
  // 0x6110 and 0x6130 follow the translations switch, 0x6150 and 0x6170 the rotations switch.
  // 0x6100 and 0x6180 stay enabled with both switched off.
  for (const Case& c : {Case{0x6110, false, true, false}, Case{0x6130, true, false, true}, Case{0x6150, true, false, false},
                        Case{0x6170, false, true, true}, Case{0x6100, false, false, true}, Case{0x6180, false, false, true}}) {
    page.GetAttributes()->SetBool(PreferencesSpaceMouse::kTranslationsId, c.translations);
    page.GetAttributes()->SetBool(PreferencesSpaceMouse::kRotationsId, c.rotations);
    EXPECT_EQ(page.IsAttributeEnabled(c.id), c.enabled) << std::hex << c.id;
  }
  // Messages sent during setup are dropped, because the comparison below asks for exactly these
  // two in this order.
  recorder->ids.clear();
  page.OnAttributesChanged(0x6210);
  EXPECT_EQ(recorder->ids, (std::vector<std::int32_t>{MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, MESSAGE_UI_WINDOW_PREFERENCES_UPDATE}));
}

TEST_F(PreferencesSpaceMouseTest, TemplateDefaultsAndPanels) {
  const DataContainer* a = page.GetAttributes();
  EXPECT_EQ(a->GetString(0x6000), String(u"Not Found"));
  EXPECT_EQ(a->GetString(0x6020), String(u" ---"));
  EXPECT_TRUE(a->GetBool(0x6040));
  EXPECT_FALSE(a->GetBool(0x6180));
  EXPECT_EQ(a->GetFloat64(0x6210), 1.0);
  // Without attributes the mode falls back to 0.
  EXPECT_EQ(PreferencesSpaceMouse::GetMode(nullptr), 0);

  // Built before any device is opened: one group and four edit fields.
  std::unique_ptr<Dialog> closed(page.BuildDialog(nullptr, nullptr));
  ExpectRows(*closed, {{ControlKind::Group, 0x6A00}, {ControlKind::Edit, 0x6000}, {ControlKind::Edit, 0x6010},
                       {ControlKind::Edit, 0x6020}, {ControlKind::Edit, 0x6030}},
             PreferencesSpaceMouse::kClassId);

  OpenSimulatedDevice();
  std::unique_ptr<Dialog> open(page.BuildManagerDialog(nullptr, nullptr));
  // Only rows at fixed places are checked, so inserting or removing a row above them shifts the
  // indices below.
  ASSERT_EQ(open->GetRowCount(), 34);
  EXPECT_EQ(open->GetRow(0)->GetKind(), ControlKind::Section);
  EXPECT_EQ(open->GetRow(1)->GetAttributeId(), 0x6080);
  EXPECT_EQ(open->GetRow(7)->GetAttributeId(), 0x6050);
  EXPECT_EQ(open->GetRow(27)->GetKind(), ControlKind::Section);
  EXPECT_EQ(open->GetRow(33)->GetAttributeId(), 0x6350);
}

TEST_F(PreferencesSpaceMouseTest, TheDeviceFillsThePageAndItsEventsReachTheActiveView) {
  SiSelectSimulatedDevice(true);
  GetSpaceMouse().Close();
  Library& library = GetLibrary();
  // Put back at the end, because the page dies with the test while the library lives on.
  PreferencesSpaceMouse* previous = library.spaceMouse;
  library.spaceMouse = &page;
  // Hides the `services` that SetUp fills; this one delivers device messages to the page and the
  // view.
  const LibraryWindowServices services(library);
  services.OpenSpaceMouse(nullptr);
  ASSERT_TRUE(GetSpaceMouse().IsOpen());
  EXPECT_NE(page.GetAttributes()->GetString(PreferencesSpaceMouse::kDeviceNameId), String(u"Not Found"));
  EXPECT_NE(page.GetAttributes()->GetString(0x6020), String(u" ---"));

  const std::int32_t motion[6] = {300, 0, 0, 0, 0, 0};
  SiSimulateMotion(motion);
  recorder->ids.clear();
  // The arguments carry nothing; the event waits in the simulated device and is fetched from
  // there.
  services.OnSpaceMouseMessage(0, 0);
  EXPECT_EQ(view.modes, std::vector<std::int32_t>{0});
  ASSERT_EQ(view.last.size(), 6u);
  EXPECT_NEAR(view.last[0], 0.015, 1e-12);
  // One motion event refreshes the attribute display once, not once per axis.
  EXPECT_EQ(recorder->Count(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE), 1);

  const std::int32_t zero[6] = {};
  SiSimulateMotion(zero);
  services.OnSpaceMouseMessage(0, 0);
  EXPECT_EQ(view.modes.size(), 1u) << "a zero event moves nothing";
  // The view is not called, yet the page's raw axis goes back from 300 to 0.
  EXPECT_EQ(page.GetAttributes()->GetFloat64(PreferencesSpaceMouse::kRawAxisId), 0.0);

  // The daemon counts buttons from 0: this is the device's second button.
  SiSimulateButton(1, true);
  services.OnSpaceMouseMessage(0, 0);
  // The release takes the same way but adds no entry: press and release together leave a single 1.
  SiSimulateButton(1, false);
  services.OnSpaceMouseMessage(0, 0);
  EXPECT_EQ(view.buttons, std::vector<std::int32_t>{1});
  library.spaceMouse = previous;
}

}  // namespace
}  // namespace QEL::test
