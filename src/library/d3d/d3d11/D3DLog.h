#pragma once
// The Direct3D event and error log "D3D.log": UTF-16LE units without a byte-order mark,
// every line ending in a single line feed, flushed after every write. It is written only
// while the program runs in debug mode; otherwise it is never created.
//
// The process has one log: engines alive at the same time share it, so that a second
// engine neither truncates the first one's lines nor writes over them, and writes from
// the user-interface and the render thread are serialised.
#include <cstdint>
#include <mutex>

#include "library/core/String.h"
#include "platform/win32/Types.h"

namespace QEL {

class File;

class D3DLog {
 public:
  // The application passes its "-debug" switch at start-up.
  static void SetDebugMode(bool on);
  static bool IsDebugMode();

  static D3DLog& Get();

  D3DLog();
  D3DLog(const D3DLog&) = delete;
  D3DLog& operator=(const D3DLog&) = delete;
  ~D3DLog();

  // True without doing anything outside debug mode or when already open; false for an
  // empty path or a file that cannot be created ("wb": created or truncated).
  bool Open(const String& path);
  void Close();

  void Write(const String& text);
  void NewLine();
  void LogEvent(const String& text);
  void LogError(const String& text);
  // "Error: " text " - Message: " message " (" name ")"; both texts empty for an unknown code.
  void LogErrorHr(const String& text, HRESULT code);

  void SetEnabled(bool on);
  void PushSuppress();
  void PopSuppress();

  bool IsOpen() const { return open; }
  const File* GetFile() const { return file; }

 private:
  void WriteLocked(const String& text);

  File* file = nullptr;
  bool open = false;
  bool enabled = true;
  std::int32_t suppressCount = 0;
  std::mutex lock;
};

}  // namespace QEL
