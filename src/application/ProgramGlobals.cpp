#include "application/ProgramGlobals.h"

#include <new>

#include "application/Application.h"
#include "application/CommandHandler.h"
#include "application/Library.h"
#include "application/Shortcut.h"
#include "application/exchange/HoloLensExport.h"
#include "library/core/Array.h"
#include "library/core/MemoryStream.h"
#include "library/core/String.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/d3d/d3d11/Oculus.h"
#include "library/d3d/d3d11/ShaderCache.h"
#include "library/d3d/d3d11/ThreadShaderCache.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomData.h"
#include "library/data/LinkRegistry.h"
#include "library/gui/FrameLayout.h"
#include "library/gui/Window.h"
#include "library/image/Bitmap.h"
#include "library/renderer/ThreadRender.h"
#include "library/shading/PreviewThreads.h"
#include "library/view/SpaceMouse.h"
#include "platform/win32/Threads.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

// The application objects only keep the core object's address while they are made.
struct ApplicationObjects {
  ApplicationObjects() : application(&GetLibrary()) {}
  QELMyApp application;
};

// The compiled-shader cache list: shut-down clears it, and the exit clears what a program that
// ended early left in it.
struct ShaderCacheListEntry {
  ShaderCacheListEntry() = default;
  ~ShaderCacheListEntry() { ClearShaderCache(); }
  ShaderCacheListEntry(const ShaderCacheListEntry&) = delete;
  ShaderCacheListEntry& operator=(const ShaderCacheListEntry&) = delete;
};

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

// At exit the tables go first, then the windows still listed: each is unlinked before it
// is deleted, since a window's destructor unregisters it from this same list.
struct OpenWindowsAndShortcuts {
  OpenWindowsAndShortcuts() = default;
  OpenWindowsAndShortcuts(const OpenWindowsAndShortcuts&) = delete;
  OpenWindowsAndShortcuts& operator=(const OpenWindowsAndShortcuts&) = delete;
  ~OpenWindowsAndShortcuts() {
    store.ClearShortcutGroups();
    store.ClearContainers();
    while (ListPtr<Window>::Node* head = windows.GetHead()) {
      Window* window = head->item;
      windows.Remove(window);
      delete window;
    }
  }

  ListPtr<Window> windows;
  DataContainerStore store;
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

// In the order of creation.
ApplicationObjects applicationObjects;
Library library;
D3DResourceRegistryEntry d3dResourceRegistry;
ThreadTexture threadTexture;
ClassRegistryEntry classRegistry;
OpenWindowsAndShortcuts openWindowsAndShortcuts;
ThreadEnvironment threadEnvironment;
LinkFactoriesEntry linkFactories;
LayoutFrameArray layoutFrames;
ThreadShaderCache threadShaderCache;
ThreadMaterial threadMaterial;
// The headset lives with the engine; made here, it is destroyed in this order all the same.
struct HeadsetEntry {
  HeadsetEntry() { GetOculus(); }
} headset;
CustomDataRegistryEntry customDataRegistry;
ShaderCacheListEntry shaderCacheList;
SpaceMouseMessage spaceMouseMessage;
CommandHandler commandHandler;
EmptyValues firstEmptyValues;
EmptyValues secondEmptyValues;
RandomTable randomTable;
SpaceMouse spaceMouse;
ThreadExportHoloLens threadExportHoloLens;
ThreadRender threadRender;

}  // namespace

CQELWinApp& GetWinApp() { return applicationObjects.application.GetWinApp(); }
Library& GetLibrary() { return library; }
ThreadTexture& GetThreadTexture() { return threadTexture; }
ListPtr<Window>& GetOpenWindows() { return openWindowsAndShortcuts.windows; }
DataContainerStore& GetShortcutStore() { return openWindowsAndShortcuts.store; }
ThreadEnvironment& GetThreadEnvironment() { return threadEnvironment; }
LayoutFrameArray& GetLayoutFrames() { return layoutFrames; }
ThreadShaderCache& GetThreadShaderCache() { return threadShaderCache; }
ThreadMaterial& GetThreadMaterial() { return threadMaterial; }
ThreadRender& GetThreadRender() { return threadRender; }
ThreadExportHoloLens& GetThreadExportHoloLens() { return threadExportHoloLens; }
const String& GetEmptyString() { return secondEmptyValues.text; }
const Bitmap& GetEmptyBitmap() { return firstEmptyValues.bitmap; }

const double* GetRandomTable() { return randomTable.values; }

std::uint32_t GetSpaceMouseMessage() { return spaceMouseMessage.id; }
SpaceMouse& GetSpaceMouse() { return spaceMouse; }

CommandHandler& GetCommandHandler() { return commandHandler; }

}  // namespace QEL
