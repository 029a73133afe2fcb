/*
 * Implements the scene graph of an FBX layer: axis conversion, nodes, meshes, curves, deformers,
 * vertex caches and triangulation. Objects are tied together by source connections and also by raw
 * pointers in member lists such as mMaterials; the methods that add to those lists update both,
 * and ForgetReference drops the raw pointers to an object. A scene has to come from Create, which
 * gives it its root node and settings. Mesh corners lie in one flat array that polygons address by
 * start and size, and UV lookup, edge building and triangulation rest on that layout.
 */
#include "platform/fbx/FbxScene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/fbx/FbxAnimation.h"
#include "platform/fbx/FbxCacheFile.h"

// Finds the scene to work in for a container: the container itself when it is a scene, otherwise
// the scene it belongs to. Null gives null.
FbxScene* FbxSceneOf(FbxObject* container) {
  if (!container) return nullptr;
  if (container->Is<FbxScene>()) return static_cast<FbxScene*>(container);
  return container->GetScene();
}

// FbxScene is not in this list because its own Create below also has to run Prepare.
FBX_OBJECT_CREATE(FbxGlobalSettings)
FBX_OBJECT_CREATE(FbxDocumentInfo)
FBX_OBJECT_CREATE(FbxNodeAttribute)
FBX_OBJECT_CREATE(FbxNull)
FBX_OBJECT_CREATE(FbxNode)
FBX_OBJECT_CREATE(FbxLayerContainer)
FBX_OBJECT_CREATE(FbxGeometryBase)
FBX_OBJECT_CREATE(FbxDeformer)
FBX_OBJECT_CREATE(FbxShape)
FBX_OBJECT_CREATE(FbxGeometry)
FBX_OBJECT_CREATE(FbxMesh)
FBX_OBJECT_CREATE(FbxNurbsCurve)
FBX_OBJECT_CREATE(FbxLight)
FBX_OBJECT_CREATE(FbxCamera)
FBX_OBJECT_CREATE(FbxSkeleton)
FBX_OBJECT_CREATE(FbxTexture)
FBX_OBJECT_CREATE(FbxFileTexture)
FBX_OBJECT_CREATE(FbxSurfaceMaterial)
FBX_OBJECT_CREATE(FbxSurfaceLambert)
FBX_OBJECT_CREATE(FbxSurfacePhong)
FBX_OBJECT_CREATE(FbxSkin)
FBX_OBJECT_CREATE(FbxCluster)
FBX_OBJECT_CREATE(FbxBlendShapeChannel)
FBX_OBJECT_CREATE(FbxBlendShape)
FBX_OBJECT_CREATE(FbxCache)
FBX_OBJECT_CREATE(FbxVertexCacheDeformer)

FbxScene* FbxScene::Create(FbxManager* manager, const char* name) {
  if (!manager) return nullptr;
  FbxScene* scene = manager->Make<FbxScene>(nullptr, name);
  // Prepare has to follow Make, since the root node and the settings are created with the finished
  // scene as their container.
  scene->Prepare();
  return scene;
}

// The container only supplies the manager here; the new scene is not placed inside it.
FbxScene* FbxScene::Create(FbxObject* container, const char* name) {
  return container ? Create(container->GetFbxManager(), name) : nullptr;
}

// ---- axis systems

namespace {

// Zero counts as positive, so the result can be used as a factor without wiping out an axis.
int Sign(int v) { return v < 0 ? -1 : 1; }

// The front axis of an up axis and a parity: the first or second of the other two.
int FrontAxisOf(int up, int parity) {
  // Up Y (1) leaves X and Z, so even parity gives 0 and odd gives 2. Up Z (2) leaves X and Y,
  // giving 0 or 1.
  const int first = up == 0 ? 1 : 0;
  const int second = up == 2 ? 1 : 2;
  return parity == FbxAxisSystem::eParityEven ? first : second;
}

void Unit(int axis, int sign, double v[3]) {
  v[0] = v[1] = v[2] = 0;
  v[axis] = sign;
}

void Cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

FbxAxisSystem::EUpVector FbxAxisSystem::GetUpVector(int& sign) const {
  sign = Sign(mUp);
  return static_cast<EUpVector>(std::abs(mUp));
}

FbxAxisSystem::EFrontVector FbxAxisSystem::GetFrontVector(int& sign) const {
  sign = Sign(mFront);
  return static_cast<EFrontVector>(std::abs(mFront));
}

bool FbxAxisSystem::operator==(const FbxAxisSystem& o) const {
  return mUp == o.mUp && mFront == o.mFront && mCoord == o.mCoord;
}

// Turns the packed form into axis numbers from 0 to 2 with signs. mUp holds axis plus one times
// its sign, mFront holds a parity times a sign, and the third axis is reported as positive, so
// handedness shows in the sign of the front axis.
void FbxAxisSystem::ToFile(int& up, int& upSign, int& front, int& frontSign, int& coord, int& coordSign) const {
  up = std::abs(mUp) - 1;
  upSign = Sign(mUp);
  front = FrontAxisOf(up, std::abs(mFront));
  // The three axis numbers are 0, 1 and 2 and add up to 3, so the one left over is 3 minus the
  // other two.
  coord = 3 - up - front;
  coordSign = 1;
  double c[3], u[3], f[3];
  Unit(coord, 1, c);
  Unit(up, upSign, u);
  // In a right-handed system the third axis crossed with up gives the front. With X as the third
  // axis and Y up the product is (0, 0, 1), so the front is +Z; a left-handed system flips that to
  // -Z.
  Cross(c, u, f);
  frontSign = f[front] > 0 ? 1 : -1;
  if (mCoord == eLeftHanded) frontSign = -frontSign;
  frontSign *= Sign(mFront);
}

// The reverse of ToFile: finds the parity that names the front axis, then derives the handedness
// from the signs. Up 1, front 2 and coord 0, all positive, give Y up, odd parity and right-handed.
FbxAxisSystem FbxAxisSystem::FromFile(int up, int upSign, int front, int frontSign, int coord, int coordSign) {
  // The numbers must be a permutation of 0, 1 and 2. Anything else gives the default system;
  // without this test the axis numbers would index past the three-element vectors.
  if (up < 0 || up > 2 || front < 0 || front > 2 || coord < 0 || coord > 2 || up == front || up == coord ||
      front == coord) {
    return FbxAxisSystem();
  }
  const int parity = FrontAxisOf(up, eParityEven) == front ? eParityEven : eParityOdd;
  double c[3], u[3], f[3];
  Unit(coord, Sign(coordSign), c);
  Unit(up, Sign(upSign), u);
  Cross(c, u, f);
  // Only the front component of the cross product is nonzero, so its sign against the file's front
  // sign decides the handedness.
  const bool right = f[front] * Sign(frontSign) > 0;
  return FbxAxisSystem(static_cast<EUpVector>((up + 1) * Sign(upSign)), static_cast<EFrontVector>(parity),
                       right ? eRightHanded : eLeftHanded);
}

// Fills the columns with the up, front and third axis as unit vectors; the rows are X, Y and Z.
// ConvertScene relies on this column order to match the axes of two systems by their role.
void FbxAxisSystem::GetBasis(double basis[3][3]) const {
  int up, upSign, front, frontSign, coord, coordSign;
  ToFile(up, upSign, front, frontSign, coord, coordSign);
  double u[3], f[3], c[3];
  Unit(up, upSign, u);
  Unit(front, frontSign, f);
  Unit(coord, coordSign, c);
  for (int r = 0; r < 3; ++r) {
    basis[r][0] = u[r];
    basis[r][1] = f[r];
    basis[r][2] = c[r];
  }
}

namespace {

FbxAMatrix FromRows(const double m[3][3]) {
  FbxAMatrix a;
  for (int r = 0; r < 3; ++r) {
    // The indices swap because mData is addressed with the column of m first and the row second.
    for (int c = 0; c < 3; ++c) a.mData[c][r] = m[r][c];
  }
  return a;
}

FbxDouble3 Apply(const double m[3][3], const FbxDouble3& v) {
  return FbxDouble3(m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
                    m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]);
}

// Moves the translation curves along with the turn: component r of the new translation is
// sign × component k of the old one.
void TurnTranslationCurves(FbxNode* node, const double m[3][3]) {
  // The matrix must be a signed permutation, with one entry of 1 or -1 in a row and zeros
  // elsewhere. Each curve then moves whole to one channel and no keys have to be mixed.
  FbxPropertySlot* slot = node->LclTranslation.Slot();
  for (const auto& entry : slot->curveNodes) {
    FbxAnimCurveNode* curveNode = entry.second;
    // A node with fewer than three channels has no full X, Y, Z set to permute and is left alone.
    if (curveNode->GetChannelsCount() < 3) continue;
    FbxAnimCurve* curves[3];
    double values[3];
    // Curves and values are read before any is written. The loop below overwrites channels in
    // place, so reading on the way would pick up components that have already moved.
    for (int k = 0; k < 3; ++k) {
      curves[k] = curveNode->GetCurve(k);
      values[k] = curveNode->GetChannelValue(k, 0.0);
    }
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) {
        // Comparing with exact zero works because the entries come from products and sums of 0, 1
        // and -1 only.
        if (m[r][k] == 0) continue;
        curveNode->SetChannelValue(r, values[k] * m[r][k]);
        curveNode->ConnectToChannel(curves[k], r);
        // Value and both slopes change sign together; with the slopes left as they were, the curve
        // would bend the wrong way between its mirrored keys. For (x, y, z) to (x, z, -y), the old
        // Y curve becomes the Z curve and is negated here.
        if (curves[k] && m[r][k] < 0) {
          for (FbxAnimCurve::Key& key : curves[k]->Keys()) {
            key.value = -key.value;
            key.rightSlope = -key.rightSlope;
            key.nextLeftSlope = -key.nextLeftSlope;
          }
        }
      }
    }
  }
}

}  // namespace

