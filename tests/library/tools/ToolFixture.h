/*
 * Gives tool tests a small working editor driven by pixels and mouse events. ToolTest wires its
 * own document, message dispatcher and view together and into the program's global pointers, and
 * unhooks them again afterwards. Its helpers add nodes, bring the class library up to date,
 * select, choose a tool and drag; a drag paints first, then moves, presses, moves on and releases.
 * EditedMeshTest builds on that with one selected, editable mesh node. A derived SetUp has to call
 * its base first, because the later steps use the document and root made there.
 */
#pragma once
// A scene document with the real tools, unit cubes as polygon surfaces under the root, a
// Front view of 200 x 200 pixels over it and a recorder of the messages sent. The document
// averages the selected nodes' world positions into its selection centre as the scene
// document does, and counts the copies and selection announcements asked of it.
#include <cstdint>
#include <initializer_list>

#include <gtest/gtest.h>

#include "../geometry/edit/EditNodeFixture.h"
#include "library/core/ClassIds.h"
#include "library/core/PickHitList.h"
#include "library/view/PickRequest.h"
#include "library/tools/Tool.h"
#include "library/tools/ToolCreate.h"
#include "library/tools/ToolCurvePointAdd.h"
#include "library/tools/ToolCurvePointInsert.h"
#include "library/tools/ToolMove.h"
#include "library/tools/ToolPivot.h"
#include "library/tools/ToolRotate.h"
#include "library/tools/ToolScale.h"
#include "library/tools/ToolSurfaceDeformerAxis.h"
#include "library/tools/ToolSurfaceDeformerSmooth.h"
#include "library/tools/ToolSurfaceFaceTools.h"
#include "library/gui/ControlCombo.h"
#include "library/tools/ToolMath.h"
#include "platform/win32/ui/Messages.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "support/TestView.h"

namespace QEL::test {

// A node picked at its position, by points and by rectangles alike.
class PointNode : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x11F0;
  static BaseClass* Make() { return new PointNode; }
  String GetClassName() const override { return u"PointNode"; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  // A hit is reported through the result and not through the return value, which comes from the
  // base class. Without a view, result or request the test of the point is skipped, and the base
  // is still asked.
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override {
    if (view && result && request && view->HitTestPoint(*request, GetWorldPosition(), 1.0)) {
      result->AddHit(this, request->depth, request->distance);
    }
    return Node::Pick(view, result, request);
  }
};

// Runs at the start of each ToolTest, but the registry outlives a single test, so the static flag
// lets the registration happen once per process. The ids given here are the ones tests pass to
// Use, such as 0x4390 for ToolSurfaceExtrude.
inline void RegisterToolClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEditClasses();
  RegisterClass(u"PointNode", u"Point", PointNode::kClassId, -1, PointNode::Make, nullptr);
  RegisterClass(u"Tool", u"Tool", Tool::kClassId, -1, Tool::New, Tool::RegisterTemplate);
  RegisterClass(u"ToolCreate", u"Tool Create", 0x4210, 0x2000, ToolCreate::New, ToolCreate::RegisterTemplate);
  RegisterClass(u"ToolSelect", u"Tool Select", 0x4110, 0x2010, ToolSelect::New, ToolSelect::RegisterTemplate);
  RegisterClass(u"ToolPivot", u"Tool Pivot", 0x4550, 0x2021, ToolPivot::New, ToolPivot::RegisterTemplate);
  RegisterClass(u"ToolMove", u"Tool Move", 0x4120, 0x2020, ToolMove::New, ToolMove::RegisterTemplate);
  RegisterClass(u"ToolRotate", u"Tool Rotate", 0x4130, 0x2030, ToolRotate::New, ToolRotate::RegisterTemplate);
  RegisterClass(u"ToolScale", u"Tool Scale", 0x4140, 0x2040, ToolScale::New, ToolScale::RegisterTemplate);
  RegisterClass(u"ToolCurvePointAdd", u"Tool Curve Point Add", 0x4570, 0x2050, ToolCurvePointAdd::New,
                ToolCurvePointAdd::RegisterTemplate);
  RegisterClass(u"ToolCurvePointInsert", u"Tool Curve Point Insert", 0x4580, 0x2051, ToolCurvePointInsert::New,
                ToolCurvePointInsert::RegisterTemplate);
  RegisterClass(u"ToolSurfaceExtrude", u"Tool Surface Extrude", 0x4390, 0x2060, ToolSurfaceExtrude::New,
                ToolSurfaceExtrude::RegisterTemplate);
  RegisterClass(u"ToolSurfaceInset", u"Tool Surface Inset", 0x43A0, 0x2061, ToolSurfaceInset::New,
                ToolSurfaceInset::RegisterTemplate);
  RegisterClass(u"ToolSurfaceBevel", u"Tool Surface Bevel", 0x43B0, 0x2062, ToolSurfaceBevel::New,
                ToolSurfaceBevel::RegisterTemplate);
  RegisterClass(u"ToolSurfaceDeformer", u"Tool Surface Deformer", 0x4400, -1, ToolSurfaceDeformer::New,
                ToolSurfaceDeformer::RegisterTemplate);
  RegisterClass(u"ToolSurfaceDeformerBend", u"Bend", 0x4410, 0x2080, ToolSurfaceDeformerBend::New, nullptr);
  RegisterClass(u"ToolSurfaceDeformerSkew", u"Skew", 0x4420, 0x2081, ToolSurfaceDeformerSkew::New, nullptr);
  RegisterClass(u"ToolSurfaceDeformerSqueeze", u"Squeeze", 0x4430, 0x2082, ToolSurfaceDeformerSqueeze::New,
                ToolSurfaceDeformerSqueeze::RegisterTemplate);
  RegisterClass(u"ToolSurfaceDeformerStretch", u"Stretch", 0x4440, 0x2083, ToolSurfaceDeformerStretch::New,
                ToolSurfaceDeformerStretch::RegisterTemplate);
  RegisterClass(u"ToolSurfaceDeformerTaper", u"Taper", 0x4450, 0x2084, ToolSurfaceDeformerTaper::New,
                ToolSurfaceDeformerTaper::RegisterTemplate);
  RegisterClass(u"ToolSurfaceDeformerTwist", u"Twist", 0x4460, 0x2085, ToolSurfaceDeformerTwist::New, nullptr);
  RegisterClass(u"ToolSurfaceDeformerNoise", u"Noise", 0x4470, 0x2086, ToolSurfaceDeformerNoise::New,
                ToolSurfaceDeformerNoise::RegisterTemplate);
  RegisterClass(u"ToolSurfaceDeformerSmooth", u"Smooth", 0x4480, 0x2087, ToolSurfaceDeformerSmooth::New, nullptr);
}

