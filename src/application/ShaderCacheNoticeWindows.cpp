/*
 * Keeps at most one compile window between BeginCompile and EndCompile, and passes a failed save's
 * text from one thread to another through pendingText, with pendingLock guarding both sides.
 */
#include "application/ShaderCacheNoticeWindows.h"

#include <new>

#include "library/gui/WindowCompilingShaders.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/ui/Messages.h"

namespace QEL {

ShaderCacheNoticeWindows::ShaderCacheNoticeWindows(HWND mainFrame) : mainFrame(mainFrame) {}

ShaderCacheNoticeWindows::~ShaderCacheNoticeWindows() {
  if (compileWindow) compileWindow->Delete();
}

void ShaderCacheNoticeWindows::BeginCompile() {
  if (!compileWindow) compileWindow = new (std::nothrow) WindowCompilingShaders;
}

void ShaderCacheNoticeWindows::EndCompile() {
  if (compileWindow) compileWindow->Delete();
  compileWindow = nullptr;
  if (mainFrame) SetFocus(mainFrame);
}

void ShaderCacheNoticeWindows::SaveFailed(const String& text) {
  // A second failure before the text is collected replaces the first, so one box appears.
  std::lock_guard<std::mutex> guard(pendingLock);
  pendingText = text;
  pending = true;
}

void ShaderCacheNoticeWindows::ShowPendingFailure() {
  String text;
  {
    // The lock ends with this block, since holding it during the modal box would stall SaveFailed
    // until the user answers.
    std::lock_guard<std::mutex> guard(pendingLock);
    if (!pending) return;
    pending = false;
    text = pendingText;
  }
  AfxMessageBox(reinterpret_cast<LPCWSTR>(text.GetText()), MB_ICONERROR);
}

}  // namespace QEL
