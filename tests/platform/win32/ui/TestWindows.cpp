/*
 * Gives tests windows whose messages pass first to a handler, then to a plain colour fill, and
 * last to DefWindowProcW, and writes a client area as a PNG. Handlers and colours sit in static
 * maps keyed by window, because the window procedure is static and has no fixture to ask. SetUp
 * and TearDown both reset the screen and empty the maps, so nothing carries over between tests.
 */
#include "TestWindows.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>

std::unordered_map<HWND, TestHandler> TestWindows::handlers;
std::unordered_map<HWND, COLORREF> TestWindows::colors;

void TestWindows::SetUp() {
  VirtualScreen::Reset();
  handlers.clear();
  colors.clear();
  for (auto [name, style] : {std::pair{kPlain, 0u}, std::pair{kDoubleClicks, static_cast<UINT>(CS_DBLCLKS)}}) {
    WNDCLASSEXW existing;
    // A class stays registered after the test that made it, and a second registration of the same
    // name fails, so an existing one is reused.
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

// The rect holds edges, while the call takes a size: {100, 100, 500, 400} becomes 400 by 300 at
// 100, 100. A handler can only be set once this returns, so it misses the creation messages.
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
    // The handler may destroy its own window, and the nested WM_NCDESTROY then erases the map
    // entry; the copy keeps the running function alive.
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
  // Reached only if the handler returned false; otherwise the entries stay until the maps are
  // cleared.
  if (message == WM_NCDESTROY) {
    handlers.erase(window);
    colors.erase(window);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

namespace {

// Highest byte first, as PNG wants: 0x12345678 is written as 12 34 56 78.
void PutWord(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// The length counts the data alone, while the checksum covers the four kind letters as well.
void PutChunk(std::string& out, const char* kind, const std::string& data) {
  PutWord(out, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(kind, 4) + data;
  out += body;
  const auto* bytes = reinterpret_cast<const Bytef*>(body.data());
  PutWord(out, static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(body.size()))));
}

}  // namespace

bool SaveClientPng(HWND window, const std::string& path) {
  RECT client;
  // PNG has no zero-sized images, so an empty client area counts as a failure.
  if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) return false;
  std::string rows;
  for (int y = 0; y < client.bottom; ++y) {
    // Each row starts with its filter type, 0 for unfiltered, so a row of 3 pixels takes 1 + 9
    // bytes.
    rows.push_back(0);
    for (int x = 0; x < client.right; ++x) {
      DWORD pixel = VirtualScreen::Pixel(window, x, y);
      // Red comes first: 0x102030 gives the bytes 10, 20, 30.
      for (int shift : {16, 8, 0}) rows.push_back(static_cast<char>(pixel >> shift));
    }
  }
  // This is an upper bound; compress replaces it with the real size, to which the buffer is then
  // cut.
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(packedSize, '\0');
  if (compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
               static_cast<uLong>(rows.size())) != Z_OK)
    return false;
  packed.resize(packedSize);
  std::string header;
  PutWord(header, static_cast<std::uint32_t>(client.right));
  PutWord(header, static_cast<std::uint32_t>(client.bottom));
  // The explicit length is needed because the zero bytes would otherwise end the string.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", std::string());
  std::ofstream out(path, std::ios::binary);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(out);
}