class ToolDocument : public SceneDocument {
 public:
  ManagerTool* GetToolManager() override { return &tools; }
  // Takes the mean of the selected nodes, leaving out the root and anything that is not a node:
  // nodes at x = 0 and x = 4 give 2. The flag passed in has no effect.
  bool UpdateSelectionCenter(bool) override {
    ClassLibrary* library = GetClassLibrary();
    Vector sum;
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < library->GetSelectedCount(ClassLibrary::kSelectionNodes); ++i) {
      Node* node = Node::FromObject(library->GetSelected(ClassLibrary::kSelectionNodes, i));
      if (!node || node->IsRoot()) continue;
      const Vector p = node->GetWorldPosition();
      sum = Vector{sum.x + p.x, sum.y + p.y, sum.z + p.z, 1.0};
      ++count;
    }
    // With nothing to average, the last centre stays stored and the caller is told so; this also
    // avoids dividing by zero.
    if (count == 0) return false;
    GetAttributes()->SetVector(0x1550, Vector{sum.x / count, sum.y / count, sum.z / count, 1.0});
    return true;
  }
  // No node is duplicated. The call is counted, and a labelled command is pushed so that tests can
  // find the copy in the undo history.
  void CopySelectedObjects() override {
    ++copies;
    auto* command = new HistoryCommand(u"Object Copy");
    GetHistory()->PushUndo(command);
  }
  void AnnounceSelectionChange() override { ++announcements; }

  ManagerTool tools;
  std::int32_t copies = 0;
  std::int32_t announcements = 0;
};

class ToolTest : public ::testing::Test {
 protected:
  // The order matters: classes are registered before the document makes its root and tools, and
  // the program's pointers are set before that too, so code that looks up the current document or
  // dispatcher finds this test's objects.
  void SetUp() override {
    VirtualScreen::Reset();
    RegisterToolClasses();
    // Shared beyond this fixture, so it is paired with the Release in TearDown.
    SoftSelectionSettings::Build();
    TestProgram().currentDocument = &document;
    TestProgram().messages = &dispatcher;
    dispatcher.AddListener(&log);
    root = document.MakeRoot();
    DocumentValues().SetBool(0x1610, true);
    document.tools.CreateTools(&document);
    view.SetDocument(&document);
    view.SetProjection(ControlView3D::kFront, Vector{0, 0, 0, 1}, 10.0, 200, 200);
  }

