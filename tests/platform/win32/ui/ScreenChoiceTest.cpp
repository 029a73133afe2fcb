/*
 * Sets VANTOR_SCREEN and DISPLAY to chosen combinations and checks what MakeUiBackend does with
 * them: exit with code 1 and a reason, or return a backend that has no native display. The failing
 * cases run in child processes, so their changes stay there; the other test changes its own
 * environment and puts it back at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/win32/ui/Backend.h"

namespace {

// A display number no server listens on.
constexpr const char* kDeadDisplay = ":12345";

// Null removes a variable, which is not the same as setting it to "": the second test tries
// DISPLAY both ways.
void SetScreen(const char* screen, const char* display) {
  if (screen) setenv("VANTOR_SCREEN", screen, 1);
  else unsetenv("VANTOR_SCREEN");
  if (display) setenv("DISPLAY", display, 1);
  else unsetenv("DISPLAY");
}

// A display that was asked for and cannot be opened ends the program with the reason; it
// never runs on unseen on the virtual screen.
TEST(ScreenChoice, AnUnusableDisplayThatWasAskedForEndsTheProgramWithItsNameAndReason) {
  // A socket at this path would mean that a server does listen on display 12345.
  ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X12345"));
  // This style runs the test binary anew for each child instead of only forking, so threads of
  // this process cannot disturb it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* screen;
    const char* display;
    const char* message;
  } cases[] = {
      {nullptr, kDeadDisplay, "Vantor: the X display \":12345\" cannot be used: [A-Za-z]+"},
      {"x11", kDeadDisplay, "Vantor: the X display \":12345\" cannot be used: [A-Za-z]+"},
      {"x11", nullptr, "Vantor: VANTOR_SCREEN asks for X11, but no DISPLAY is set"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Exit code 0 means that a backend was returned, which fails the case.
    EXPECT_EXIT(
        {
          SetScreen(c.screen, c.display);
          WindowLayer::MakeUiBackend();
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), c.message);
  }
}

TEST(ScreenChoice, TheVirtualScreenWhenAskedForOrWithoutADisplay) {
  const struct {
    const char* screen;
    const char* display;
  } cases[] = {{"virtual", kDeadDisplay}, {"virtual", nullptr}, {nullptr, nullptr}, {nullptr, ""}};
  const char* savedScreen = std::getenv("VANTOR_SCREEN");
  const char* savedDisplay = std::getenv("DISPLAY");
  // Copied because setenv and unsetenv may invalidate what getenv returned. The old pointers are
  // later only compared with null, which keeps unset apart from empty.
  const std::string screen = savedScreen ? savedScreen : "", display = savedDisplay ? savedDisplay : "";
  for (const auto& c : cases) {
    SetScreen(c.screen, c.display);
    std::unique_ptr<WindowLayer::UiBackend> backend = WindowLayer::MakeUiBackend();
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->NativeDisplay(), nullptr) << (c.screen ? c.screen : "-") << " " << (c.display ? c.display : "-");
  }
  SetScreen(savedScreen ? screen.c_str() : nullptr, savedDisplay ? display.c_str() : nullptr);
}

}  // namespace
