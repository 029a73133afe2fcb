/*
 * Creates line batches and passes their ownership to a list; when memory runs out, a batch is
 * dropped, not leaked.
 */
#include "library/view/ViewLineBatch.h"

#include <new>

namespace QEL {

ViewLineBatch* NewLineBatch(const Color& color) {
  auto* batch = new (std::nothrow) ViewLineBatch;
  if (batch) batch->color = color;
  return batch;
}

void AppendLineBatch(ArrayPtr<ViewLineBatch>& batches, ViewLineBatch* batch) {
  if (batch && !batches.Add(batch)) delete batch;
}

}  // namespace QEL