// Turns the scene by changing only the direct children of the root: deeper nodes follow their
// parents, and control points stay as they are. The turn goes into translation, rotation offset
// and pre-rotation, so the local rotation and its curves need no change. A null scene or one
// already in this system is left untouched.
void FbxAxisSystem::ConvertScene(FbxScene* scene) const {
  if (!scene) return;
  FbxGlobalSettings& settings = scene->GetGlobalSettings();
  const FbxAxisSystem source = settings.GetAxisSystem();
  if (source == *this) return;
  double from[3][3], to[3][3];
  source.GetBasis(from);
  GetBasis(to);
  // Keep the source's handedness: the third target axis follows from up and front.
  const double sourceDet = from[0][0] * (from[1][1] * from[2][2] - from[1][2] * from[2][1]) -
                           from[0][1] * (from[1][0] * from[2][2] - from[1][2] * from[2][0]) +
                           from[0][2] * (from[1][0] * from[2][1] - from[1][1] * from[2][0]);
  const double targetDet = to[0][0] * (to[1][1] * to[2][2] - to[1][2] * to[2][1]) -
                           to[0][1] * (to[1][0] * to[2][2] - to[1][2] * to[2][0]) +
                           to[0][2] * (to[1][0] * to[2][1] - to[1][1] * to[2][0]);
  // Determinants of opposite sign mean that the handedness differs, and the matrix between the two
  // bases would be a mirror. Flipping the third target axis makes it a pure rotation, which Euler
  // angles can hold.
  if (sourceDet * targetDet < 0) {
    for (int r = 0; r < 3; ++r) to[r][2] = -to[r][2];
  }
  double m[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      m[r][c] = 0;
      // This is the target basis times the transpose of the source basis. The source columns are
      // orthonormal, so the transpose is the inverse, and source up lands on target up and source
      // front on target front. From Z up with front -Y to Y up with front +Z, the point (1, 2, 3)
      // becomes (1, 3, -2).
      for (int k = 0; k < 3; ++k) m[r][c] += to[r][k] * from[c][k];
    }
  }
  const FbxAMatrix turn = FromRows(m);
  FbxNode* root = scene->GetRootNode();
  for (int i = 0; i < root->GetChildCount(); ++i) {
    FbxNode* child = root->GetChild(i);
    const FbxDouble3 pivot = child->RotationPivot.Get();
    const FbxDouble3 turnedPivot = Apply(m, pivot);
    const FbxDouble3 offset = Apply(m, child->RotationOffset.Get());
    child->LclTranslation.Set(Apply(m, child->LclTranslation.Get()));
    // The pivot itself stays, because it is also subtracted before the rotation. The offset takes
    // up the difference, so that offset plus pivot equals the turned sum. With the Z-up to Y-up
    // turn, pivot (0, 0, 10) and no offset, the new offset is (0, 10, -10), and adding the pivot
    // gives (0, 10, 0).
    child->RotationOffset.Set(
        FbxDouble3(offset[0] + turnedPivot[0] - pivot[0], offset[1] + turnedPivot[1] - pivot[1],
                   offset[2] + turnedPivot[2] - pivot[2]));
    // While RotationActive is off the stored pre-rotation has no effect, so it counts as zero
    // rather than being folded into the turn.
    const FbxDouble3 pre = child->RotationActive.Get() ? child->PreRotation.Get() : FbxDouble3();
    // The turn multiplies from the left because it acts after the node's own pre-rotation. The
    // result goes back to XYZ Euler angles, the form that PreRotation is read in here.
    const FbxVector4 turned = (turn * FbxAMatrix::FromEuler(FbxVector4(pre), eEulerXYZ)).GetR();
    if (!child->RotationActive.Get()) {
      // Switching RotationActive on would also bring a stored post-rotation into effect, so it is
      // cleared first.
      child->PostRotation.Set(FbxDouble3());
      const EFbxRotationOrder order = child->RotationOrder.Get();
      child->RotationActive.Set(true);
      child->RotationOrder.Set(order);
    }
    child->PreRotation.Set(FbxDouble3(turned[0], turned[1], turned[2]));
    // The curves need the same turn as the static translation above, or an animated child would
    // still move along the old axes.
    TurnTranslationCurves(child, m);
  }
  // Recorded last, so a second call with the same system finds it equal to the source and returns
  // early instead of turning the scene twice.
  settings.SetAxisSystem(*this);
}

