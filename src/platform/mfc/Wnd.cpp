/*
 * Ties window handles to CWnd objects and routes messages between them. AfxWndProc looks up the
 * object in the permanent map, or attaches the one CreateEx is waiting on, and calls WindowProc;
 * OnWndMsg searches the message maps, and what no entry takes goes on to the procedure the window
 * had before. Handles without an object of their own get temporary wrappers that are dropped when
 * the program is idle. Attach, Detach and WM_NCDESTROY keep the permanent map in step with the
 * windows' lives.
 */
#include "platform/mfc/Wnd.h"

#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/mfc/WinApp.h"
#include "platform/win32/Kernel.h"

namespace {

// Outlives every static object: a window object that is a static's member detaches itself at exit.
std::unordered_map<HWND, CWnd*>& PermanentWindows() {
  static auto* windows = new std::unordered_map<HWND, CWnd*>;
  return *windows;
}

// Wrappers for windows that no permanent object holds. The map owns them and each thread has its
// own, so a wrapper must not be handed to another thread.
std::unordered_map<HWND, std::unique_ptr<CWnd>>& TemporaryWindows() {
  static thread_local std::unordered_map<HWND, std::unique_ptr<CWnd>> windows;
  return windows;
}

// The object whose window CreateEx is making: the first message of a window without an object attaches it.
thread_local CWnd* t_creating = nullptr;
// The message being handled, for Default.
thread_local MSG t_current{};

// Picks what unhandled messages are passed on to. AfxWndProc itself is replaced by the default
// procedure, since passing a message back to it would find the same object and recurse without
// end.
WNDPROC SuperProcedure(WNDPROC previous) {
  return previous == nullptr || previous == &AfxWndProc ? &DefWindowProcW : previous;
}

// A class whose procedure is the default procedure is made over to AfxWndProc, which hands every message
// of a window without an object to the default procedure just the same. Its windows then reach their
// objects from their first message on, as windows whose class relies on being subclassed expect. A class
// that already has windows keeps its procedure; its windows are subclassed once created.
void AdoptDefaultProcedureClass(LPCWSTR className) {
  // A class given by atom has no name to register it again under, so it is left as it is.
  if (className == nullptr || IS_INTRESOURCE(className)) return;
  WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!GetClassInfoExW(instance, className, &info) || info.lpfnWndProc != &DefWindowProcW) return;
  std::u16string name = className;
  // Unregistering fails while windows of the class exist, and that failure is what leaves such a
  // class unchanged.
  if (!UnregisterClassW(name.c_str(), instance)) return;
  info.lpszClassName = name.c_str();
  info.lpfnWndProc = &AfxWndProc;
  // The old class is already gone here, so a failed registration is followed by an attempt to
  // bring it back with its former procedure.
  if (RegisterClassExW(&info) == 0) {
    info.lpfnWndProc = &DefWindowProcW;
    RegisterClassExW(&info);
  }
}

// A message loop's step without an application object; false on WM_QUIT.
BOOL PumpPlainMessage(MSG* message) {
  if (GetMessageW(message, nullptr, 0, 0) <= 0) return FALSE;
  TranslateMessage(message);
  DispatchMessageW(message);
  return TRUE;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWnd, CObject)

CWnd* AfxWindowFromHandle(HWND window) { return CWnd::FromHandle(window); }

LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* object = CWnd::FromHandlePermanent(window);
  if (object == nullptr && t_creating != nullptr) {
    object = t_creating;
    // Cleared at once, so that a further window created while this message is handled is not
    // attached to the same object.
    t_creating = nullptr;
    object->Attach(window);
    object->m_pfnSuper = SuperProcedure(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)));
  }
  if (object == nullptr) return DefWindowProcW(window, message, wParam, lParam);

  // Handlers can send messages that come back through here before they return. Saving and
  // restoring the record lets an outer handler that calls Default afterwards still pass on its own
  // message.
  MSG previous = t_current;
  t_current = MSG{window, message, wParam, lParam, 0, {0, 0}};
  LRESULT result = object->WindowProc(message, wParam, lParam);
  t_current = previous;
  // The window's last message: the object lets go of it and may delete itself, unless a handler has
  // already deleted it.
  if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(window) == object) {
    // Losing the main window ends the program: the quit message makes the outer loop return.
    CWinThread* thread = AfxGetThread();
    if (thread != nullptr && thread->m_pMainWnd == object) {
      PostQuitMessage(0);
      thread->m_pMainWnd = nullptr;
    }
    // Detaching comes first because PostNcDestroy may delete the object; nothing may touch the
    // object after that call.
    object->Detach();
    object->PostNcDestroy();
  }
  return result;
}