  // Takes down what SetUp put in place while the members still exist. Keys are let go first, so
  // that a test which ended with one held does not pass it on.
  void TearDown() override {
    Hold(false, false);
    manager.Show(nullptr);
    // In this header EditedMeshTest alone adds the manager as a listener, so for other tests this
    // removes one that was not added.
    dispatcher.RemoveListener(&manager);
    dispatcher.RemoveListener(&log);
    document.tools.CollectTools(nullptr);
    // These pointers are global and the members they point to are destroyed after this method, so
    // left as they are they would dangle.
    TestProgram().messages = nullptr;
    TestProgram().currentDocument = nullptr;
    SoftSelectionSettings::Release();
  }

  // Sets both keys on each call, so Hold(true, false) also releases shift and Hold(false, false)
  // releases both.
  static void Hold(bool control, bool shift) {
    VirtualScreen::Key(VK_LCONTROL, control);
    VirtualScreen::Key(VK_LSHIFT, shift);
    VirtualScreen::Pump();
  }

  // A unit cube (0..1 on each axis before its transform) under the parent, at the position.
  Node* AddCube(const Vector& at, Node* parent = nullptr) {
    Node* node = document.Add(NodeSurfacePoly::kClassId);
    node->SetGeometry(Finished(MeshFixtures::Cube()));
    // Without a parent the cube goes directly under the root. With one, the position is relative
    // to that parent.
    Node::AddChild(parent ? parent : root, node, nullptr);
    node->GetXFormAttributes()->SetVector(Node::kTranslationId, at);
    // Marks the node as changed before the update, so that its world position follows the
    // translation just written.
    node->SetChangeFlags(0xFFFF);
    Update();
    return node;
  }

  // A group (whose children follow its transform) under the root at the position.
  Node* AddGroup(const Vector& at) {
    Node* node = document.Add(ClassId::NodeGroup);
    Node::AddChild(root, node, nullptr);
    node->GetXFormAttributes()->SetVector(Node::kTranslationId, at);
    node->SetChangeFlags(0xFFFF);
    Update();
    return node;
  }

  // The node has no geometry; a pick finds it by its position, which makes it handy for tests that
  // need one exact spot.
  Node* AddPoint(const Vector& at) {
    Node* node = document.Add(PointNode::kClassId);
    Node::AddChild(root, node, nullptr);
    node->GetXFormAttributes()->SetVector(Node::kTranslationId, at);
    node->SetChangeFlags(0xFFFF);
    Update();
    return node;
  }

  // Marking the order dirty first makes the library take in nodes that were added since its last
  // update.
  void Update() {
    document.GetClassLibrary()->SetOrderDirty();
    document.GetClassLibrary()->Update();
  }

  // Replaces the whole selection and passes no history command. An empty list clears the selection
  // but leaves the stored centre as it was, since there is nothing to average.
  void Select(std::initializer_list<Node*> nodes) {
    ClassLibrary& library = *document.GetClassLibrary();
    library.DeselectAll(ClassLibrary::kSelectionNodes, nullptr);
    for (Node* node : nodes) library.AddToSelection(ClassLibrary::kSelectionNodes, node, nullptr);
    document.UpdateSelectionCenter(true);
  }

  std::int32_t SelectedCount() { return document.GetClassLibrary()->GetSelectedCount(ClassLibrary::kSelectionNodes); }
  bool IsSelected(Node* node) { return document.GetClassLibrary()->IsSelected(ClassLibrary::kSelectionNodes, node); }

  // Makes the tool current and casts it without a check, so T has to be the class registered under
  // the id or one of its bases.
  template <typename T>
  T* Use(std::int32_t classId) {
    Tool* tool = document.tools.FindTool(classId);
    document.tools.SetCurrentTool(tool, false);
    return static_cast<T*>(tool);
  }

  // The pixel of a world point in the view.
  PointInt PixelOf(const Vector& point) {
    const Vector p = view.WorldToPixel(point);
    // Rounded to the nearest pixel, so a position can be up to half a pixel off on either axis.
    // Tests that turn pixels back into distances have to allow for that.
    return PointInt{static_cast<std::int32_t>(std::lround(p.x)), static_cast<std::int32_t>(std::lround(p.y))};
  }

