#include "application/ProgramGlobals.h"

#include <new>

#include "application/Application.h"
#include "application/Library.h"
#include "library/core/Array.h"
#include "library/core/MemoryStream.h"
#include "library/core/String.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/d3d/d3d11/Oculus.h"
#include "library/d3d/d3d11/ThreadShaderCache.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomData.h"
#include "library/data/LinkRegistry.h"
#include "library/gui/FrameLayout.h"
#include "library/image/Bitmap.h"
#include "library/shading/PreviewThreads.h"
#include "platform/win32/Threads.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

// The application objects only keep the core object's address while they are made.
struct ApplicationObjects {
  ApplicationObjects() : application(&GetLibrary()) {}
  QELMyApp application;
};

// Holds no thread and frees nothing until the renderer starts the HoloLens export.
struct ThreadExportHoloLens {};

// The static empty values of one unit.
struct EmptyValues {
  Array<std::uint8_t> array;
  MemoryStream buffer;
  String text;
  Bitmap bitmap;
};

// Each registry keeps its storage in a static of its own unit; touching it here creates
// that storage first, so that it is destroyed after the entry that clears it.
struct ClassRegistryEntry {
  ClassRegistryEntry() { GetClassInfoCount(); }
  ~ClassRegistryEntry() { ClearClassRegistry(); }
};

// The GPU resources of every object and engine, with the id counter from 0.
struct D3DResourceRegistryEntry {
  D3DResourceRegistryEntry() { CreateD3DResourceRegistry(); }
  ~D3DResourceRegistryEntry() { FreeD3DResourceRegistry(); }
  D3DResourceRegistryEntry(const D3DResourceRegistryEntry&) = delete;
  D3DResourceRegistryEntry& operator=(const D3DResourceRegistryEntry&) = delete;
};

struct LinkFactoriesEntry {
  LinkFactoriesEntry() { FindLinkFactory(0); }
  ~LinkFactoriesEntry() { ClearLinkFactories(); }
};

struct CustomDataRegistryEntry {
  CustomDataRegistryEntry() { GetCustomDataCount(); }
  ~CustomDataRegistryEntry() { ClearCustomDataRegistry(); }
};

struct SpaceMouseMessage {
  UINT id = RegisterWindowMessageW(u"SpaceWareMessage00");
};

struct RandomTable {
  RandomTable() {
    values = new (std::nothrow) double[kRandomTableSize];
    CrtSrand(11321);
    for (std::int32_t i = 0; i < kRandomTableSize; ++i) {
      const double value = CrtRand() / 32767.0;
      if (values) values[i] = value;
    }
  }
  ~RandomTable() { delete[] values; }
  RandomTable(const RandomTable&) = delete;
  RandomTable& operator=(const RandomTable&) = delete;

  double* values = nullptr;
};

// In the order of creation; the entries of later subsystems (the shortcut
// store, the shader caches, the command handler, the SpaceMouse device, the render
// thread) join them when those subsystems exist.
ApplicationObjects applicationObjects;
Library library;
D3DResourceRegistryEntry d3dResourceRegistry;
ThreadTexture threadTexture;
ClassRegistryEntry classRegistry;
ThreadEnvironment threadEnvironment;
LinkFactoriesEntry linkFactories;
LayoutFrameArray layoutFrames;
ThreadShaderCache threadShaderCache;
ThreadMaterial threadMaterial;
Oculus oculus;
CustomDataRegistryEntry customDataRegistry;
SpaceMouseMessage spaceMouseMessage;
EmptyValues firstEmptyValues;
EmptyValues secondEmptyValues;
RandomTable randomTable;
[[maybe_unused]] ThreadExportHoloLens threadExportHoloLens;

}  // namespace

CQELWinApp& GetWinApp() { return applicationObjects.application.GetWinApp(); }
Library& GetLibrary() { return library; }
ThreadTexture& GetThreadTexture() { return threadTexture; }
ThreadEnvironment& GetThreadEnvironment() { return threadEnvironment; }
LayoutFrameArray& GetLayoutFrames() { return layoutFrames; }
ThreadShaderCache& GetThreadShaderCache() { return threadShaderCache; }
ThreadMaterial& GetThreadMaterial() { return threadMaterial; }
Oculus& GetOculus() { return oculus; }
const String& GetEmptyString() { return secondEmptyValues.text; }
const Bitmap& GetEmptyBitmap() { return firstEmptyValues.bitmap; }

const double* GetRandomTable() { return randomTable.values; }

std::uint32_t GetSpaceMouseMessage() { return spaceMouseMessage.id; }

}  // namespace QEL
