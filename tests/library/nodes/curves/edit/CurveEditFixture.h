#pragma once
// A scene for the editable curve: the curve classes with the real editable class, the shared
// soft-selection settings (built here, as the tools' template callback will), a tool manager
// with a settable current tool, a recorder of the messages the node sends, and curves of
// straight fragments made point by point.
#include <cstdint>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

#include "../CurveFixture.h"
#include "library/core/MessageDispatcher.h"
#include "library/core/Messages.h"
#include "library/geometry/SoftSelectionSettings.h"
#include "library/nodes/curves/NodeCurveEdit.h"
#include "library/tools/Tool.h"

namespace QEL::test {

class CurveEditDocument : public SceneDocument {
 public:
  ManagerTool* GetToolManager() override { return &tools; }
  ManagerTool tools;
};

class CurveMessageLog : public CoreClass {
 public:
  String GetClassName() const override { return u"CurveMessageLog"; }
  void OnMessage(std::int32_t id, std::int64_t parameter) override {
    if (id == STATUS_TEXT_MESSAGE) statusTexts.push_back(*reinterpret_cast<const String*>(parameter));
    messages.emplace_back(id, parameter);
  }
  std::vector<std::pair<std::int32_t, std::int64_t>> messages;
  std::vector<String> statusTexts;
};

inline void RegisterCurveEditClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterCurveClasses();
  RegisterClass(u"NodeCurveEdit", u"Editable Curve", NodeCurveEdit::kClassId, 0x1270, NodeCurveEdit::New,
                NodeCurveEdit::RegisterTemplate);
}

struct PointRow {
  double x, y, z;
};

// A straight fragment through the points, edited tangents, one sample per control point.
inline CurveFragment* StraightFragment(std::initializer_list<PointRow> rows, bool closed = false) {
  auto* fragment = new CurveFragment;
  fragment->interpolation = CurveFragment::Bezier;
  fragment->subdivision = CurveFragment::FixedCount;
  fragment->count = 1;
  fragment->closed = closed;
  for (const PointRow& row : rows) NodeCurve::AddControlPoint(*fragment, Vector{row.x, row.y, row.z, 1.0});
  fragment->RebuildSpans();
  return fragment;
}

// Points 0..n-1 on the x axis.
inline CurveFragment* LineFragment(std::int32_t n, double y = 0.0) {
  auto* fragment = StraightFragment({});
  for (std::int32_t i = 0; i < n; ++i) NodeCurve::AddControlPoint(*fragment, Vector{double(i), y, 0.0, 1.0});
  fragment->RebuildSpans();
  return fragment;
}

class CurveEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCurveEditClasses();
    SoftSelectionSettings::Build();
    TestProgram().currentDocument = &document;
    TestProgram().messages = &dispatcher;
    dispatcher.AddListener(&log);
    document.GetHistory()->SetDepthLimit(64);
    document.GetAttributes()->SetBool(NodeCurve::kDocumentCurvePickId, true);
  }

  void TearDown() override {
    dispatcher.RemoveListener(&log);
    TestProgram().messages = nullptr;
    TestProgram().currentDocument = nullptr;
    SoftSelectionSettings::Release();
  }

  // A new editable curve holding the fragments, evaluated, not yet edited.
  NodeCurveEdit* AddEditCurve(std::initializer_list<CurveFragment*> fragments) {
    auto* node = NodeCurveEdit::FromObject(document.Add(NodeCurveEdit::kClassId));
    auto* curve = new CustomDataCurve;
    for (CurveFragment* fragment : fragments) curve->GetFragments().Add(fragment);
    node->SetGeometry(curve);
    node->UpdateTransform();
    node->EvaluateGeometry(true);
    return node;
  }

  // The same, edited in the element mode with the fragment at the index the only selected.
  NodeCurveEdit* EditCurve(std::int32_t mode, std::initializer_list<CurveFragment*> fragments,
                           std::int32_t selected = 0) {
    SetMode(mode);
    NodeCurveEdit* node = AddEditCurve(fragments);
    CurveFragmentList& list = Base(node).GetFragments();
    for (std::int32_t f = 0; f < list.GetCount(); ++f) {
      if (f == selected) list[f]->flags |= NodeCurveEdit::kFragmentSelected;
      else list[f]->flags &= ~NodeCurveEdit::kFragmentSelected;
    }
    node->BeginEditing();
    return node;
  }

  void SetMode(std::int32_t mode) {
    document.GetAttributes()->SetInt32(NodeCurveEdit::kDocumentSelectionModeId, mode);
  }
  void SetLocal(bool on) { document.GetAttributes()->SetBool(NodeCurveEdit::kDocumentLocalEditId, on); }

  static CustomDataCurve& Base(NodeCurveEdit* node) { return *node->GetBaseCurve(); }
  static CurveFragment& Fragment(NodeCurveEdit* node, std::int32_t f) { return *Base(node).GetFragments()[f]; }
  static std::int32_t FragmentCount(NodeCurveEdit* node) { return Base(node).GetFragments().GetCount(); }

  // The x coordinates of a fragment's points, enough to name points of a line fragment.
  static std::vector<double> Xs(const CurveFragment& fragment) {
    std::vector<double> xs;
    for (std::int32_t i = 0; i < fragment.points.GetCount(); ++i) xs.push_back(fragment.points[i].position.x);
    return xs;
  }
  static std::set<std::int32_t> SelectedPoints(const CurveFragment& fragment) {
    std::set<std::int32_t> out;
    for (std::int32_t i = 0; i < fragment.points.GetCount(); ++i)
      if (fragment.points[i].flags & NodeCurveEdit::kPointSelected) out.insert(i);
    return out;
  }
  static std::set<std::int32_t> SelectedFragments(NodeCurveEdit* node) {
    std::set<std::int32_t> out;
    for (std::int32_t f = 0; f < FragmentCount(node); ++f)
      if (Fragment(node, f).flags & NodeCurveEdit::kFragmentSelected) out.insert(f);
    return out;
  }
  static void SelectPoints(CurveFragment& fragment, std::initializer_list<int> indices) {
    for (int i : indices) fragment.points[i].flags |= NodeCurveEdit::kPointSelected;
  }
  static void SelectSpans(CurveFragment& fragment, std::initializer_list<int> indices) {
    for (int i : indices) fragment.spans[i].flags |= NodeCurveEdit::kSpanSelected;
  }
  static std::int32_t Counter(NodeCurveEdit* node, std::int32_t id) {
    return node->GetLevel3Attributes()->GetInt32(id);
  }

  // The node's transform as its X-Form holds it, with the world matrices made from it.
  static void Place(NodeCurveEdit* node, const Vector& translation, const Vector& rotation) {
    node->GetXFormAttributes()->SetVector(Node::kTranslationId, translation);
    node->GetXFormAttributes()->SetVector(Node::kRotationId, rotation);
    node->UpdateTransform();
  }

  ManagerHistory& History() { return *document.GetHistory(); }
  String NewestLabel() {
    HistoryCommand* newest = History().GetUndo(0);
    return newest ? newest->GetLabel() : String(u"<none>");
  }

  CurveEditDocument document;
  MessageDispatcher dispatcher;
  CurveMessageLog log;
};

}  // namespace QEL::test
