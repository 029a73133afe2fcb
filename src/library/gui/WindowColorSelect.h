#pragma once
// The colour picker: made by the caller with a start colour and run modally; OK (command
// 0x1060) answers 1 and leaves the chosen colour, Cancel (0x1070) answers 2. The caller
// deletes it afterwards. Until the application windows exist, a modal run answers from a
// script of answers, in order, and Cancel when the script is empty; every run is recorded
// with the colour it started from.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/gui/Window.h"

namespace QEL {

class WindowColorSelect : public Window {
 public:
  static constexpr std::int32_t kResultOk = 1;
  static constexpr std::int32_t kResultCancel = 2;
  static constexpr std::int32_t kCommandOk = 0x1060;
  static constexpr std::int32_t kCommandCancel = 0x1070;

  explicit WindowColorSelect(const Color& start);

  String GetClassName() const override { return u"WindowColorSelect"; }
  std::int32_t RunModalLoop() override;
  // The start colour until a run ends with OK.
  const Color& GetColor() const { return color; }

  struct Answer {
    std::int32_t result;
    Color color;
  };
  static void ScriptAnswer(std::int32_t result, const Color& chosen);
  // Forgets the answers not given yet and the recorded runs.
  static void ResetScript();
  // The start colours of the runs so far, oldest first.
  static const Array<Color>& GetRunStartColors();

 private:
  Color color;
};

}  // namespace QEL
