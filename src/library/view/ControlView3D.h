#pragma once
// What nodes and pages ask of a 3D view: its display flags, whether it collects the
// head-mounted display's pass, and its per-frame list of overlay drawings. The viewport
// answers these from its view record; until then every flag is fixed.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/core/VectorPair.h"

namespace QEL {

// One overlay drawing of a frame; kind 2 (lines) is the one the view draws.
struct ViewDrawList {
  static constexpr std::int32_t kLines = 2;

  ViewDrawList() = default;
  ViewDrawList(const ViewDrawList&) = delete;
  ViewDrawList& operator=(const ViewDrawList&) = delete;

  std::int32_t kind = kLines;
  Array<VectorPair> segments;
  Matrix matrix;
  Color color;
  double size = 1.0;
  bool dotted = false;
  bool options[2] = {false, false};
};

class ControlView3D {
 public:
  bool ShowNodeAxes() const;
  bool ShowJoints() const;
  bool ShowConstraints() const;
  bool ShowCameras() const;
  bool ShowLights() const;
  bool ShowHandles() const;
  bool IsHeadsetPass() const;

  // Takes the record; emptied at the start of every paint.
  void AddDrawList(ViewDrawList* drawing) { drawings.Add(drawing); }
  const ArrayPtr<ViewDrawList>& GetDrawLists() const { return drawings; }

 private:
  ArrayPtr<ViewDrawList> drawings;
};

}  // namespace QEL
