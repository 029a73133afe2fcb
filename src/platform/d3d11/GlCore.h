#pragma once
// The OpenGL context behind one device: an EGL context (headless on the device platform or surfaceless,
// or on the window layer's X11 display), made current on the calling thread before any GL call. Shared
// by the device and all its children, so a child released after its device still deletes its GL objects.
// A context is current on one thread at a time: a device is used from the thread that made it.
#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "platform/win32/Types.h"

namespace D3D11Layer {

class Device;

class GlCore {
 public:
  // Null when no OpenGL 4.5 core context can be made. `debug`: OpenGL's own errors go to the debugger output.
  // On the display given to SetNativeDisplay when there is one, else headless.
  static GlCore* Create(bool debug);

  void AddRef() { ++references_; }
  void Release();

  // Before any GL call: makes this context current on the calling thread. False when another thread
  // holds it; GL calls then do nothing.
  bool MakeCurrent() { return current_ == this || BecomeCurrent(); }

  // Live-object list for the debug report.
  void Register(const void* object, const char* kind);
  void Unregister(const void* object);
  void NameObject(const void* object, const std::string& name);
  std::string LiveObjectReport();

  // The device while it lives; its children reach it here (null after the device is gone).
  Device* device = nullptr;

  void* Display() const { return display_; }
  // On the window layer's X11 display (else headless).
  bool OnX11() const { return x11Display_ != nullptr; }
  const std::string& Renderer() const { return renderer_; }

 private:
  GlCore() = default;
  ~GlCore();
  bool BecomeCurrent();

  struct Live {
    const void* object;
    const char* kind;
    std::string name;
    bool operator<(const Live& other) const { return object < other.object; }
  };

  static thread_local GlCore* current_;
  std::atomic<ULONG> references_{1};
  void* display_ = nullptr;
  void* context_ = nullptr;
  void* x11Display_ = nullptr;  // set when display_ is on the X11 platform
  std::string renderer_;
  std::mutex liveLock_;
  std::set<Live> live_;
};

}  // namespace D3D11Layer
