/*
 * Answers modal colour picks from a single script shared by all instances. A run logs its start
 * colour, uses up one queued answer and changes the stored colour only on OK.
 */
#include "library/gui/WindowColorSelect.h"

namespace QEL {

namespace {

struct Script {
  Array<WindowColorSelect::Answer> answers;
  std::int32_t next = 0;
  Array<Color> starts;
};

Script& TheScript() {
  static Script script;
  return script;
}

}  // namespace

WindowColorSelect::WindowColorSelect(const Color& start) : color(start) {}

std::int32_t WindowColorSelect::RunModalLoop() {
  Script& script = TheScript();
  // Logged before the script is checked, so a run that finds no answer is recorded too.
  script.starts.Add(color);
  if (script.next >= script.answers.GetCount()) return kResultCancel;
  const Answer answer = script.answers[script.next++];
  if (answer.result == kResultOk) color = answer.color;
  return answer.result == kResultOk ? kResultOk : kResultCancel;
}

void WindowColorSelect::ScriptAnswer(std::int32_t result, const Color& chosen) {
  TheScript().answers.Add(Answer{result, chosen});
}

void WindowColorSelect::ResetScript() {
  Script& script = TheScript();
  script.answers.Clear();
  script.starts.Clear();
  script.next = 0;
}

const Array<Color>& WindowColorSelect::GetRunStartColors() { return TheScript().starts; }

}  // namespace QEL