// Builds the class name from the arguments, so equal requests share one window class: style 3, a
// cursor handle of 16 and no brush or icon give Afx:3:16:0:0. The names stay in a static set whose
// elements do not move, which keeps the returned pointer valid for the life of the program.
LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  static std::set<std::u16string> names;
  std::string name = "Afx:" + std::to_string(classStyle) + ":" + std::to_string(reinterpret_cast<std::uintptr_t>(cursor)) +
                     ":" + std::to_string(reinterpret_cast<std::uintptr_t>(background)) + ":" +
                     std::to_string(reinterpret_cast<std::uintptr_t>(icon));
  const std::u16string& stored = *names.insert(std::u16string(name.begin(), name.end())).first;
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(GetModuleHandleW(nullptr), stored.c_str(), &existing)) return stored.c_str();
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = classStyle;
  windowClass.lpfnWndProc = &AfxWndProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hIcon = icon;
  windowClass.hCursor = cursor;
  windowClass.hbrBackground = background;
  windowClass.lpszClassName = stored.c_str();
  if (RegisterClassExW(&windowClass) == 0) {
    AfxThrowResourceException();
    return nullptr;
  }
  return stored.c_str();
}

// Despite its name it throws nothing: it logs, stops in a debugger if one is present, and returns,
// so a caller needs its own way out after it.
void AfxThrowResourceException() {
  OutputDebugStringA("Should not happen: a window resource could not be made\n");
  if (IsDebuggerPresent()) DebugBreak();
}

CWnd::CWnd() = default;

CWnd::~CWnd() {
  CWinThread* thread = AfxGetThread();
  if (thread != nullptr && thread->m_pMainWnd == this) thread->m_pMainWnd = nullptr;
  // Only the permanent object of a window destroys it; a temporary wrapper leaves the window
  // alone.
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) {
    // Deleted from a handler while its window is being destroyed, the window's remaining messages find no
    // object and go to the default procedure.
    HWND window = Detach();
    ::DestroyWindow(window);
  }
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
  auto found = PermanentWindows().find(window);
  return found != PermanentWindows().end() ? found->second : nullptr;
}

// Gives an object for any handle but null, making a temporary wrapper where no permanent object
// exists. Such a wrapper has no derived behaviour and is good only until the next cleanup or until
// another object attaches to the window.
CWnd* CWnd::FromHandle(HWND window) {
  if (window == nullptr) return nullptr;
  if (CWnd* permanent = FromHandlePermanent(window)) return permanent;
  std::unique_ptr<CWnd>& temporary = TemporaryWindows()[window];
  if (!temporary) {
    temporary = std::make_unique<CWnd>();
    temporary->m_hWnd = window;
  }
  return temporary.get();
}

void CWnd::DeleteTemporaryWindows() {
  // The windows belong to others: only the objects go.
  for (auto& [window, object] : TemporaryWindows()) object->m_hWnd = nullptr;
  TemporaryWindows().clear();
}

// Starts from the given parent, or from the main window if there is none, and climbs past child
// windows, as a child cannot own a top-level window. The result is null when neither has a window.
CWnd* CWnd::GetSafeOwner(CWnd* parent) {
  HWND window = parent != nullptr ? parent->m_hWnd : nullptr;
  if (window == nullptr) {
    CWnd* main = AfxGetMainWnd();
    window = main != nullptr ? main->m_hWnd : nullptr;
  }
  while (window != nullptr && (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) != 0) window = ::GetParent(window);
  return FromHandle(window);
}

CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }

