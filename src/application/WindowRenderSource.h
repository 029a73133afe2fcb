#pragma once
// The renderer of offline renders: engine 19 and an offscreen view drawing a private copy
// of the document, evaluated at each frame, through the camera view chosen when the render
// started. The user is free to go on editing the document while the thread renders, so
// nothing here reads the program's document or view records.
#include <cstdint>

#include "application/RenderProperties.h"
#include "library/renderer/RenderProgress.h"

namespace QEL {

class CustomDataView;
class D3D11Engine;
class D3D11ViewBuffer;
class DocumentScene;

class OfflineFrameSource : public RenderFrameSource {
 public:
  // Takes the copy and the camera over.
  OfflineFrameSource(DocumentScene* copy, CustomDataView* camera, std::int32_t antiAliasing);
  ~OfflineFrameSource() override;
  OfflineFrameSource(const OfflineFrameSource&) = delete;
  OfflineFrameSource& operator=(const OfflineFrameSource&) = delete;

  bool Open(std::int32_t width, std::int32_t height) override;
  bool SetUpFrame(std::int32_t frame) override;
  bool RenderFrame(Bitmap& target) override;

  // The window's factory: copies the current document on the user-interface thread; null,
  // deleting the camera, without a scene document, a camera or memory for the copy.
  static RenderFrameSource* Create(const RenderProperties::Settings& settings, CustomDataView* camera);
  // Makes it the render window's renderer.
  static void Install();

 private:
  DocumentScene* document;
  CustomDataView* camera;
  std::int32_t antiAliasing;
  D3D11Engine* engine = nullptr;
  D3D11ViewBuffer* view = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

}  // namespace QEL
