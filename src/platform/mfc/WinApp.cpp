/*
 * Drives the program from start-up to exit. Constructing a CWinApp records it as the current
 * application; AfxWinMain then hands it the command line, initialises it and enters Run. The loop
 * alternates idle passes with pumping, where each message is offered to PreTranslateMessage before
 * it is dispatched. WM_QUIT ends the loop, and its wParam becomes the exit code.
 */
#include "platform/mfc/WinApp.h"

#include <unistd.h>

#include <climits>

#include "platform/mfc/Dc.h"
#include "platform/win32/Text.h"

namespace {

CWinApp* g_application = nullptr;

constexpr UINT kNonClientMouseMove = 0x00A0;
constexpr UINT kCaretTimer = 0x0118;

// readlink adds no terminator, so its returned length bounds the text. /usr/bin/editor gives
// editor; a failed read keeps Application, since a search without a slash yields npos and npos + 1
// is 0.
std::u16string ProgramName() {
  char path[PATH_MAX] = {};
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string name = length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string("Application");
  name = name.substr(name.find_last_of('/') + 1);
  return Utf8ToUtf16(name.c_str());
}

}  // namespace

CWinThread::CWinThread() = default;
CWinThread::~CWinThread() = default;

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::Run() {
  bool idle = true;
  LONG idleCount = 0;
  MSG waiting{};
  for (;;) {
    while (idle && !PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE)) {
      // Once OnIdle wants no more passes, control falls through to PumpMessage, which blocks until
      // a message arrives instead of spinning.
      if (!OnIdle(idleCount++)) idle = false;
    }
    do {
      if (!PumpMessage()) return ExitInstance();
      if (IsIdleMessage(&m_msgCur)) {
        idle = true;
        idleCount = 0;
      }
    } while (PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE));
  }
}

BOOL CWinThread::PreTranslateMessage(MSG* message) {
  for (HWND window = message->hwnd; window != nullptr; window = ::GetParent(window)) {
    CWnd* object = CWnd::FromHandlePermanent(window);
    if (object != nullptr && object->PreTranslateMessage(message)) return TRUE;
    // The first window that is not a child ends the walk, so a dialog's messages do not climb to
    // its owner here.
    if ((GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) == 0) break;
  }
  // The main window sees what its own windows did not take.
  CWnd* main = m_pMainWnd;
  if (main != nullptr && main->m_hWnd != nullptr && message->hwnd != main->m_hWnd && !::IsChild(main->m_hWnd, message->hwnd)) {
    return main->PreTranslateMessage(message);
  }
  return FALSE;
}

BOOL CWinThread::OnIdle(LONG) {
  // Temporary wrappers live until an idle pass, so a pointer from FromHandle must not be kept
  // across messages.
  CWnd::DeleteTemporaryWindows();
  DeleteTemporaryGdiObjects();
  return FALSE;
}

int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

BOOL CWinThread::PumpMessage() {
  // GetMessageW gives 0 for WM_QUIT and -1 on an error; both end the loop.
  if (GetMessageW(&m_msgCur, nullptr, 0, 0) <= 0) return FALSE;
  if (!PreTranslateMessage(&m_msgCur)) {
    TranslateMessage(&m_msgCur);
    DispatchMessageW(&m_msgCur);
  }
  return TRUE;
}

BOOL CWinThread::IsIdleMessage(MSG* message) {
  if (message->message == WM_MOUSEMOVE || message->message == kNonClientMouseMove) {
    // A mouse message repeated at an unmoved pointer must not restart idle work.
    bool same = message->message == lastMoveMessage_ && message->pt.x == lastMovePoint_.x && message->pt.y == lastMovePoint_.y;
    lastMoveMessage_ = message->message;
    lastMovePoint_ = message->pt;
    return same ? FALSE : TRUE;
  }
  return message->message != WM_PAINT && message->message != kCaretTimer ? TRUE : FALSE;
}

CWinApp::CWinApp(LPCWSTR appName) {
  if (appName != nullptr) name_ = appName;
  if (name_.empty()) name_ = ProgramName();
  // The public pointers refer to the object's own strings and must be set again whenever those
  // change.
  m_pszAppName = name_.c_str();
  m_lpCmdLine = commandLine_.data();
  g_application = this;
}

CWinApp::~CWinApp() {
  if (g_application == this) g_application = nullptr;
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
  // Without a main window nothing could ever end the loop.
  if (m_pMainWnd == nullptr) PostQuitMessage(0);
  return CWinThread::Run();
}

BOOL CWinApp::OnIdle(LONG count) {
  if (count <= 0) {
    // First idle pass: the main window's state is brought up to date.
    return TRUE;
  }
  // Pass 0 only asks for another; pass 1 cleans up and ends the idle phase.
  CWinThread::OnIdle(count);
  return FALSE;
}

int CWinApp::ExitInstance() { return CWinThread::ExitInstance(); }

void CWinApp::SetAppID(LPCWSTR id) {
  id_ = id != nullptr ? id : u"";
  m_pszAppID = id_.c_str();
}

void CWinApp::EnableTaskbarInteraction(BOOL enable) { m_bTaskbarInteraction = enable; }

CWinApp* AfxGetApp() { return g_application; }
CWinThread* AfxGetThread() { return g_application; }

CWnd* AfxGetMainWnd() {
  CWinThread* thread = AfxGetThread();
  return thread != nullptr ? thread->m_pMainWnd : nullptr;
}

int AfxWinMain(int argc, char** argv) {
  CWinApp* application = AfxGetApp();
  if (application == nullptr) return -1;
  std::u16string line;
  for (int i = 1; i < argc; ++i) {
    std::u16string argument = Utf8ToUtf16(argv[i]);
    if (!line.empty()) line += u' ';
    // The arguments a and my file become a "my file".
    line += argument.find(u' ') != std::u16string::npos ? u"\"" + argument + u"\"" : argument;
  }
  application->commandLine_ = line;
  application->m_lpCmdLine = application->commandLine_.data();
  if (!application->InitApplication() || !application->InitInstance()) {
    if (application->m_pMainWnd != nullptr) application->m_pMainWnd->DestroyWindow();
    return application->ExitInstance();
  }
  return application->Run();
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
  CWnd* main = AfxGetMainWnd();
  CWinApp* application = AfxGetApp();
  return MessageBoxW(main != nullptr ? main->m_hWnd : nullptr, text,
                     application != nullptr ? application->m_pszAppName : u"", type);
}
