#pragma once
// The program-wide static objects: they exist before the entry point runs and are
// destroyed after it returns, in the reverse order of their creation.
#include <cstdint>

namespace QEL {

class Bitmap;
class CQELWinApp;
class Library;
class LayoutFrameArray;
class Oculus;
class String;
class ThreadEnvironment;
class ThreadMaterial;
class ThreadShaderCache;
class ThreadTexture;

constexpr std::int32_t kRandomTableSize = 32768;

// The framework application object and the core object.
CQELWinApp& GetWinApp();
Library& GetLibrary();

ThreadTexture& GetThreadTexture();
ThreadEnvironment& GetThreadEnvironment();
// The main window's layout frames.
LayoutFrameArray& GetLayoutFrames();
ThreadShaderCache& GetThreadShaderCache();
ThreadMaterial& GetThreadMaterial();
Oculus& GetOculus();

// What name and text getters answer when an attribute is missing.
const String& GetEmptyString();
// What image controls hand out when they hold no image.
const Bitmap& GetEmptyBitmap();

// 32768 draws of the runtime generator seeded with 11321, each over 32767. Nothing reads
// them; drawing them puts the main thread's generator at its fixed start for later calls.
const double* GetRandomTable();
// The window message id of the SpaceMouse driver, "SpaceWareMessage00".
std::uint32_t GetSpaceMouseMessage();

}  // namespace QEL