// The axis counts from zero and carries the sign of the direction: Y up gives 1 and negative Z
// gives -2.
int FbxGlobalSettings::GetOriginalUpAxis() const {
  int sign;
  const int axis = mOriginalUp.GetUpVector(sign) - 1;
  return axis * sign;
}

// ---- scene

FbxScene::FbxScene() = default;

// The evaluator is owned through a raw pointer and is deleted here; the scene's other object
// pointers are not.
FbxScene::~FbxScene() { delete mEvaluator; }

void FbxScene::Prepare() {
  mRoot = FbxNode::Create(this, "RootNode");
  mSettings = FbxGlobalSettings::Create(this, "GlobalSettings");
}

// Made on the first request and kept for the life of the scene, so later calls return the same
// evaluator.
FbxAnimEvaluator* FbxScene::GetAnimationEvaluator() {
  if (!mEvaluator) mEvaluator = new FbxAnimEvaluator(this);
  return mEvaluator;
}

bool FbxScene::SetCurrentAnimationStack(FbxAnimStack* stack) {
  mCurrentStack = stack;
  return true;
}

// Clears the scene's raw pointers to an object, so that none is left pointing at it once it is
// gone.
void FbxScene::ForgetReference(FbxObject* object) {
  if (object == mCurrentStack) mCurrentStack = nullptr;
  if (object == mInfo) mInfo = nullptr;
  if (object == mRoot) mRoot = nullptr;
  if (object == mSettings) mSettings = nullptr;
}

// The result points into mTakes and stays valid only as long as that element does. With equal
// names the first take wins.
FbxTakeInfo* FbxScene::GetTakeInfo(const char* name) {
  for (FbxTakeInfo& take : mTakes) {
    if (take.mName == name) return &take;
  }
  return nullptr;
}

// ---- nodes

FbxNode* FbxNodeAttribute::GetNode(int index) const {
  for (FbxObject* o : Destinations()) {
    // The type test comes first, so index drops only on nodes and counts nodes alone; other
    // destinations do not use up a number. Past the last node the result is null, which lets
    // callers loop until null.
    if (o->Is<FbxNode>() && index-- == 0) return static_cast<FbxNode*>(o);
  }
  return nullptr;
}

int FbxNodeAttribute::GetNodeCount() const {
  int count = 0;
  for (FbxObject* o : Destinations()) count += o->Is<FbxNode>() ? 1 : 0;
  return count;
}

// The node itself is not counted. The recursive form adds the counts of all descendants and ends
// because AddChild refuses loops.
int FbxNode::GetChildCount(bool recursive) const {
  int count = static_cast<int>(mChildren.size());
  if (recursive) {
    for (const FbxNode* child : mChildren) count += child->GetChildCount(true);
  }
  return count;
}

FbxNode* FbxNode::GetChild(int index) const {
  if (index < 0 || index >= static_cast<int>(mChildren.size())) return nullptr;
  return mChildren[index];
}

// Takes the child from its old parent, so a node sits in one child list at a time. Adding a child
// again to the same parent moves it to the end.
bool FbxNode::AddChild(FbxNode* child) {
  if (!child || child == this) return false;
  // Only a node with children can be an ancestor of this one: a leaf joins without the walk
  // up, so that a file's chain of connections reads in time linear in its depth.
  if (!child->mChildren.empty()) {
    // Taking an ancestor as a child would close a loop, and the recursive walks down the tree or
    // the walk up here would not end.
    for (const FbxNode* up = mParent; up; up = up->mParent) {
      if (up == child) return false;
    }
  }
  // This has to run before mParent is replaced, as RemoveChild resets mParent to null.
  if (child->mParent) child->mParent->RemoveChild(child);
  child->mParent = this;
  mChildren.push_back(child);
  return true;
}

// Detaches without destroying; the caller gets the child back, or null when it was not a direct
// child.
FbxNode* FbxNode::RemoveChild(FbxNode* child) {
  auto it = std::find(mChildren.begin(), mChildren.end(), child);
  if (it == mChildren.end()) return nullptr;
  mChildren.erase(it);
  child->mParent = nullptr;
  return child;
}

// Replaces the first attribute only, and further ones keep their places behind it. The old one is
// disconnected and returned, not destroyed. With null the first attribute is just removed, and the
// next one, if there is one, moves up to the front.
FbxNodeAttribute* FbxNode::SetNodeAttribute(FbxNodeAttribute* attribute) {
  FbxNodeAttribute* old = GetNodeAttribute();
  if (old) {
    DisconnectSrcObject(old);
    mAttributes.erase(mAttributes.begin());
  }
  if (attribute) {
    mAttributes.insert(mAttributes.begin(), attribute);
    ConnectSrcObject(attribute);
  }
  return old;
}

FbxNodeAttribute* FbxNode::GetNodeAttributeByIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(mAttributes.size())) return nullptr;
  return mAttributes[index];
}

namespace {

template <typename T>
T* AttributeAs(const FbxNode* node) {
  // Looks at the node's main attribute only, so a mesh held as a second attribute is not found by
  // GetMesh and its siblings.
  FbxNodeAttribute* a = node->GetNodeAttribute();
  return a && a->Is<T>() ? static_cast<T*>(a) : nullptr;
}

}  // namespace

FbxMesh* FbxNode::GetMesh() const { return AttributeAs<FbxMesh>(this); }
FbxLight* FbxNode::GetLight() const { return AttributeAs<FbxLight>(this); }
FbxCamera* FbxNode::GetCamera() const { return AttributeAs<FbxCamera>(this); }
FbxNurbsCurve* FbxNode::GetNurbsCurve() const { return AttributeAs<FbxNurbsCurve>(this); }
FbxSkeleton* FbxNode::GetSkeleton() const { return AttributeAs<FbxSkeleton>(this); }
FbxGeometry* FbxNode::GetGeometry() const { return AttributeAs<FbxGeometry>(this); }

// Returns the material's slot on this node. There is no search for duplicates, so adding a
// material twice gives it two slots.
int FbxNode::AddMaterial(FbxSurfaceMaterial* material) {
  if (!material) return -1;
  mMaterials.push_back(material);
  ConnectSrcObject(material);
  return static_cast<int>(mMaterials.size()) - 1;
}

