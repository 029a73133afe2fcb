/*
 * Runs the device wrapper against a simulated driver, and once with no daemon to reach. Events are
 * queued in the simulation and fetched by delivering the registered window message; the wrapper
 * then writes the axis values into the page's container and calls the page back. The simulated
 * device and its call log are global, so the tests select and clear them explicitly.
 */
#include "library/view/SpaceMouse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "library/data/DataContainer.h"

namespace QEL {
namespace {

class RecordingPage : public SpaceMousePage {
 public:
  RecordingPage() : values(u"PreferencesSpaceMouse", 0x8600) {
    values.SetString(0x6000, u"Not Found");
    values.SetBool(0x6040, true);
  }
  DataContainer* GetValues() override { return &values; }
  void ApplyMotion() override { ++motions; }
  void OnButton(std::int32_t action) override { buttons.push_back(action); }
  void SendAttributesUpdate() override { ++updates; }
  Color GetPanelColor() override { return Color{1, 1, 1, 1}; }

  DataContainer values;
  std::int32_t motions = 0;
  std::int32_t updates = 0;
  std::vector<std::int32_t> buttons;
};

// Hands the device's next event on as the main frame's registered-message entry would.
void Deliver(SpaceMouse& mouse, RecordingPage& page) {
  EXPECT_EQ(mouse.OnDeviceMessage(RegisterWindowMessageW(u"SpaceWareMessage00"), 0, 0, &page), 1);
}

TEST(SpaceMouse, WithoutTheDaemonNothingOpensAndTheExitCallsNothing) {
  // Points the client at a socket that does not exist, so a daemon running on the test machine
  // cannot make Open succeed.
  setenv("SPNAV_SOCKET", "/nonexistent/spnav.sock", 1);
  SiSelectSimulatedDevice(false);
  RecordingPage page;
  {
    // The inner scope runs the destructor on a mouse that never opened before the page is checked.
    SpaceMouse mouse;
    EXPECT_FALSE(mouse.Open(nullptr, &page));
    EXPECT_FALSE(mouse.IsOpen());
  }
  EXPECT_EQ(page.values.GetString(0x6000), String(u"Not Found"));
}

TEST(SpaceMouse, SimulatedDeviceOpensStoresMotionAndShutsDownOnce) {
  SiSelectSimulatedDevice(true);
  SiClearSimulatedCalls();
  RecordingPage page;
  page.values.SetBool(0x6040, false);
  {
    SpaceMouse mouse;
    ASSERT_TRUE(mouse.Open(nullptr, &page));
    EXPECT_NE(page.values.GetString(0x6020), String(u" ---"));
    EXPECT_EQ(std::string(SiGetSimulatedCalls().back()), "SiSetLEDs 0") << "the device is disabled at start";

    SiSimulateMotion({10, 20, 30, 40, 50, 60});
    Deliver(mouse, page);
    EXPECT_EQ(page.values.GetFloat64(0x6300), 10.0);
    // The third and sixth axes are stored with their sign reversed, so 30 becomes -30 and 60
    // becomes -60.
    EXPECT_EQ(page.values.GetFloat64(0x6320), -30.0);
    EXPECT_EQ(page.values.GetFloat64(0x6350), -60.0);
    EXPECT_EQ(page.motions, 1);

    SiSimulateMotion({0, 0, 0, 0, 0, 0});
    Deliver(mouse, page);
    EXPECT_EQ(page.values.GetFloat64(0x6300), 0.0) << "a zero event clears the values";
    EXPECT_EQ(page.motions, 1) << "and moves nothing";
    // Both events refresh the page, although only the first one moved anything.
    EXPECT_EQ(page.updates, 2);

    SiSimulateButton(1, true);
    Deliver(mouse, page);
    SiSimulateButton(1, false);
    Deliver(mouse, page);
    // Press and release are both delivered, but the page hears of the button once.
    EXPECT_EQ(page.buttons, std::vector<std::int32_t>{1});
    // Empties the log so that the comparison after the scope sees just what the destructor calls,
    // in order and without repeats.
    SiClearSimulatedCalls();
  }
  EXPECT_EQ(SiGetSimulatedCalls(), (std::vector<std::string>{"SiSetLEDs 0", "SiClose", "SiTerminate"}));
  SiSelectSimulatedDevice(false);
}

}  // namespace
}  // namespace QEL
