#pragma once
// The entry layer between the application framework and the program: the abstract
// application interface, the program's own application, and the framework application
// object with its initialisation, idle, pre-translation and exit hooks.
#include <cstdint>

#include "library/core/String.h"
#include "platform/mfc/WinApp.h"

namespace QEL {

class Library;

class App {
 public:
  virtual ~App() = default;
  // Its answer is the answer of Library::Startup.
  virtual bool OnStart() { return true; }
  // The first step of Library::Shutdown.
  virtual void OnExit() {}
  virtual void OnMainFrameCreated() {}
  virtual HICON GetIcon() { return nullptr; }
};

class QELMyApp;

class CQELWinApp : public CWinApp {
 public:
  // The exit code of a run whose core start-up failed.
  static constexpr int kStartFailedExitCode = 1;

  CQELWinApp(QELMyApp* owner, Library* library);

  // The platform's initialisation, then the program's start-up and its main frame; FALSE
  // only when the start-up failed, which has then been shut down again.
  BOOL InitInstance() override;
  BOOL OnIdle(LONG count) override;
  // Key-down to the keyboard manager, key-up and the wheel to the focused window; the rest
  // and what is not consumed to the platform.
  BOOL PreTranslateMessage(MSG* message) override;
  int ExitInstance() override;

  String GetCommandLineText() const;
  // Whether the core start-up of the last InitInstance succeeded.
  bool HasStarted() const { return started; }

 private:
  std::uintptr_t gdiplusToken = 0;
  QELMyApp* owner;
  Library* library;
  bool started = false;
};

class QELMyApp : public App {
 public:
  explicit QELMyApp(Library* library);

  // The icon made from the resources package; null without it.
  HICON GetIcon() override;
  void ReleaseIcon();
  CQELWinApp& GetWinApp() { return winApp; }

 private:
  Library* library;
  HICON icon = nullptr;
  CQELWinApp winApp;
};

}  // namespace QEL
