#include <cstring>

#include "platform/win32/ui/Backend.h"
#include "platform/win32/ui/User.h"
#include "platform/win32/ui/WindowState.h"

using namespace WindowLayer;

// The clipboard holds text only; the screen's clipboard is read when the data is asked for and written
// when it is set, so another program's copy is seen at once.

BOOL OpenClipboard(HWND owner) {
  UiState& ui = Ui();
  if (ui.clipboardOpen || (owner && !IsWindow(owner))) return FALSE;
  ui.clipboardOpen = true;
  ui.clipboardOwner = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  UiState& ui = Ui();
  if (!ui.clipboardOpen) return FALSE;
  ui.clipboardOpen = false;
  return TRUE;
}

BOOL EmptyClipboard() {
  UiState& ui = Ui();
  if (!ui.clipboardOpen) return FALSE;
  if (ui.clipboardText) GlobalFree(ui.clipboardText);
  ui.clipboardText = nullptr;
  ui.backend->SetClipboardText(std::u16string());
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  UiState& ui = Ui();
  if (!ui.clipboardOpen || format != CF_UNICODETEXT || !data) return nullptr;
  std::size_t size = GlobalSize(data);
  auto* text = static_cast<const WCHAR*>(GlobalLock(data));
  if (!text) return nullptr;
  std::size_t length = 0;
  while (length < size / sizeof(WCHAR) && text[length]) ++length;
  std::u16string copy(text, length);
  GlobalUnlock(data);
  if (!ui.backend->SetClipboardText(copy)) return nullptr;
  if (ui.clipboardText && ui.clipboardText != data) GlobalFree(ui.clipboardText);
  ui.clipboardText = data;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  UiState& ui = Ui();
  std::u16string text;
  if (!ui.clipboardOpen || format != CF_UNICODETEXT || !ui.backend->GetClipboardText(&text)) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
  auto* bytes = static_cast<WCHAR*>(GlobalLock(block));
  if (!bytes) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(bytes, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  GlobalUnlock(block);
  // The clipboard owns what it hands out, until the next read or change.
  if (ui.clipboardText) GlobalFree(ui.clipboardText);
  ui.clipboardText = block;
  return block;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  std::u16string text;
  return format == CF_UNICODETEXT && Ui().backend->GetClipboardText(&text) ? TRUE : FALSE;
}
