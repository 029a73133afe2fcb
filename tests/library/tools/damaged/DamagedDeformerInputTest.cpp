// Deformer and face tool options outside their ranges or not finite, and edit meshes whose
// indices point past their arrays, as a damaged scene leaves them: no point becomes
// non-finite and nothing is read out of bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../ToolFixture.h"
#include "library/tools/ToolSurfaceDeformerAxis.h"
#include "library/tools/ToolSurfaceDeformerSmooth.h"
#include "library/tools/ToolSurfaceFaceTools.h"

namespace QEL::test {
namespace {

class DamagedDeformerInput : public ToolTest {
 protected:
  static Vector Deform(ToolSurfaceDeformer& tool, const Vector& p, double amount) {
    Vector out;
    return tool.DeformPoint(out, nullptr, p, Vector{}, amount, false);
  }
};

TEST_F(DamagedDeformerInput, AnEmptyBoundRangeAndOutOfRangeOptionsGiveFinitePoints) {
  for (std::int32_t id : {0x4410, 0x4420, 0x4430, 0x4440, 0x4450, 0x4460}) {
    auto* tool = Use<ToolSurfaceDeformer>(id);
    DataContainer& options = *tool->GetLevel2Attributes();
    options.SetBool(ToolSurfaceDeformer::kBoundsOnId, true);
    options.SetFloat64(ToolSurfaceDeformer::kUpperBoundId, 0.0);
    options.SetFloat64(ToolSurfaceDeformer::kLowerBoundId, 0.0);
    options.SetFloat64(ToolSurfaceDeformer::kStrengthId, std::nan(""));
    options.SetInt32(ToolSurfaceDeformer::kAxisId, 99);
    if (DataContainer* own = tool->GetLevel3Attributes()) {
      own->SetFloat64(0x4000, 1e300);
      own->SetFloat64(0x4010, -std::numeric_limits<double>::infinity());
    }
    for (std::int32_t axis : {99, 1}) {
      options.SetInt32(ToolSurfaceDeformer::kAxisId, axis);
      tool->ReadParameters(nullptr, true);
      for (const Vector& p : {Vector{0, 0, 0, 1}, Vector{1, 2, 3, 1}, Vector{-4, 0.5, 0, 1}}) {
        const Vector q = Deform(*tool, p, 3.0);
        EXPECT_TRUE(ToolMath::IsFinite(q)) << id << " axis " << axis;
      }
    }
  }
}

// The 2 x 2 patch in face mode with every face selected.
class DamagedMeshInput : public EditedMeshTest {
 protected:
  void SetUp() override {
    EditedMeshTest::SetUp();
    DocumentValues().SetInt32(NodeSurfacePolyEdit::kDocumentSelectionModeId, 3);
    for (std::int32_t f = 0; f < mesh->GetFaces().GetCount(); ++f) mesh->GetFaces()[f].flags |= MeshFlags::kSelected;
    node->UpdateSelection();
    node->UpdateSelectionCenter();
    node->UpdateSelectionNormal();
  }
  bool AllFinite() {
    for (std::int32_t i = 0; i < mesh->GetChannel(0)->values.GetCount(); ++i) {
      if (!ToolMath::IsFinite(Position(i))) return false;
    }
    return true;
  }
};

// Corner indices are checked when a mesh is read, so the options are what a file can damage.
TEST_F(DamagedMeshInput, OutOfRangeFaceToolOptionsLeaveEveryPointFinite) {
  for (std::int32_t id : {0x4390, 0x43A0, 0x43B0}) {
    Tool* tool = Use<ToolSurfaceFaceTool>(id);
    tool->GetLevel2Attributes()->SetInt32(ToolSurfaceBevel::kModeId, 77);
    tool->GetLevel2Attributes()->SetFloat64(ToolSurfaceFaceTool::kAmountId, std::nan(""));
    tool->OnAttributesChanged(ToolSurfaceFaceTool::kAmountId);
  }
  static_cast<ToolSurfaceBevel*>(Use<ToolSurfaceFaceTool>(0x43B0))->ApplyBevel(nullptr, 0.2);
  for (std::int32_t i = 0; i < mesh->GetChannel(0)->values.GetCount(); ++i) {
    EXPECT_TRUE(ToolMath::IsFinite(Position(i))) << i;
  }
}

TEST_F(DamagedMeshInput, DeformersSkipStaleEdgesAndPointsTheSnapshotLacks) {
  MeshEdge stale;
  stale.vertex0 = 2;
  stale.vertex1 = 1000;
  mesh->GetEdges().Add(stale);
  stale.vertex0 = -7;
  mesh->GetEdges().Add(stale);
  for (std::int32_t id : {0x4410, 0x4420, 0x4430, 0x4440, 0x4450, 0x4460, 0x4470, 0x4480}) {
    SCOPED_TRACE(id);
    auto* tool = Use<ToolSurfaceDeformer>(id);
    tool->ApplyAmount(&view, 1.5);
    // Points added behind the snapshot's back: the next step commits first.
    mesh->GetChannel(0)->values.Add(Vector{5, 5, 5, 1});
    MeshVertex extra;
    extra.weight = 1.0f;
    mesh->GetVertices().Add(extra);
    tool->ApplyAmount(&view, 0.5);
    tool->GetLevel2Attributes()->SetFloat64(ToolSurfaceDeformer::kAmountId, std::nan(""));
    tool->OnAttributesChanged(ToolSurfaceDeformer::kAmountId);
    EXPECT_TRUE(AllFinite());
  }
}

}  // namespace
}  // namespace QEL::test
