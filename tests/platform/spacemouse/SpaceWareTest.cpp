/*
 * Drives the `Si*` SDK calls against a simulated device and checks the events that come back
 * through `SiGetEvent`. A test first selects the simulation, then initializes, opens, injects
 * motion or buttons, and reads the queue with `NextEvent`. The simulation switch is process-wide,
 * so the tests that turn it on also turn it off at the end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/spacemouse/SpaceWare.h"

namespace {

// Wraps the registered `SpaceWareMessage00` message as event data and fetches one queued event.
// The check inside fails the test when the queue is empty, and a zeroed event is then returned.
SiSpwEvent NextEvent(SiHdl device) {
  SiGetEventData data{};
  SiGetEventWinInit(&data, RegisterWindowMessageW(u"SpaceWareMessage00"), 0, 0);
  SiSpwEvent event{};
  EXPECT_EQ(SiGetEvent(device, 0, &data, &event), SI_IS_EVENT);
  return event;
}

TEST(SpaceWare, WithoutTheDaemonTheSdkIsNotInstalled) {
  setenv("SPNAV_SOCKET", "/nonexistent/spnav.sock", 1);
  SiSelectSimulatedDevice(false);
  EXPECT_EQ(SiInitialize(), SPW_DLL_LOAD_ERROR);
  SiOpenData open{};
  SiOpenWinInit(&open, nullptr);
  EXPECT_EQ(SiOpen("Vantor", SI_ANY_DEVICE, nullptr, SI_EVENT, &open), nullptr);
}

TEST(SpaceWare, SimulatedDeviceMapsAxesRezeroesAndReleasesButtons) {
  SiSelectSimulatedDevice(true);
  ASSERT_EQ(SiInitialize(), SPW_NO_ERROR);
  SiOpenData open{};
  SiOpenWinInit(&open, nullptr);
  SiHdl device = SiOpen("Vantor", SI_ANY_DEVICE, nullptr, SI_EVENT, &open);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(SiSetLEDs(device, 1), SPW_NO_ERROR);

  SiSimulateMotion({10, 20, 30, 40, 50, 60});
  SiSpwEvent event = NextEvent(device);
  EXPECT_EQ(event.type, SI_MOTION_EVENT);
  // The third and sixth components change sign on the way through: 30 arrives as -30 and 60 as
  // -60.
  EXPECT_EQ(std::vector<std::int32_t>(event.mData, event.mData + 6), (std::vector<std::int32_t>{10, 20, -30, 40, 50, -60}));

  // The reading at the re-zero becomes the device's rest position.
  EXPECT_EQ(SiRezero(device), SPW_NO_ERROR);
  // Only the first axis differs from the rest position, so 15 - 10 leaves 5 and the other five
  // axes cancel to 0.
  SiSimulateMotion({15, 20, 30, 40, 50, 60});
  event = NextEvent(device);
  EXPECT_EQ(std::vector<std::int32_t>(event.mData, event.mData + 6), (std::vector<std::int32_t>{5, 0, 0, 0, 0, 0}));
  // Motion equal to the rest position is reported as a zero event, not as a motion event full of
  // zeros.
  SiSimulateMotion({10, 20, 30, 40, 50, 60});
  EXPECT_EQ(NextEvent(device).type, SI_ZERO_EVENT);

  SiSimulateButton(1, true);
  event = NextEvent(device);
  EXPECT_EQ(SiButtonReleased(&event), 0);
  SiSimulateButton(1, false);
  event = NextEvent(device);
  // Button 1 is answered as 2, while the press event above gives 0 because nothing was released.
  EXPECT_EQ(SiButtonReleased(&event), 2);

  SiGetEventData other{};
  SiGetEventWinInit(&other, 0x0200, 0, 0);
  EXPECT_EQ(SiGetEvent(device, 0, &other, &event), SI_NOT_EVENT);
  WCHAR path[SI_MAXPATH] = {u'x'};
  std::uint32_t size = SI_MAXPATH;
  // On failure the call must still clear both outputs, hence the `x` and the full size set
  // beforehand.
  EXPECT_EQ(SiGetDeviceImageFileName(device, path, &size), SPW_ERROR);
  EXPECT_EQ(path[0], 0);
  EXPECT_EQ(size, 0u);

  EXPECT_EQ(SiClose(device), SPW_NO_ERROR);
  SiTerminate();
  EXPECT_EQ(SiGetSimulatedCalls(),
            (std::vector<std::string>{"SiInitialize", "SiOpen", "SiSetLEDs 1", "SiRezero", "SiClose", "SiTerminate"}));
  SiSelectSimulatedDevice(false);
}

// A window that cannot be woken never reads the queue: motion must not pile up in it.
TEST(SpaceWare, MotionIsDroppedWhenTheWindowCannotBeWoken) {
  SiSelectSimulatedDevice(true);
  ASSERT_EQ(SiInitialize(), SPW_NO_ERROR);
  SiOpenData open{};
  SiOpenWinInit(&open, reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x7A5E)));
  SiHdl device = SiOpen("Vantor", SI_ANY_DEVICE, nullptr, SI_EVENT, &open);
  ASSERT_NE(device, nullptr);
  for (int i = 0; i < 1000; ++i) SiSimulateMotion({i, 0, 0, 0, 0, 0});
  SiSimulateMotion({0, 0, 0, 0, 0, 0});
  SiSimulateButton(2, true);
  const SiSpwEvent event = NextEvent(device);
  EXPECT_EQ(event.type, SI_BUTTON_EVENT);
  SiGetEventData data{};
  SiGetEventWinInit(&data, RegisterWindowMessageW(u"SpaceWareMessage00"), 0, 0);
  SiSpwEvent none{};
  EXPECT_EQ(SiGetEvent(device, 0, &data, &none), SI_NOT_EVENT);
  EXPECT_EQ(SiClose(device), SPW_NO_ERROR);
  SiTerminate();
  SiSelectSimulatedDevice(false);
}

}  // namespace
