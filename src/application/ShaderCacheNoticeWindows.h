#pragma once
// The shader cache's notices on the user-interface thread: the compile window while an effect
// compiles, the keyboard focus back to the main frame afterwards, and the message box of a
// failed save. A save fails on the shader-cache thread, so its text waits for the next idle
// pass of the user-interface thread.
#include <mutex>

#include "library/d3d/d3d11/ShaderCache.h"
#include "platform/win32/ui/User.h"

namespace QEL {

class WindowCompilingShaders;

class ShaderCacheNoticeWindows final : public ShaderCacheNotice {
 public:
  explicit ShaderCacheNoticeWindows(HWND mainFrame);
  ~ShaderCacheNoticeWindows() override;

  void BeginCompile() override;
  void EndCompile() override;
  void SaveFailed(const String& text) override;

  // Shows a failed save's message, once; nothing when none waits.
  void ShowPendingFailure();
  const WindowCompilingShaders* GetCompileWindow() const { return compileWindow; }

 private:
  HWND mainFrame;
  WindowCompilingShaders* compileWindow = nullptr;
  std::mutex pendingLock;
  String pendingText;
  bool pending = false;
};

}  // namespace QEL
