// Tool attributes, snap modes and grid settings as a damaged scene or settings file leaves
// them: every interaction still ends with finite values in every node and tool.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "../ToolFixture.h"
#include "library/gui/Dialog.h"

namespace QEL::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Includes w, so a damaged fourth component is found as well.
bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w); }

// Every double and vector of the container and its sub-containers is finite, but for a value
// that no one reads there.
bool AllFinite(const DataContainer& container, std::string& where, std::int32_t unread = -1,
               std::int32_t alsoUnread = -1) {
  Array<Data*> values;
  container.Collect(values);
  for (std::int32_t i = 0; i < values.GetCount(); ++i) {
    Data* value = values[i];
    // The ids to skip are passed down unchanged, so they are left out at every depth, and a
    // container with such an id is skipped whole. The default -1 is meant to match nothing.
    if (value->GetId() == unread || value->GetId() == alsoUnread) continue;
    // The kind is tested before the value is read, so a value stored as another kind is not
    // reported here. Strings and integers are passed over.
    if (value->GetKind() == DataKindFloat64 && !std::isfinite(container.GetFloat64(value->GetId()))) {
      where = "double " + std::to_string(value->GetId());
      return false;
    }
    if (value->GetKind() == DataKindVector && !Finite(container.GetVector(value->GetId()))) {
      where = "vector " + std::to_string(value->GetId());
      return false;
    }
    // Goes down into nested containers and stops at the first bad value, whose id is then left in
    // where for the failure message.
    if (DataContainer* inner = container.GetContainer(value->GetId())) {
      if (!AllFinite(*inner, where, unread, alsoUnread)) return false;
    }
  }
  return true;
}

// Puts a tool through mouse drags, typed values and an undo, and afterwards looks for non-finite
// numbers in the nodes and in the document's tools. The tests differ only in what they damage
// beforehand.
class DamagedToolInput : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    cubes[0] = AddCube(Vector{0, 0, 0, 1});
    cubes[1] = AddCube(Vector{2, 1, 0, 1});
  }
  void Interact(Tool* tool) {
    document.tools.SetCurrentTool(tool, false);
    Select({cubes[0]});
    Paint();
    // Read once after the first paint, so the three start points stay the same even when the drags
    // move the gizmo.
    const PointInt centre = PixelOf(DocumentValues().GetVector(0x1550));
    // The three starts try the centre, a point 60 pixels to the right and one 95 pixels above, so
    // that different handles, or none, can be hit. Each start gets a left drag and a middle drag,
    // and the paint after them lets the next one begin from a current gizmo.
    for (const PointInt& start : {centre, PointInt{centre.x + 60, centre.y}, PointInt{centre.x, centre.y - 95}}) {
      view.OnMouseMove(0, start);
      view.OnMouseLButtonDown(0, start);
      view.OnMouseMove(0, PointInt{start.x + 13, start.y - 7});
      view.OnMouseMove(0, PointInt{start.x - 40, start.y + 30});
      view.OnMouseLButtonUp(0, PointInt{start.x - 40, start.y + 30});
      view.OnMouseMButtonDown(0, start);
      view.OnMouseMove(0, PointInt{start.x + 5, start.y + 5});
      view.OnMouseMButtonUp(0, PointInt{start.x + 5, start.y + 5});
      Paint();
    }
    DataContainer* own = tool->GetAttributeGroup(tool->GetClassLevel());
    for (std::int32_t id : {0x3100, 0x3110, 0x3120, 0x3130, 0x3140}) {
      // A tool may lack a group of its own; then there is nothing to type into, and only the mouse
      // part has run.
      if (!own) break;
      // The ids are tried on each tool whether it uses them or not. Going from 0.0005 to 4 is a
      // ratio of 8000 for a tool that divides by the previous total, so a tiny divisor is covered
      // too.
      own->SetFloat64(id, 0.0005);
      tool->OnAttributesChanged(id);
      own->SetFloat64(id, 4.0);
      tool->OnAttributesChanged(id);
    }
    // Undo has to cope with steps recorded from damaged values, and the paint then draws what it
    // restored.
    History().Undo();
    Paint();
  }
  void ExpectFinite(const char* what) {
    std::string where;
    // Both cubes are checked although Interact selects just the first, so damage that spreads to
    // an unselected node is found. The world position is checked separately from the stored
    // attributes.
    for (Node* cube : cubes) {
      EXPECT_TRUE(AllFinite(*cube->GetAttributeTree(), where)) << what << ": node " << where;
      EXPECT_TRUE(Finite(cube->GetWorldPosition())) << what;
    }
    // Only the rotate tool keeps running values under 0x3A30; the others never read it. The
    // pivot tool has no offset along the normal.
    for (std::int32_t i = 0; i < document.tools.GetToolCount(); ++i) {
      Tool* tool = document.tools.GetTool(i);
      const std::int32_t unread = tool->GetClassId() == 0x4130 ? -1 : 0x3A30;
      const std::int32_t alsoUnread = tool->GetClassId() == 0x4550 ? 0x3130 : -1;
      EXPECT_TRUE(AllFinite(*tool->GetAttributeTree(), where, unread, alsoUnread)) << what << ": tool " << where;
    }
  }

  Node* cubes[2] = {};
};