// The system takes a child's identifier in the menu argument, hence the cast of id. The rectangle
// is turned into a position and a size: edges 10, 20, 110, 70 give a window 100 wide and 50 high
// at (10, 20).
BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void* context) {
  return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent != nullptr ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), context);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, void* param) {
  return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent != nullptr ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, void* param) {
  // An object holds one window at a time; this early refusal does not run PostNcDestroy, as the
  // object is still in use.
  if (m_hWnd != nullptr) return FALSE;
  // The structure lists height before width and y before x, the reverse of the parameters.
  CREATESTRUCTW create{param, GetModuleHandleW(nullptr), menu, parent, height, width, y, x,
                       static_cast<LONG>(style), windowName, className, exStyle};
  // PreCreateWindow may alter any field, so the steps below read from create and not from the
  // parameters. A refusal still runs PostNcDestroy, and an object that deletes itself there must
  // not be used after the FALSE.
  if (!PreCreateWindow(create)) {
    PostNcDestroy();
    return FALSE;
  }
  AdoptDefaultProcedureClass(create.lpszClass);
  // Only a class with AfxWndProc brings the window's first message here; for the others the object is
  // attached after creation, and windows their procedures make meanwhile are not taken for this one.
  WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  bool hooked = GetClassInfoExW(create.hInstance, create.lpszClass, &info) && info.lpfnWndProc == &AfxWndProc;
  // Creation can nest when a handler makes another window, so the outer pending object is put back
  // afterwards.
  CWnd* outer = t_creating;
  t_creating = hooked ? this : nullptr;
  HWND window = CreateWindowExW(create.dwExStyle, create.lpszClass, create.lpszName, static_cast<DWORD>(create.style),
                                create.x, create.y, create.cx, create.cy, create.hwndParent, create.hMenu,
                                create.hInstance, create.lpCreateParams);
  // AfxWndProc clears the pending pointer when it attaches the object, so a changed pointer shows
  // that it did. Only the address is compared, because a window destroyed during its creation may
  // have taken the object with it.
  bool attachedDuringCreation = hooked && t_creating != this;
  t_creating = outer;
  if (window == nullptr) {
    // A window that got this object has been destroyed again, and its PostNcDestroy has run.
    if (!attachedDuringCreation) PostNcDestroy();
    return FALSE;
  }
  // A class with a procedure of its own (often the default procedure) sees its creation messages
  // before the object takes the window over.
  if (!attachedDuringCreation) SubclassWindow(window);
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  // Noted before the call, since destroying the window may delete a permanent object through
  // PostNcDestroy. Members are touched afterwards only for a temporary wrapper, which gets no such
  // notice and has to drop its stale handle here.
  bool permanent = FromHandlePermanent(m_hWnd) == this;
  HWND window = m_hWnd;
  BOOL destroyed = ::DestroyWindow(window);
  if (!permanent) m_hWnd = nullptr;
  return destroyed;
}

// Keeps the pairing one to one: it refuses a null handle, an object that already has a window and
// a window that already has a permanent object. Any temporary wrapper for the window is deleted,
// so earlier pointers to it become invalid.
BOOL CWnd::Attach(HWND window) {
  if (window == nullptr || m_hWnd != nullptr || FromHandlePermanent(window) != nullptr) return FALSE;
  m_hWnd = window;
  PermanentWindows()[window] = this;
  TemporaryWindows().erase(window);
  return TRUE;
}

// Only breaks the link and leaves the window's procedure alone. A window still running on
// AfxWndProc then has its messages sent to the default procedure.
HWND CWnd::Detach() {
  HWND window = m_hWnd;
  if (window != nullptr) {
    auto found = PermanentWindows().find(window);
    if (found != PermanentWindows().end() && found->second == this) PermanentWindows().erase(found);
  }
  m_hWnd = nullptr;
  return window;
}

BOOL CWnd::SubclassWindow(HWND window) {
  // Attaching first means that a refusal leaves the window's procedure untouched.
  if (!Attach(window)) return FALSE;
  m_pfnSuper = SuperProcedure(reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc))));
  return TRUE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW&) { return TRUE; }
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