FbxSurfaceMaterial* FbxNode::GetMaterial(int index) const {
  if (index < 0 || index >= static_cast<int>(mMaterials.size())) return nullptr;
  return mMaterials[index];
}

// Removes every occurrence from the lists and clears single pointers. Materials behind a removed
// one move down a slot, so slot numbers held elsewhere shift with them.
void FbxNode::ForgetReference(FbxObject* object) {
  mChildren.erase(std::remove(mChildren.begin(), mChildren.end(), object), mChildren.end());
  mAttributes.erase(std::remove(mAttributes.begin(), mAttributes.end(), object), mAttributes.end());
  mMaterials.erase(std::remove(mMaterials.begin(), mMaterials.end(), object), mMaterials.end());
  if (mParent == object) mParent = nullptr;
  if (mTarget == object) mTarget = nullptr;
}

namespace {

// The values index mDestination, so that array needs a place for each kind, and the order must
// stay the same for setter and getter.
enum PivotKind { kGeomT, kGeomR, kGeomS, kRotOffset, kRotPivot, kScaleOffset, kScalePivot, kPreRot, kPostRot };

}  // namespace

// Generates a setter and getter pair. The source set lives in the node's properties, which hold
// three components, so a fourth is dropped on writing and read back as 0. Any other set goes to
// mDestination, where the vector is kept whole and the properties are not affected.
#define FBX_PIVOT_ACCESSORS(Name, Property, Kind)                                          \
  void FbxNode::Set##Name(EPivotSet set, const FbxVector4& v) {                            \
    if (set == eSourcePivot) {                                                             \
      Property.Set(FbxDouble3(v[0], v[1], v[2]));                                          \
    } else {                                                                               \
      mDestination[Kind] = v;                                                              \
    }                                                                                      \
  }                                                                                        \
  FbxVector4 FbxNode::Get##Name(EPivotSet set) const {                                     \
    if (set == eSourcePivot) {                                                             \
      const FbxDouble3 d = Property.Get();                                                 \
      return FbxVector4(d[0], d[1], d[2], 0);                                              \
    }                                                                                      \
    return mDestination[Kind];                                                             \
  }

FBX_PIVOT_ACCESSORS(GeometricTranslation, GeometricTranslation, kGeomT)
FBX_PIVOT_ACCESSORS(GeometricRotation, GeometricRotation, kGeomR)
FBX_PIVOT_ACCESSORS(GeometricScaling, GeometricScaling, kGeomS)
FBX_PIVOT_ACCESSORS(RotationOffset, RotationOffset, kRotOffset)
FBX_PIVOT_ACCESSORS(RotationPivot, RotationPivot, kRotPivot)
FBX_PIVOT_ACCESSORS(ScalingOffset, ScalingOffset, kScaleOffset)
FBX_PIVOT_ACCESSORS(ScalingPivot, ScalingPivot, kScalePivot)
FBX_PIVOT_ACCESSORS(PreRotation, PreRotation, kPreRot)
FBX_PIVOT_ACCESSORS(PostRotation, PostRotation, kPostRot)

FbxAMatrix& FbxNode::EvaluateGlobalTransform(FbxTime time) {
  FbxScene* scene = GetScene();
  if (!scene) return mGlobalCache = FbxAMatrix();
  return mGlobalCache = scene->GetAnimationEvaluator()->GetNodeGlobalTransform(this, time);
}

FbxAMatrix& FbxNode::EvaluateLocalTransform(FbxTime time) {
  FbxScene* scene = GetScene();
  if (!scene) return mLocalCache = FbxAMatrix();
  return mLocalCache = scene->GetAnimationEvaluator()->GetNodeLocalTransform(this, time);
}

// ---- geometry

FbxLayer* FbxLayerContainer::GetLayer(int index) const {
  if (index < 0 || index >= static_cast<int>(mLayers.size())) return nullptr;
  return mLayers[index].get();
}

// Layers are held by unique_ptr, so a layer pointer handed out earlier stays valid when the vector
// grows.
int FbxLayerContainer::CreateLayer() {
  mLayers.push_back(std::make_unique<FbxLayer>());
  return static_cast<int>(mLayers.size()) - 1;
}

// Makes the first layer on demand, which lets the CreateElement methods work on a geometry that
// has no layers yet.
FbxLayer* FbxLayerContainer::LayerZero() {
  if (mLayers.empty()) CreateLayer();
  return mLayers[0].get();
}

// Discards the old points. New ones sit at the origin with w = 1, and a negative count is taken as
// zero.
void FbxGeometryBase::InitControlPoints(int count) { mPoints.assign(count > 0 ? count : 0, FbxVector4(0, 0, 0, 1)); }

FbxVector4 FbxGeometryBase::GetControlPointAt(int index) const {
  if (index < 0 || index >= static_cast<int>(mPoints.size())) return FbxVector4(0, 0, 0, 1);
  return mPoints[index];
}

// Grows the array when needed and fills the gap with origin points: index 5 on an empty geometry
// makes six points. Negative indices are ignored.
void FbxGeometryBase::SetControlPointAt(const FbxVector4& point, int index) {
  if (index < 0) return;
  if (index >= static_cast<int>(mPoints.size())) mPoints.resize(index + 1, FbxVector4(0, 0, 0, 1));
  mPoints[index] = point;
}

// Returns the existing element when layer zero already has one, with its modes and data intact, so
// a second call does not start afresh. The other CreateElement methods work the same way.
FbxLayerElementNormal* FbxGeometryBase::CreateElementNormal() {
  FbxLayer* layer = LayerZero();
  if (!layer->mNormals) layer->mNormals = std::make_unique<FbxLayerElementNormal>();
  return layer->mNormals.get();
}

// The index is a layer number. The CreateElement methods fill layer zero only, so what they make
// is found at index 0.
FbxLayerElementNormal* FbxGeometryBase::GetElementNormal(int index) const {
  const FbxLayer* layer = GetLayer(index);
  return layer ? layer->GetNormals() : nullptr;
}

// A repeated call keeps the UV data but renames the set; the texture type is ignored.
FbxLayerElementUV* FbxGeometryBase::CreateElementUV(const char* name, FbxLayerElement::EType) {
  FbxLayer* layer = LayerZero();
  if (!layer->mUVs) layer->mUVs = std::make_unique<FbxLayerElementUV>();
  layer->mUVs->SetName(name);
  return layer->mUVs.get();
}

FbxLayerElementUV* FbxGeometryBase::GetElementUV(int index) const {
  const FbxLayer* layer = GetLayer(index);
  return layer ? layer->GetUVs() : nullptr;
}

FbxLayerElementMaterial* FbxGeometryBase::CreateElementMaterial() {
  FbxLayer* layer = LayerZero();
  if (!layer->mMaterials) layer->mMaterials = std::make_unique<FbxLayerElementMaterial>();
  return layer->mMaterials.get();
}

