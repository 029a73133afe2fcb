#pragma once
// The offscreen view of offline rendering: it renders at a multiple of the output size into a
// texture, copies the result to the processor and box-filters it down into the caller's
// bitmap. It is made on the render thread's engine with the settings handed to that thread.
#include <cstdint>

#include "library/d3d/d3d11/D3D11View.h"

namespace QEL {

class D3D11ViewBuffer : public D3D11View {
 public:
  static constexpr std::int32_t kMaxTargetSize = 8192;

  // The supersampled target of an output size and anti-aliasing setting 0-4: factor 8 for
  // setting 0 when both sides are at most 512, else 4; 1, 2, 4, 8 for settings 1-4; each side
  // then halved while above 8192. False for another setting, an empty output, or an output
  // side above 8192, whose target would be smaller than the output.
  static bool GetTargetSize(std::int32_t outputWidth, std::int32_t outputHeight, std::int32_t antiAliasing,
                            std::int32_t& targetWidth, std::int32_t& targetHeight);

  // A refused size leaves the view 0 x 0 without targets; it then renders nothing and says so.
  D3D11ViewBuffer(D3D11Engine* engine, std::int32_t outputWidth, std::int32_t outputHeight,
                  std::int32_t antiAliasing);
  ~D3D11ViewBuffer() override;

  using D3D11View::RenderView;
  bool OnResetDevice() override;
  // The window pass does not apply: the view has no swap chain.
  bool RenderView(RenderContext&, std::int32_t, ControlView3D*, double, bool) override { return false; }
  // Draws the frame's events and fills the destination (pixel type 5 or 6, at most the target
  // size) from the target by box averaging. False, with the destination untouched, when the
  // view has no target, the destination cannot take the image, or a step fails.
  bool RenderView(RenderContext& context, std::int32_t pass, double, Bitmap* destination) override;

  std::int32_t GetOutputWidth() const { return outputWidth; }
  std::int32_t GetOutputHeight() const { return outputHeight; }
  ID3D11Texture2D* GetTargetTexture() const { return targetTexture; }
  ID3D11Texture2D* GetCopyTexture() const { return copyTexture; }

 private:
  ID3D11Texture2D* targetTexture = nullptr;
  ID3D11Texture2D* copyTexture = nullptr;
  std::int32_t outputWidth;
  std::int32_t outputHeight;
};

}  // namespace QEL
