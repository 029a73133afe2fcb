// A scene of groups about ten deep with a few children each. Two measures, each against a
// plain baseline timed in the same iteration over the same nodes:
// - one ClassLibrary::Update after the root moved (every world matrix recomputed), against
//   a loop in parent-first order that reads the X-Form values from the containers, forms
//   the local and world matrices and writes them back, three times per node as the
//   transform stages do (update_ratio);
// - the dependency sort, against a Kahn sort in std::vectors whose lists are built in the
//   same timing from each node's parent id (sort_ratio).
// - the creation of new nodes one after the other, each named by its class as the program
//   names a new object, in a new document (create_ms).
// The per-node times of the larger scenes over those of the smallest are the *_growth
// counters (1.0 = linear).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "BenchDocument.h"
#include "library/core/ClassIds.h"
#include "library/core/Matrix.h"
#include "library/core/ProgramServices.h"
#include "library/core/Vector.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/ManagerHistory.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeGroup.h"
#include "library/nodes/NodeRoot.h"

namespace {

using QEL::Matrix;
using QEL::Node;
using QEL::Vector;

// The growth counters use this size as their reference: a run with this argument stores its time
// per node and later runs divide by it. Each benchmark therefore registers it first.
constexpr std::int64_t kSmallestScene = 6250;
// Counts levels including the root's, so the deepest possible nodes sit at depth 9.
constexpr std::int32_t kMaxDepth = 10;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void RegisterNodeClasses() {
  // Several benchmark functions call in here, and each may run more than once, so the flag keeps
  // the classes from being registered twice in one process.
  static bool done = false;
  if (done) return;
  done = true;
  static BenchProgram program;
  QEL::RegisterClass(u"Node", u"Node", QEL::ClassId::Node, -1, Node::Create, Node::BuildAttributeTemplate);
  QEL::RegisterClass(u"NodeGroup", u"Group", QEL::ClassId::NodeGroup, -1, QEL::NodeGroup::NewObject, nullptr);
  QEL::RegisterClass(u"NodeRoot", u"Root", QEL::ClassId::NodeRoot, -1, QEL::NodeRoot::NewObject, nullptr);
}

// The scene, its nodes in parent-first order with their containers.
struct Scene {
  // The scene never deletes what its vectors point to. The four vectors run in parallel: entry i
  // of each belongs to the same node.
  BenchDocument document;
  std::vector<Node*> nodes;
  std::vector<QEL::DataContainer*> groups;
  std::vector<QEL::DataContainer*> xforms;
  // Index into nodes, or -1 for the root. A parent is added before its children, so the value is
  // smaller than the node's own index.
  std::vector<std::int32_t> parentIndex;
};

// Grows the tree breadth first from a queue of open groups, then caches the containers and runs
// one update, so that timing starts from a settled scene.
std::unique_ptr<Scene> BuildScene(std::int64_t count) {
  RegisterNodeClasses();
  auto scene = std::make_unique<Scene>();
  QEL::ClassLibrary& library = *scene->document.GetClassLibrary();
  // Nodes are made from one initialised tree per class, as a file read makes them: naming
  // every new node through the class table would search the whole store each time.
  QEL::BaseClass* groupPrototype = QEL::CreateObjectOfClass(&scene->document, nullptr, QEL::ClassId::NodeGroup);
  QEL::BaseClass* nodePrototype = QEL::CreateObjectOfClass(&scene->document, nullptr, QEL::ClassId::Node);
  // Makes one node, links it under the node at index parent (-1 for none) and returns its index
  // for use as a later parent.
  auto add = [&](std::int32_t classId, std::int32_t parent) {
    Node* node = nullptr;
    if (classId == QEL::ClassId::NodeRoot) {
      node = Node::FromObject(QEL::CreateObjectOfClass(&scene->document, nullptr, classId));
    } else {
      const QEL::BaseClass* prototype = classId == QEL::ClassId::NodeGroup ? groupPrototype : nodePrototype;
      QEL::DataContainer* tree = prototype->GetAttributeTree()->Clone();
      // The clone carries the prototype's object id. It needs a fresh one, because BaselineSort
      // maps ids back to nodes and two nodes with one id would share an entry.
      tree->SetInt32(QEL::BaseClass::kObjectIdId, library.TakeNextObjectId());
      node = Node::FromObject(QEL::CreateObjectOfClass(&scene->document, tree, classId));
    }
    library.AddObject(node, nullptr);
    if (parent >= 0) Node::AddChild(scene->nodes[parent], node, nullptr);
    scene->nodes.push_back(node);
    scene->parentIndex.push_back(parent);
    return static_cast<std::int32_t>(scene->nodes.size() - 1);
  };
  std::deque<std::pair<std::int32_t, std::int32_t>> open;  // index, depth
  open.emplace_back(add(QEL::ClassId::NodeRoot, -1), 0);
  scene->document.GetAttributes()->SetInt32(QEL::Document::kRootObjectId, scene->nodes[0]->GetObjectId());
  while (static_cast<std::int64_t>(scene->nodes.size()) < count && !open.empty()) {
    // The pair is copied out, not bound by reference, so parent and depth stay valid after
    // pop_front removes the entry.
    const auto [parent, depth] = open.front();
    open.pop_front();
    const std::int32_t children = 4;
    // The count is tested again here so that the scene ends at exactly the requested size, even in
    // the middle of a family. Levels hold 1, 4, 16 and so on: 5,461 nodes fill depths 0 to 6, so a
    // scene of 6,250 ends within depth 7.
    for (std::int32_t c = 0; c < children && static_cast<std::int64_t>(scene->nodes.size()) < count; ++c) {
      // Children at depths 1 to 8 become groups and are queued for children of their own; those at
      // depth 9 become plain nodes and end the branch.
      const bool group = depth + 1 < kMaxDepth - 1;
      const std::int32_t index = add(group ? QEL::ClassId::NodeGroup : QEL::ClassId::Node, parent);
      if (group) open.emplace_back(index, depth + 1);
    }
  }
  // The prototypes were never added to the library and are needed only until the last clone is
  // made.
  groupPrototype->Destroy(nullptr);
  nodePrototype->Destroy(nullptr);
  // Fetched once here, so the baseline's timed loop reaches the containers without asking the
  // nodes for them.
  for (Node* node : scene->nodes) {
    scene->groups.push_back(node->GetNodeGroup());
    scene->xforms.push_back(node->GetXFormAttributes());
  }
  // Works off the changes left by the building, which would otherwise fall into the first timed
  // update.
  library.Update();
  return scene;
}

Matrix Product(const Matrix& a, const Matrix& b) {
  Matrix out;
  QEL::MultiplyMatrix(out, a, b);
  return out;
}

Matrix Translation(const Vector& v) {
  Matrix m = Matrix::Identity();
  // The offset goes into the fourth column, so matrices act on column vectors and the rightmost
  // factor of a product applies first.
  m.m[0][3] = v.x;
  m.m[1][3] = v.y;
  m.m[2][3] = v.z;
  return m;
}

// What one transform stage computes for one node, written plainly.
void BaselineStage(QEL::DataContainer& xform, QEL::DataContainer& group, const QEL::DataContainer* parent) {
  const Vector t = xform.GetVector(Node::kTranslationId);
  const Vector r = xform.GetVector(Node::kRotationId);
  const Vector s = xform.GetVector(Node::kScaleId);
  const Vector sh = xform.GetVector(Node::kShearId);
  const Vector p = xform.GetVector(Node::kLocalPivotId);
  const Vector q = xform.GetVector(Node::kPivotOffsetId);
  Matrix rotation;
  rotation.SetEulerRotation(r, xform.GetInt32(Node::kRotationOrderId));
  // The local matrix uses the inverse of what SetEulerRotation produces, so the inversion has to
  // come before the product below.
  rotation.InvertAffine();
  Matrix shear = Matrix::Identity();
  // Below the diagonal: y gains sh.x times x, and z gains sh.y times x plus sh.z times y.
  shear.m[1][0] = sh.x;
  shear.m[2][0] = sh.y;
  shear.m[2][1] = sh.z;
  Matrix scale = Matrix::Identity();
  scale.m[0][0] = s.x;
  scale.m[1][1] = s.y;
  scale.m[2][2] = s.z;
  // Read from the right: move the pivot to the origin, scale, shear, rotate, move back by the
  // pivot, then add the pivot offset and the translation. With t.x = 5, p.x = 2, s.x = 3 and the
  // rest neutral, x = 3 goes to 1, 3, 5 and then 10.
  const Matrix local =
      Product(Product(Product(Product(Translation(t), Translation(q)), Translation(p)), Product(rotation, shear)),
              Product(scale, Translation(Vector{-p.x, -p.y, -p.z, 1})));
  Matrix localInverse = local;
  localInverse.InvertAffine();
  Matrix rotationInverse = rotation;
  rotationInverse.InvertAffine();
  xform.SetMatrix(Node::kLocalMatrixId, local);
  xform.SetMatrix(Node::kLocalMatrixInverseId, localInverse);
  xform.SetMatrix(Node::kLocalRotationId, rotation);
  xform.SetMatrix(Node::kLocalRotationInverseId, rotationInverse);

  // The parent's world matrix is read from its container, so it must already hold this pass's
  // result. A node without a parent takes its local matrix as its world matrix.
  const Matrix world = parent ? Product(parent->GetMatrix(Node::kWorldMatrixId), local) : local;
  // Chains rotations alone; scale, shear and translation do not enter it.
  const Matrix worldRotation = parent ? Product(parent->GetMatrix(Node::kWorldRotationId), rotation) : rotation;
  Matrix worldInverse = world;
  worldInverse.InvertAffine();
  Matrix worldRotationInverse = worldRotation;
  worldRotationInverse.InvertAffine();
  Vector origin;
  Vector pivot;
  // The fourth component of 1 lets the translation take part; with 0 it would drop out of both
  // points.
  Matrix::TransformVector(origin, world, Vector{0, 0, 0, 1});
  Matrix::TransformVector(pivot, world, Vector{p.x, p.y, p.z, 1});
  xform.SetVector(Node::kWorldPivotId, pivot);
  xform.SetVector(Node::kPreviousWorldPivotId, pivot);
  group.SetMatrix(Node::kLocalMatrixCopyId, local);
  group.SetMatrix(Node::kLocalRotationCopyId, rotation);
  // Children read their parent's matrices from this group container, not from the X-Form one.
  group.SetMatrix(Node::kWorldMatrixId, world);
  group.SetMatrix(Node::kWorldMatrixInverseId, worldInverse);
  group.SetMatrix(Node::kWorldRotationId, worldRotation);
  group.SetMatrix(Node::kWorldRotationInverseId, worldRotationInverse);
  group.SetVector(Node::kWorldPositionId, origin);
  group.SetVector(Node::kWorldPivotPositionId, pivot);
}

void BaselineUpdate(Scene& scene) {
  for (std::size_t i = 0; i < scene.nodes.size(); ++i) {
    const std::int32_t parent = scene.parentIndex[i];
    const QEL::DataContainer* parentGroup = parent >= 0 ? scene.groups[parent] : nullptr;
    // The stages read inputs that they do not overwrite, so all three give the same values; the
    // repetition is there for its cost.
    for (int stage = 0; stage < 3; ++stage) BaselineStage(*scene.xforms[i], *scene.groups[i], parentGroup);
  }
}

// Kahn's sort over lists built from the parent ids the containers hold.
std::size_t BaselineSort(const Scene& scene) {
  const std::size_t count = scene.nodes.size();
  std::int32_t highestId = 0;
  for (const QEL::BaseClass* node : scene.nodes) highestId = std::max(highestId, node->GetObjectId());
  // A direct table from object id to node index, with -1 for unused ids. If the highest id is 9 it
  // has ten entries, so ids with gaps cost space but no search.
  std::vector<std::int32_t> indexOfId(static_cast<std::size_t>(highestId) + 1, -1);
  for (std::size_t i = 0; i < count; ++i) indexOfId[scene.nodes[i]->GetObjectId()] = static_cast<std::int32_t>(i);
  std::vector<std::vector<std::int32_t>> dependants(count);
  std::vector<std::int32_t> pending(count, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t parentId = scene.groups[i]->GetInt32(Node::kParentId);
    // An id that is negative, beyond the table or not of a scene node adds no dependency. Such a
    // node, the root among them, starts with nothing pending.
    if (parentId < 0 || parentId > highestId || indexOfId[parentId] < 0) continue;
    dependants[indexOfId[parentId]].push_back(static_cast<std::int32_t>(i));
    ++pending[i];
  }
  std::vector<std::int32_t> order;
  order.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    if (pending[i] == 0) order.push_back(static_cast<std::int32_t>(i));
  // The result doubles as the queue: head walks it while released nodes are appended. Indexing
  // with a fresh size test lets the vector grow during the walk.
  for (std::size_t head = 0; head < order.size(); ++head) {
    for (std::int32_t next : dependants[order[head]])
      if (--pending[next] == 0) order.push_back(next);
  }
  // Nodes in a cycle would never reach zero pending and would be missing here, which is why the
  // caller compares this number with the node count.
  return order.size();
}

// Kept across runs in the process, one reference for each measure.
double smallestUpdatePerNode = 0;
double smallestSortPerNode = 0;

// The measure against its baseline, and its time per node against the smallest scene's.
void Report(benchmark::State& state, const std::string& name, double time, double baselineTime, std::size_t count,
            double& smallestPerNode) {
  const double iterations = static_cast<double>(state.iterations());
  const double nodes = static_cast<double>(count);
  // 2 s over 100 iterations of 25,000 nodes is 20 ms per iteration and 0.8 microseconds per node;
  // against 0.5 for the smallest scene the growth is 1.6.
  const double perNode = time / iterations / nodes;
  // Stored before the division below, so the smallest scene reports a growth of exactly 1.0.
  if (state.range(0) == kSmallestScene) smallestPerNode = perNode;
  state.counters["nodes"] = nodes;
  state.counters[name + "_ms"] = time / iterations * 1e3;
  state.counters["baseline_ms"] = baselineTime / iterations * 1e3;
  state.counters[name + "_ratio"] = time / baselineTime;
  state.counters[name + "_growth"] = perNode / smallestPerNode;
}

void BM_UpdateAfterMovingRoot(benchmark::State& state) {
  std::unique_ptr<Scene> scene = BuildScene(state.range(0));
  QEL::ClassLibrary& library = *scene->document.GetClassLibrary();
  Node* root = scene->nodes[0];
  double updateTime = 0, baselineTime = 0;
  double x = 0;
  bool moved = true;
  for (auto _ : state) {
    // A new position each time gives the update real work and lets the check below tell a fresh
    // result from the last one.
    x += 1.0;
    root->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{x, 0, 0, 1});
    // The translation was written straight into the container, so the change is flagged by hand
    // before the update.
    root->SetChangeFlags(Node::kChangeTransform);
    auto start = std::chrono::steady_clock::now();
    library.Update();
    updateTime += Seconds(start);
    // Nodes were added level by level, so the last is among the deepest. It is checked before the
    // baseline runs, since that writes the same containers and would hide an update that did
    // nothing.
    moved = moved && scene->nodes.back()->GetWorldPosition().x >= x - 1e-9;
    start = std::chrono::steady_clock::now();
    BaselineUpdate(*scene);
    baselineTime += Seconds(start);
  }
  Report(state, "update", updateTime, baselineTime, scene->nodes.size(), smallestUpdatePerNode);
  if (!moved) state.SkipWithError("the deepest node did not follow the root");
}

