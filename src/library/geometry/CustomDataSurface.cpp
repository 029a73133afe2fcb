/*
 * Holds what surface payloads share: a bounding box, a list of distinct object ids and a renderer
 * resource id. CopyFrom passes through CopyBaseFrom, which derived classes call too. The resource
 * id is neither written nor copied, since each object's destructor releases the resources under
 * its own id.
 */
#include "library/geometry/CustomDataSurface.h"

#include <new>

#include "library/d3d/d3d11/D3DResource.h"

namespace QEL {

CustomData* CustomDataSurface::Create() { return new (std::nothrow) CustomDataSurface; }

CustomDataSurface::~CustomDataSurface() { ReleaseD3DResources(resourceId); }

String CustomDataSurface::GetClassName() const { return u"CustomDataSurface"; }

bool CustomDataSurface::Write(MemoryStream& stream) const {
  bool ok = bounds.minimum.Write(stream);
  ok = bounds.maximum.Write(stream) && ok;
  ok = stream.WriteBool(bounds.valid) && ok;
  return objectIds.Write(stream) && ok;
}

bool CustomDataSurface::Read(MemoryStream& stream) {
  // Reads in the order Write used and stops at the first failure, leaving the fields already read
  // changed.
  return bounds.minimum.Read(stream) && bounds.maximum.Read(stream) && stream.ReadBool(bounds.valid) &&
         objectIds.Read(stream);
}

void CustomDataSurface::CopyBaseFrom(const CustomDataSurface& source) {
  bounds = source.bounds;
  if (&source != this) objectIds.Assign(source.objectIds);
}

void CustomDataSurface::CopyFrom(const CustomData& source) {
  if (const auto* surface = dynamic_cast<const CustomDataSurface*>(&source)) CopyBaseFrom(*surface);
}

CustomData* CustomDataSurface::Clone() const {
  CustomDataSurface* copy = new (std::nothrow) CustomDataSurface;
  if (copy) copy->CopyFrom(*this);
  return copy;
}

void CustomDataSurface::Transform(const Matrix& M) {
  // Invalid bounds hold only placeholder corners, so they are not moved.
  if (bounds.valid) bounds.Transform(M);
}

bool CustomDataSurface::AddObjectId(std::int32_t id) {
  for (std::int32_t i = 0; i < objectIds.GetCount(); ++i) {
    // An id already listed counts as success; false means only that Add failed.
    if (objectIds[i] == id) return true;
  }
  return objectIds.Add(id);
}

void CustomDataSurface::SetDirty(bool dirty) { SetD3DResourcesDirty(resourceId, dirty); }

}  // namespace QEL
