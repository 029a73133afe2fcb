#pragma once
// The environment image window: one environment of the current document as a toned
// latitude-longitude picture, rendered once when the window opens, and the saving of the
// environment as an image file in any of the seven map layouts. Environment panels' window
// button opens it for their node.
#include <cstdint>

#include "library/core/String.h"
#include "library/gui/Window.h"

namespace QEL {

class AttributeTemplate;
class Bitmap;
class ControlGroup;
class DataContainer;

class WindowEnvironment : public Window {
 public:
  static constexpr std::int32_t kClassId = 0x500;
  static constexpr std::int32_t kRootGroupId = 0x1000;
  static constexpr std::int32_t kTitleId = 0x1010;
  static constexpr std::int32_t kDisplayId = 0x1020;
  static constexpr std::int32_t kResolutionId = 0x1100;
  static constexpr std::int32_t kLayoutId = 0x1110;
  static constexpr std::int32_t kExposureId = 0x1120;
  static constexpr std::int32_t kGammaId = 0x1130;
  static constexpr std::int32_t kSaveId = 0x1200;
  static constexpr std::int32_t kSettingsGroupId = 0x2010;
  static constexpr std::int32_t kImageGroupId = 0x2020;
  static constexpr std::int32_t kSeparatorId = 0x2100;
  static constexpr std::int32_t kClientWidth = 534;
  static constexpr std::int32_t kClientHeight = 426;
  static constexpr std::int32_t kPreviewWidth = 512;
  static constexpr std::int32_t kPreviewHeight = 256;

  enum SaveResult : std::int32_t { kSaved = 0, kCancelled = 1, kNoEnvironment = 2, kNoMap = 3, kWriteFailed = 4 };

  // Makes the environments' window button open this window; at start-up.
  static void Install();

  // Opens at once; the window is deleted when the user closes it.
  explicit WindowEnvironment(std::int32_t objectId);
  ~WindowEnvironment() override;

  String GetClassName() const override { return u"WindowEnvironment"; }
  std::int32_t GetClassId() const override { return kClassId; }
  String GetString(std::int32_t stringId) const override;
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  void ControlNotifyChange(Control* control) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  // Tones the preview map, rendered at the first call, into the displayed image.
  void UpdateImage();
  // Asks for a file name and writes the environment in the chosen layout and resolution;
  // a map that cannot be made or written is reported to the user. The timing lines go to
  // the debugger output in every case.
  SaveResult SaveEnvironmentMap();

  std::int32_t GetObjectShown() const { return objectId; }
  DataContainer* GetValues() const { return values; }
  const Bitmap* GetDisplayImage() const;
  // Null until the environment was rendered.
  const Bitmap* GetPreviewMap() const { return previewMap; }

 private:
  void CreateAttributes();
  void CreateControls();

  std::int32_t objectId;
  AttributeTemplate* attributeTemplate = nullptr;
  DataContainer* values = nullptr;
  Bitmap* previewMap = nullptr;
  ControlGroup* imageGroup = nullptr;
  ControlGroup* rootGroup = nullptr;
};

}  // namespace QEL
