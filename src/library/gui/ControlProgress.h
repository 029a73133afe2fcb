#pragma once
// The small display controls of attribute panels: a progress bar over a Float64 fraction, an
// etched separator line, a preview of a text in a bound font and a numbered task list.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"
#include "library/gui/Control.h"

namespace QEL {

class ControlProgress : public Control {
 public:
  explicit ControlProgress(Window* window) : Control(window) {}

  String GetClassName() const override { return u"ControlProgress"; }
  std::int32_t GetControlType() const override { return kTypeProgress; }

  // The whole percent the bound fraction shows, saturated to 0 .. 100; 0 for a value that is
  // not a Float64 or not a number.
  std::int32_t GetPercent() const;

  void Paint(DrawContext& context) override;
};

class ControlSeparator : public Control {
 public:
  static constexpr std::int32_t kHorizontal = 0;
  static constexpr std::int32_t kVertical = 1;

  explicit ControlSeparator(Window* window) : Control(window) {}

  String GetClassName() const override { return u"ControlSeparator"; }
  std::int32_t GetControlType() const override { return kTypeSeparator; }

  void SetOrientation(std::int32_t value) { orientation = value; }
  std::int32_t GetOrientation() const { return orientation; }

  void Paint(DrawContext& context) override;

 private:
  std::int32_t orientation = kHorizontal;
};

class ControlFont : public Control {
 public:
  explicit ControlFont(Window* window) : Control(window) {}

  String GetClassName() const override { return u"ControlFont"; }
  std::int32_t GetControlType() const override { return kTypeFont; }

  void Paint(DrawContext& context) override;
};

class ControlTasks : public Control {
 public:
  explicit ControlTasks(Window* window) : Control(window) {}

  String GetClassName() const override { return u"ControlTasks"; }
  std::int32_t GetControlType() const override { return kTypeTasks; }
  // With no height set: 8 plus each task's line height + 2, measured in the window.
  std::int32_t GetHeight() const override;

  void AddTask(const String& task);
  void ClearTasks() { tasks.DeleteAll(); }
  std::int32_t GetTaskCount() const { return tasks.GetCount(); }
  void SetCurrentTask(std::int32_t index) { currentTask = index; }
  std::int32_t GetCurrentTask() const { return currentTask; }

  void Paint(DrawContext& context) override;
  void OnWindowCreated(Window* created) override;
  void SetValue(std::int64_t value) override;

 private:
  // The number, ". " and the task.
  String GetLine(std::int32_t index) const;

  ArrayPtr<String> tasks;
  std::int32_t currentTask = 0;
};

}  // namespace QEL