FbxLayerElementMaterial* FbxGeometryBase::GetElementMaterial(int index) const {
  const FbxLayer* layer = GetLayer(index);
  return layer ? layer->GetMaterials() : nullptr;
}

FbxLayerElementSmoothing* FbxGeometryBase::CreateElementSmoothing() {
  FbxLayer* layer = LayerZero();
  if (!layer->mSmoothing) layer->mSmoothing = std::make_unique<FbxLayerElementSmoothing>();
  return layer->mSmoothing.get();
}

FbxLayerElementPolygonGroup* FbxGeometryBase::CreateElementPolygonGroup() {
  FbxLayer* layer = LayerZero();
  if (!layer->mGroups) layer->mGroups = std::make_unique<FbxLayerElementPolygonGroup>();
  return layer->mGroups.get();
}

FbxLayerElementVertexColor* FbxGeometryBase::CreateElementVertexColor() {
  FbxLayer* layer = LayerZero();
  if (!layer->mColors) layer->mColors = std::make_unique<FbxLayerElementVertexColor>();
  return layer->mColors.get();
}

int FbxGeometry::AddDeformer(FbxDeformer* deformer) {
  if (!deformer) return -1;
  mDeformers.push_back(deformer);
  ConnectSrcObject(deformer);
  return static_cast<int>(mDeformers.size()) - 1;
}

int FbxGeometry::GetDeformerCount(FbxDeformer::EDeformerType type) const {
  int count = 0;
  for (const FbxDeformer* d : mDeformers) count += d->GetDeformerType() == type ? 1 : 0;
  return count;
}

FbxDeformer* FbxGeometry::GetDeformer(int index, FbxDeformer::EDeformerType type) const {
  for (FbxDeformer* d : mDeformers) {
    // The index counts only deformers of the given type, since the type test stands before the
    // decrement. With a skin, a blend shape and another skin, index 1 among the skins gives the
    // third deformer.
    if (d->GetDeformerType() == type && index-- == 0) return d;
  }
  return nullptr;
}

FbxDeformer* FbxGeometry::GetDeformer(int index) const {
  if (index < 0 || index >= static_cast<int>(mDeformers.size())) return nullptr;
  return mDeformers[index];
}

// Sums the target shapes over all channels of all blend shapes. The cast relies on deformers that
// report eBlendShape being FbxBlendShape objects.
int FbxGeometry::GetShapeCount() const {
  int count = 0;
  for (int b = 0; b < GetDeformerCount(FbxDeformer::eBlendShape); ++b) {
    const auto* shape = static_cast<const FbxBlendShape*>(GetDeformer(b, FbxDeformer::eBlendShape));
    for (int c = 0; c < shape->GetBlendShapeChannelCount(); ++c) {
      count += shape->GetBlendShapeChannel(c)->GetTargetShapeCount();
    }
  }
  return count;
}

// The first index counts blend shapes alone, not all deformers. A missing blend shape or channel
// gives null.
FbxShape* FbxGeometry::GetShape(int blendShapeIndex, int channelIndex, int shapeIndex) const {
  const auto* shape = static_cast<const FbxBlendShape*>(GetDeformer(blendShapeIndex, FbxDeformer::eBlendShape));
  if (!shape) return nullptr;
  const FbxBlendShapeChannel* channel = shape->GetBlendShapeChannel(channelIndex);
  return channel ? channel->GetTargetShape(shapeIndex) : nullptr;
}

void FbxGeometry::ForgetReference(FbxObject* object) {
  mDeformers.erase(std::remove(mDeformers.begin(), mDeformers.end(), object), mDeformers.end());
}

int FbxMesh::GetPolygonSize(int polygon) const {
  if (polygon < 0 || polygon >= GetPolygonCount()) return -1;
  return mPolygons[polygon].size;
}

// Gives the control point index of one corner, or -1 when polygon or position is out of range. A
// polygon with start 4 reads its position 2 from mVertices[6].
int FbxMesh::GetPolygonVertex(int polygon, int position) const {
  if (polygon < 0 || polygon >= GetPolygonCount()) return -1;
  const Polygon& p = mPolygons[polygon];
  if (position < 0 || position >= p.size) return -1;
  return mVertices[p.start + position];
}

// Gives the polygon's first corner in the flat corner array, not a control point. Per-corner layer
// data is addressed by this number plus the position.
int FbxMesh::GetPolygonVertexIndex(int polygon) const {
  if (polygon < 0 || polygon >= GetPolygonCount()) return -1;
  return mPolygons[polygon].start;
}

int FbxMesh::GetPolygonGroup(int polygon) const {
  if (polygon < 0 || polygon >= GetPolygonCount()) return -1;
  // A group set on the polygon itself wins; a negative one means unset and falls back to the
  // layer's by-polygon groups. If those are missing too, the negative value is returned.
  if (mPolygons[polygon].group >= 0) return mPolygons[polygon].group;
  const FbxLayer* layer = GetLayer(0);
  const FbxLayerElementPolygonGroup* groups = layer ? layer->GetPolygonGroups() : nullptr;
  if (groups && groups->GetMappingMode() == FbxLayerElement::eByPolygon) return groups->GetDirectArray().GetAt(polygon);
  return mPolygons[polygon].group;
}

// Finds where a corner's UV lies in the direct array: the mapping mode picks a place, and an index
// array, when in use, translates it. For a triangle that follows one quad, position 1 is corner 5,
// so an indexed by-corner set returns entry 5 of the index array.
int FbxMesh::GetTextureUVIndex(int polygon, int position, FbxLayerElement::EType) const {
  const FbxLayerElementUV* uv = GetElementUV();
  if (!uv || polygon < 0 || polygon >= GetPolygonCount()) return -1;
  const Polygon& p = mPolygons[polygon];
  if (position < 0 || position >= p.size) return -1;
  const int corner = p.start + position;
  int index = -1;
  switch (uv->GetMappingMode()) {
    case FbxLayerElement::eByPolygonVertex: index = corner; break;
    case FbxLayerElement::eByControlPoint: index = mVertices[corner]; break;
    case FbxLayerElement::eByPolygon: index = polygon; break;
    case FbxLayerElement::eAllSame: index = 0; break;
    default: return -1;
  }
  if (uv->GetReferenceMode() != FbxLayerElement::eDirect) {
    if (index < 0 || index >= uv->GetIndexArray().GetCount()) return -1;
    index = uv->GetIndexArray().GetAt(index);
  }
  return index;
}

// The edge list is built on first use, so even this const call can write to the mesh.
int FbxMesh::GetMeshEdgeCount() const {
  if (!mEdgesKnown) const_cast<FbxMesh*>(this)->BuildMeshEdgeArray();
  return static_cast<int>(mEdges.size());
}

