/*
 * Turns a window message into a typed member call. An entry pairs a message number with an
 * instance of one of the afx templates, which casts the CWnd back to the handler's class, unpacks
 * wParam and lParam, calls the handler and turns its outcome into the LRESULT. The BEGIN and END
 * macros build one table per class and link it to the base's, so a lookup can go on from class to
 * class. Within a table the first matching entry wins.
 */
#pragma once
// Message maps: each window class lists the messages it handles in a static table, searched from the
// most derived class to CWnd. A handler keeps the typed signature of its message; the table entry made by
// an ON_ macro unpacks the message's parameters for it.
//
//   class CMyWnd : public CWnd { ... DECLARE_MESSAGE_MAP() };
//   BEGIN_MESSAGE_MAP(CMyWnd, CWnd)
//     ON_WM_PAINT()
//     ON_REGISTERED_MESSAGE(s_deviceMessage, &CMyWnd::OnDevice)
//   END_MESSAGE_MAP()
#include "platform/mfc/Dc.h"
#include "platform/mfc/Geometry.h"
#include "platform/win32/ui/User.h"

class CWnd;

struct AFX_MSGMAP_ENTRY {
  // Zero for a registered message, whose number is read through the next field instead.
  UINT message;
  const UINT* registered;  // for registered messages: where the number is kept once it is known
  LRESULT (*call)(CWnd* window, WPARAM wParam, LPARAM lParam);
};

struct AFX_MSGMAP {
  // A function rather than a map, so the base's table is built when first asked for; null in
  // CWnd's own map, which ends the search.
  const AFX_MSGMAP* (*base)();
  const AFX_MSGMAP_ENTRY* entries;  // ends with an entry whose call is null
};

CWnd* AfxWindowFromHandle(HWND window);

namespace afx {

// Finds the class a handler was declared in from the type of its member pointer. An inherited
// handler yields the base: if CMyWnd does not declare OnSize, &CMyWnd::OnSize yields CWnd. A const
// handler matches no specialisation and does not compile.
template <class T>
struct MemberOf;
template <class C, class R, class... A>
struct MemberOf<R (C::*)(A...)> {
  using Class = C;
};

// The cast is unchecked. It holds because the table is reached through the object's own virtual
// GetMessageMap, so the object is of the handler's class or derived from it.
template <auto Member>
typename MemberOf<decltype(Member)>::Class* Self(CWnd* window) {
  return static_cast<typename MemberOf<decltype(Member)>::Class*>(window);
}

// Both halves are read as signed 16-bit numbers, as a point may lie left of or above the origin:
// 0xFFFE0005 gives x 5 and y -2.
inline CPoint ClientPoint(LPARAM lParam) { return CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); }

template <auto Member>
LRESULT Void(CWnd* window, WPARAM, LPARAM) {
  (Self<Member>(window)->*Member)();
  return 0;
}
// The handler's result is passed on, as -1 from WM_CREATE makes the system give up the window.
template <auto Member>
LRESULT Create(CWnd* window, WPARAM, LPARAM lParam) {
  return (Self<Member>(window)->*Member)(reinterpret_cast<CREATESTRUCTW*>(lParam));
}
template <auto Member>
LRESULT Mouse(CWnd* window, WPARAM wParam, LPARAM lParam) {
  (Self<Member>(window)->*Member)(static_cast<UINT>(wParam), ClientPoint(lParam));
  return 0;
}
// wParam holds two values: the key flags in its low word and the signed turn in its high word, so
// 0xFF880008 means flags 8 and a delta of -120.
template <auto Member>
LRESULT Wheel(CWnd* window, WPARAM wParam, LPARAM lParam) {
  // The point of a wheel message is on the screen.
  return (Self<Member>(window)->*Member)(GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam), ClientPoint(lParam));
}
template <auto Member>
LRESULT EraseBackground(CWnd* window, WPARAM wParam, LPARAM) {
  // The device context is borrowed from the sender of the message. The wrapper holds it just for
  // the call and lets go before its destructor runs.
  CDC dc;
  dc.Attach(reinterpret_cast<HDC>(wParam));
  LRESULT result = (Self<Member>(window)->*Member)(&dc);
  dc.Detach();
  return result;
}
template <auto Member>
LRESULT Focus(CWnd* window, WPARAM wParam, LPARAM) {
  (Self<Member>(window)->*Member)(AfxWindowFromHandle(reinterpret_cast<HWND>(wParam)));
  return 0;
}
template <auto Member>
LRESULT CaptureChanged(CWnd* window, WPARAM, LPARAM lParam) {
  (Self<Member>(window)->*Member)(AfxWindowFromHandle(reinterpret_cast<HWND>(lParam)));
  return 0;
}
template <auto Member>
LRESULT Timer(CWnd* window, WPARAM wParam, LPARAM) {
  (Self<Member>(window)->*Member)(static_cast<UINT_PTR>(wParam));
  return 0;
}
template <auto Member>
LRESULT Size(CWnd* window, WPARAM wParam, LPARAM lParam) {
  (Self<Member>(window)->*Member)(static_cast<UINT>(wParam), LOWORD(static_cast<std::uintptr_t>(lParam)),
                                  HIWORD(static_cast<std::uintptr_t>(lParam)));
  return 0;
}
// The handler edits the proposed rectangle in place through lParam; TRUE tells the system that the
// message was processed.
template <auto Member>
LRESULT Sizing(CWnd* window, WPARAM wParam, LPARAM lParam) {
  (Self<Member>(window)->*Member)(static_cast<UINT>(wParam), reinterpret_cast<RECT*>(lParam));
  return TRUE;
}
template <auto Member>
LRESULT Activate(CWnd* window, WPARAM wParam, LPARAM lParam) {
  (Self<Member>(window)->*Member)(LOWORD(wParam), AfxWindowFromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam) != 0);
  return 0;
}
template <auto Member>
LRESULT HitTest(CWnd* window, WPARAM, LPARAM lParam) {
  // The point of a hit test is on the screen.
  return (Self<Member>(window)->*Member)(ClientPoint(lParam));
}
template <auto Member>
LRESULT Raw(CWnd* window, WPARAM wParam, LPARAM lParam) {
  return (Self<Member>(window)->*Member)(wParam, lParam);
}

}  // namespace afx