// Searches from the object's own class towards CWnd and stops at the first match, so a derived
// entry hides the base's. The handler's result goes through the pointer, while the return value
// only says whether a handler was found.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr; map = map->base != nullptr ? map->base() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* entry = map->entries; entry != nullptr && entry->call != nullptr; ++entry) {
      // A registered number of 0 is not known yet and must not match: WM_NULL is also 0, and
      // EndModalLoop posts it.
      bool matches = entry->registered != nullptr ? (*entry->registered != 0 && *entry->registered == message)
                                                  : entry->message == message;
      if (!matches) continue;
      *result = entry->call(this, wParam, lParam);
      return TRUE;
    }
  }
  return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper != nullptr) return CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return DefWindowProcW(m_hWnd, message, wParam, lParam);
}

void CWnd::PostNcDestroy() {}

// Passes on the message as it arrived, so changes a handler made to its own arguments have no
// effect here.
LRESULT CWnd::Default() { return DefWindowProc(t_current.message, t_current.wParam, t_current.lParam); }

int CWnd::RunModalLoop(DWORD) {
  // A pop-up menu runs its own loop holding the capture; any other holder would take the mouse from it.
  CancelModeForModalLoop(m_hWnd);
  // Both flags are set before the first test, so an EndModalLoop called earlier does not stop this
  // loop.
  m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
  while (ContinueModal()) {
    CWinThread* thread = AfxGetThread();
    MSG message{};
    BOOL more = thread != nullptr ? thread->PumpMessage() : PumpPlainMessage(&message);
    if (!more) {
      // The application is quitting: the quit message goes back for the outer loop.
      PostQuitMessage(static_cast<int>(thread != nullptr ? thread->m_msgCur.wParam : message.wParam));
      m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
      return -1;
    }
  }
  m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
  return m_nModalResult;
}

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0 ? TRUE : FALSE; }

void CWnd::EndModalLoop(int result) {
  // The result is stored before the flag drops, so the loop finds it when it leaves. Without a
  // running loop only the result changes.
  m_nModalResult = result;
  if ((m_nFlags & WF_CONTINUEMODAL) != 0) {
    m_nFlags &= ~WF_CONTINUEMODAL;
    // Wakes the loop if it waits for a message.
    PostMessage(WM_NULL);
  }
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

CWnd* CWnd::GetTopLevelParent() const {
  HWND window = m_hWnd;
  while (window != nullptr && (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) != 0) window = ::GetParent(window);
  return FromHandle(window);
}

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }
BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::UpdateWindow() { return ::UpdateWindow(m_hWnd); }

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, UINT flags) {
  // A null insertAfter reaches the system as HWND_TOP, which puts the window at the top unless the
  // flags keep its order.
  return ::SetWindowPos(m_hWnd, insertAfter != nullptr ? insertAfter->m_hWnd : nullptr, x, y, width, height, flags);
}

BOOL CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  return ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CWnd::GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::ClientToScreen(POINT* point) const { ::ClientToScreen(m_hWnd, point); }
void CWnd::ScreenToClient(POINT* point) const { ::ScreenToClient(m_hWnd, point); }
void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(const RECT* rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }
BOOL CWnd::RedrawWindow(const RECT* rect, HRGN region, UINT flags) { return ::RedrawWindow(m_hWnd, rect, region, flags); }
// The result stands for the window that had the focus before, null if there was none, and may be a
// temporary wrapper.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) { return ::SendMessageW(m_hWnd, message, wParam, lParam); }
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) { return ::PostMessageW(m_hWnd, message, wParam, lParam); }
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT milliseconds, TIMERPROC procedure) {
  return ::SetTimer(m_hWnd, id, milliseconds, procedure);
}
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
void CWnd::SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }

HICON CWnd::SetIcon(HICON icon, BOOL big) {
  return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

BOOL CWnd::SetMenu(CMenu* menu) { return menu == nullptr ? TRUE : FALSE; }

// The base handlers ignore their arguments and forward the current message through Default, so an
// override that calls its base keeps the standard behaviour. CWnd's own map is empty: they run
// when a derived map lists the message without an override, or when an override calls them.
int CWnd::OnCreate(CREATESTRUCTW*) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnSizing(UINT, RECT*) { Default(); }
void CWnd::OnEnterSizeMove() { Default(); }
void CWnd::OnExitSizeMove() { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }

// The root of every chain: a null base and nothing but the end marker, so a search that gets here
// finds no handler and the message goes to DefWindowProc.
const AFX_MSGMAP* CWnd::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }
