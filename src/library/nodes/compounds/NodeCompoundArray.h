#pragma once
// What the three arrays share: copies of the node bound to their source object, placed by
// class attributes that may be animated, a noise set for their jitter, and Make Editable.
#include <cstdint>
#include <initializer_list>

#include "library/nodes/compounds/NodeCompound.h"

namespace QEL {

struct NoiseParameters;

class NodeCompoundArray : public NodeCompound {
 public:
  // However the counts multiply, one array makes no more copied nodes and faces than these,
  // so that a small scene cannot ask for millions of them.
  static constexpr std::int32_t kMaximumCopies = 20000;
  static constexpr std::int64_t kMaximumCopiedFaces = 10000000;

  // The copies the array may make of the source: kMaximumCopies, fewer when the nodes or
  // the faces of the source, its children and its generated nodes, times the copies, would
  // pass kMaximumCopies or kMaximumCopiedFaces; at least 1.
  static std::int32_t GetCopyLimit(Node* source);

  // Whether the class attributes hold animation keys.
  bool IsGeometryAnimated() override;
  bool HasEditableGeometry() const override;
  Node* GetSourceObject() override;

 protected:
  // The container of the "Noise" template's defaults under the id of the class container.
  bool InitNoiseContainer(std::int32_t noiseId);
  // Noise parameters from the container under the id in the class container, all zero
  // without it; null when out of memory. The caller deletes them.
  NoiseParameters* NewNoiseParameters(std::int32_t noiseId) const;
  static void AddEdits(Dialog& dialog, Control* parent, std::initializer_list<std::int32_t> attributeIds);
  // The list of copies for count placements: the existing copies reset to the source's
  // X-Form when they can be kept, else fresh copies. False when none could be made.
  bool PrepareCopies(std::int32_t count, Node* source, bool rebuild);
};

}  // namespace QEL
