/*
 * Shares one font handle among copies through a counted block on the heap. Copying joins the
 * source's block and drops the old one; setting a handle starts a new block, so other holders keep
 * the previous font.
 */
#include "library/data/CustomDataFont.h"

#include <atomic>
#include <new>

#include "platform/gdi/Gdi.h"

namespace QEL {

// Render and export copies of a document may be destroyed on their own threads.
struct CustomDataFont::SharedHandle {
  HFONT handle = nullptr;
  std::atomic<std::int32_t> holders{1};
};

CustomData* CustomDataFont::Create() { return new (std::nothrow) CustomDataFont; }

CustomDataFont::~CustomDataFont() { Release(); }

String CustomDataFont::GetClassName() const { return u"CustomDataFont"; }

void CustomDataFont::CopyFrom(const CustomData& source) {
  if (&source == this || source.GetClassId() != kClassId) return;
  SharedHandle* other = static_cast<const CustomDataFont&>(source).shared;
  if (other == shared) return;
  Release();
  // Relaxed order is enough, because the source's own hold keeps the block alive meanwhile.
  if (other) other->holders.fetch_add(1, std::memory_order_relaxed);
  shared = other;
}

CustomData* CustomDataFont::Clone() const {
  CustomData* copy = Create();
  if (copy) copy->CopyFrom(*this);
  return copy;
}

HFONT__* CustomDataFont::GetHandle() const { return shared ? shared->handle : nullptr; }

bool CustomDataFont::SetHandle(HFONT__* handle) {
  // Releasing first would delete the very font that is being set again.
  if (handle && handle == GetHandle()) return true;
  Release();
  if (!handle) return true;
  shared = new (std::nothrow) SharedHandle;
  if (!shared) {
    // The handle was handed over with the call, so it is deleted even on failure.
    DeleteObject(handle);
    return false;
  }
  shared->handle = handle;
  return true;
}

void CustomDataFont::Release() {
  if (!shared) return;
  // fetch_sub returns the count before the drop, so 1 marks the last holder. The acquire-release
  // order makes the other holders' earlier accesses finish before the deletion.
  if (shared->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    DeleteObject(shared->handle);
    delete shared;
  }
  shared = nullptr;
}

}  // namespace QEL
