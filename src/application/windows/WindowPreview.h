#pragma once
// The material and texture preview windows: one material or texture of a private copy of
// the document, rendered at the window's image size by a thread of the window's own while
// the user goes on working. The window shows the rows finished so far every 100 ms, toned
// by an intensity and an exponent that never render again, and renders again when its image
// size changes; a border drag renders once, when it ends.
#include <cstdint>

#include "application/windows/PreviewRenderThreads.h"
#include "library/gui/Window.h"
#include "library/gui/WindowTimer.h"

namespace QEL {

class AttributeTemplate;
class Bitmap;
class ControlGroup;
class DataContainer;
class Dialog;
class Document;

class WindowPreview : public Window {
 public:
  static constexpr std::int32_t kRootGroupId = 0x1000;
  static constexpr std::int32_t kTitleId = 0x1010;
  static constexpr std::int32_t kDisplayId = 0x1020;
  static constexpr std::int32_t kIntensityId = 0x1100;
  static constexpr std::int32_t kExponentId = 0x1110;
  static constexpr std::int32_t kProgressId = 0x1200;
  static constexpr std::int32_t kRepeatUId = 0x1300;
  static constexpr std::int32_t kRepeatVId = 0x1310;
  static constexpr std::int32_t kRepeatWId = 0x1320;
  static constexpr std::int32_t kPanelGroupId = 0x2000;
  static constexpr std::int32_t kProgressGroupId = 0x2010;
  static constexpr std::int32_t kToneGroupId = 0x2020;
  static constexpr std::int32_t kImageGroupId = 0x2030;
  static constexpr std::int32_t kRepeatGroupId = 0x2040;
  static constexpr std::int32_t kTimerMilliseconds = 100;
  static constexpr std::int32_t kRefreshCount = 4;
  static constexpr std::int32_t kFrameWidth = 22;

  ~WindowPreview() override;

  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  void OnSize(std::int32_t width, std::int32_t height) override;
  void OnExitSizeMove() override;
  void OnTimer(WindowTimer* entry, std::int32_t fireCount) override;
  String GetString(std::int32_t stringId) const override;

  // Tones the finished rows of the render image into the displayed image.
  void UpdateImage();

  std::int32_t GetObjectShown() const { return objectId; }
  std::int32_t GetImageWidth() const { return imageWidth; }
  std::int32_t GetImageHeight() const { return imageHeight; }
  DataContainer* GetValues() const { return values; }
  // Null when the client is too small for an image.
  const Bitmap* GetRenderImage() const { return renderImage; }
  const Bitmap* GetDisplayImage() const;
  bool IsRendering() const { return thread && thread->IsRendering(); }
  // Renders started so far; one that could not start does not count.
  std::int32_t GetRenderCount() const { return renderCount; }
  bool IsRestartPending() const { return restartPending; }
  // Returns once the running render has ended.
  void StopRender();

 protected:
  // The private document is made of the current one; the thread is the window's (null:
  // nothing renders).
  WindowPreview(std::int32_t classId, std::int32_t documentKind, std::int32_t objectId, std::int32_t previewSize,
                std::int32_t panelHeight, ThreadPreviewRender* thread);
  // Builds the panel and opens the host, which starts the first render.
  void Open(std::int32_t previewSize);
  virtual void AddOwnAttributes(AttributeTemplate&) {}
  virtual void AddOwnPanel(Dialog&, Control*) {}
  void StartRender();

  ThreadPreviewRender* thread;
  DataContainer* values = nullptr;

 private:
  void CreateAttributes();
  void CreateControls();

  std::int32_t classId;
  std::int32_t panelHeight;
  AttributeTemplate* attributeTemplate = nullptr;
  ControlGroup* imageGroup = nullptr;
  ControlGroup* rootGroup = nullptr;
  Document* privateDocument = nullptr;
  std::int32_t objectId;
  std::int32_t imageWidth;
  std::int32_t imageHeight;
  Bitmap* renderImage = nullptr;
  WindowTimer timer;
  std::int32_t refreshCountdown = kRefreshCount;
  bool restartPending = false;
  std::int32_t renderCount = 0;
};

class WindowPreviewMaterial : public WindowPreview {
 public:
  static constexpr std::int32_t kClassId = 0x350;
  static constexpr std::int32_t kDocumentKind = 4;
  static constexpr std::int32_t kPanelHeight = 154;

  WindowPreviewMaterial(std::int32_t objectId, std::int32_t previewSize);

  String GetClassName() const override { return u"WindowPreviewMaterial"; }
  std::int32_t GetClassId() const override { return kClassId; }
  void ControlNotifyChange(Control* control) override;
};

class WindowPreviewTexture : public WindowPreview {
 public:
  static constexpr std::int32_t kClassId = 0x360;
  static constexpr std::int32_t kDocumentKind = 2;
  static constexpr std::int32_t kPanelHeight = 238;

  WindowPreviewTexture(std::int32_t objectId, std::int32_t previewSize);

  String GetClassName() const override { return u"WindowPreviewTexture"; }
  std::int32_t GetClassId() const override { return kClassId; }
  // A repeat count renders again, into the image as it is; the toning values only tone.
  void ControlNotifyChange(Control* control) override;

 protected:
  void AddOwnAttributes(AttributeTemplate& attributes) override;
  void AddOwnPanel(Dialog& dialog, Control* panel) override;
};

}  // namespace QEL
