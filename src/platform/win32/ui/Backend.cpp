#include "platform/win32/ui/Backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace WindowLayer;

std::unique_ptr<UiBackend> WindowLayer::MakeUiBackend() {
  const char* choice = std::getenv("VANTOR_SCREEN");
  if (choice && std::strcmp(choice, "virtual") == 0) return MakeVirtualBackend();
  const char* display = std::getenv("DISPLAY");
  const bool hasDisplay = display && *display;
  if (!hasDisplay && !(choice && std::strcmp(choice, "x11") == 0)) return MakeVirtualBackend();
  // A program that was asked to show itself and cannot would run on unseen: it ends instead.
  if (!hasDisplay) {
    std::fprintf(stderr, "Vantor: VANTOR_SCREEN asks for X11, but no DISPLAY is set\n");
    std::exit(1);
  }
  std::string error;
  if (auto x11 = MakeX11Backend(&error)) return x11;
  std::fprintf(stderr, "Vantor: the X display \"%s\" cannot be used: %s\n", display, error.c_str());
  std::exit(1);
}