void BM_DependencySort(benchmark::State& state) {
  std::unique_ptr<Scene> scene = BuildScene(state.range(0));
  QEL::ClassLibrary& library = *scene->document.GetClassLibrary();
  double sortTime = 0, baselineTime = 0;
  bool complete = true;
  for (auto _ : state) {
    // Set before the clock starts, so each iteration asks for a new sort instead of meeting the
    // order already made.
    library.SetOrderDirty();
    auto start = std::chrono::steady_clock::now();
    library.SortByDependencies();
    sortTime += Seconds(start);
    start = std::chrono::steady_clock::now();
    const std::size_t sorted = BaselineSort(*scene);
    baselineTime += Seconds(start);
    // Both sorts must cover the whole scene; otherwise the ratio would compare unequal work.
    complete = complete && sorted == scene->nodes.size() &&
               library.GetEvaluationOrder().GetCount() == static_cast<std::int32_t>(sorted);
  }
  Report(state, "sort", sortTime, baselineTime, scene->nodes.size(), smallestSortPerNode);
  if (!complete) state.SkipWithError("a sort left nodes out");
}

double smallestCreatePerNode = 0;

void BM_CreateNodes(benchmark::State& state) {
  RegisterNodeClasses();
  const std::int64_t count = state.range(0);
  double createTime = 0;
  bool complete = true;
  for (auto _ : state) {
    // A fresh document per iteration keeps the store starting from the same size, since naming a
    // node searches it. Making and destroying the document stay outside createTime.
    auto document = std::make_unique<BenchDocument>();
    QEL::ClassLibrary& library = *document->GetClassLibrary();
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < count; ++i) {
      QEL::BaseClass* node = QEL::CreateObjectOfClass(document.get(), nullptr, QEL::ClassId::Node);
      // Stopping early leaves the object count short, which the check after the loop turns into an
      // error.
      if (!node) break;
      library.AddObject(node, nullptr);
    }
    createTime += Seconds(start);
    complete = complete && library.GetObjectCount() == count;
  }
  const double iterations = static_cast<double>(state.iterations());
  const double perNode = createTime / iterations / static_cast<double>(count);
  // Same order as in Report: the reference is stored first and then divided by.
  if (count == kSmallestScene) smallestCreatePerNode = perNode;
  state.counters["nodes"] = static_cast<double>(count);
  state.counters["create_ms"] = createTime / iterations * 1e3;
  state.counters["create_growth"] = perNode / smallestCreatePerNode;
  if (!complete) state.SkipWithError("a node could not be made");
}

// The fixed two iterations spare the library's search for an iteration count, which would repeat
// this slow creation.
BENCHMARK(BM_CreateNodes)
    ->Arg(kSmallestScene)
    ->Arg(4 * kSmallestScene)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Real time here covers the whole loop body, baseline included; the counters rest on the separate
// clocks instead.
BENCHMARK(BM_UpdateAfterMovingRoot)
    ->Arg(kSmallestScene)
    ->Arg(25000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DependencySort)
    ->Arg(kSmallestScene)
    ->Arg(25000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
