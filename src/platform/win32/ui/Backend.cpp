#include "platform/win32/ui/Backend.h"

#include <cstdlib>
#include <cstring>

using namespace WindowLayer;

std::unique_ptr<UiBackend> WindowLayer::MakeUiBackend() {
  const char* choice = std::getenv("VANTOR_SCREEN");
  if (choice && std::strcmp(choice, "virtual") == 0) return MakeVirtualBackend();
  const char* display = std::getenv("DISPLAY");
  if ((choice && std::strcmp(choice, "x11") == 0) || (display && *display)) {
    if (auto x11 = MakeX11Backend()) return x11;
  }
  return MakeVirtualBackend();
}
