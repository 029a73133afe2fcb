#pragma once
// The base of the interactive tools and the per-document tool manager. The tools come with
// their own subsystem; until then a document holds only the tools added to its manager.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Rect.h"
#include "library/core/String.h"
#include "library/core/Vector.h"

namespace QEL {

class ControlView3D;
class Document;
class Window;
class WindowHost;
struct CurveControlPoint;

class Tool {
 public:
  virtual ~Tool() = default;
  // Forgets the interaction in progress.
  virtual void Reset() {}
  virtual bool IsEnabled() const { return true; }
  virtual std::int32_t GetClassId() const { return 0; }
  // True for a tool that does not want the element under the cursor highlighted.
  virtual bool RefusesHoverHighlight() const { return false; }
  // Adds the tool's gizmo to the view's frame.
  virtual void DrawGizmo(ControlView3D*) {}
  // The input a 3D view passes on while it is not navigating: points in the view's pixels,
  // delta since the last move and total since the press.
  virtual void OnLButtonDown(ControlView3D*, std::int32_t /*flags*/, const PointInt& /*point*/) {}
  virtual void OnLButtonUp(ControlView3D*, std::int32_t /*flags*/, const PointInt& /*point*/) {}
  virtual void OnMButtonDown(ControlView3D*, std::int32_t /*flags*/, const PointInt& /*point*/) {}
  virtual void OnMButtonUp(ControlView3D*, std::int32_t /*flags*/, const PointInt& /*point*/) {}
  virtual void OnMouseMove(ControlView3D*, std::int32_t /*flags*/, const PointInt& /*point*/,
                           const PointInt& /*delta*/, const PointInt& /*total*/) {}
  // The cursor id for the point; 0 the default pointer.
  virtual std::int32_t GetCursor(ControlView3D*, const PointInt& /*point*/) { return 0; }
  virtual void OnKeyDown(ControlView3D*, std::int32_t /*key*/, std::int32_t /*flags*/, bool /*repeat*/) {}
  virtual void OnKeyUp(ControlView3D*, std::int32_t /*key*/, std::int32_t /*flags*/) {}
  virtual void OnFocusLost(ControlView3D*) {}
  // The point snapped on the enabled axes, never onto the excluded control point; the point
  // itself until snapping comes with the tools.
  virtual Vector SnapPoint(ControlView3D*, const Vector& point, bool /*x*/, bool /*y*/, bool /*z*/,
                           const CurveControlPoint* /*excluded*/) {
    return point;
  }
  // What the tools manager shows: the name after its title, the host that builds the
  // tool's options panel (null: none), and the refresh of that panel while the tool works.
  virtual String GetDisplayName() const { return String(); }
  virtual WindowHost* GetPanelHost() { return nullptr; }
  virtual void UpdatePanel(Window* /*window*/) {}
};

// The select tool, as far as the editable nodes ask for it: its class id. The tools
// subsystem gives it its interaction.
class ToolSelect : public Tool {
 public:
  static constexpr std::int32_t kClassId = 0x4110;
  std::int32_t GetClassId() const override { return kClassId; }
};

class ManagerTool {
 public:
  // Makes one tool of every tool class for the document and makes the default one current.
  void CreateTools(Document* document);
  // Rebuilds the list from the document's tool objects.
  void CollectTools(Document* document);
  // The document's object store owns its tools; the manager lists them.
  void AddTool(Tool* tool);
  Tool* GetCurrentTool() const { return currentTool; }
  // Null when the document has no tool of the class.
  Tool* FindTool(std::int32_t classId) const;
  // With notify the attributes and tools managers rebuild and the tool bars and views update.
  void SetCurrentTool(Tool* tool, bool notify);
  // The filtered 3-D mouse motion of modes 2 and 3 (tx, ty, tz, rx, ry, rz). Until the tools
  // apply it, the manager keeps the last one and counts them.
  void OnSpaceMouseMotion(std::int32_t mode, const double (&values)[6]);
  std::int32_t GetSpaceMouseMotionCount() const { return spaceMouseMotions; }
  std::int32_t GetLastSpaceMouseMode() const { return lastSpaceMouseMode; }
  const double* GetLastSpaceMouseMotion() const { return lastSpaceMouseMotion; }

 private:
  Array<Tool*> tools;
  Tool* currentTool = nullptr;
  std::int32_t spaceMouseMotions = 0;
  std::int32_t lastSpaceMouseMode = 0;
  double lastSpaceMouseMotion[6] = {};
};

// The tool class a tool command selects, -1 for other commands.
std::int32_t GetToolTypeForCommand(std::int32_t commandId);

}  // namespace QEL