TEST_F(DamagedToolInput, WorkingAttributesOfWrongKindsOrMissingReadAsDefaults) {
  const struct {
    const char* what;
    // Changes the tool's own attribute group in place, just before the tool is used.
    std::function<void(DataContainer&)> damage;
  } cases[] = {
      {"handle of another kind", [](DataContainer& c) { c.SetString(0x3A00, u"x"); }},
      {"handle 99", [](DataContainer& c) { c.SetInt32(0x3A00, 99); }},
      {"values of other kinds", [](DataContainer& c) {
         // The next case stores vectors under the first two ids and a double under the third. Here
         // the same ids hold an integer, a string and a flag.
         c.SetInt32(0x3A10, 3);
         c.SetString(0x3A20, u"y");
         c.SetBool(0x3A30, true);
       }},
      {"values not finite", [](DataContainer& c) {
         // One vector is damaged in a single component and the other keeps a good z, so testing
         // one component alone is not enough to notice both.
         c.SetVector(0x3A10, Vector{kNaN, 0, 0, 0});
         c.SetVector(0x3A20, Vector{kNaN, kNaN, 1, 0});
         c.SetFloat64(0x3A30, kNaN);
       }},
      {"panel values not finite", [](DataContainer& c) {
         for (std::int32_t id : {0x3100, 0x3110, 0x3120, 0x3130}) c.SetFloat64(id, kNaN);
       }},
  };
  // Four tools times five cases make 20 runs in one document. Nothing is reset between them, so
  // each case starts from whatever the earlier ones left in the tool.
  for (std::int32_t classId : {0x4120, 0x4130, 0x4140, 0x4550}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      Tool* tool = document.tools.FindTool(classId);
      DataContainer* own = tool->GetAttributeGroup(tool->GetClassLevel());
      // The damage is written through this pointer, so the test has to stop here if the group is
      // missing.
      ASSERT_NE(own, nullptr);
      c.damage(*own);
      Interact(tool);
      ExpectFinite(c.what);
    }
  }
}

TEST_F(DamagedToolInput, SnapModesAndGridSettingsOutOfRange) {
  const struct {
    std::int32_t mode;
    double spacing;
    std::int32_t subdivisions;
  } cases[] = {{7, 1.0, 10}, {-1, 1.0, 10}, {2, 0.0, 0}, {1, kNaN, 10}, {2, 1e300, -5}};
  for (const auto& c : cases) {
    for (std::int32_t id : {Tool::kMoveSnapId, Tool::kRotateSnapId, Tool::kScaleSnapId}) DocumentValues().SetInt32(id, c.mode);
    TestView::Program().grid.spacing = c.spacing;
    TestView::Program().grid.subdivisions = c.subdivisions;
    // The running scale factor is normally a double; here a string sits in its place. It is
    // written again for each case because a drag may replace it.
    DocumentValues().SetString(Tool::kDragScaleId, u"stale");
    for (std::int32_t classId : {0x4120, 0x4130, 0x4140, 0x4550}) Interact(document.tools.FindTool(classId));
    ExpectFinite("snap modes");
  }
}

TEST_F(DamagedToolInput, ToolsStoredWithoutTheirOwnGroupStillWork) {
  // As a scene keeps a tool class that had no attributes of its own yet: the base's only.
  for (std::int32_t classId : {0x4210, 0x4550, 0x4570, 0x4580}) {
    auto* tree = new DataContainer(String(), classId);
    // Only the base class's group is put into the tree, so the tool created from it finds no group
    // at its own class level.
    tree->SetContainer(ClassLevel::First, new DataContainer(String(), Tool::kClassId));
    Tool* tool = Tool::FromObject(CreateObjectOfClass(&document, tree, classId));
    ASSERT_NE(tool, nullptr);
    document.GetClassLibrary()->AddObject(tool, nullptr);
    Interact(tool);
    // The interaction must not have added the group; the panel below is therefore built without it
    // as well.
    EXPECT_EQ(tool->GetAttributeGroup(tool->GetClassLevel()), nullptr);
    Dialog* panel = tool->BuildDialog(nullptr, nullptr);
    EXPECT_NE(panel, nullptr);
    // The panel belongs to the caller, which has to delete it.
    delete panel;
  }
  ExpectFinite("without groups");
}

TEST_F(DamagedToolInput, DuplicateToolsAStaleSelectionAndAMissingMatrix) {
  // A second tool of class 0x4120 joins the one that FindTool already returns for that id, and the
  // tools are then collected again.
  BaseClass* extra = CreateObjectOfExactClass(&document, 0x4120);
  ASSERT_NE(extra, nullptr);
  document.GetClassLibrary()->AddObject(extra, nullptr);
  document.tools.CollectTools(&document);
  EXPECT_EQ(document.tools.GetToolCount(), 20);
  ASSERT_NE(document.tools.GetCurrentTool(), nullptr);
  // A node whose matrices were lost reads as the world frame.
  cubes[1]->GetAttributes()->SetString(0x2230, u"gone");
  document.tools.GetCurrentTool()->GetAttributes()->SetInt32(Tool::kCoordinateSystemId, Tool::kLocal);
  Select({cubes[1]});
  for (std::int32_t classId : {0x4120, 0x4130, 0x4140}) {
    Tool* tool = document.tools.FindTool(classId);
    // The coordinate system is kept in each tool's attributes, so the value 17 has to be written
    // to each of the three before its run.
    tool->GetAttributes()->SetInt32(Tool::kCoordinateSystemId, 17);
    Interact(tool);
  }
  ExpectFinite("duplicates");
}

}  // namespace
}  // namespace QEL::test
