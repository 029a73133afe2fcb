/*
 * Wires a document, a tool and a view together so that view tests can send input and read back
 * what happened. The fixture makes the document current, adds record 0 and a root, selects the
 * recording tool, and only then binds the view to record 0. Tests change the view through that
 * record and read the logs kept by the tool and the view.
 */
#pragma once
// A scene document with view records and a tool manager, a tool that records what the view
// hands it, and a view over the document's first view that records its cursor and context
// menu.
#include <cstdint>
#include <string>
#include <vector>

#include "../nodes/NodeTestFixture.h"
#include "library/data/CustomDataView.h"
#include "library/tools/Tool.h"
#include "support/TestView.h"

namespace QEL::test {

class ViewDocument : public SceneDocument {
 public:
  ManagerTool* GetToolManager() override { return &tools; }
  // A view record with the default values at the index of the views array.
  CustomDataView* AddView(std::int32_t index) {
    // Create hands back a base pointer, hence the cast. The defaults are set before the record is
    // attached to the array item.
    auto* view = static_cast<CustomDataView*>(CustomDataView::Create());
    view->InitDefaultAttributes();
    GetAttributes()->GetOrAddArrayItem(kViewsId, index)->SetCustomData(view);
    return view;
  }
  ManagerTool tools;
};

// Appends one fixed word per handler call and drops the arguments, so tests compare the order of
// events. GetCursor leaves no entry.
class RecordingTool : public Tool {
 public:
  void OnLButtonDown(ControlView3D*, std::int32_t, const PointInt&) override { calls.push_back("left down"); }
  void OnLButtonUp(ControlView3D*, std::int32_t, const PointInt&) override { calls.push_back("left up"); }
  void OnMButtonDown(ControlView3D*, std::int32_t, const PointInt&) override { calls.push_back("middle down"); }
  void OnMButtonUp(ControlView3D*, std::int32_t, const PointInt&) override { calls.push_back("middle up"); }
  void OnMouseMove(ControlView3D*, std::int32_t, const PointInt&, const PointInt&, const PointInt&) override {
    calls.push_back("move");
  }
  std::int32_t GetCursor(ControlView3D*, const PointInt&) override { return cursor; }
  void OnKeyDown(ControlView3D*, std::int32_t, std::int32_t, bool) override { calls.push_back("key down"); }
  void OnKeyUp(ControlView3D*, std::int32_t, std::int32_t) override { calls.push_back("key up"); }
  void OnFocusLost(ControlView3D*) override { calls.push_back("focus lost"); }
  void DrawGizmo(ControlView3D*) override { calls.push_back("gizmo"); }

  std::vector<std::string> calls;
  // Differs from the view's initial -100, so a test can tell that the view took its cursor from
  // the tool.
  std::int32_t cursor = 7;
};

// Each navigation override logs its step first and then calls TestView, so the real motion still
// runs.
class RecordingView : public TestView {
 public:
  void SetCursorId(std::int32_t cursorId) override {
    TestView::SetCursorId(cursorId);
    // An id of -1 is passed on but not stored, so the field keeps the last actual cursor.
    if (cursorId != -1) cursor = cursorId;
  }
  bool NotifyContextMenu(const PointInt& screenPoint) override {
    // Reports the menu as handled without calling the base class.
    menus.push_back(screenPoint);
    return true;
  }
  void NavigatePan(const PointInt& delta, const PointInt& total) override {
    // Logs the step since the last move; the running total is only passed on.
    moves.push_back({'p', delta.x, delta.y});
    TestView::NavigatePan(delta, total);
  }
  void NavigateZoom(const PointInt& delta, const PointInt& total) override {
    moves.push_back({'z', delta.x, delta.y});
    TestView::NavigateZoom(delta, total);
  }
  void NavigateDolly(const PointInt& delta, const PointInt& total) override {
    moves.push_back({'d', delta.x, delta.y});
    TestView::NavigateDolly(delta, total);
  }
  void NavigateRotate(const PointInt& delta, const PointInt& total) override {
    moves.push_back({'r', delta.x, delta.y});
    TestView::NavigateRotate(delta, total);
  }
  void NavigateLook(const PointInt& delta, const PointInt& total) override {
    moves.push_back({'l', delta.x, delta.y});
    TestView::NavigateLook(delta, total);
  }

  struct Move {
    char operation;
    std::int32_t dx, dy;
    bool operator==(const Move&) const = default;
  };
  // Stays at -100 until a cursor other than -1 is set.
  std::int32_t cursor = -100;
  std::vector<PointInt> menus;
  std::vector<Move> moves;
};

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterNodeClasses();
    // Must come before UseDocumentView, which is given an index and no document.
    TestProgram().currentDocument = &document;
    record = document.AddView(0);
    root = document.MakeRoot();
    document.tools.AddTool(&tool);
    document.tools.SetCurrentTool(&tool, false);
    view.UseDocumentView(0);
    view.SetRect(0, 0, 320, 240);
  }
  // The program object outlives the fixture, so its pointer to the document member has to be
  // cleared before that member is destroyed.
  void TearDown() override { TestProgram().currentDocument = nullptr; }

  DataContainer& Values() { return *record->GetAttributes(); }
  // Writes to the record and not to the view, so a test can switch the kind after SetUp.
  void SetKind(std::int32_t kind) { Values().SetInt32(CustomDataView::kViewTypeId, kind); }

  // Declared before the view, so it is destroyed after it.
  ViewDocument document;
  CustomDataView* record = nullptr;
  Node* root = nullptr;
  RecordingTool tool;
  RecordingView view;
};

}  // namespace QEL::test
