#include "TestWindows.h"

std::unordered_map<HWND, TestHandler> TestWindows::handlers;
std::unordered_map<HWND, COLORREF> TestWindows::colors;

void TestWindows::SetUp() {
  VirtualScreen::Reset();
  handlers.clear();
  colors.clear();
  for (auto [name, style] : {std::pair{kPlain, 0u}, std::pair{kDoubleClicks, static_cast<UINT>(CS_DBLCLKS)}}) {
    WNDCLASSEXW existing;
    if (GetClassInfoExW(nullptr, W(name), &existing)) continue;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = style;
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = W(name);
    ASSERT_NE(RegisterClassExW(&windowClass), 0);
  }
}

void TestWindows::TearDown() {
  VirtualScreen::Reset();
  handlers.clear();
  colors.clear();
}

HWND TestWindows::Make(DWORD style, RECT rect, HWND parent, const char16_t* windowClass, DWORD exStyle) {
  HWND window = CreateWindowExW(exStyle, W(windowClass), W(u""), style, rect.left, rect.top, rect.right - rect.left,
                                rect.bottom - rect.top, parent, nullptr, nullptr, nullptr);
  EXPECT_NE(window, nullptr);
  return window;
}

void TestWindows::Handle(HWND window, TestHandler handler) { handlers[window] = std::move(handler); }

void TestWindows::PaintWith(HWND window, COLORREF color) { colors[window] = color; }

std::vector<UINT> TestWindows::MessagesOf(const std::vector<MSG>& recorded, HWND window) {
  std::vector<UINT> messages;
  for (const MSG& message : recorded)
    if (message.hwnd == window) messages.push_back(message.message);
  return messages;
}

LRESULT TestWindows::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto handler = handlers.find(window);
  if (handler != handlers.end()) {
    LRESULT result = 0;
    TestHandler copy = handler->second;
    if (copy(window, message, wParam, lParam, &result)) return result;
  }
  auto color = colors.find(window);
  if (message == WM_PAINT && color != colors.end()) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HBRUSH brush = CreateSolidBrush(color->second);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
    return 0;
  }
  if (message == WM_NCDESTROY) {
    handlers.erase(window);
    colors.erase(window);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
