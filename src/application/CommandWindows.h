#pragma once
// The windows that commands open, in the shape their own subsystems will give them: a
// toolkit window of a window class, opened on a file where the command chose one. Until
// those subsystems build them, each window only remembers how it was opened; opening one
// does no other work.
#include <cstdint>

#include "library/core/String.h"
#include "library/gui/Window.h"

namespace QEL {

class BaseClass;

class CommandWindow : public Window {
 public:
  static constexpr std::int32_t kAnimationClassId = 0x300;
  static constexpr std::int32_t kPreferencesClassId = 0x310;
  static constexpr std::int32_t kRenderClassId = 0x320;
  static constexpr std::int32_t kRenderSetupClassId = 0x330;
  static constexpr std::int32_t kHistoryClassId = 0x340;
  static constexpr std::int32_t kStringsClassId = 0x380;
  static constexpr std::int32_t kAboutClassId = 0x390;
  static constexpr std::int32_t kProjectSettingsClassId = 0x3A0;
  static constexpr std::int32_t kWelcomeClassId = 0x640;
  static constexpr std::int32_t kHoloLensClassId = 0x670;
  static constexpr std::int32_t kHoloLensSelectClassId = 0x680;
  static constexpr std::int32_t kImportFbxClassId = 0x700;
  static constexpr std::int32_t kImportObjClassId = 0x710;
  static constexpr std::int32_t kExportFbxClassId = 0x780;
  static constexpr std::int32_t kExportObjClassId = 0x790;
  // The developer windows have no class of their own: each command opens one more.
  static constexpr std::int32_t kNoClassId = 0;

  CommandWindow(String name, std::int32_t classId, String path);

  String GetClassName() const override { return name; }
  std::int32_t GetClassId() const override { return classId; }

  const String& GetPath() const { return path; }
  bool IsTopLevel() const { return topLevel; }
  void SetTopLevel(bool value) { topLevel = value; }
  std::int32_t GetTab() const { return tab; }
  void SetTab(std::int32_t value) { tab = value; }

 private:
  String name;
  std::int32_t classId;
  String path;
  bool topLevel = false;
  std::int32_t tab = 0;
};

}  // namespace QEL
