#include "library/data/NodeQueries.h"

namespace QEL {

namespace {

const NodeQueries* installed = nullptr;

}  // namespace

void SetNodeQueries(const NodeQueries* queries) { installed = queries; }

const NodeQueries* GetNodeQueries() { return installed; }

}  // namespace QEL
