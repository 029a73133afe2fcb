/*
 * Keeps a curve as a stored box and a list of fragments it owns, and saves, loads, copies and
 * moves it. Most work is handed on to the fragments one by one. Write and Read must keep the same
 * field order: box corners, valid flag, count, fragments. Read and CopyFrom append to the list, so
 * a caller who wants a replacement clears it first.
 */
#include "library/geometry/CustomDataCurve.h"

#include <new>

#include "library/d3d/d3d11/D3DResource.h"

namespace QEL {

CustomData* CustomDataCurve::Create() { return new (std::nothrow) CustomDataCurve; }

CustomDataCurve::~CustomDataCurve() {
  ReleaseD3DResources(resourceId);
  fragments.Clear();
}

String CustomDataCurve::GetClassName() const { return u"CustomDataCurve"; }

bool CustomDataCurve::Write(MemoryStream& stream) const {
  // Each write stands left of && ok, so it still runs after an earlier one has failed, and ok
  // remembers the failure.
  bool ok = bounds.minimum.Write(stream);
  ok = bounds.maximum.Write(stream) && ok;
  ok = stream.WriteBool(bounds.valid) && ok;
  ok = stream.WriteInt32(fragments.GetCount()) && ok;
  for (std::int32_t i = 0; i < fragments.GetCount(); ++i) ok = fragments[i]->Write(stream) && ok;
  return ok;
}

bool CustomDataCurve::Read(MemoryStream& stream) {
  if (!bounds.minimum.Read(stream) || !bounds.maximum.Read(stream) || !stream.ReadBool(bounds.valid)) return false;
  std::int32_t count = 0;
  if (!stream.ReadInt32(count)) return false;
  // Rejects a negative or impossible count before allocating anything; dividing the remaining
  // bytes avoids the overflow that multiplying a huge count could cause.
  if (count < 0 || count > stream.GetRemaining() / CurveFragment::kMinimumRecordSize) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    CurveFragment* fragment = new (std::nothrow) CurveFragment;
    if (!fragment) return false;
    if (!fragment->Read(stream)) {
      delete fragment;
      return false;
    }
    // The list owns the fragment only once Add succeeds; until then it must be deleted here.
    if (!fragments.Add(fragment)) {
      delete fragment;
      return false;
    }
  }
  return true;
}

void CustomDataCurve::CopyFrom(const CustomData& source) {
  const auto* other = dynamic_cast<const CustomDataCurve*>(&source);
  // Appending a curve to itself would never end, since the loop below reads a count that grows
  // with each Add.
  if (!other || other == this) return;
  bounds = other->bounds;
  for (std::int32_t i = 0; i < other->fragments.GetCount(); ++i) {
    CurveFragment* copy = new (std::nothrow) CurveFragment;
    if (!copy) return;
    if (!copy->Copy(*other->fragments[i]) || !fragments.Add(copy)) {
      delete copy;
      return;
    }
  }
}

CustomData* CustomDataCurve::Clone() const {
  CustomDataCurve* copy = new (std::nothrow) CustomDataCurve;
  // The new list is empty, so appending gives the same fragments in the same order; the resource
  // id stays -1.
  if (copy) copy->CopyFrom(*this);
  return copy;
}

std::int64_t CustomDataCurve::GetMemorySize() const {
  std::int64_t size = 112;
  for (std::int32_t i = 0; i < fragments.GetCount(); ++i) size += fragments[i]->GetMemorySize();
  return size;
}

BoundingBox CustomDataCurve::GetBounds(const Matrix& M) const {
  BoundingBox box;
  for (std::int32_t i = 0; i < fragments.GetCount(); ++i) {
    const BoundingBox part = fragments[i]->GetBounds(M);
    // A fragment without valid bounds is left out, so its corners cannot stretch the box.
    if (part.valid) box.Merge(part);
  }
  return box;
}

void CustomDataCurve::Transform(const Matrix& M) {
  for (std::int32_t i = 0; i < fragments.GetCount(); ++i) fragments[i]->Transform(M);
}

void CustomDataCurve::Translate(const Vector& offset) {
  for (std::int32_t i = 0; i < fragments.GetCount(); ++i) fragments[i]->Translate(offset);
}

void CustomDataCurve::SetDirty(bool dirty) { SetD3DResourcesDirty(resourceId, dirty); }

}  // namespace QEL
