/*
 * Runs modal boxes with a row of buttons. MessageBoxW and ChoiceBoxW fill a Box on their own
 * stack; RunBox opens the window, disables the owner and pumps messages until an answer is there.
 * The window finds its Box through its user data, and BoxProcedure ends the loop by storing a
 * non-zero result, so each button needs a non-zero answer. The icons are computed from simple
 * shapes and blended in during painting.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/ui/ChoiceBox.h"
#include "platform/win32/ui/User.h"
#include "platform/win32/ui/WindowState.h"

// The layer's own message box: the text, beside the error or warning icon when the type asks for one,
// above a row of buttons, answered by a click, by Enter (the default button), by Escape (when the box
// can be cancelled) or by a button's first letter.

namespace {

constexpr int kWidth = 400;
// Width and height are those of the client area; RunBox adds the frame around them.
constexpr int kHeight = 150;
constexpr int kButtonWidth = 80;
// Room for a word like "Uncompressed" in the default font.
constexpr int kChoiceButtonWidth = 104;
constexpr int kButtonHeight = 26;
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
// Samples per pixel in each direction, so 16 in all, which smooths the edges.
constexpr int kIconSamples = 4;

enum class Icon { None, Error, Warning };

Icon IconOf(UINT type) {
  // Bits 4 to 7 choose the icon; any other value in them shows none.
  switch (type & 0xF0) {
    case MB_ICONERROR: return Icon::Error;
    case MB_ICONWARNING: return Icon::Warning;
    default: return Icon::None;
  }
}

// Colours of the icon shapes, 0xAARRGGBB.
constexpr std::uint32_t kErrorRim = 0xFF9E1B1B;
constexpr std::uint32_t kErrorFill = 0xFFD93B3B;
constexpr std::uint32_t kWarningRim = 0xFFB07A00;
constexpr std::uint32_t kWarningFill = 0xFFF7C325;
constexpr std::uint32_t kMarkWhite = 0xFFFFFFFF;
constexpr std::uint32_t kMarkDark = 0xFF2A2A2A;

double SegmentDistance(double x, double y, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  // t tells where along the segment the nearest point lies, 0 at a and 1 at b. The clamp gives
  // strokes round ends. The two ends must differ, since the squared length divides.
  double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

// Distance inside the triangle with corners a, b, c, clockwise on the screen: the least distance to its
// sides, negative outside.
double TriangleDepth(double x, double y, const double (&corners)[3][2]) {
  double depth = 1e9;
  for (int i = 0; i < 3; ++i) {
    const double* a = corners[i];
    const double* b = corners[(i + 1) % 3];
    double dx = b[0] - a[0], dy = b[1] - a[1];
    // The cross product over the side's length is the distance to that side's line; the minus
    // makes it positive inside for clockwise corners. For the bottom side of the warning sign,
    // from (30, 28.5) to (2, 28.5), the point (16, 20) gives -238 / -28 = 8.5.
    depth = std::min(depth, ((x - a[0]) * dy - (y - a[1]) * dx) / -std::hypot(dx, dy));
  }
  return depth;
}

// The colour of one sample of an icon, 0 where the icon is transparent. Coordinates run over 0..32.
std::uint32_t IconSample(Icon icon, double x, double y) {
  if (icon == Icon::Error) {
    double radius = std::hypot(x - 16, y - 16);
    if (radius > 15) return 0;
    // The cross is tested ahead of rim and fill, because it lies on top of the disc.
    if (SegmentDistance(x, y, 10.5, 10.5, 21.5, 21.5) < 2.1 || SegmentDistance(x, y, 21.5, 10.5, 10.5, 21.5) < 2.1)
      return kMarkWhite;
    return radius > 13.8 ? kErrorRim : kErrorFill;
  }
  // Whatever is not Error is drawn as the warning sign; Paint does not call for an icon when it is
  // None.
  static constexpr double kCorners[3][2] = {{16, 2.5}, {30, 28.5}, {2, 28.5}};
  double depth = TriangleDepth(x, y, kCorners);
  if (depth < 0) return 0;
  // The exclamation mark: a round-ended stroke from y = 11 to 19.5 and a dot around y = 24.
  if (SegmentDistance(x, y, 16, 11, 16, 19.5) < 1.9 || std::hypot(x - 16, y - 24) < 2.1) return kMarkDark;
  return depth < 1.2 ? kWarningRim : kWarningFill;
}

// The icon as premultiplied BGRA rows, top row first, each pixel the mean of its samples.
std::vector<std::uint32_t> IconPixels(Icon icon) {
  std::vector<std::uint32_t> pixels(kIconSize * kIconSize, 0);
  constexpr int kCount = kIconSamples * kIconSamples;
  for (int py = 0; py < kIconSize; ++py) {
    for (int px = 0; px < kIconSize; ++px) {
      int sums[4] = {};
      for (int sy = 0; sy < kIconSamples; ++sy) {
        for (int sx = 0; sx < kIconSamples; ++sx) {
          // Samples sit at the centres of a 4 by 4 grid, at offsets 0.125, 0.375, 0.625 and 0.875
          // within the pixel.
          std::uint32_t colour = IconSample(icon, px + (sx + 0.5) / kIconSamples, py + (sy + 0.5) / kIconSamples);
          int alpha = static_cast<int>(colour >> 24);
          // Colours are weighted by alpha before they are summed, so transparent samples add no
          // colour to an edge.
          for (int channel = 0; channel < 3; ++channel)
            sums[channel] += static_cast<int>((colour >> (8 * channel)) & 0xFF) * alpha / 255;
          sums[3] += alpha;
        }
      }
      std::uint32_t pixel = 0;
      // Half the count is added to round to nearest. With 8 of 16 samples white and the rest
      // transparent, each channel sums to 2040 and gives (2040 + 8) / 16 = 128, alpha included.
      for (int channel = 0; channel < 4; ++channel)
        pixel |= static_cast<std::uint32_t>((sums[channel] + kCount / 2) / kCount) << (8 * channel);
      pixels[py * kIconSize + px] = pixel;
    }
  }
  return pixels;
}

void DrawIcon(HDC dc, Icon icon, int x, int y) {
  std::vector<std::uint32_t> pixels = IconPixels(icon);
  HBITMAP bitmap = CreateBitmap(kIconSize, kIconSize, 1, 32, pixels.data());
  HDC memory = CreateCompatibleDC(dc);
  // If either object could not be made, the icon is left out and the other one is still released
  // below.
  if (bitmap && memory) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    AlphaBlend(dc, x, y, kIconSize, kIconSize, memory, 0, 0, kIconSize, kIconSize,
               BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    // The bitmap must leave the memory DC before it can be deleted.
    SelectObject(memory, old);
  }
  if (memory) DeleteDC(memory);
  if (bitmap) DeleteObject(bitmap);
}

// The label is borrowed: a literal or a string of the caller's choices, which has to outlive the
// box.
struct Button {
  int answer;
  const char16_t* label;
};

struct Box {
  std::u16string text;
  Icon icon = Icon::None;
  std::vector<Button> buttons;
  // An index into buttons, not an answer; Tab and the arrow keys move it.
  int defaultButton = 0;
  // 0 means the box cannot be cancelled, and Escape and closing are then ignored.
  int cancelAnswer = 0;
  int buttonWidth = kButtonWidth;
  // Stays 0 until the box is answered; any other value ends the loop in RunBox.
  int result = 0;
};

std::vector<Button> ButtonsOf(UINT type) {
  // The low four bits choose the buttons; an unknown value gives a lone OK.
  switch (type & 0xF) {
    case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, u"Abort"}, {IDRETRY, u"Retry"}, {IDIGNORE, u"Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO: return {{IDYES, u"Yes"}, {IDNO, u"No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, u"Retry"}, {IDCANCEL, u"Cancel"}};
    default: return {{IDOK, u"OK"}};
  }
}

RECT ButtonRect(const Box& box, HWND window, std::size_t index) {
  RECT client;
  GetClientRect(window, &client);
  int count = static_cast<int>(box.buttons.size());
  // The row ends one margin from the right edge, with half margins between buttons. Two buttons of
  // 80 in a client width of 400 start at 400 - 12 - 160 - 6 = 222 and at 308, and the last one
  // ends at 388.
  int left = client.right - kMargin - count * box.buttonWidth - (count - 1) * (kMargin / 2);
  int x = left + static_cast<int>(index) * (box.buttonWidth + kMargin / 2);
  int y = client.bottom - kMargin - kButtonHeight;
  return RECT{x, y, x + box.buttonWidth, y + kButtonHeight};
}

void Paint(HWND window, const Box& box) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return;
  RECT client;
  GetClientRect(window, &client);
  // Fills the whole client area, because WM_ERASEBKGND is answered without drawing anything.
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int textLeft = kMargin;
  if (box.icon != Icon::None) {
    DrawIcon(dc, box.icon, kMargin, kMargin);
    textLeft += kIconSize + kMargin;
  }
  // The text stops one margin above the buttons: in a client height of 150 it ends at 100 and they
  // begin at 112.
  RECT textArea{textLeft, kMargin, client.right - kMargin, client.bottom - 2 * kMargin - kButtonHeight};
  DrawTextW(dc, reinterpret_cast<LPCWSTR>(box.text.c_str()), -1, &textArea, DT_WORDBREAK | DT_NOPREFIX);
  for (std::size_t i = 0; i < box.buttons.size(); ++i) {
    RECT rect = ButtonRect(box, window, i);
    // The default button is marked by an outline two pixels wide.
    HPEN pen = CreatePen(PS_SOLID, static_cast<int>(i) == box.defaultButton ? 2 : 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_WINDOW));
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    // Both old objects go back before the pen is deleted. The system brushes are not ours to
    // delete.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    DrawTextW(dc, reinterpret_cast<LPCWSTR>(box.buttons[i].label), -1, &rect,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  EndPaint(window, &paint);
}

LRESULT BoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* box = reinterpret_cast<Box*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // The user data is null while the window is being created and again once RunBox has cleared it,
  // so messages at those times get the default handling.
  if (!box) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      Paint(window, *box);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONUP: {
      POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      for (std::size_t i = 0; i < box->buttons.size(); ++i) {
        RECT rect = ButtonRect(*box, window, i);
        if (PtInRect(&rect, point)) box->result = box->buttons[i].answer;
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_SPACE) box->result = box->buttons[box->defaultButton].answer;
      if (wParam == VK_ESCAPE && box->cancelAnswer) box->result = box->cancelAnswer;
      if (wParam == VK_TAB || wParam == VK_RIGHT || wParam == VK_LEFT) {
        int count = static_cast<int>(box->buttons.size());
        // Adding count - 1 steps back without going negative: with three buttons, Left from 0
        // gives (0 + 2) % 3 = 2.
        box->defaultButton = (box->defaultButton + (wParam == VK_LEFT ? count - 1 : 1)) % count;
        InvalidateRect(window, nullptr, FALSE);
      }
      // The virtual key of a letter equals its capital, so the Y key matches "Yes". If two labels
      // start alike, the later button wins.
      for (const auto& button : box->buttons)
        if (static_cast<WPARAM>(button.label[0]) == wParam) box->result = button.answer;
      return 0;
    case WM_CLOSE:
      // The window is not destroyed here; the result ends the loop, and RunBox destroys it.
      if (box->cancelAnswer) box->result = box->cancelAnswer;
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

LPCWSTR ClassName() { return reinterpret_cast<LPCWSTR>(u"VantorMessageBox"); }

bool RegisterBoxClass() {
  WNDCLASSEXW existing;
  // The class is registered for the first box only; later boxes find it.
  if (GetClassInfoExW(nullptr, ClassName(), &existing)) return true;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = BoxProcedure;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW));
  windowClass.lpszClassName = ClassName();
  return RegisterClassExW(&windowClass) != 0;
}

// Shows the box modally over its owner's top-level window and answers the answer of the chosen button,
// 0 when the box could not be shown.
int RunBox(HWND owner, LPCWSTR caption, Box& box) {
  if (!RegisterBoxClass() || (owner && !IsWindow(owner))) return 0;
  if (WindowLayer::Ui().recording) WindowLayer::Ui().recordedBoxTexts.push_back(box.text);
  // A capture left over from a drag would keep clicks away from the box, so it ends first, whoever
  // holds it.
  CancelModeForModalLoop(nullptr);

  // The owner may be a child; its root is the window to disable and to centre on.
  HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  RECT area;
  MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
  POINT cursor;
  GetCursorPos(&cursor);
  GetMonitorInfoW(top ? MonitorFromWindow(top, MONITOR_DEFAULTTONEAREST) : MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY),
                  &info);
  if (top)
    GetWindowRect(top, &area);
  else
    area = info.rcWork;
  RECT frame{0, 0, kWidth, kHeight};
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  // The frame grows outwards from the client area, so left and top may become negative and the
  // size is taken from the differences.
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_TOPMOST);
  int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // Centred on the area, then kept inside the work area. In one from 0 to 1920, a box 400 wide
  // over an owner from 1800 to 2200 would start at 1800 and is moved to 1520. The inner max keeps
  // the upper bound from falling below the lower one when the box is wider than the work area,
  // which std::clamp requires.
  int x = std::clamp((area.left + area.right - width) / 2, static_cast<int>(info.rcWork.left),
                     std::max(static_cast<int>(info.rcWork.left), static_cast<int>(info.rcWork.right) - width));
  int y = std::clamp((area.top + area.bottom - height) / 2, static_cast<int>(info.rcWork.top),
                     std::max(static_cast<int>(info.rcWork.top), static_cast<int>(info.rcWork.bottom) - height));

  HWND window = CreateWindowExW(WS_EX_TOPMOST, ClassName(), caption, style, x, y, width, height, top, nullptr,
                                nullptr, nullptr);
  if (!window) return 0;
  // The window borrows the caller's Box from here until the pointer is cleared again below.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&box));
  // Only an owner that was enabled is disabled and later enabled again, so one that something else
  // had disabled stays so.
  bool ownerWasEnabled = top && IsWindowEnabled(top);
  if (ownerWasEnabled) EnableWindow(top, FALSE);
  ShowWindow(window, SW_SHOW);
  SetFocus(window);
  UpdateWindow(window);

  MSG message;
  bool quit = false;
  // The loop also ends when a handler destroys the window; the result may then still be 0.
  while (!box.result && IsWindow(window)) {
    // No window filter: the program's other windows go on painting and their timers go on running.
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // 0 means WM_QUIT and a negative value an error; only the former is passed on.
      quit = got == 0;
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The owner is enabled before the box goes, so that it can take the activation back.
  if (ownerWasEnabled && IsWindow(top)) EnableWindow(top, TRUE);
  if (IsWindow(window)) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
  if (top && IsWindow(top)) SetActiveWindow(top);
  // This loop has taken a WM_QUIT that is meant for the outer one, so it is posted again with its
  // exit code.
  if (quit) PostQuitMessage(static_cast<int>(message.wParam));
  return box.result;
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  Box box;
  box.text = text ? std::u16string(text) : std::u16string();
  box.buttons = ButtonsOf(type);
  box.icon = IconOf(type);
  // Bits 8 to 11 give the index of the default button, limited to the last one: index 2 on a
  // Yes/No box becomes 1.
  box.defaultButton = std::min(static_cast<int>((type >> 8) & 0xF), static_cast<int>(box.buttons.size()) - 1);
  for (const auto& button : box.buttons)
    if (button.answer == IDCANCEL) box.cancelAnswer = IDCANCEL;
  // A box with a lone OK button answers IDOK to Escape and to closing.
  if (box.buttons.size() == 1) box.cancelAnswer = IDOK;
  return RunBox(owner, caption, box);
}

int ChoiceBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, const std::vector<std::u16string>& choices,
               int defaultChoice) {
  if (choices.empty()) return -1;
  Box box;
  box.text = text ? std::u16string(text) : std::u16string();
  box.buttonWidth = kChoiceButtonWidth;
  // Answers count from 1, because 0 means unanswered: three choices get 1 to 3 and Cancel gets 4.
  for (std::size_t i = 0; i < choices.size(); ++i)
    box.buttons.push_back({static_cast<int>(i) + 1, choices[i].c_str()});
  box.buttons.push_back({static_cast<int>(choices.size()) + 1, u"Cancel"});
  box.cancelAnswer = static_cast<int>(choices.size()) + 1;
  // Cancel is kept from being the initial default, even when the caller's index is too large.
  box.defaultButton = std::clamp(defaultChoice, 0, static_cast<int>(choices.size()) - 1);
  int answer = RunBox(owner, caption, box);
  // Back to an index from 0; Cancel and a box that could not be shown both give -1.
  return answer >= 1 && answer <= static_cast<int>(choices.size()) ? answer - 1 : -1;
}