// Lists each undirected edge once, in the order in which the polygons first use it, with the
// smaller vertex first. Quad 0 1 2 3 gives (0,1), (1,2), (2,3), (0,3); triangle 2 1 4 after it
// adds only (1,4) and (2,4).
void FbxMesh::BuildMeshEdgeArray() {
  mEdges.clear();
  mEdgesKnown = true;
  std::vector<std::pair<int, int>> seen;
  for (const Polygon& p : mPolygons) {
    for (int i = 0; i < p.size; ++i) {
      // The modulo joins the last corner back to the first and closes the polygon.
      const int a = mVertices[p.start + i], b = mVertices[p.start + (i + 1) % p.size];
      seen.emplace_back(std::min(a, b), std::max(a, b));
    }
  }
  // The sorted copy serves only to find duplicates by binary search. Walking the unsorted list
  // keeps the first-use order, which fixes the edge numbers.
  std::vector<std::pair<int, int>> sorted = seen;
  std::sort(sorted.begin(), sorted.end());
  std::vector<bool> taken(sorted.size(), false);
  for (const auto& e : seen) {
    // The search lands on the first of a run of equal edges, so one flag there tells whether the
    // edge has already been listed.
    const size_t at = std::lower_bound(sorted.begin(), sorted.end(), e) - sorted.begin();
    if (taken[at]) continue;
    for (size_t k = at; k < sorted.size() && sorted[k] == e; ++k) taken[k] = true;
    mEdges.push_back(e);
  }
}

// A linear search that matches either direction. With edge (2,5) in the list, asking for 5 to 2
// finds it with reversed set. An unknown edge gives -1 with reversed false.
int FbxMesh::GetMeshEdgeIndex(int startVertex, int endVertex, bool& reversed) const {
  GetMeshEdgeCount();
  for (size_t i = 0; i < mEdges.size(); ++i) {
    if (mEdges[i].first == startVertex && mEdges[i].second == endVertex) {
      reversed = false;
      return static_cast<int>(i);
    }
    if (mEdges[i].first == endVertex && mEdges[i].second == startVertex) {
      reversed = true;
      return static_cast<int>(i);
    }
  }
  reversed = false;
  return -1;
}

// Edge numbers are those of GetMeshEdgeIndex; one out of range sets both vertices to -1.
void FbxMesh::GetMeshEdgeVertices(int edge, int& startVertex, int& endVertex) const {
  GetMeshEdgeCount();
  if (edge < 0 || edge >= GetMeshEdgeCount()) {
    startVertex = endVertex = -1;
    return;
  }
  startVertex = mEdges[edge].first;
  endVertex = mEdges[edge].second;
}

// The calls go BeginPolygon, AddPolygon for each corner, EndPolygon. A polygon still open is
// closed first, so its material is not lost. The new one starts at the current end of mVertices
// with size 0.
void FbxMesh::BeginPolygon(int material, int, int group, bool) {
  if (mOpen) EndPolygon();
  mPolygons.push_back({static_cast<int>(mVertices.size()), 0, group});
  mOpen = true;
  mOpenMaterial = material;
}

void FbxMesh::AddPolygon(int index, int) {
  if (!mOpen) return;
  // A new corner changes the edges, so the list is rebuilt the next time it is asked for.
  mEdgesKnown = false;
  mVertices.push_back(index);
  // Only the last polygon can grow, as its corners must lie together at the end of mVertices.
  ++mPolygons.back().size;
}

void FbxMesh::EndPolygon() {
  if (!mOpen) return;
  mOpen = false;
  if (mOpenMaterial >= 0) {
    // The material is stored only if a by-polygon material element exists by now, so
    // CreateElementMaterial and its mapping mode have to come before this call. Closing the fourth
    // polygon with material 2 sizes the index array to 4 and sets entry 3.
    FbxLayerElementMaterial* materials = GetElementMaterial();
    if (materials && materials->GetMappingMode() == FbxLayerElement::eByPolygon) {
      materials->GetIndexArray().SetCount(GetPolygonCount());
      materials->GetIndexArray().SetAt(GetPolygonCount() - 1, mOpenMaterial);
    }
  }
}

void FbxMesh::Reset() {
  mPolygons.clear();
  mVertices.clear();
  mOpen = false;
}

// Type and point count must be in place before GetKnotCount is asked. The order enters the count
// too, so it has to be set before this call or the knot array gets the wrong length.
void FbxNurbsCurve::InitControlPoints(int count, EType type) {
  FbxGeometry::InitControlPoints(count);
  mType = type;
  const int knots = GetKnotCount();
  mKnots.assign(knots > 0 ? knots : 0, 0.0);
}

int FbxNurbsCurve::GetKnotCount() const {
  const int points = GetControlPointsCount();
  if (points <= 0) return 0;
  // An open curve with 4 points and order 4 has 8 knots; the other types need 4 + 8 - 1 = 11.
  return mType == eOpen ? points + mOrder : points + 2 * mOrder - 1;
}

int FbxNurbsCurve::GetSpanCount() const {
  const int points = GetControlPointsCount();
  return mType == eOpen ? points - mOrder + 1 : points;
}

// Tells whether an open curve is a chain of Bezier segments that share their end points. Order 4
// with 7 points passes with knots 0 0 0 0 1 1 1 2 2 2 2: degree 3 divides 7 - 1 into two segments.
bool FbxNurbsCurve::IsBezier() const {
  const int points = GetControlPointsCount();
  if (mType != eOpen || points < mOrder || static_cast<int>(mKnots.size()) != GetKnotCount()) return false;
  // Bezier: every inner knot repeats order - 1 times and the ends order times.
  const int degree = mOrder - 1;
  if (degree <= 0 || (points - 1) % degree != 0) return false;
  // Checks that the first and the last order knots are equal among themselves.
  for (int i = 1; i < mOrder; ++i) {
    if (mKnots[i] != mKnots[0] || mKnots[mKnots.size() - 1 - i] != mKnots.back()) return false;
  }
  // Steps through the inner knots in groups of degree and stops before the closing group. In the
  // 11-knot example only i = 4 is visited, since 7 + 4 is no longer below 11.
  for (size_t i = mOrder; i + mOrder < mKnots.size(); i += degree) {
    for (int j = 1; j < degree; ++j) {
      if (mKnots[i + j] != mKnots[i]) return false;
    }
  }
  return true;
}

void FbxCamera::SetAspect(EAspectRatioMode mode, double width, double height) {
  AspectRatioMode.Set(mode);
  AspectWidth.Set(width);
  AspectHeight.Set(height);
}

FbxColor FbxSkeleton::GetLimbNodeColor() const {
  const FbxDouble3 c = LimbColor.Get();
  return FbxColor(c[0], c[1], c[2]);
}

// Null is stored as an empty name. This name and the relative one are set independently; neither
// is derived from the other.
bool FbxFileTexture::SetFileName(const char* name) {
  mFileName = name ? name : "";
  return true;
}

