/*
 * Makes, shares and retires the OpenGL 4.5 core contexts that devices draw with, through EGL.
 * Create takes the X11 connection stored by SetNativeDisplay or falls back to a headless display,
 * builds a context there, makes it current and sets the starting state. Afterwards MakeCurrent
 * compares the thread-local current_ with the object and enters BecomeCurrent when they differ.
 * Displays sit in function statics under one lock and outlive the contexts, which are reference
 * counted. A second lock, one per context, guards the set behind the live-object report.
 */
#include "platform/d3d11/GlCore.h"

#define EGL_EGLEXT_PROTOTYPES 1
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <cstdio>
#include <map>

#include "platform/d3d11/NativeSurface.h"
#include "platform/win32/Kernel.h"

namespace {

// Built on first use, so it is ready whichever thread asks first. Both display caches take it, so
// their lookups and eglInitialize calls never overlap.
std::mutex& DisplayLock() {
  static std::mutex lock;
  return lock;
}

// One EGL display for the process; eglInitialize counts, eglTerminate would drop every context at once.
EGLDisplay HeadlessDisplay() {
  std::lock_guard<std::mutex> guard(DisplayLock());
  static EGLDisplay display = EGL_NO_DISPLAY;
  static bool tried = false;
  // Failure is remembered too: after one fruitless search later calls return EGL_NO_DISPLAY at
  // once.
  if (tried) return display;
  tried = true;
  auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  auto platformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!platformDisplay) return display;
  EGLDeviceEXT devices[16];
  EGLint count = 0;
  if (queryDevices && queryDevices(16, devices, &count)) {
    // The first device that initialises wins. With three devices where number 0 fails, number 1 is
    // kept and number 2 is not tried.
    for (EGLint i = 0; i < count && display == EGL_NO_DISPLAY; ++i) {
      EGLDisplay candidate = platformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
      EGLint major = 0, minor = 0;
      if (candidate != EGL_NO_DISPLAY && eglInitialize(candidate, &major, &minor)) display = candidate;
    }
  }
  // Reached when devices cannot be listed, none is listed, or none initialises.
  if (display == EGL_NO_DISPLAY) {
    EGLDisplay candidate = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (candidate != EGL_NO_DISPLAY && eglInitialize(candidate, &major, &minor)) display = candidate;
  }
  return display;
}

// Passes on errors of whatever severity and high-severity messages of whatever type; the rest is
// dropped.
void APIENTRY DebugMessage(GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message,
                             const void*) {
  if (type == GL_DEBUG_TYPE_ERROR || severity == GL_DEBUG_SEVERITY_HIGH) {
    std::string text = "OpenGL: ";
    text += message;
    text += '\n';
    OutputDebugStringA(text.c_str());
  }
}

std::atomic<void*> nativeDisplay{nullptr};

// One EGL display per X11 connection, kept for the process like the headless one.
EGLDisplay X11Display(void* x11) {
  std::lock_guard<std::mutex> guard(DisplayLock());
  static std::map<void*, EGLDisplay> displays;
  auto it = displays.find(x11);
  // The stored value may be EGL_NO_DISPLAY: a connection that failed once is not tried again, and
  // Create goes headless.
  if (it != displays.end()) return it->second;
  EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, x11, nullptr);
  EGLint major = 0, minor = 0;
  if (display != EGL_NO_DISPLAY && !eglInitialize(display, &major, &minor)) display = EGL_NO_DISPLAY;
  displays.emplace(x11, display);
  return display;
}

}  // namespace

void SetNativeDisplay(void* x11Display) { nativeDisplay.store(x11Display); }
void* GetNativeDisplay() { return nativeDisplay.load(); }

