/*
 * Brings the program up and down around the framework's message loop. InitInstance starts COM and
 * GDI+, takes the command line, starts the library, shows the main frame and may run the welcome
 * window; ExitInstance undoes the platform part. In between, OnIdle steps playback or does
 * background work, and PreTranslateMessage offers keys and the wheel to the program's own windows
 * before the framework. They share the Library, whose service pointers may be null and are tested
 * before use.
 */
#include "application/Application.h"

#include <new>

#include "application/CommandLine.h"
#include "application/DocumentScene.h"
#include "application/KeyboardManager.h"
#include "application/AudioSystem.h"
#include "application/ApplicationIcon.h"
#include "application/Library.h"
#include "application/ShaderCacheNoticeWindows.h"
#include "application/PreferencesGeneral.h"
#include "application/ProgramGlobals.h"
#include "application/WindowWelcome.h"
#include "library/core/MessageDispatcher.h"
#include "library/core/Messages.h"
#include "library/core/Profiler.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/MainFrame.h"
#include "library/gui/OpenPopup.h"
#include "library/gui/Window.h"
#include "library/shading/PreviewThreads.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/Com.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

// Bit 24 of a key message's lParam marks an extended key, such as the right Ctrl or an arrow key.
constexpr LPARAM kExtendedKeyBit = 1 << 24;

bool IsExtended(LPARAM lParam) { return (lParam & kExtendedKeyBit) != 0; }

// Only a boolean attribute that holds true asks for the welcome window.
bool ShowsWelcomeAtStart(const PreferencesGeneral* general) {
  const DataContainer* attributes = general ? general->GetAttributes() : nullptr;
  const Data* value = attributes ? attributes->Find(PreferencesGeneral::kShowWelcomeId) : nullptr;
  return value && value->GetKind() == DataKindBool && value->GetBool();
}

}  // namespace

CQELWinApp::CQELWinApp(QELMyApp* owner, Library* library) : owner(owner), library(library) {}

String CQELWinApp::GetCommandLineText() const {
  return m_lpCmdLine ? String::FromWide(m_lpCmdLine) : String();
}

BOOL CQELWinApp::InitInstance() {
  CWinApp::InitInstance();
  EnableTaskbarInteraction(FALSE);
  // Both initialisations count for the thread, so ExitInstance has to undo each of them, after it
  // has shut GDI+ down.
  OleInitialize(nullptr);
  CoInitialize(nullptr);

  GdiplusStartupInput input;
  GdiplusStartup(&gdiplusToken, &input, nullptr);

  const String commandLine = GetCommandLineText();
  if (!commandLine.IsEmpty()) {
    CommandLineChoice choice = ReadCommandLine(commandLine);
    // The flag is only raised here; a command line without it leaves the setting as it was.
    if (choice.debugMode) library->debugMode = true;
    if (!choice.path.IsEmpty()) {
      delete library->commandLinePath;
      // If the allocation fails the path is null, which below reads as a start without a file.
      library->commandLinePath = new (std::nothrow) String(choice.path);
    }
  }

  // A start-up that failed has no scheduler or profiler; nothing past it could run on
  // its services, so no frame is made and the loop does not run.
  started = library->Startup(owner);
  if (!started) {
    // Returning FALSE makes the framework skip its loop and go on to ExitInstance, which reports
    // the failure through started.
    library->Shutdown();
    return FALSE;
  }

  CQELWinMainFrame* frame = library->CreateMainFrame(u"Vantor");
  // A missing frame does not fail the start: the steps that need it are skipped and TRUE is still
  // returned.
  if (frame) {
    frame->CWnd::SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(owner->GetIcon()));
  }
  if (library->messages) library->messages->Send(u"App", MESSAGE_UI_TITLEBAR_UPDATE, 0);
  if (frame) {
    frame->ShowWindow(SW_MAXIMIZE);
    frame->UpdateWindow();
  }
  if (library->audio) library->audio->Init(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr);

  // A file named on the command line suppresses the welcome window even when the preference asks
  // for it.
  const bool fromCommandLine = library->commandLinePath && !library->commandLinePath->IsEmpty();
  if (ShowsWelcomeAtStart(library->general) && !fromCommandLine) {
    auto* welcome = new (std::nothrow) WindowWelcome;
    if (welcome) welcome->RunModalLoop();
    delete welcome;
    if (frame) {
      frame->SetFocus();
      frame->ShowWindow(SW_MAXIMIZE);
    }
  }
  return TRUE;
}