bool FbxFileTexture::SetRelativeFileName(const char* name) {
  mRelativeName = name ? name : "";
  return true;
}

// The skin keeps no cluster list of its own: count and lookup both read its source connections, so
// connecting a cluster is what adds it.
int FbxSkin::GetClusterCount() const { return GetSrcObjectCount<FbxCluster>(); }

FbxCluster* FbxSkin::GetCluster(int index) const { return GetSrcObject<FbxCluster>(index); }

// Indices and weights are parallel arrays and must grow together. A repeated index is kept as a
// further entry.
void FbxCluster::AddControlPointIndex(int index, double weight) {
  if (index < 0) return;
  mIndices.push_back(index);
  mWeights.push_back(weight);
}

void FbxCluster::ForgetReference(FbxObject* object) {
  if (mLink == object) mLink = nullptr;
  if (mAssociate == object) mAssociate = nullptr;
}

// The full weight at a position belongs to the shape at the same position, so the two lists are
// always extended as a pair.
bool FbxBlendShapeChannel::AddTargetShape(FbxShape* shape, double fullWeight) {
  if (!shape) return false;
  mShapes.push_back(shape);
  mFullWeights.push_back(fullWeight);
  ConnectSrcObject(shape);
  return true;
}

FbxShape* FbxBlendShapeChannel::GetTargetShape(int index) const {
  if (index < 0 || index >= static_cast<int>(mShapes.size())) return nullptr;
  return mShapes[index];
}

void FbxBlendShapeChannel::ForgetReference(FbxObject* object) {
  for (size_t i = 0; i < mShapes.size(); ++i) {
    if (mShapes[i] == object) {
      mShapes.erase(mShapes.begin() + i);
      // The weight goes with its shape; otherwise the later shapes would be paired with their
      // neighbours' weights.
      mFullWeights.erase(mFullWeights.begin() + i);
      return;
    }
  }
}

void FbxCache::SetCacheFileName(const char* relative, const char* absolute) {
  mRelative = relative ? relative : "";
  mAbsolute = absolute ? absolute : "";
}

void FbxCache::GetCacheFileName(FbxString& relative, FbxString& absolute) const {
  relative = FbxString(mRelative);
  absolute = FbxString(mAbsolute);
}

namespace {

// The cache counts 6000 ticks a second, the layer 46186158000.
constexpr FbxLongLong kTicksPerCacheTick = FbxTime::kTicksPerSecond / 6000;

// The nearest cache tick, or false outside the range the cache's times can take.
bool ToCacheTime(const FbxTime& time, std::int32_t& cacheTime) {
  const FbxLongLong ticks = time.Get();
  FbxLongLong rounded = ticks / kTicksPerCacheTick;
  const FbxLongLong rest = ticks % kTicksPerCacheTick;
  if (2 * rest >= kTicksPerCacheTick) ++rounded;
  if (2 * rest < -kTicksPerCacheTick) --rounded;
  // Checked before the cast, as a value beyond 32 bits would otherwise turn into a wrong but
  // plausible time.
  if (rounded < INT32_MIN || rounded > INT32_MAX) return false;
  cacheTime = static_cast<std::int32_t>(rounded);
  return true;
}

// Shared by the float and double reads. The tests run in order, so the reader is used only if it
// is open and the time fits. An unfit time and a failed read report the same error; on success the
// status is left as it was.
template <typename T>
bool ReadCache(FbxMayaCacheReader* reader, int channel, const FbxTime& time, T* buffer, unsigned int pointCount,
               FbxStatus* status) {
  std::int32_t cacheTime = 0;
  if (reader && ToCacheTime(time, cacheTime) && reader->Read(channel, cacheTime, buffer, pointCount)) return true;
  if (status) status->SetCode(FbxStatus::eFailure, reader ? "The cache has no such sample" : "The cache file is not open");
  return false;
}

}  // namespace

FbxCache::FbxCache() = default;
FbxCache::~FbxCache() = default;

// Tries the absolute path first, then the relative one, and skips empty names. Any earlier reader
// is closed at the start, so after a failure the cache is closed even if it was open before.
bool FbxCache::OpenFileForRead(FbxStatus* status) {
  mReader.reset();
  // This text stands when no open was tried, because of another format or two empty names;
  // otherwise Open gets the string to report its own reason.
  std::string error = "The cache file cannot be read";
  if (mFormat == eMayaCache) {
    for (const std::string* path : {&mAbsolute, &mRelative}) {
      if (path->empty()) continue;
      auto reader = std::make_unique<FbxMayaCacheReader>();
      if (reader->Open(*path, error)) {
        mReader = std::move(reader);
        if (status) status->Clear();
        return true;
      }
    }
  }
  if (status) status->SetCode(FbxStatus::eFailure, error.c_str());
  return false;
}

bool FbxCache::CloseFile() {
  mReader.reset();
  return true;
}

int FbxCache::GetChannelIndex(const char* name) const { return mReader ? mReader->GetChannelIndex(name) : -1; }

// Both times are set to zero before the checks, so a failed call leaves them defined.
bool FbxCache::GetAnimationRange(int channel, FbxTime& start, FbxTime& stop, FbxStatus* status) const {
  start = stop = FbxTime(0);
  const std::vector<FbxMayaCacheChannel>* channels = mReader ? &mReader->GetDescription().channels : nullptr;
  if (!channels || channel < 0 || static_cast<std::size_t>(channel) >= channels->size()) {
    if (status) status->SetCode(FbxStatus::eFailure, mReader ? "No such channel" : "The cache file is not open");
    return false;
  }
  const FbxMayaCacheChannel& c = (*channels)[static_cast<std::size_t>(channel)];
  // The factor is 64 bits wide, so the product does not overflow. A cache time of 250, one frame
  // at 24 frames a second, becomes 1924423250 ticks.
  start = FbxTime(c.start * kTicksPerCacheTick);
  stop = FbxTime(c.end * kTicksPerCacheTick);
  return true;
}

bool FbxCache::Read(int channel, FbxTime& time, float* buffer, unsigned int pointCount, FbxStatus* status) {
  return ReadCache(mReader.get(), channel, time, buffer, pointCount, status);
}

bool FbxCache::Read(int channel, FbxTime& time, double* buffer, unsigned int pointCount, FbxStatus* status) {
  return ReadCache(mReader.get(), channel, time, buffer, pointCount, status);
}

void FbxVertexCacheDeformer::ForgetReference(FbxObject* object) {
  if (mCache == object) mCache = nullptr;
}

// ---- triangulation

