#pragma once
// The art maker: an image file turned into presentation art, the picture with curved
// corners and a soft shadow cast down and to the right on a transparent background. The
// work is done at four times the result's size and halved twice, which smooths the corners
// and the shadow's edge. Every change shows a quick, noisy preview at once; saving renders
// the smooth version, writes it and goes back to the preview. The shading manager opens it.
#include <cstdint>

#include "library/core/String.h"
#include "library/gui/Window.h"

namespace QEL {

class AttributeTemplate;
class Bitmap;
class ControlGroup;
class ControlImageView;
class DataContainer;

class WindowArtMaker : public Window {
 public:
  static constexpr std::int32_t kClassId = 0x660;
  static constexpr std::int32_t kRootGroupId = 0x1000;
  static constexpr std::int32_t kImageGroupId = 0x1010;
  static constexpr std::int32_t kTitleId = 0x1020;
  static constexpr std::int32_t kResultId = 0x1030;
  static constexpr std::int32_t kZoomId = 0x1040;
  static constexpr std::int32_t kShadowColorId = 0x1050;
  static constexpr std::int32_t kPathId = 0x1100;
  static constexpr std::int32_t kImageWidthId = 0x1110;
  static constexpr std::int32_t kImageHeightId = 0x1120;
  static constexpr std::int32_t kPictureWidthId = 0x1200;
  static constexpr std::int32_t kPictureHeightId = 0x1210;
  static constexpr std::int32_t kResultWidthId = 0x1220;
  static constexpr std::int32_t kResultHeightId = 0x1230;
  static constexpr std::int32_t kCornerRadiusId = 0x1240;
  static constexpr std::int32_t kShadowDistanceId = 0x1250;
  static constexpr std::int32_t kShadowSoftnessId = 0x1260;
  static constexpr std::int32_t kShadowOpacityId = 0x1270;
  static constexpr std::int32_t kSaveId = 0x1280;
  static constexpr std::int32_t kPanelGroupId = 0x2000;
  static constexpr std::int32_t kViewSectionId = 0x2020;
  static constexpr std::int32_t kImageSectionId = 0x2030;
  static constexpr std::int32_t kShapeSectionId = 0x2040;
  static constexpr std::int32_t kWorkScale = 4;
  static constexpr std::int32_t kPreviewSamples = 16;
  static constexpr std::int32_t kFinalSamples = 512;
  static constexpr std::int32_t kMaxPictureSide = 4096;
  static constexpr std::int32_t kMaxShapeValue = 32;
  static constexpr std::uint32_t kDefaultSeed = 1;

  enum SaveResult : std::int32_t { kSaved = 0, kCancelled = 1, kNoResult = 2, kWriteFailed = 3 };

  // Opens at once; the window is deleted when the user closes it.
  WindowArtMaker();
  WindowArtMaker(const WindowArtMaker&) = delete;
  WindowArtMaker& operator=(const WindowArtMaker&) = delete;
  ~WindowArtMaker() override;

  String GetClassName() const override { return u"WindowArtMaker"; }
  std::int32_t GetClassId() const override { return kClassId; }
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  // The image's rows and the save button only while an image is loaded.
  bool IsControlEnabled(Control* control) override;
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  // A committed path loads it; the view and shape settings make the preview again.
  void ControlNotifyChange(Control* control) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  // Reads the image named by the path, takes its size as the picture area and makes the
  // preview. A file that cannot be read leaves no image, without a message; one too large
  // to be enlarged four times is reported. False when no image was loaded.
  bool LoadSource();
  // Makes the result from the loaded image: 512 shadow samples a pixel when final, 16
  // otherwise. The result's size is written in any case. False without an image, with an
  // empty result, or when the work images cannot be allocated (reported; no result then).
  bool Generate(bool final);
  // Makes the final result, asks for a file and writes it by the file's extension, then
  // makes the preview again; a failed write is reported.
  SaveResult Save();
  // The shadow's samples come from a generator started from this seed at every generation,
  // so that the same settings always give the same picture.
  void SetRandomSeed(std::uint32_t seed) { randomSeed = seed; }

  DataContainer* GetValues() const { return values; }
  // The loaded image enlarged four times; null without one.
  const Bitmap* GetSource() const { return source; }
  // Null while there is none.
  const Bitmap* GetResult() const;
  ControlImageView* GetImageView() const { return imageView; }

 private:
  void CreateAttributes();
  void CreateControls();
  void BuildPanel(Window* window, Control* group);
  void ClearSource();
  void ShowResult(Bitmap* result);
  std::int32_t ValueOf(std::int32_t id, std::int32_t maximum) const;

  AttributeTemplate* attributeTemplate = nullptr;
  DataContainer* values = nullptr;
  ControlGroup* rootGroup = nullptr;
  ControlGroup* imageGroup = nullptr;
  ControlImageView* imageView = nullptr;
  Bitmap* source = nullptr;
  std::uint32_t randomSeed = kDefaultSeed;
  std::uint8_t sectionStates[4] = {};
};

}  // namespace QEL
