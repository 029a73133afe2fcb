/*
 * Answers colour requests either from a queue of scripted answers or, once that is used up, from
 * the application's picker window.
 */
#include "library/gui/ColorPicker.h"

#include "library/gui/WindowServices.h"

namespace QEL {

namespace {

struct Script {
  Array<ColorPicker::Answer> answers;
  std::int32_t next = 0;
  Array<Color> starts;
};

// One script shared by all callers, created on first use.
Script& TheScript() {
  static Script script;
  return script;
}

}  // namespace

std::int32_t ColorPicker::Run(const Color& start, Color& chosen) {
  Script& script = TheScript();
  script.starts.Add(start);
  if (script.next >= script.answers.GetCount()) {
    // The picker writes to a local, so a cancelled run leaves the caller's colour untouched.
    Color picked = start;
    if (GetWindowServices().PickColor(start, picked) != kResultOk) return kResultCancel;
    chosen = picked;
    return kResultOk;
  }
  // Each answer is used once, in the order added; any result other than 1 is reported as cancel.
  const Answer answer = script.answers[script.next++];
  if (answer.result != kResultOk) return kResultCancel;
  chosen = answer.color;
  return kResultOk;
}

void ColorPicker::ScriptAnswer(std::int32_t result, const Color& chosen) {
  TheScript().answers.Add(Answer{result, chosen});
}

void ColorPicker::ResetScript() {
  Script& script = TheScript();
  script.answers.Clear();
  script.starts.Clear();
  script.next = 0;
}

const Array<Color>& ColorPicker::GetRunStartColors() { return TheScript().starts; }

}  // namespace QEL
