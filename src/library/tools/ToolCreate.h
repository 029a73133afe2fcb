#pragma once
// The create tool: a left press makes an object by the document's create command at the
// point under the mouse, then the object's handle list sizes it phase by phase: the first
// phase while the button is held, each later one by moving the mouse after a release, with
// the view holding the mouse capture between phases. After the last phase the pivot moves
// to the centre of the bounds. The creation is one undo step, the create command's.
//
// One creation runs in the whole program at a time. It remembers its document, tool and
// object id and ends (steps freed, capture released, the object left as far as it was made)
// as soon as any of them is gone or changed: on undo and redo, when the tool stops being
// current, when its document stops being the current one or the object is no longer there.
#include <cstdint>

#include "library/tools/Tool.h"

namespace QEL {

class ControlTasks;
struct InteractiveCreation;

class ToolCreate : public Tool {
 public:
  static constexpr std::int32_t kClassId = 0x4210;
  static constexpr std::int32_t kTasksId = 0x3000;
  static constexpr std::int32_t kGroupCaptionId = 0x3A00;
  // Document attribute: the command whose object the tool creates.
  static constexpr std::int32_t kCreateCommandId = 0x1300;
  static constexpr std::int32_t kDefaultCreateCommand = 4624;

  static BaseClass* New();
  static bool RegisterTemplate();
  static const AttributeTemplate* FindTemplate();
  // Ends the creation in progress where it stands; nothing when none runs.
  static void EndCreation(InteractiveCreation& creation);
  // The program's creation when it runs and is still sound, else null (a stale one ends).
  static InteractiveCreation* GetRunningCreation();

  ~ToolCreate() override;

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool Init() override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // Fills the task list of the panel; the coordinate-system combo as the base does.
  bool GetListColumns(Control* control) override;
  // One task per phase of the running creation, its current phase highlighted; none
  // without a creation.
  void FillTasks(ControlTasks& tasks) const;

  void SetActive(bool on) override;
  String GetToolTitle() const override;
  std::int32_t GetHoverCursor(ControlView3D* view, const PointInt& point) override;
  std::int32_t GetDragCursor(ControlView3D* view, const PointInt& point) override;
  void OnFocusLost(ControlView3D* view) override;
  void OnLButtonDown(ControlView3D* view, std::int32_t flags, const PointInt& point) override;
  void OnLButtonUp(ControlView3D* view, std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(ControlView3D* view, std::int32_t flags, const PointInt& point, const PointInt& delta,
                   const PointInt& total) override;

  // The two measures of the mouse against the anchor in world units, by the view's kind;
  // false when the view gives no finite points (a zero zoom read from a scene).
  static bool MeasureDrag(ControlView3D& view, const PointInt& anchor, const PointInt& point, double& first,
                          double& second);

 private:
  // The running creation when it belongs to this tool.
  InteractiveCreation* GetOwnCreation() const;

  PointInt anchor;
};

}  // namespace QEL