BOOL CQELWinApp::OnIdle(LONG count) {
  // TRUE asks for another idle pass, FALSE lets the loop wait for a message. As long as the
  // framework has idle work of its own, the program's part is held back.
  if (CWinApp::OnIdle(count)) return TRUE;
  if (!library->mainFrame || !library->currentDocument) return FALSE;
  // The cast is unchecked: whatever is set as the current document has to be a DocumentScene.
  const bool playing = static_cast<DocumentScene*>(library->currentDocument)->StepPlayback();
  if (!playing) {
    GetThreadEnvironment().OnIdle();
    GetThreadMaterial().OnIdle();
    GetThreadTexture().OnIdle();
  }
  if (library->shaderNotice) library->shaderNotice->ShowPendingFailure();
  if (library->messages) library->messages->Send(u"Library", MESSAGE_IDLE, 0);
  // What the first frame did not need waits for the idle passes after it is shown: the
  // profiler's own measurement, then the effects, one a pass.
  if (library->profiler && !library->profiler->IsOverheadMeasured()) {
    library->profiler->MeasureOverhead();
    return TRUE;
  }
  // A realised program asks for another pass, so the effects are worked through until a pass
  // realises none and the loop can rest.
  const bool realized = !playing && library->windowEngine && library->windowEngine->RealizeNextProgram();
  return playing || realized ? TRUE : FALSE;
}

BOOL CQELWinApp::PreTranslateMessage(MSG* message) {
  KeyboardManager* keyboard = library->keyboard;
  if (library->closing || !keyboard) return CWinApp::PreTranslateMessage(message);
  if (library->inputBlocked) {
    // A modal pop-up menu runs and no window takes keys; Escape still ends it, as every menu ends.
    if (message->message == WM_KEYDOWN && GetKeyCode(static_cast<std::int32_t>(message->wParam)) == kKeyEscape &&
        CloseOpenPopup()) {
      return TRUE;
    }
    return CWinApp::PreTranslateMessage(message);
  }
  switch (message->message) {
    case WM_KEYDOWN: {
      // TranslateMessage posts the key's WM_CHAR; taking it from the queue at once hands the key
      // code and its character over in one call, and the character does not arrive again later. A
      // key without a character, such as F5, gives -1.
      TranslateMessage(message);
      MSG character{};
      const std::int32_t text = PeekMessageW(&character, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE)
                                    ? static_cast<std::int32_t>(character.wParam)
                                    : -1;
      const std::int32_t keyCode = GetKeyCode(static_cast<std::int32_t>(message->wParam));
      if (keyboard->OnKeyDown(keyCode, text, IsExtended(message->lParam))) return TRUE;
      break;
    }
    case WM_KEYUP: {
      TranslateMessage(message);
      const std::int32_t keyCode = GetKeyCode(static_cast<std::int32_t>(message->wParam));
      if (Window* focus = keyboard->GetFocusWindow()) {
        focus->OnKeyUp(keyCode, IsExtended(message->lParam), static_cast<std::int32_t>(message->wParam));
      }
      // Releases of Shift and Ctrl go on to the framework; other releases end here, even when no
      // window has the focus.
      if (keyCode != kKeyShift && keyCode != kKeyControl) return TRUE;
      break;
    }
    case WM_MOUSEWHEEL: {
      TranslateMessage(message);
      if (Window* focus = keyboard->GetFocusWindow()) {
        const auto keys = static_cast<std::uint32_t>(message->wParam & 0xFFFF);
        // The movement is signed, so it is narrowed to 16 bits first: 0xFF88 becomes -120, not
        // 65416. The position is signed too, as a monitor left of or above the main one has
        // negative coordinates.
        const auto delta = static_cast<std::int16_t>((message->wParam >> 16) & 0xFFFF);
        const auto x = static_cast<std::int16_t>(message->lParam & 0xFFFF);
        const auto y = static_cast<std::int16_t>((message->lParam >> 16) & 0xFFFF);
        focus->OnMouseWheel(ConvertMouseKeyFlags(keys), PointInt{x, y}, delta);
      }
      break;
    }
    default:
      break;
  }
  return CWinApp::PreTranslateMessage(message);
}

int CQELWinApp::ExitInstance() {
  owner->ReleaseIcon();
  GdiplusShutdown(gdiplusToken);
  gdiplusToken = 0;
  OleUninitialize();
  CoUninitialize();
  const int code = CWinApp::ExitInstance();
  // A failed start overrides the framework's exit code.
  return started ? code : kStartFailedExitCode;
}

// winApp receives this during construction; its constructor only stores the pointer.
QELMyApp::QELMyApp(Library* library) : library(library), winApp(this, library) { winApp.SetAppID(u"Vantor.App"); }

HICON QELMyApp::GetIcon() {
  // Made on the first request that finds the resources and then kept; after a failure the next
  // call tries again.
  if (!icon && library->resources) icon = CreateApplicationIcon(*library->resources);
  return icon;
}

void QELMyApp::ReleaseIcon() {
  if (icon) DestroyIcon(icon);
  icon = nullptr;
}

}  // namespace QEL
