#pragma once
// The environment presets of the HoloLens player: converts an HDR image into an
// environment data file beside it, and renders the preset sheet (a reflective sphere under
// the preset environments and lighting variants, or grids of material variations) tile by
// tile through engine 19 into framed tiles on a grid, shown reduced to 1024 x 776 and saved
// as an image or as sheet data. It works on private documents only; the current document
// keeps its render settings.
#include <cstdint>

#include "library/core/String.h"
#include "library/gui/Window.h"

namespace QEL {

class AttributeTemplate;
class Bitmap;
class ControlGroup;
class ControlImageView;
class DataContainer;
class SampleScene;

class WindowHoloLensSelect : public Window {
 public:
  static constexpr std::int32_t kClassId = 0x680;
  static constexpr std::int32_t kTitleId = 0x1020;
  static constexpr std::int32_t kRootGroupId = 0x1000;
  static constexpr std::int32_t kImageGroupId = 0x1010;
  static constexpr std::int32_t kSheetId = 0x1030;
  static constexpr std::int32_t kZoomId = 0x1040;
  static constexpr std::int32_t kColorId = 0x1050;
  static constexpr std::int32_t kSheetKindId = 0x1100;
  static constexpr std::int32_t kGenerateId = 0x1110;
  static constexpr std::int32_t kSaveImageId = 0x1120;
  static constexpr std::int32_t kSaveDataId = 0x1130;
  static constexpr std::int32_t kConvertId = 0x1140;
  static constexpr std::int32_t kPanelGroupId = 0x2000;
  static constexpr std::int32_t kViewSectionId = 0x2020;
  static constexpr std::int32_t kActionSectionId = 0x2030;
  static constexpr std::int32_t kShownWidth = 1024;
  static constexpr std::int32_t kShownHeight = 776;

  // Makes a tile of the scene's current look, or null (the tile then stays empty).
  using TileRenderer = Bitmap* (*)(SampleScene& scene, std::int32_t size, void* context);

  WindowHoloLensSelect();
  WindowHoloLensSelect(const WindowHoloLensSelect&) = delete;
  WindowHoloLensSelect& operator=(const WindowHoloLensSelect&) = delete;
  ~WindowHoloLensSelect() override;

  String GetClassName() const override { return u"WindowHoloLensSelect"; }
  std::int32_t GetClassId() const override { return kClassId; }
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  void ControlNotifyChange(Control* control) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  // Makes the top-level host and lists the window as open; false when the native window
  // cannot be made (the window is listed all the same).
  bool Open();

  // Renders the sheet of the kind chosen in the panel and shows it; false when the sheet
  // cannot be allocated. Tiles the renderer cannot make stay empty inside their frames.
  bool GenerateSheet();
  // Replaces the renderer of the tiles (engine 19 unless set); null restores it.
  void SetTileRenderer(TileRenderer renderer, void* context);
  // Asks for an HDR image and writes its environment data file; a failure is shown.
  void ConvertEnvironment();
  void SaveImage();
  void SaveSheetData();

  DataContainer* GetValues() const { return values; }
  ControlImageView* GetImageView() const { return imageView; }

 protected:
  // A message box; the tests answer it themselves.
  virtual void ShowError(const String& text);

 private:
  void CreateAttributes();
  void CreateControls();

  AttributeTemplate* optionTemplate = nullptr;
  DataContainer* values = nullptr;
  ControlGroup* rootGroup = nullptr;
  ControlGroup* imageGroup = nullptr;
  ControlImageView* imageView = nullptr;
  TileRenderer tileRenderer = nullptr;
  void* tileContext = nullptr;
};

}  // namespace QEL
