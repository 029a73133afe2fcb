/*
 * Copies text to and from the system clipboard through global memory blocks that are locked while
 * being accessed. Once the clipboard is open, each path runs on to CloseClipboard, because other
 * programs cannot open it until then.
 */
#include "library/gui/Clipboard.h"

#include <cstddef>

#include "platform/win32/Memory.h"
#include "platform/win32/ui/Messages.h"
#include "platform/win32/ui/User.h"

namespace QEL {

void SetClipboardUnicodeText(const String& text, HWND__* owner) {
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  // One extra unit holds the terminating zero: "abc" takes 4 units, 8 bytes.
  const std::size_t units = static_cast<std::size_t>(text.GetLength()) + 1;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, units * sizeof(char16_t));
  if (memory) {
    auto* target = static_cast<char16_t*>(GlobalLock(memory));
    if (target) {
      for (std::int32_t i = 0; i < text.GetLength(); ++i) target[i] = text[i];
      target[units - 1] = 0;
      GlobalUnlock(memory);
      // On success the system owns the block, so it is freed here only on failure.
      if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
    } else {
      GlobalFree(memory);
    }
  }
  CloseClipboard();
}

String GetClipboardUnicodeText() {
  if (!IsClipboardUnicodeTextAvailable()) return String();
  if (!OpenClipboard(nullptr)) return String();
  String text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const char16_t*>(GlobalLock(data))) {
      // The block's size bounds the scan, in case the text has no terminator.
      const std::size_t capacity = GlobalSize(data) / sizeof(char16_t);
      std::size_t length = 0;
      while (length < capacity && units[length] != 0) ++length;
      text = String::FromWide(units, static_cast<std::int32_t>(length));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

bool IsClipboardUnicodeTextAvailable() { return IsClipboardFormatAvailable(CF_UNICODETEXT) != 0; }

}  // namespace QEL