FbxNodeAttribute* FbxGeometryConverter::Triangulate(FbxNodeAttribute* attribute, bool replace, bool) {
  if (!attribute || !attribute->Is<FbxMesh>() || !mManager) return nullptr;
  auto* mesh = static_cast<FbxMesh*>(attribute);
  // A mesh of triangles only is its own triangulation, as the SDK answers it; the import
  // triangulates every mesh of the scene and then each one again as it builds it.
  bool triangles = true;
  for (int p = 0; triangles && p < mesh->GetPolygonCount(); ++p) triangles = mesh->GetPolygonSize(p) == 3;
  if (triangles && replace) return mesh;
  // The new mesh goes into the scene of the old one, or directly under the manager when the mesh
  // belongs to no scene.
  FbxMesh* result = attribute->GetScene() ? FbxMesh::Create(attribute->GetScene(), mesh->GetName())
                                          : FbxMesh::Create(mManager, mesh->GetName());
  if (!result) return nullptr;
  // The points are copied whole and in order, so the corner indices and the control point indices
  // held by deformers keep their meaning.
  result->Points() = mesh->Points();
  const FbxLayerElementNormal* normals = mesh->GetElementNormal();
  const FbxLayerElementUV* uvs = mesh->GetElementUV();
  const FbxLayerElementMaterial* materials = mesh->GetElementMaterial();
  FbxLayerElementNormal* newNormals = nullptr;
  FbxLayerElementUV* newUVs = nullptr;
  if (normals) {
    newNormals = result->CreateElementNormal();
    newNormals->SetMappingMode(normals->GetMappingMode());
    newNormals->SetReferenceMode(normals->GetReferenceMode());
    newNormals->GetDirectArray() = normals->GetDirectArray();
  }
  if (uvs) {
    newUVs = result->CreateElementUV(uvs->GetName());
    newUVs->SetMappingMode(uvs->GetMappingMode());
    newUVs->SetReferenceMode(uvs->GetReferenceMode());
    newUVs->GetDirectArray() = uvs->GetDirectArray();
  }
  FbxLayerElementMaterial* newMaterials = nullptr;
  if (materials) {
    newMaterials = result->CreateElementMaterial();
    newMaterials->SetMappingMode(materials->GetMappingMode());
    newMaterials->SetReferenceMode(materials->GetReferenceMode());
    // By-polygon indices are left out here because they are appended per triangle below; other
    // mappings do not depend on the polygon count and are copied.
    if (materials->GetMappingMode() != FbxLayerElement::eByPolygon) newMaterials->GetIndexArray() = materials->GetIndexArray();
  }
  // Per-corner data moves with its corner; by-polygon data is repeated for every triangle.
  auto carry = [](const auto* from, auto* to, int corner, int polygon) {
    if (!from || !to) return;
    int place = -1;
    if (from->GetMappingMode() == FbxLayerElement::eByPolygonVertex) place = corner;
    if (from->GetMappingMode() == FbxLayerElement::eByPolygon) place = polygon;
    // Other mappings, such as by control point, do not change with the split, so nothing is
    // appended for them.
    if (place < 0) return;
    if (from->GetReferenceMode() == FbxLayerElement::eDirect) {
      to->GetDirectArray().Add(from->GetDirectArray().GetAt(place));
    } else {
      to->GetIndexArray().Add(from->GetIndexArray().GetAt(place));
    }
  };
  // With direct reference the values themselves are appended again corner by corner, so the copied
  // array must start empty or the old entries would stand in front. With indexed reference it
  // stays as the pool that the new indices point into.
  auto replaceDirect = [](const auto* from, auto* to) {
    if (from && to && from->GetReferenceMode() == FbxLayerElement::eDirect &&
        (from->GetMappingMode() == FbxLayerElement::eByPolygonVertex ||
         from->GetMappingMode() == FbxLayerElement::eByPolygon)) {
      to->GetDirectArray().Clear();
    }
  };
  replaceDirect(normals, newNormals);
  replaceDirect(uvs, newUVs);
  for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
    const int size = mesh->GetPolygonSize(p);
    const int start = mesh->GetPolygonVertexIndex(p);
    // Polygons with fewer than three corners have no area and drop out of the result.
    if (size < 3) continue;
    const int material =
        materials && materials->GetMappingMode() == FbxLayerElement::eByPolygon ? materials->GetIndexArray().GetAt(p) : -1;
    // A polygon of n corners gives n - 2 triangles; a pentagon gives (0,1,2), (0,2,3), (0,3,4).
    for (int t = 0; t + 2 < size; ++t) {
      // A quad splits on its second diagonal, (a, b, c), (c, d, a); larger polygons fan.
      int corners[3];
      if (size == 4) {
        const int quad[2][3] = {{0, 1, 2}, {2, 3, 0}};
        for (int k = 0; k < 3; ++k) corners[k] = quad[t][k];
      } else {
        corners[0] = 0;
        corners[1] = t + 1;
        corners[2] = t + 2;
      }
      // Material -1 keeps EndPolygon away from the index array, as the material is appended below
      // and would otherwise be entered twice. The group is stored on the triangle itself, so no
      // group element is needed.
      result->BeginPolygon(-1, -1, mesh->GetPolygonGroup(p), false);
      for (int k = 0; k < 3; ++k) {
        result->AddPolygon(mesh->GetPolygonVertex(p, corners[k]));
        // The corner number counts through the whole source mesh. For a quad that starts at 4, the
        // second triangle takes corners 6, 7 and 4.
        carry(normals, newNormals, start + corners[k], p);
        carry(uvs, newUVs, start + corners[k], p);
      }
      result->EndPolygon();
      if (newMaterials && material >= 0) newMaterials->GetIndexArray().Add(material);
    }
  }
  if (replace) {
    // The nodes are collected first because SetNodeAttribute disconnects the mesh, which would
    // shift the numbering that GetNode counts by.
    std::vector<FbxNode*> nodes;
    for (int i = 0; FbxNode* node = mesh->GetNode(i); ++i) nodes.push_back(node);
    for (FbxNode* node : nodes) {
      // Only nodes that have the mesh as their main attribute are switched, since SetNodeAttribute
      // replaces just that one.
      if (node->GetNodeAttribute() == mesh) node->SetNodeAttribute(result);
    }
    for (int i = 0; i < mesh->GetDeformerCount(); ++i) result->AddDeformer(mesh->GetDeformer(i));
  }
  return result;
}

bool FbxGeometryConverter::Triangulate(FbxScene* scene, bool replace, bool legacy) {
  if (!scene) return false;
  // The meshes are gathered before any is triangulated, because results are created in the same
  // scene and could otherwise turn up in the running loop.
  std::vector<FbxMesh*> meshes;
  for (int i = 0; i < scene->GetSrcObjectCount(); ++i) {
    FbxObject* o = scene->GetSrcObject(i);
    if (o->Is<FbxMesh>()) meshes.push_back(static_cast<FbxMesh*>(o));
  }
  bool ok = true;
  // The call stands before "&& ok", so the remaining meshes are still handled after one has
  // failed; the result is true only if all succeeded.
  for (FbxMesh* mesh : meshes) ok = Triangulate(mesh, replace, legacy) != nullptr && ok;
  return ok;
}
