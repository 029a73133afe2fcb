#pragma once
// Data-parallel passes over a mesh's faces: the range is cut into bands that run on the
// program's job scheduler. A band must write only what belongs to its own items, and no
// pass may start from inside a job (the scheduler runs one batch at a time).
#include <cstdint>

namespace QEL {

using MeshBandWork = void (*)(void* context, std::int32_t first, std::int32_t end);

// Runs work over 0 .. count - 1; on the calling thread when the range is small or no
// scheduler is attached.
void RunMeshBands(std::int32_t count, MeshBandWork work, void* context);

template <typename Work>
void RunMeshBands(std::int32_t count, Work& work) {
  RunMeshBands(
      count, [](void* context, std::int32_t first, std::int32_t end) { (*static_cast<Work*>(context))(first, end); },
      &work);
}

}  // namespace QEL
