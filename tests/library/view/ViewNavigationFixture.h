/*
 * Gives each test a fresh scene document, view record and message dispatcher, and points the
 * program-wide state at them for as long as the test runs. A test sets the record, adds cameras,
 * takes a context and hands it to a navigation function, then reads the result back from the
 * record, the camera and the recorder. The context holds copies of the record's values, so the
 * record must be set before the context is taken. The small vector helpers compute expected values
 * without going through the library.
 */
#pragma once
// A scene with one camera (optionally under a moved and turned parent), one view record
// and a recording of the document's messages and modified flag, for the camera moves of
// the mouse and of the six-axis device.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "../core/MessageRecorder.h"
#include "../nodes/objects/ObjectClasses.h"
#include "library/core/MessageDispatcher.h"
#include "library/core/Messages.h"
#include "library/data/CustomDataView.h"
#include "library/view/ViewNavigation.h"

namespace QEL::test {

// Holds the modified flag that the two access functions below reach by a cast, which lets a test
// read it directly.
class ModifiedDocument : public SceneDocument {
 public:
  bool modified = false;
};

// A null document or one of another type reads as unmodified.
inline bool IsModified(const Document* document) {
  auto* d = dynamic_cast<const ModifiedDocument*>(document);
  return d && d->modified;
}
inline void SetModified(Document* document, bool value) {
  if (auto* d = dynamic_cast<ModifiedDocument*>(document)) d->modified = value;
}

// Covers w too, unlike the products and norms below.
inline bool Finite(const Vector& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}
inline double Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector Minus(const Vector& a, const Vector& b) { return Vector{a.x - b.x, a.y - b.y, a.z - b.z, 0.0}; }
inline double Norm(const Vector& v) { return std::sqrt(Dot(v, v)); }
// Right-handed, so x cross y gives z; swapping the arguments flips the sign.
inline Vector CrossOf(const Vector& a, const Vector& b) {
  return Vector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0};
}
// Needs a vector of non-zero length, as the components are divided by it.
inline Vector UnitOf(const Vector& v) {
  const double n = Norm(v);
  return Vector{v.x / n, v.y / n, v.z / n, 0.0};
}

// The copies make sure both expressions are evaluated once. A braced vector must be passed in
// extra parentheses, because the preprocessor would split it at its commas. The w component is not
// compared.
#define EXPECT_NEAR_VECTOR(actual, expected, tolerance)          \
  do {                                                           \
    const ::QEL::Vector a_ = (actual);                           \
    const ::QEL::Vector e_ = (expected);                         \
    EXPECT_NEAR(a_.x, e_.x, tolerance) << #actual;               \
    EXPECT_NEAR(a_.y, e_.y, tolerance) << #actual;               \
    EXPECT_NEAR(a_.z, e_.z, tolerance) << #actual;               \
  } while (0)

// Where a camera's parent may sit: a camera under a moved or turned parent must move as the
// view shows it.
struct ParentPlacement {
  const char* name;
  Vector at;
  Vector turn;
};
// The first entry is all zero in x, y and z, so AddCamera makes no parent for it.
inline const ParentPlacement kParents[] = {
    {"top level", {0, 0, 0, 1}, {0, 0, 0, 0}},
    {"turned parent", {0, 0, 0, 1}, {0, 90, 0, 0}},
    {"moved and turned parent", {3, -2, 5, 1}, {30, 45, 10, 0}},
};

class NavigationTest : public ::testing::Test {
 protected:
  static constexpr std::int32_t kGridSizeId = 0x1320;

  // The classes are registered before any node is made, and the program's document and messages
  // are set before the scene is built. The defaults go into the record before the extent of 8, on
  // which the worked numbers in the tests depend.
  void SetUp() override {
    RegisterObjectClasses();
    TestProgram().currentDocument = &document;
    TestProgram().messages = &dispatcher;
    // On the heap: the dispatcher deletes listeners still registered when it goes.
    recorder = new MessageRecorder;
    dispatcher.AddListener(recorder);
    SetDocumentModifiedAccess(IsModified, SetModified);
    root = document.MakeRoot();
    document.GetAttributes()->SetFloat64(kGridSizeId, 1.0);
    view.reset(static_cast<CustomDataView*>(CustomDataView::Create()));
    view->InitDefaultAttributes();
    Record()->SetVector(CustomDataView::kExtentId, Vector{8, 8, 8, 0});
  }

