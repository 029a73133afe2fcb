#include "application/ShaderCacheNoticeWindows.h"

#include "application/WindowCompilingShaders.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/ui/Messages.h"

namespace QEL {

ShaderCacheNoticeWindows::ShaderCacheNoticeWindows(HWND mainFrame) : mainFrame(mainFrame) {}

ShaderCacheNoticeWindows::~ShaderCacheNoticeWindows() = default;

void ShaderCacheNoticeWindows::BeginCompile() {
  if (!compileWindow) compileWindow = std::make_unique<WindowCompilingShaders>(mainFrame);
}

void ShaderCacheNoticeWindows::EndCompile() {
  compileWindow.reset();
  if (mainFrame) SetFocus(mainFrame);
}

void ShaderCacheNoticeWindows::SaveFailed(const String& text) {
  std::lock_guard<std::mutex> guard(pendingLock);
  pendingText = text;
  pending = true;
}

void ShaderCacheNoticeWindows::ShowPendingFailure() {
  String text;
  {
    std::lock_guard<std::mutex> guard(pendingLock);
    if (!pending) return;
    pending = false;
    text = pendingText;
  }
  AfxMessageBox(reinterpret_cast<LPCWSTR>(text.GetText()), MB_ICONERROR);
}

}  // namespace QEL
