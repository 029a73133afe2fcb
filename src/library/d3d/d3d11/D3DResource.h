#pragma once
// GPU resources of document objects and the program-wide registry that keeps them: a
// resource id names the list of one object's resources, one per engine. The registry is
// shared by the user-interface and the render thread; every operation on it and every id
// allocation runs under one lock.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/List.h"

namespace QEL {

class BaseClass;
class D3D11Engine;
class Document;

class D3DResource {
 public:
  enum Kind : std::int32_t {
    KindSurface = 2,
    KindSurfaceEdit = 3,
    KindCurve = 4,
    KindCurveEdit = 5,
    KindGizmo = 6,
    KindLight = 7,
    KindMaterial = 8,
    KindTexture = 9,
    KindEnvironment = 10,
  };

  D3DResource(D3D11Engine* engine, std::int32_t kind, std::int32_t engineId)
      : engine(engine), kind(kind), engineId(engineId) {}
  D3DResource(const D3DResource&) = delete;
  D3DResource& operator=(const D3DResource&) = delete;
  virtual ~D3DResource() = default;

  virtual bool Rebuild(Document*) { return true; }
  // Draw commands naming the old material resource id name the new one; only surfaces
  // keep such commands.
  virtual void ReplaceMaterialId(std::int32_t, std::int32_t) {}
  // Hands a cube resource's pixels to the probe that owns it; false for every other resource.
  virtual bool ReadBackCube(BaseClass*) { return false; }

  D3D11Engine* GetEngine() const { return engine; }
  std::int32_t GetKind() const { return kind; }
  std::int32_t GetEngineId() const { return engineId; }
  bool IsDirty() const { return dirty != 0; }
  void SetDirty(bool on) { dirty = on ? 1 : 0; }

 protected:
  D3D11Engine* engine;
  std::int32_t kind;
  std::int32_t engineId;
  std::uint8_t dirty = 0;
};

class D3D11Resource : public D3DResource {
 public:
  using D3DResource::D3DResource;
};

// Holds at most one resource per engine id.
class D3DResourceList {
 public:
  D3DResourceList() = default;
  D3DResourceList(const D3DResourceList&) = delete;
  D3DResourceList& operator=(const D3DResourceList&) = delete;

  void Add(D3DResource* resource) { resources.Add(resource); }
  // The first resource of that engine, else null.
  D3DResource* FindForEngine(std::int32_t engineId) const;
  // True at once for a negative id; otherwise deletes the last resource of that engine.
  bool DeleteForEngine(std::int32_t engineId);
  void DeleteAll() { resources.Clear(); }

  const ListPtr<D3DResource>& GetResources() const { return resources; }
  std::int32_t GetResourceId() const { return resourceId; }
  void SetResourceId(std::int32_t id) { resourceId = id; }

 private:
  ListPtr<D3DResource> resources;
  std::int32_t resourceId = -1;
};

// The start-up entry of the program globals: the registry with its 37 empty slots and the
// id counter at 0.
void CreateD3DResourceRegistry();
// The at-exit entry: empties the slots (the lists were released by their owners before).
void FreeD3DResourceRegistry();

// Null for a negative or unregistered id.
D3DResourceList* FindD3DResources(std::int32_t id);
// A new empty list under the next id of the counter; null when it cannot be stored.
D3DResourceList* RegisterD3DResourceList();
// True for a negative id (nothing done), false for an unregistered one; otherwise deletes
// the list with its resources.
bool ReleaseD3DResources(std::int32_t id);
void SetD3DResourcesDirty(std::int32_t id, bool dirty);
// Deletes every resource of that engine id from every list, under the registry's lock, so
// that another thread releasing its lists meanwhile is not in the way.
void DeleteD3DResourcesOfEngine(std::int32_t engineId);
// Calls visit for every resource of every list in slot order, under the registry's lock.
void VisitD3DResources(void (*visit)(D3DResource& resource, void* context), void* context);
// Every registered list in slot order; the lists stay owned by the registry.
bool GetAllD3DResourceLists(Array<D3DResourceList*>& lists);

}  // namespace QEL