  // The recorder must leave the dispatcher before it is deleted, or the dispatcher would delete it
  // a second time. The program pointers are cleared because the document and dispatcher end with
  // the fixture.
  void TearDown() override {
    dispatcher.RemoveListener(recorder);
    delete recorder;
    SetDocumentModifiedAccess(nullptr, nullptr);
    TestProgram().messages = nullptr;
    TestProgram().currentDocument = nullptr;
  }

  DataContainer* Record() const { return view->GetAttributes(); }

  // A null parent puts the node directly under the root.
  Node* AddUnder(Node* parent, std::int32_t classId) {
    Node* node = document.Add(classId);
    Node::AddChild(parent ? parent : root, node, nullptr);
    return node;
  }

  // Sets w to 1 for the translation and 0 for the rotation whatever the caller passes, and leaves
  // the scale alone.
  static void Place(Node* node, const Vector& translation, const Vector& rotation) {
    node->GetXFormAttributes()->SetVector(Node::kTranslationId,
                                          Vector{translation.x, translation.y, translation.z, 1.0});
    node->GetXFormAttributes()->SetVector(Node::kRotationId, Vector{rotation.x, rotation.y, rotation.z, 0.0});
  }

  // Flags each node's transform as changed and forces a new order before the update, so that world
  // positions and directions read afterwards match the attributes just written. Objects that are
  // not nodes are skipped.
  void Evaluate() {
    for (std::int32_t i = 0; i < Library().GetObjectCount(); ++i) {
      if (Node* node = Node::FromObject(Library().GetObject(i))) node->SetChangeFlags(Node::kChangeTransform);
    }
    Library().SetOrderDirty();
    Library().Update();
  }

  // A camera (or a node of the class) at the translation and rotation, under a parent placed
  // as given (none when both parent values are zero).
  Node* AddCamera(const Vector& parentAt, const Vector& parentTurn, const Vector& at, const Vector& turn,
                  std::int32_t classId = NodeCamera::kClassId) {
    Node* parent = nullptr;
    // The norm ignores w, so a position of (0, 0, 0, 1) counts as zero.
    if (Norm(parentAt) > 0.0 || Norm(parentTurn) > 0.0) {
      parent = AddUnder(nullptr, ClassId::NodeGroup);
      Place(parent, parentAt, parentTurn);
    }
    Node* camera = AddUnder(parent, classId);
    Place(camera, at, turn);
    Evaluate();
    return camera;
  }

  // Also writes the kind into the record, so that the record and the context agree on it. The
  // geometry is a snapshot of a 100 by 100 view and does not follow later changes to the record.
  ViewNavigationContext Context(std::int32_t kind, Node* node = nullptr) {
    Record()->SetInt32(CustomDataView::kViewTypeId, kind);
    ViewNavigationContext context;
    context.document = &document;
    context.view = view.get();
    context.kind = kind;
    context.viewNode = node;
    context.geometry.kind = kind;
    context.geometry.width = 100;
    context.geometry.height = 100;
    context.geometry.centre = Record()->GetVector(CustomDataView::kCenterId);
    context.geometry.direction = Record()->GetVector(CustomDataView::kDirectionId);
    context.geometry.up = Record()->GetVector(CustomDataView::kUpVectorId);
    context.geometry.extent = Record()->GetVector(CustomDataView::kExtentId);
    return context;
  }

  ClassLibrary& Library() { return *document.GetClassLibrary(); }
  double GridSize() { return document.GetAttributes()->GetFloat64(kGridSizeId); }

  ModifiedDocument document;
  MessageDispatcher dispatcher;
  MessageRecorder* recorder = nullptr;
  Node* root = nullptr;
  std::unique_ptr<CustomDataView> view;
};

}  // namespace QEL::test
