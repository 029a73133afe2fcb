/*
 * Writes text lines to one file shared by the process. The public writers build their line and
 * hand it to Write, which takes the lock and calls WriteLocked, where debug mode, the suppress
 * count and the enabled flag are checked.
 */
#include "library/d3d/d3d11/D3DLog.h"

#include <atomic>
#include <new>

#include "library/core/File.h"
#include "library/d3d/d3d11/D3DResultText.h"

namespace QEL {

namespace {

// Atomic because SetDebugMode changes it without taking the log's lock.
std::atomic<bool> debugMode{false};

}  // namespace

void D3DLog::SetDebugMode(bool on) { debugMode = on; }

bool D3DLog::IsDebugMode() { return debugMode; }

D3DLog& D3DLog::Get() {
  static D3DLog log;
  return log;
}

// When the allocation fails file stays null; Open then answers false in debug mode and writes are
// dropped.
D3DLog::D3DLog() : file(new (std::nothrow) File) {}

D3DLog::~D3DLog() {
  Close();
  delete file;
}

bool D3DLog::Open(const String& path) {
  std::lock_guard<std::mutex> guard(lock);
  if (!debugMode || open) return true;
  if (!file) return false;
  if (!file->Open(path, File::ModeWrite)) return false;
  open = true;
  return true;
}

void D3DLog::Close() {
  std::lock_guard<std::mutex> guard(lock);
  if (open && file) file->Close();
  open = false;
}

// The caller must hold the lock, which is not recursive, so calling Write from here would
// deadlock.
void D3DLog::WriteLocked(const String& text) {
  if (!debugMode || suppressCount > 0 || !enabled || !file) return;
  if (!open) {
    file->Write(nullptr, 0);
    return;
  }
  const std::int32_t length = text.GetLength();
  if (length > 0) {
    std::uint8_t* bytes = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(length) * 2];
    if (!bytes) return;
    // The low byte goes first whatever the machine's byte order: U+20AC becomes AC 20.
    for (std::int32_t i = 0; i < length; ++i) {
      const char16_t unit = text[i];
      bytes[2 * i] = static_cast<std::uint8_t>(unit & 0xFF);
      bytes[2 * i + 1] = static_cast<std::uint8_t>(unit >> 8);
    }
    file->Write(bytes, static_cast<std::int64_t>(length) * 2);
    delete[] bytes;
  }
  file->Flush();
}

void D3DLog::Write(const String& text) {
  std::lock_guard<std::mutex> guard(lock);
  WriteLocked(text);
}

void D3DLog::NewLine() { Write(u"\n"); }

void D3DLog::LogEvent(const String& text) { Write(String(u"Event: ") + text + u"\n"); }

void D3DLog::LogError(const String& text) { Write(String(u"Error: ") + text + u"\n"); }

void D3DLog::LogErrorHr(const String& text, HRESULT code) {
  String name;
  String message;
  GetResultText(code, name, message);
  Write(String(u"Error: ") + text + u" - Message: " + message + u" (" + name + u")\n");
}

void D3DLog::SetEnabled(bool on) {
  std::lock_guard<std::mutex> guard(lock);
  enabled = on;
}

void D3DLog::PushSuppress() {
  std::lock_guard<std::mutex> guard(lock);
  // A count rather than a flag, so that nested suppressions end only with the outermost
  // PopSuppress.
  ++suppressCount;
}

void D3DLog::PopSuppress() {
  std::lock_guard<std::mutex> guard(lock);
  --suppressCount;
}

}  // namespace QEL