// Leaves the access level at protected, so members declared after it need their own specifier.
#define DECLARE_MESSAGE_MAP()                      \
 protected:                                        \
  static const AFX_MSGMAP* GetThisMessageMap();    \
  const AFX_MSGMAP* GetMessageMap() const override;

// Opens a function and an array that END_MESSAGE_MAP closes, so only ON_ entries may stand between
// the two.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                         \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }   \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                     \
    using ThisClass [[maybe_unused]] = theClass;                                                   \
    using TheBaseClass = baseClass;                                                     \
    static const AFX_MSGMAP_ENTRY entries[] = {

// The entry with a null call stops the search, as the table carries no length.
#define END_MESSAGE_MAP()                                                         \
  {0, nullptr, nullptr}};                                                         \
  static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, &entries[0]}; \
  return &map;                                                                    \
  }

#define AFX_ENTRY_(message, cracker, member) {message, nullptr, &afx::cracker<member>},

// These macros name the handler through ThisClass, so they work only inside a map, and a handler
// with the wrong signature fails to compile.
#define ON_WM_CREATE() AFX_ENTRY_(WM_CREATE, Create, &ThisClass::OnCreate)
#define ON_WM_DESTROY() AFX_ENTRY_(WM_DESTROY, Void, &ThisClass::OnDestroy)
#define ON_WM_CLOSE() AFX_ENTRY_(WM_CLOSE, Void, &ThisClass::OnClose)
#define ON_WM_PAINT() AFX_ENTRY_(WM_PAINT, Void, &ThisClass::OnPaint)
#define ON_WM_ERASEBKGND() AFX_ENTRY_(WM_ERASEBKGND, EraseBackground, &ThisClass::OnEraseBkgnd)
#define ON_WM_SIZE() AFX_ENTRY_(WM_SIZE, Size, &ThisClass::OnSize)
#define ON_WM_SIZING() AFX_ENTRY_(WM_SIZING, Sizing, &ThisClass::OnSizing)
#define ON_WM_ENTERSIZEMOVE() AFX_ENTRY_(WM_ENTERSIZEMOVE, Void, &ThisClass::OnEnterSizeMove)
#define ON_WM_EXITSIZEMOVE() AFX_ENTRY_(WM_EXITSIZEMOVE, Void, &ThisClass::OnExitSizeMove)
#define ON_WM_SETFOCUS() AFX_ENTRY_(WM_SETFOCUS, Focus, &ThisClass::OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_ENTRY_(WM_KILLFOCUS, Focus, &ThisClass::OnKillFocus)
#define ON_WM_CAPTURECHANGED() AFX_ENTRY_(WM_CAPTURECHANGED, CaptureChanged, &ThisClass::OnCaptureChanged)
#define ON_WM_TIMER() AFX_ENTRY_(WM_TIMER, Timer, &ThisClass::OnTimer)
#define ON_WM_NCHITTEST() AFX_ENTRY_(WM_NCHITTEST, HitTest, &ThisClass::OnNcHitTest)
#define ON_WM_ACTIVATE() AFX_ENTRY_(WM_ACTIVATE, Activate, &ThisClass::OnActivate)
#define ON_WM_MOUSEMOVE() AFX_ENTRY_(WM_MOUSEMOVE, Mouse, &ThisClass::OnMouseMove)
#define ON_WM_MOUSEWHEEL() AFX_ENTRY_(WM_MOUSEWHEEL, Wheel, &ThisClass::OnMouseWheel)
#define ON_WM_LBUTTONDOWN() AFX_ENTRY_(WM_LBUTTONDOWN, Mouse, &ThisClass::OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_ENTRY_(WM_LBUTTONUP, Mouse, &ThisClass::OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_ENTRY_(WM_LBUTTONDBLCLK, Mouse, &ThisClass::OnLButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_ENTRY_(WM_MBUTTONDOWN, Mouse, &ThisClass::OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_ENTRY_(WM_MBUTTONUP, Mouse, &ThisClass::OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() AFX_ENTRY_(WM_MBUTTONDBLCLK, Mouse, &ThisClass::OnMButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_ENTRY_(WM_RBUTTONDOWN, Mouse, &ThisClass::OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_ENTRY_(WM_RBUTTONUP, Mouse, &ThisClass::OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_ENTRY_(WM_RBUTTONDBLCLK, Mouse, &ThisClass::OnRButtonDblClk)
// LRESULT handler(WPARAM, LPARAM)
#define ON_MESSAGE(message, member) AFX_ENTRY_(message, Raw, member)
// The message number is read from `variable` when messages arrive, so it may be registered at start-up.
#define ON_REGISTERED_MESSAGE(variable, member) {0, &(variable), &afx::Raw<member>},
