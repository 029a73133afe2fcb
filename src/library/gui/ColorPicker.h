#pragma once
// The colour picker as the colour controls and the editable mesh run it: the application's
// picker window (WindowServices::PickColor). While answers are scripted, a run takes the
// next one instead; every run is recorded with the colour it started from.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"

namespace QEL {

class ColorPicker {
 public:
  static constexpr std::int32_t kResultOk = 1;
  static constexpr std::int32_t kResultCancel = 2;

  // 1 with the chosen colour in chosen; 2 with chosen left as it was.
  static std::int32_t Run(const Color& start, Color& chosen);

  struct Answer {
    std::int32_t result;
    Color color;
  };
  static void ScriptAnswer(std::int32_t result, const Color& chosen);
  // Forgets the answers not given yet and the recorded runs.
  static void ResetScript();
  // The start colours of the runs so far, oldest first.
  static const Array<Color>& GetRunStartColors();
};

}  // namespace QEL
