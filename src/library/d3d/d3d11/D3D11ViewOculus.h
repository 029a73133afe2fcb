#pragma once
// The headset view: it draws the frame into both eyes' targets, submits it to the headset and
// copies the mirror image into the viewport window through its own swap chain.
#include "library/d3d/d3d11/D3D11View.h"

namespace QEL {

class Oculus;

class D3D11ViewOculus : public D3D11View {
 public:
  // The headset service is borrowed; the view is made at 512 x 512 and registers with the
  // engine.
  D3D11ViewOculus(D3D11Engine* engine, Window* owner, ControlView3D* viewport, Oculus* headset);

  using D3D11View::RenderView;
  // The eye targets and the mirror swap chain; false when the headset cannot give them.
  bool OnResetDevice() override;
  // Both eyes from fresh poses, sorted and culled per eye, submitted; then the mirror unless
  // the view record's 0x1610 asks for none. False unless the viewport looks through a headset
  // camera.
  bool RenderView(RenderContext& context, std::int32_t pass, ControlView3D* viewport, double seconds,
                  bool overlays) override;

 private:
  Oculus* headset;
};

}  // namespace QEL
