/*
 * Gives an engine its defaults and ties its lifetime to the shared log. The virtual operations
 * here do nothing and answer false or null, so a caller can tell that an engine without its own
 * version did no work. Views are kept in a plain list, and the logging methods pass straight to
 * the one D3DLog, where lines of several engines mix.
 */
#include "library/d3d/d3d11/D3DEngine.h"

#include <atomic>

#include "library/d3d/d3d11/D3DLog.h"
#include "library/d3d/d3d11/D3DResultText.h"
#include "library/d3d/d3d11/D3DView.h"

namespace QEL {

namespace {

constexpr const char16_t* kLogFileName = u"D3D.log";

// Engines alive at the same time share the log: the first one opens it, the last one closes it.
std::atomic<std::int32_t> liveEngines{0};

}  // namespace

D3DEngine::D3DEngine() {
  D3DLog& log = D3DLog::Get();
  // The increment stands first in the condition so that every engine is counted, even when no log
  // is opened; the destructor's decrement relies on that. Open also answers true outside debug
  // mode, so the mode is asked for separately.
  if (liveEngines.fetch_add(1) == 0 && !log.IsOpen() && D3DLog::IsDebugMode() && log.Open(kLogFileName)) {
    log.Write(u"***** Direct3D Log *****");
    log.NewLine();
    log.NewLine();
  }
}

D3DEngine::~D3DEngine() {
  D3DLog& log = D3DLog::Get();
  log.Write(u"Stopping log");
  log.NewLine();
  // fetch_sub returns the count before the decrement: with two engines the first to go sees 2 and
  // leaves the log open, the second sees 1 and closes it.
  if (liveEngines.fetch_sub(1) == 1) log.Close();
}

void D3DEngine::ReplaceMaterialId(std::int32_t, std::int32_t) {}
D3DView* D3DEngine::CreateView(Window*, ControlView3D*) { return nullptr; }
D3DView* D3DEngine::CreateOculusView(Window*) { return nullptr; }
D3DView* D3DEngine::CreateBufferView() { return nullptr; }
void D3DEngine::GetResultText(HRESULT code, String& name, String& message) const {
  // The qualifier is needed because the member's own name hides the free function.
  QEL::GetResultText(code, name, message);
}
bool D3DEngine::Init(void*) { return false; }
bool D3DEngine::Shutdown() { return false; }
bool D3DEngine::OnLostDevice() { return false; }
bool D3DEngine::OnResetDevice() { return false; }
bool D3DEngine::SetViewMatrix(const Matrix&) { return false; }
bool D3DEngine::SetProjectionMatrix(const Matrix&) { return false; }
bool D3DEngine::SetViewProjection(const Matrix&, const Matrix&) { return false; }
bool D3DEngine::SetOrthoCamera(const Vector&, const Vector&, const Vector&, double, double) { return false; }
bool D3DEngine::UpdateLights(Document*, D3DView*, bool) { return false; }
bool D3DEngine::UpdateTextures(Document*, D3DView*) { return false; }
bool D3DEngine::UpdateMaterials(Document*, D3DView*) { return false; }
bool D3DEngine::UpdateEnvironments(Document*, D3DView*) { return false; }
bool D3DEngine::SetAmbient(const Color&) { return false; }
bool D3DEngine::SetDirectionalLight(std::int32_t, const Vector&, const Color&) { return false; }
bool D3DEngine::ClearLights() { return false; }

void D3DEngine::AddView(D3DView* view) { views.Add(view); }

bool D3DEngine::RemoveView(D3DView* view) { return views.Remove(view); }

void D3DEngine::LogEvent(const String& text) { D3DLog::Get().LogEvent(text); }

void D3DEngine::LogError(const String& text) { D3DLog::Get().LogError(text); }

void D3DEngine::LogErrorHr(const String& text, HRESULT code) { D3DLog::Get().LogErrorHr(text, code); }

}  // namespace QEL
