#pragma once
// The application object and its message loop. One application object exists in a program; it is made
// before AfxWinMain runs (usually as a global) and runs on the user-interface thread.
#include <string>

#include "platform/mfc/Wnd.h"

class CWinThread : public CObject {
 public:
  CWinThread();
  ~CWinThread() override;

  virtual BOOL InitInstance();
  // The message loop: idle processing while no message waits, then every waiting message; ExitInstance's
  // result when WM_QUIT arrives.
  virtual int Run();
  // Walks from the message's window up to its top-level window, offering the message to each object's
  // PreTranslateMessage; true when one of them took it.
  virtual BOOL PreTranslateMessage(MSG* message);
  // True while more idle processing is wanted; count restarts from 0 after each message that is not idle.
  virtual BOOL OnIdle(LONG count);
  virtual int ExitInstance();
  // Takes one message and dispatches it unless pre-translation took it; false on WM_QUIT.
  virtual BOOL PumpMessage();
  // Messages after which idle processing does not start again: repeated mouse moves, paints, caret timers.
  virtual BOOL IsIdleMessage(MSG* message);

  CWnd* m_pMainWnd = nullptr;
  MSG m_msgCur{};

 private:
  POINT lastMovePoint_{-1, -1};
  UINT lastMoveMessage_ = 0;
};

class CWinApp : public CWinThread {
 public:
  // Without a name the application is named after its program file.
  explicit CWinApp(LPCWSTR appName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitApplication();
  BOOL InitInstance() override;
  int Run() override;
  BOOL OnIdle(LONG count) override;
  int ExitInstance() override;

  // The identity the desktop groups the application's windows by.
  void SetAppID(LPCWSTR id);
  void EnableTaskbarInteraction(BOOL enable = TRUE);

  LPCWSTR m_pszAppName = nullptr;
  LPCWSTR m_pszAppID = nullptr;
  // The command line after the program name, arguments quoted where they hold spaces.
  LPWSTR m_lpCmdLine = nullptr;
  BOOL m_bTaskbarInteraction = TRUE;

 private:
  friend int AfxWinMain(int argc, char** argv);
  std::u16string name_;
  std::u16string id_;
  std::u16string commandLine_;
};

CWinApp* AfxGetApp();
CWinThread* AfxGetThread();
CWnd* AfxGetMainWnd();
// Runs the application object: InitApplication, InitInstance, then Run; ExitInstance's result, or its
// result at once when initialisation fails.
int AfxWinMain(int argc, char** argv);
// A message box owned by the main window with the application's name as its caption.
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