  // One paint of the tool's gizmo into the view.
  void Paint() {
    // The centre is refreshed before the gizmo is drawn, so that the tool does not work from the
    // place of an earlier selection. Without a current tool nothing is drawn.
    document.UpdateSelectionCenter(false);
    if (Tool* tool = document.tools.GetCurrentTool()) tool->DrawGizmo(&view);
  }

  // A left drag from the pixel in steps; a paint before the press, as the view paints.
  void Drag(PointInt from, std::initializer_list<PointInt> steps, bool middle = false) {
    Paint();
    view.OnMouseMove(0, from);
    if (middle) {
      view.OnMouseMButtonDown(0, from);
    } else {
      view.OnMouseLButtonDown(0, from);
    }
    // A step counts from the pixel before it, not from the start: from (10, 10), the steps (5, 0)
    // and (5, 0) end at (20, 10), where the button is released.
    PointInt at = from;
    for (const PointInt& step : steps) {
      at = PointInt{at.x + step.x, at.y + step.y};
      view.OnMouseMove(0, at);
    }
    if (middle) {
      view.OnMouseMButtonUp(0, at);
    } else {
      view.OnMouseLButtonUp(0, at);
    }
  }

  Vector Translation(Node* node) { return node->GetXFormAttributes()->GetVector(Node::kTranslationId); }
  ManagerHistory& History() { return *document.GetHistory(); }
  String NewestLabel() {
    // Index 0 is the newest step. An empty history gives null, which is turned into a readable
    // text for a failed comparison.
    HistoryCommand* newest = History().GetUndo(0);
    return newest ? newest->GetLabel() : String(u"<none>");
  }
  DataContainer& DocumentValues() { return *document.GetAttributes(); }

  // Members are destroyed in reverse order, so the view goes first, while the document it points
  // to still exists.
  ToolDocument document;
  MessageDispatcher dispatcher;
  MessageLog log;
  AttributeManager manager;
  Node* root = nullptr;
  TestView view;
};

// The 2 x 2 quad patch as an editable mesh node, shown in the attribute manager while the
// document edits its vertices.
class EditedMeshTest : public ToolTest {
 protected:
  // The modes are set before the node is selected and shown, so the manager sees it as being
  // edited. Derived fixtures can switch the selection mode afterwards, as the face tools' tests
  // do.
  void SetUp() override {
    ToolTest::SetUp();
    dispatcher.AddListener(&manager);
    DocumentValues().SetInt32(Tool::kEditModeId, 2);
    DocumentValues().SetInt32(NodeSurfacePolyEdit::kDocumentSelectionModeId, 1);
    node = NodeSurfacePolyEdit::FromObject(document.Add(NodeSurfacePolyEdit::kClassId));
    node->SetGeometry(Finished(MeshFixtures::Grid2x2()));
    node->EvaluateGeometry(false);
    Node::AddChild(root, node, nullptr);
    node->SetChangeFlags(0xFFFF);
    Update();
    Select({node});
    manager.Show(node);
    // Borrowed from the node, which keeps owning it. A test that undoes a step has to ask for it
    // again before reading positions.
    mesh = node->GetEditMesh();
  }
  // Gives the listed points their weights and sets the rest to zero. The selected flag goes on
  // from a weight of 1 upwards, so 0.25 leaves a point partly affected but not selected. The
  // centre and normal are not updated here.
  void Weigh(std::initializer_list<std::pair<int, float>> weights) {
    for (std::int32_t i = 0; i < mesh->GetVertices().GetCount(); ++i) {
      mesh->GetVertices()[i].weight = 0.0f;
      mesh->GetVertices()[i].flags &= ~MeshFlags::kSelected;
    }
    for (const auto& [index, weight] : weights) {
      mesh->GetVertices()[index].weight = weight;
      if (weight >= 1.0f) mesh->GetVertices()[index].flags |= MeshFlags::kSelected;
    }
    node->UpdateSelectionCounts();
  }
  // Channel 0 holds the point positions. A copy is returned, so a value kept from before a change
  // can be compared with a later one.
  Vector Position(int i) { return mesh->GetChannel(0)->values[i]; }

  NodeSurfacePolyEdit* node = nullptr;
  CustomDataSurfacePoly* mesh = nullptr;
};

}  // namespace QEL::test
