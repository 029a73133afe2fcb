#pragma once
// The services of the application layer that the core object creates and releases in its
// start-up and shut-down order: timeline audio, the icon table, the default shortcut tables.
// Each arrives here in its empty form; its own work (decoding and playback, the icon file,
// the shortcut records) fills it.
#include <cstdint>

#include "library/core/String.h"
#include "platform/win32/ui/User.h"

namespace QEL {

class AudioSystem {
 public:
  // Binds playback to the main frame's window (null without one).
  void Init(HWND window) { owner = window; }
  HWND GetWindow() const { return owner; }

 private:
  HWND owner = nullptr;
};

class IconTable {
 public:
  static constexpr std::int32_t kIconCount = 1024;
  static constexpr const char16_t* kFileName = u"Vantor.icons";

  // False when the file cannot be read; the icons stay empty.
  bool Load(const String& path);
};

// The 14 default shortcut tables; the shortcut records and groups are deleted with them.
class ShortcutTables {
 public:
  static constexpr std::int32_t kTableCount = 14;

  bool BuildDefaults();
  void DeleteAll() { built = 0; }
  std::int32_t GetTableCount() const { return built; }

 private:
  std::int32_t built = 0;
};

}  // namespace QEL