namespace D3D11Layer {

thread_local GlCore* GlCore::current_ = nullptr;

GlCore* GlCore::Create(bool debug) {
  void* x11 = nativeDisplay.load();
  EGLDisplay display = x11 ? X11Display(x11) : EGL_NO_DISPLAY;
  if (display == EGL_NO_DISPLAY) {
    // Cleared so that OnX11 tells which display is really in use after the fallback.
    x11 = nullptr;
    display = HeadlessDisplay();
  }
  // The API binding belongs to the thread and decides what eglCreateContext makes, so it has to
  // come first.
  if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API)) return nullptr;
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,       4,
                               EGL_CONTEXT_MINOR_VERSION,       5,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_CONTEXT_OPENGL_DEBUG,        debug ? EGL_TRUE : EGL_FALSE,
                               EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) return nullptr;
  GlCore* core = new GlCore;
  core->display_ = display;
  core->context_ = context;
  core->x11Display_ = x11;
  // On failure the reference count is still the initial 1, so this Release runs the destructor,
  // which destroys the context.
  if (!core->MakeCurrent()) {
    core->Release();
    return nullptr;
  }
  if (debug) {
    glDebugMessageCallback(DebugMessage, nullptr);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  }
  // Direct3D conventions: depth 0..1, the first row of a target is its top, cube maps filtered across face edges.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  glEnable(GL_FRAMEBUFFER_SRGB);
  // GL's default alignment of 4 would expect a 3-pixel row of a one-byte format to take 4 bytes;
  // with 1 it takes 3, as GlFormat::RowPitch computes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const GLubyte* renderer = glGetString(GL_RENDERER);
  core->renderer_ = renderer ? reinterpret_cast<const char*>(renderer) : "OpenGL";
  return core;
}

GlCore::~GlCore() {
  // EGL puts off destroying a context that is still current, so it is unbound first. Clearing
  // current_ keeps a later object at the same address from passing for current.
  if (current_ == this) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    current_ = nullptr;
  }
  eglDestroyContext(display_, context_);
}

void GlCore::Release() {
  if (--references_ == 0) delete this;
}

bool GlCore::BecomeCurrent() {
  if (eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
    current_ = this;
    return true;
  }
  char text[96];
  // The error code is read before the next EGL call, which would overwrite it.
  std::snprintf(text, sizeof text, "Direct3D device: the OpenGL context cannot be made current (EGL 0x%X)\n",
                static_cast<unsigned>(eglGetError()));
  OutputDebugStringA(text);
  // Without a current context GL calls do nothing; with another device's they would change its objects.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  current_ = nullptr;
  return false;
}

void GlCore::Register(const void* object, const char* kind) {
  std::lock_guard<std::mutex> guard(liveLock_);
  // The set keeps the kind pointer, not its text, so the string must outlive the entry. A second
  // insert for the same address changes nothing.
  live_.insert({object, kind, {}});
}

void GlCore::Unregister(const void* object) {
  std::lock_guard<std::mutex> guard(liveLock_);
  // Ordering looks at the address alone, so a key without kind or name finds the entry.
  live_.erase({object, nullptr, {}});
}

void GlCore::NameObject(const void* object, const std::string& name) {
  std::lock_guard<std::mutex> guard(liveLock_);
  auto it = live_.find({object, nullptr, {}});
  if (it == live_.end()) return;
  // Set elements cannot be changed in place: the entry is copied, erased and inserted again, and
  // the copy must come before the erase that invalidates the iterator.
  Live updated = *it;
  updated.name = name;
  live_.erase(it);
  live_.insert(updated);
}

std::string GlCore::LiveObjectReport() {
  std::lock_guard<std::mutex> guard(liveLock_);
  std::string report = "Live device objects: " + std::to_string(live_.size()) + "\n";
  for (const Live& l : live_) {
    char address[32];
    std::snprintf(address, sizeof address, "%p", l.object);
    report += std::string("  ") + l.kind + " " + address + (l.name.empty() ? "" : " Name=\"" + l.name + "\"") + "\n";
  }
  return report;
}

}  // namespace D3D11Layer
