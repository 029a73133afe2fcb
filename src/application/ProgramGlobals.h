#pragma once
// The program-wide static objects: they exist before the entry point runs and are
// destroyed after it returns, in the reverse order of their creation.
#include <cstdint>

namespace QEL {

class Bitmap;
class CQELWinApp;
class DataContainerStore;
class Library;
class LayoutFrameArray;
class SpaceMouse;
class String;
class ThreadEnvironment;
class ThreadMaterial;
class ThreadRender;
class ThreadShaderCache;
class ThreadTexture;
class Window;
template <typename T>
class ListPtr;

constexpr std::int32_t kRandomTableSize = 32768;

// The framework application object and the core object.
CQELWinApp& GetWinApp();
Library& GetLibrary();

ThreadTexture& GetThreadTexture();
// The open toolkit windows that register themselves, in the order they were made, and the
// default shortcut tables.
ListPtr<Window>& GetOpenWindows();
DataContainerStore& GetShortcutStore();
ThreadEnvironment& GetThreadEnvironment();
// The main window's layout frames.
LayoutFrameArray& GetLayoutFrames();
ThreadShaderCache& GetThreadShaderCache();
ThreadMaterial& GetThreadMaterial();
// The one render thread of the program; the render window starts and stops it.
ThreadRender& GetThreadRender();

// What name and text getters answer when an attribute is missing.
const String& GetEmptyString();
// What image controls hand out when they hold no image.
const Bitmap& GetEmptyBitmap();

// 32768 draws of the runtime generator seeded with 11321, each over 32767. Nothing reads
// them; drawing them puts the main thread's generator at its fixed start for later calls.
const double* GetRandomTable();
// The window message id of the SpaceMouse driver, "SpaceWareMessage00".
std::uint32_t GetSpaceMouseMessage();
// The 3-D mouse device; it holds the open device handle.
SpaceMouse& GetSpaceMouse();

}  // namespace QEL
