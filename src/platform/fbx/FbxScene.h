/*
 * Holds a whole scene in memory as linked objects. The scene leads to a root node and global
 * settings. Nodes form the tree and carry transforms, materials and attributes, and geometry
 * attributes carry layers and deformers. Links between objects are raw pointers or source-object
 * connections, while layers, layer elements and the cache reader are owned through unique_ptr.
 * Prepare has to run before a scene's root or settings are used, a mesh is built corner by corner
 * between BeginPolygon and EndPolygon, and a cache has to be opened before its channels are read.
 */
#pragma once
// The scene model of the FBX SDK subset: scene, global settings, node tree, node attributes
// (mesh, NURBS curve, light, camera, skeleton), layer elements, materials, textures,
// deformers and animation.
#include <memory>
#include <string>
#include <vector>

#include "platform/fbx/FbxObject.h"

class FbxNode;
class FbxAnimStack;
class FbxAnimEvaluator;
class FbxSurfaceMaterial;
class FbxGeometry;
// Stays incomplete here. FbxCache holds one through a unique_ptr, so code that destroys it must be
// compiled where the full type is known.
class FbxMayaCacheReader;

// A small value type: copying it copies the whole axis choice, and nothing in a scene moves when
// one is merely constructed or stored. Turning the scene's content is the separate job of
// ConvertScene.
class FbxAxisSystem {
 public:
  // Numbered from 1, while the file's form counts axes from 0, so a value must not be passed from
  // one form to the other without ToFile or FromFile.
  enum EUpVector : int { eXAxis = 1, eYAxis = 2, eZAxis = 3 };
  // Names no axis by itself: it picks between the two axes left once up is chosen, even for the
  // first and odd for the second. With Y up the two are X and Z, so eParityOdd means Z.
  enum EFrontVector : int { eParityEven = 1, eParityOdd = 2 };
  enum ECoordSystem : int { eRightHanded = 0, eLeftHanded = 1 };

  // The default is Y up, Z front (the odd one of X and Z), right-handed. FbxGlobalSettings relies
  // on it for both of its axis systems until they are set.
  FbxAxisSystem() : FbxAxisSystem(eYAxis, eParityOdd, eRightHanded) {}
  FbxAxisSystem(EUpVector up, EFrontVector front, ECoordSystem coord) : mUp(up), mFront(front), mCoord(coord) {}
  EUpVector GetUpVector(int& sign) const;
  EFrontVector GetFrontVector(int& sign) const;
  ECoordSystem GetCoorSystem() const { return mCoord; }
  bool operator==(const FbxAxisSystem& o) const;
  bool operator!=(const FbxAxisSystem& o) const { return !(*this == o); }

  // Turns the children of the scene's root from the scene's axis system into this one
  // and makes this the scene's system. A change of handedness is not made: the up and
  // front axes are brought over and the third axis keeps the source's handedness.
  void ConvertScene(FbxScene* scene) const;

  // The file's form: axis indices 0..2 and signs +1 / -1.
  void ToFile(int& up, int& upSign, int& front, int& frontSign, int& coord, int& coordSign) const;
  // The way back from ToFile, taking the same six numbers in the same order. It is static because
  // it makes a new system instead of changing one.
  static FbxAxisSystem FromFile(int up, int upSign, int front, int frontSign, int coord, int coordSign);
  // The 3 x 3 signed-permutation basis: columns up, front, coordinate axis.
  void GetBasis(double basis[3][3]) const;

 private:
  // Kept as int instead of the enum types. There is no separate sign field, so the signs given by
  // GetUpVector and GetFrontVector have to come from these numbers. Counting axes from 1 makes
  // that possible, since 0 could not carry a minus.
  int mUp;
  int mFront;
  ECoordSystem mCoord;
};

// The scale factor is the size of one unit in centimetres, as is usual in FBX: 1 for centimetres,
// 100 for metres. The constructor is explicit so that a bare double is not taken for a unit by
// accident.
class FbxSystemUnit {
 public:
  explicit FbxSystemUnit(double scaleFactor = 1.0, double multiplier = 1.0)
      : mScale(scaleFactor), mMultiplier(multiplier) {}
  double GetScaleFactor() const { return mScale; }
  double GetMultiplier() const { return mMultiplier; }
  // Compares both doubles exactly and separately. Units of (2, 1) and (1, 2) differ although their
  // products agree, and a factor that went through rounding may no longer equal the constant it
  // came from.
  bool operator==(const FbxSystemUnit& o) const { return mScale == o.mScale && mMultiplier == o.mMultiplier; }

 private:
  double mScale, mMultiplier;
};

// Keeps the axis system and unit twice: the current ones and the original ones. The setters of one
// do not touch the other, and none of them alters the node tree, so storing a new axis system here
// without FbxAxisSystem::ConvertScene changes only what the scene claims about itself.
class FbxGlobalSettings : public FbxObject {
  FBX_OBJECT_CLASS(FbxGlobalSettings, FbxObject)
  void SetAxisSystem(const FbxAxisSystem& axes) { mAxes = axes; }
  FbxAxisSystem GetAxisSystem() const { return mAxes; }
  void SetOriginalUpAxis(const FbxAxisSystem& axes) { mOriginalUp = axes; }
  int GetOriginalUpAxis() const;
  void SetSystemUnit(const FbxSystemUnit& unit) { mUnit = unit; }
  FbxSystemUnit GetSystemUnit() const { return mUnit; }
  void SetOriginalSystemUnit(const FbxSystemUnit& unit) { mOriginalUnit = unit; }
  FbxSystemUnit GetOriginalSystemUnit() const { return mOriginalUnit; }
  void SetAmbientColor(const FbxColor& color) { mAmbient = color; }
  FbxColor GetAmbientColor() const { return mAmbient; }
  // Null is stored as an empty name, because assigning a null char pointer to a std::string is
  // undefined.
  void SetDefaultCamera(const char* name) { mDefaultCamera = name ? name : ""; }
  FbxString GetDefaultCamera() const { return FbxString(mDefaultCamera); }
  void SetTimeMode(FbxTime::EMode mode) { mTimeMode = mode; }
  FbxTime::EMode GetTimeMode() const { return mTimeMode; }
  // Stores the rate only. The time mode stays as it was, so the two have to be set together when a
  // custom rate is meant to apply.
  void SetCustomFrameRate(double rate) { mCustomRate = rate; }
  double GetCustomFrameRate() const { return mCustomRate; }
  void SetTimelineDefaultTimeSpan(const FbxTimeSpan& span) { mTimeline = span; }
  void GetTimelineDefaultTimeSpan(FbxTimeSpan& span) const { span = mTimeline; }

  // The axis system's form as the file had it, kept for its original up axis.
  FbxAxisSystem GetOriginalUpAxisSystem() const { return mOriginalUp; }

 private:
  FbxAxisSystem mAxes;
  FbxAxisSystem mOriginalUp;
  FbxSystemUnit mUnit;
  FbxSystemUnit mOriginalUnit;
  FbxColor mAmbient{0, 0, 0, 1};
  std::string mDefaultCamera;
  FbxTime::EMode mTimeMode = FbxTime::eFrames30;
  double mCustomRate = 30.0;
  // From tick 0 to one second's worth of ticks, so a fresh scene has a one-second timeline: 30
  // frames at the default mode.
  FbxTimeSpan mTimeline{FbxTime(0), FbxTime(FbxTime::kTicksPerSecond)};
};

// Mixes plain string members with properties. The plain ones are ordinary data of this class,
// while the Original ones are also registered through AddProperty under their full names,
// including the vertical bar, so renaming a C++ member does not rename its property.
class FbxDocumentInfo : public FbxObject {
  FBX_OBJECT_CLASS(FbxDocumentInfo, FbxObject)
  FbxString mTitle, mSubject, mAuthor, mKeywords, mRevision, mComment;
  FbxPropertyT<FbxString> Original_ApplicationVendor{AddProperty<FbxString>("Original|ApplicationVendor", "KString", FbxString())};
  FbxPropertyT<FbxString> Original_ApplicationName{AddProperty<FbxString>("Original|ApplicationName", "KString", FbxString())};
  FbxPropertyT<FbxString> Original_ApplicationVersion{AddProperty<FbxString>("Original|ApplicationVersion", "KString", FbxString())};
};

// A plain record held by value in the scene's list. It names its animation stack by text and has
// no pointer to it, so renaming a stack does not update the take.
class FbxTakeInfo {
 public:
  FbxString mName;
  FbxString mImportName;
  FbxString mDescription;
  // A take counts as selected unless someone clears this.
  bool mSelect = true;
  FbxTimeSpan mLocalTimeSpan;
  FbxTimeSpan mReferenceTimeSpan;
};

// Construction is done in two steps: the constructor leaves the root and settings pointers null,
// and Prepare makes both later, once a manager is attached.
class FbxScene : public FbxCollection {
  FBX_OBJECT_CLASS(FbxScene, FbxCollection)
  FbxScene();
  ~FbxScene() override;
  FbxNode* GetRootNode() const { return mRoot; }
  // Dereferences the pointer without a check, so it may be called only after Prepare. GetRootNode
  // differs in that it simply gives null before then.
  FbxGlobalSettings& GetGlobalSettings() { return *mSettings; }
  const FbxGlobalSettings& GetGlobalSettings() const { return *mSettings; }
  FbxAnimEvaluator* GetAnimationEvaluator();
  bool SetCurrentAnimationStack(FbxAnimStack* stack);
  FbxAnimStack* GetCurrentAnimationStack() const { return mCurrentStack; }
  // Stores the pointer as given, null included; the former info object is neither destroyed nor
  // changed here.
  void SetSceneInfo(FbxDocumentInfo* info) { mInfo = info; }
  FbxDocumentInfo* GetSceneInfo() const { return mInfo; }
  void ForgetReference(FbxObject* object) override;

  // The takes the file listed, by stack name.
  std::vector<FbxTakeInfo>& Takes() { return mTakes; }
  FbxTakeInfo* GetTakeInfo(const char* name);

  // Makes the root node and the settings once the manager has attached the scene.
  void Prepare();

 private:
  // Raw pointers do not follow the life of what they point to. One that names an object about to
  // be destroyed must be reset first, which is why the scene overrides ForgetReference.
  FbxNode* mRoot = nullptr;
  FbxGlobalSettings* mSettings = nullptr;
  FbxAnimStack* mCurrentStack = nullptr;
  FbxDocumentInfo* mInfo = nullptr;
  FbxAnimEvaluator* mEvaluator = nullptr;
  // Held by value, so adding or removing takes through Takes() can move the elements and leave
  // earlier pointers or references to them dangling.
  std::vector<FbxTakeInfo> mTakes;
};

// Base of what a node can carry. An attribute may sit on more than one node, hence a node count
// and an index in GetNode, so a change to a shared attribute shows on all its nodes.
class FbxNodeAttribute : public FbxObject {
  FBX_OBJECT_CLASS(FbxNodeAttribute, FbxObject)
  enum EType : int {
    // The values are implicit and start at 0, so eMesh is 4. Inserting an entry in the middle
    // would renumber those after it.
    eUnknown, eNull, eMarker, eSkeleton, eMesh, eNurbs, ePatch, eCamera, eCameraStereo, eCameraSwitcher, eLight,
    eOpticalReference, eOpticalMarker, eNurbsCurve, eTrimNurbsSurface, eBoundary, eNurbsSurface, eShape,
    eLODGroup, eSubDiv, eCachedEffect, eLine
  };
  // The stored kind is used only where a class does not override this. FbxMesh answers eMesh
  // whatever SetAttributeType was given, whereas a plain FbxNodeAttribute reports what was set, or
  // eUnknown.
  virtual EType GetAttributeType() const { return mType; }
  // The first node that holds this attribute.
  FbxNode* GetNode(int index = 0) const;
  int GetNodeCount() const;
  // For attributes of a kind the model does not build (markers, patches ...): the kind
  // the file gave.
  void SetAttributeType(EType type) { mType = type; }

 private:
  EType mType = eUnknown;
};

// A real attribute object, so a node carrying one gives a non-null GetNodeAttribute. Code looking
// for geometry has to test the type as well as the pointer.
class FbxNull : public FbxNodeAttribute {
  FBX_OBJECT_CLASS(FbxNull, FbxNodeAttribute)
  EType GetAttributeType() const override { return eNull; }
};

// One element of the scene tree. Its transform is spread over the Lcl properties, the pivot,
// offset and pre/post rotation values, and the geometric values, which by FBX convention move only
// the node's attribute and are not inherited by children.
class FbxNode : public FbxObject {
  FBX_OBJECT_CLASS(FbxNode, FbxObject)
  enum EPivotSet : int { eSourcePivot, eDestinationPivot };
  // Stored and handed back as a plain setting; its default is the first entry, eHardShading.
  enum EShadingMode : int { eHardShading, eWireFrame, eFlatShading, eLightShading, eTextureShading, eFullShading };
  enum EInheritType : int { eInheritRrSs, eInheritRSrs, eInheritRrs };

  // Without recursive it counts direct children only, which is the range GetChild works on. The
  // recursive total must not be used as a bound for GetChild.
  int GetChildCount(bool recursive = false) const;
  FbxNode* GetChild(int index) const;
  // Moves the child here from its former parent; false for null, itself or an ancestor.
  bool AddChild(FbxNode* child);
  FbxNode* RemoveChild(FbxNode* child);
  // Null for the root and for a node that is not attached to a parent.
  FbxNode* GetParent() const { return mParent; }

  // The default attribute is simply the first in the list; a node with none gives null. Further
  // attributes are reached through GetNodeAttributeByIndex.
  FbxNodeAttribute* GetNodeAttribute() const { return mAttributes.empty() ? nullptr : mAttributes[0]; }
  FbxNodeAttribute* SetNodeAttribute(FbxNodeAttribute* attribute);
  int GetNodeAttributeCount() const { return static_cast<int>(mAttributes.size()); }
  FbxNodeAttribute* GetNodeAttributeByIndex(int index) const;
  // The class keyword here also declares the type, which is defined only further down. The same
  // holds for the next four getters, while FbxGeometry was declared at the top.
  class FbxMesh* GetMesh() const;
  class FbxLight* GetLight() const;
  class FbxCamera* GetCamera() const;
  class FbxNurbsCurve* GetNurbsCurve() const;
  class FbxSkeleton* GetSkeleton() const;
  FbxGeometry* GetGeometry() const;

  FbxNode* GetTarget() const { return mTarget; }
  // A plain pointer, independent of the parent and child links, so a target may sit anywhere in
  // the tree.
  void SetTarget(FbxNode* target) { mTarget = target; }

  void SetShadingMode(EShadingMode mode) { mShading = mode; }
  EShadingMode GetShadingMode() const { return mShading; }
  int AddMaterial(FbxSurfaceMaterial* material);
  int GetMaterialCount() const { return static_cast<int>(mMaterials.size()); }
  FbxSurfaceMaterial* GetMaterial(int index) const;

  // This and the eight pairs that follow take the pivot set first. Source and destination values
  // are separate, so writing one set and reading the other does not give back what was written.
  void SetGeometricTranslation(EPivotSet set, const FbxVector4& v);
  FbxVector4 GetGeometricTranslation(EPivotSet set) const;
  void SetGeometricRotation(EPivotSet set, const FbxVector4& v);
  FbxVector4 GetGeometricRotation(EPivotSet set) const;
  void SetGeometricScaling(EPivotSet set, const FbxVector4& v);
  FbxVector4 GetGeometricScaling(EPivotSet set) const;
  void SetRotationOffset(EPivotSet set, const FbxVector4& v);
  FbxVector4 GetRotationOffset(EPivotSet set) const;
  void SetRotationPivot(EPivotSet set, const FbxVector4& v);
  FbxVector4 GetRotationPivot(EPivotSet set) const;
  void SetScalingOffset(EPivotSet set, const FbxVector4& v);
  FbxVector4 GetScalingOffset(EPivotSet set) const;
  void SetScalingPivot(EPivotSet set, const FbxVector4& v);
  FbxVector4 GetScalingPivot(EPivotSet set) const;
  void SetPreRotation(EPivotSet set, const FbxVector4& v);
  FbxVector4 GetPreRotation(EPivotSet set) const;
  void SetPostRotation(EPivotSet set, const FbxVector4& v);
  FbxVector4 GetPostRotation(EPivotSet set) const;

  // Global and local transforms through the scene's evaluator.
  FbxAMatrix& EvaluateGlobalTransform(FbxTime time = FBXSDK_TIME_INFINITE);
  // Gives a reference, not a copy. Copy the matrix before evaluating the same node again if both
  // results are needed.
  FbxAMatrix& EvaluateLocalTransform(FbxTime time = FBXSDK_TIME_INFINITE);

  // A node points to its parent, children, attributes, materials and target without owning them
  // through these types, so each of those links is one that could outlive its object.
  void ForgetReference(FbxObject* object) override;

  // These initializers run in declaration order while the node is constructed, so moving a line
  // changes the order in which properties are registered. The first string is the property's name,
  // spaces included, and must stay as it is for lookups by name to work.
  FbxPropertyT<FbxDouble3> LclTranslation{AddProperty<FbxDouble3>("Lcl Translation", "Lcl Translation", FbxDouble3(), true)};
  FbxPropertyT<FbxDouble3> LclRotation{AddProperty<FbxDouble3>("Lcl Rotation", "Lcl Rotation", FbxDouble3(), true)};
  // Ones, not zeros: a zero scale would collapse the node and everything that inherits from it.
  FbxPropertyT<FbxDouble3> LclScaling{AddProperty<FbxDouble3>("Lcl Scaling", "Lcl Scaling", FbxDouble3(1, 1, 1), true)};
  // A double, not a bool, so the value has to be compared as a number; 1.0 is the visible default.
  FbxPropertyT<FbxDouble> Visibility{AddProperty<FbxDouble>("Visibility", "Visibility", 1.0, true)};
  FbxPropertyT<FbxDouble3> RotationOffset{AddProperty<FbxDouble3>("RotationOffset", "Vector3D", FbxDouble3())};
  FbxPropertyT<FbxDouble3> RotationPivot{AddProperty<FbxDouble3>("RotationPivot", "Vector3D", FbxDouble3())};
  FbxPropertyT<FbxDouble3> ScalingOffset{AddProperty<FbxDouble3>("ScalingOffset", "Vector3D", FbxDouble3())};
  FbxPropertyT<FbxDouble3> ScalingPivot{AddProperty<FbxDouble3>("ScalingPivot", "Vector3D", FbxDouble3())};
  FbxPropertyT<FbxBool> RotationActive{AddProperty<FbxBool>("RotationActive", "bool", false)};
  FbxPropertyT<FbxDouble3> PreRotation{AddProperty<FbxDouble3>("PreRotation", "Vector3D", FbxDouble3())};
  FbxPropertyT<FbxDouble3> PostRotation{AddProperty<FbxDouble3>("PostRotation", "Vector3D", FbxDouble3())};
  FbxPropertyT<EFbxRotationOrder> RotationOrder{AddProperty<EFbxRotationOrder>("RotationOrder", "enum", eEulerXYZ)};
  // The default is the second enumerator, value 1, so a zero-initialized EInheritType is not the
  // same as an unset property.
  FbxPropertyT<EInheritType> InheritType{AddProperty<EInheritType>("InheritType", "enum", eInheritRSrs)};
  FbxPropertyT<FbxDouble3> GeometricTranslation{AddProperty<FbxDouble3>("GeometricTranslation", "Vector3D", FbxDouble3())};
  FbxPropertyT<FbxDouble3> GeometricRotation{AddProperty<FbxDouble3>("GeometricRotation", "Vector3D", FbxDouble3())};
  // Like LclScaling, starts at ones so that an untouched geometric transform leaves the
  // attribute's points where they are.
  FbxPropertyT<FbxDouble3> GeometricScaling{AddProperty<FbxDouble3>("GeometricScaling", "Vector3D", FbxDouble3(1, 1, 1))};

 private:
  // The two halves of one link: a child's mParent must name the node whose mChildren lists it. Go
  // through AddChild and RemoveChild so that both stay in step.
  FbxNode* mParent = nullptr;
  std::vector<FbxNode*> mChildren;
  std::vector<FbxNodeAttribute*> mAttributes;
  // Order matters, since by FBX convention the indices in a mesh's material element are positions
  // in this list. Removing or reordering an entry would repaint polygons.
  std::vector<FbxSurfaceMaterial*> mMaterials;
  FbxNode* mTarget = nullptr;
  EShadingMode mShading = eHardShading;
  // Nine slots, matching the nine values that take an EPivotSet: three geometric ones, offset and
  // pivot for rotation, offset and pivot for scaling, and pre- and post-rotation. The same nine
  // exist as properties above, so a new pivot value needs a slot here as well.
  FbxVector4 mDestination[9];
  // Storage behind the references that the two Evaluate methods return; a reference to a local
  // matrix would dangle.
  FbxAMatrix mGlobalCache, mLocalCache;
};

// Layer elements: one kind of per-element data of a geometry, mapped and referenced.
class FbxLayerElement {
 public:
  enum EType : int {
    eUnknown, eNormal, eBiNormal, eTangent, eMaterial, ePolygonGroup, eUV, eVertexColor, eSmoothing,
    eVertexCrease, eEdgeCrease, eHole, eUserData, eVisibility, eTextureDiffuse
  };
  // Says how many entries the data has. For a cube that is 8 by control point, 24 by polygon
  // vertex, 6 by polygon, 12 by edge and 1 for all the same.
  enum EMappingMode : int { eNone, eByControlPoint, eByPolygonVertex, eByPolygon, eByEdge, eAllSame };
  // With eDirect, entry i is direct[i]. With eIndexToDirect it is direct[index[i]]: if the index
  // array is {2, 0}, entry 0 reads direct value 2. Code that reads an element must check this mode
  // before choosing the array.
  enum EReferenceMode : int { eDirect, eIndex, eIndexToDirect };

  // Virtual so that an element can be deleted through a pointer to this base.
  virtual ~FbxLayerElement() = default;
  void SetMappingMode(EMappingMode mode) { mMapping = mode; }
  EMappingMode GetMappingMode() const { return mMapping; }
  void SetReferenceMode(EReferenceMode mode) { mReference = mode; }
  EReferenceMode GetReferenceMode() const { return mReference; }
  void SetName(const char* name) { mName = name ? name : ""; }
  const char* GetName() const { return mName.c_str(); }

 private:
  // A new element has no mapping, so its maker has to set one before the values can be matched to
  // a geometry. Setting a mode here never rearranges the arrays.
  EMappingMode mMapping = eNone;
  EReferenceMode mReference = eDirect;
  std::string mName;
};

// An array whose indexed access tolerates bad indices: reads outside the range give T() and writes
// there do nothing. Items() hands out the vector itself, where the usual rules of std::vector
// apply and no index is checked.
template <typename T>
class FbxLayerElementArrayTemplate {
 public:
  int GetCount() const { return static_cast<int>(mItems.size()); }
  // For an int array a missing entry reads as 0, which looks the same as a real index 0. Compare
  // with GetCount when the difference matters.
  T GetAt(int index) const { return index >= 0 && index < GetCount() ? mItems[index] : T(); }
  void SetAt(int index, const T& value) {
    if (index >= 0 && index < GetCount()) mItems[index] = value;
  }
  // Returns by value, so assigning to an element through the brackets does not change the array;
  // use SetAt.
  T operator[](int index) const { return GetAt(index); }
  // Gives the new item's position: the first Add to an empty array returns 0.
  int Add(const T& value) {
    mItems.push_back(value);
    return GetCount() - 1;
  }
  // Negative counts are treated as 0. Shrinking drops the tail, and growing keeps the old items
  // and appends value-initialized ones.
  void SetCount(int count) { mItems.resize(count > 0 ? count : 0); }
  void Clear() { mItems.clear(); }
  std::vector<T>& Items() { return mItems; }
  const std::vector<T>& Items() const { return mItems; }

 private:
  std::vector<T> mItems;
};

// Keeps both arrays whatever the reference mode is. Nothing here ties their lengths to each other
// or to the mapping, so whoever fills an element must keep them consistent.
template <typename T>
class FbxLayerElementTemplate : public FbxLayerElement {
 public:
  FbxLayerElementArrayTemplate<T>& GetDirectArray() { return mDirect; }
  const FbxLayerElementArrayTemplate<T>& GetDirectArray() const { return mDirect; }
  FbxLayerElementArrayTemplate<int>& GetIndexArray() { return mIndex; }
  const FbxLayerElementArrayTemplate<int>& GetIndexArray() const { return mIndex; }

 private:
  FbxLayerElementArrayTemplate<T> mDirect;
  FbxLayerElementArrayTemplate<int> mIndex;
};

using FbxLayerElementNormal = FbxLayerElementTemplate<FbxVector4>;
using FbxLayerElementUV = FbxLayerElementTemplate<FbxVector2>;
using FbxLayerElementVertexColor = FbxLayerElementTemplate<FbxColor>;
using FbxLayerElementSmoothing = FbxLayerElementTemplate<int>;
using FbxLayerElementPolygonGroup = FbxLayerElementTemplate<int>;
// The material element keeps its indices in the index array; its direct array is unused.
using FbxLayerElementMaterial = FbxLayerElementTemplate<int>;

// Has one slot for each kind of element, so a geometry with two UV sets needs two layers. Getters
// give null for a kind the layer lacks.
class FbxLayer {
 public:
  FbxLayerElementNormal* GetNormals() const { return mNormals.get(); }
  // The type argument is unnamed and ignored: the layer's one UV set is returned whatever texture
  // channel is asked for.
  FbxLayerElementUV* GetUVs(FbxLayerElement::EType = FbxLayerElement::eTextureDiffuse) const { return mUVs.get(); }
  FbxLayerElementSmoothing* GetSmoothing() const { return mSmoothing.get(); }
  FbxLayerElementMaterial* GetMaterials() const { return mMaterials.get(); }
  FbxLayerElementVertexColor* GetVertexColors() const { return mColors.get(); }
  FbxLayerElementPolygonGroup* GetPolygonGroups() const { return mGroups.get(); }

  // The layer owns its elements. Resetting one of these pointers destroys the old element, and
  // pointers obtained earlier from the getters then dangle.
  std::unique_ptr<FbxLayerElementNormal> mNormals;
  std::unique_ptr<FbxLayerElementUV> mUVs;
  std::unique_ptr<FbxLayerElementSmoothing> mSmoothing;
  std::unique_ptr<FbxLayerElementMaterial> mMaterials;
  std::unique_ptr<FbxLayerElementVertexColor> mColors;
  std::unique_ptr<FbxLayerElementPolygonGroup> mGroups;
};

class FbxLayerContainer : public FbxNodeAttribute {
  FBX_OBJECT_CLASS(FbxLayerContainer, FbxNodeAttribute)
  int GetLayerCount() const { return static_cast<int>(mLayers.size()); }
  FbxLayer* GetLayer(int index) const;
  int CreateLayer();

 protected:
  // Protected, as it serves derived geometry classes that put their elements on the first layer.
  FbxLayer* LayerZero();

 private:
  // Held through unique_ptr so that a layer keeps its address when the vector grows; a pointer
  // from GetLayer survives CreateLayer.
  std::vector<std::unique_ptr<FbxLayer>> mLayers;
};

class FbxGeometryBase : public FbxLayerContainer {
  FBX_OBJECT_CLASS(FbxGeometryBase, FbxLayerContainer)
  virtual void InitControlPoints(int count);
  int GetControlPointsCount() const { return static_cast<int>(mPoints.size()); }
  // Points straight into the vector, so it is good only until the number of points changes. With
  // no points it must not be dereferenced.
  FbxVector4* GetControlPoints() { return mPoints.data(); }
  const FbxVector4* GetControlPoints() const { return mPoints.data(); }
  FbxVector4 GetControlPointAt(int index) const;
  // The point comes first and the index second, the opposite of SetAt on layer element arrays.
  void SetControlPointAt(const FbxVector4& point, int index);

  // Returns a bare pointer to an element that belongs to its layer; callers must not delete it.
  FbxLayerElementNormal* CreateElementNormal();
  FbxLayerElementNormal* GetElementNormal(int index = 0) const;
  FbxLayerElementUV* CreateElementUV(const char* uvSetName,
                                     FbxLayerElement::EType type = FbxLayerElement::eTextureDiffuse);
  FbxLayerElementUV* GetElementUV(int index = 0) const;
  FbxLayerElementMaterial* CreateElementMaterial();
  FbxLayerElementMaterial* GetElementMaterial(int index = 0) const;
  FbxLayerElementSmoothing* CreateElementSmoothing();
  FbxLayerElementPolygonGroup* CreateElementPolygonGroup();
  FbxLayerElementVertexColor* CreateElementVertexColor();

  // Gives the vector itself. Resizing through it skips InitControlPoints, which derived classes
  // may override, and can invalidate pointers from GetControlPoints.
  std::vector<FbxVector4>& Points() { return mPoints; }

 private:
  std::vector<FbxVector4> mPoints;
};

class FbxDeformer : public FbxObject {
  FBX_OBJECT_CLASS(FbxDeformer, FbxObject)
  enum EDeformerType : int { eUnknown, eSkin, eBlendShape, eVertexCache };
  virtual EDeformerType GetDeformerType() const { return eUnknown; }
};

// Derives from FbxGeometryBase, so it has points and layers but no deformers of its own. When
// mIndices is {7, 3}, the shape has two points: the first belongs to base point 7, the second to
// base point 3.
class FbxShape : public FbxGeometryBase {
  FBX_OBJECT_CLASS(FbxShape, FbxGeometryBase)
  EType GetAttributeType() const override { return eShape; }
  // Indices of the base geometry's control points the shape moves; empty: all, in order.
  std::vector<int> mIndices;
};

class FbxGeometry : public FbxGeometryBase {
  FBX_OBJECT_CLASS(FbxGeometry, FbxGeometryBase)
  int AddDeformer(FbxDeformer* deformer);
  int GetDeformerCount() const { return static_cast<int>(mDeformers.size()); }
  // Counts one kind only and is the bound for the GetDeformer overload that takes a type.
  int GetDeformerCount(FbxDeformer::EDeformerType type) const;
  // The index runs within the given type. For a list of skin, blend shape, skin, index 1 with
  // eSkin means the third entry, while index 1 without a type means the blend shape.
  FbxDeformer* GetDeformer(int index, FbxDeformer::EDeformerType type) const;
  FbxDeformer* GetDeformer(int index) const;
  int GetShapeCount() const;
  // The three indices step down one level each: the blend shape among the geometry's deformers,
  // the channel within it, and the target shape within the channel.
  FbxShape* GetShape(int blendShapeIndex, int channelIndex, int shapeIndex) const;
  void ForgetReference(FbxObject* object) override;

 private:
  std::vector<FbxDeformer*> mDeformers;
};

// Stores corners of all polygons in one flat array, with a record of start and size per polygon. A
// triangle followed by a quad gives starts 0 and 3, sizes 3 and 4, and 7 polygon vertices in
// total.
class FbxMesh : public FbxGeometry {
  FBX_OBJECT_CLASS(FbxMesh, FbxGeometry)
  EType GetAttributeType() const override { return eMesh; }
  int GetPolygonCount() const { return static_cast<int>(mPolygons.size()); }
  int GetPolygonSize(int polygon) const;
  // The control point of a corner; -1 out of range.
  int GetPolygonVertex(int polygon, int position) const;
  int GetPolygonVertexIndex(int polygon) const;  // first corner's place in the vertex array
  int GetPolygonGroup(int polygon) const;
  int GetPolygonVertexCount() const { return static_cast<int>(mVertices.size()); }
  // The flat corner array: corner k of polygon p is at GetPolygonVertexIndex(p) + k. Adding
  // polygons can move the array and invalidate the pointer.
  int* GetPolygonVertices() { return mVertices.data(); }
  // The corner's index into the UV set's direct array (by polygon vertex, either reference).
  int GetTextureUVIndex(int polygon, int position, FbxLayerElement::EType = FbxLayerElement::eTextureDiffuse) const;

  // Edges as pairs of control points, each once, in the order the polygons meet them
  // (or as the file listed them); made when first asked for.
  void BuildMeshEdgeArray();
  // Const although the edge list may not exist yet; the list is mutable so that it can be filled
  // on demand.
  int GetMeshEdgeCount() const;
  // The edge between two control points; -1 when there is none.
  int GetMeshEdgeIndex(int startVertex, int endVertex, bool& reversed) const;
  // The inverse of GetMeshEdgeIndex: from an edge's number to its two control points.
  void GetMeshEdgeVertices(int edge, int& startVertex, int& endVertex) const;
  // Takes the list by value and moves it in, so a caller can hand over its vector without a copy.
  void SetMeshEdges(std::vector<std::pair<int, int>> edges) {
    mEdges = std::move(edges);
    // Marks the list as final even when it is empty, so that an empty list from the caller is not
    // mistaken for one that still has to be built.
    mEdgesKnown = true;
  }

  // Opens a polygon; AddPolygon then adds one corner per call, despite its name, and EndPolygon
  // closes it. A quad is thus one Begin, four Adds and one End. The -1 defaults stand for not
  // given.
  void BeginPolygon(int material = -1, int texture = -1, int group = -1, bool legacy = true);
  void AddPolygon(int index, int textureUVIndex = -1);
  void EndPolygon();
  void Reset();

 private:
  // A slice of mVertices. Start plus size must stay within that array, and start is also where the
  // polygon's entries begin in data mapped by polygon vertex.
  struct Polygon {
    int start;
    int size;
    int group;
  };
  std::vector<Polygon> mPolygons;
  std::vector<int> mVertices;
  // Mutable together with its flag, so const edge queries may write here. The flag is needed
  // because a mesh without polygons rightly has an empty list.
  mutable std::vector<std::pair<int, int>> mEdges;
  mutable bool mEdgesKnown = false;
  // State that lasts only between BeginPolygon and EndPolygon.
  bool mOpen = false;
  int mOpenMaterial = -1;
};

class FbxNurbsCurve : public FbxGeometry {
  FBX_OBJECT_CLASS(FbxNurbsCurve, FbxGeometry)
  enum EType : int { eOpen, eClosed, ePeriodic };
  enum EDimension : int { e2D = 2, e3D = 3 };
  // The return type must be qualified: inside this class plain EType means the curve's form, which
  // hides the attribute kind of the base.
  FbxNodeAttribute::EType GetAttributeType() const override { return eNurbsCurve; }
  void InitControlPoints(int count, EType type);
  // The base class's one-argument form forwards with eOpen, so calling it through a base pointer
  // asks for an open curve even if another type was set before. Use the two-argument form for
  // closed or periodic curves.
  void InitControlPoints(int count) override { InitControlPoints(count, eOpen); }
  // Only stores the order. The knot vector keeps its old length, so it has to be refilled after a
  // change.
  void SetOrder(int order) { mOrder = order; }
  int GetOrder() const { return mOrder; }
  EType GetType() const { return mType; }
  void SetType(EType type) { mType = type; }
  bool IsBezier() const;
  void SetDimension(EDimension d) { mDimension = d; }
  EDimension GetDimension() const { return mDimension; }
  bool IsRational() const { return mRational; }
  void SetRational(bool rational) { mRational = rational; }
  // Control points + order for open curves, + 2 order - 1 for closed and periodic ones.
  int GetKnotCount() const;
  // Has to hold GetKnotCount values to match the curve: with 10 control points of order 4 that is
  // 14 for an open curve and 10 + 8 - 1 = 17 for a closed or periodic one.
  double* GetKnotVector() { return mKnots.data(); }
  std::vector<double>& Knots() { return mKnots; }
  int GetSpanCount() const;

 private:
  // Order is degree plus one, so the default is a cubic curve.
  int mOrder = 4;
  EType mType = eOpen;
  EDimension mDimension = e3D;
  bool mRational = false;
  // Starts empty, so the pointer from GetKnotVector must not be read until the vector has been
  // filled.
  std::vector<double> mKnots;
};

class FbxLight : public FbxNodeAttribute {
  FBX_OBJECT_CLASS(FbxLight, FbxNodeAttribute)
  enum EType : int { ePoint, eDirectional, eSpot, eArea, eVolume };
  enum EDecayType : int { eNone, eLinear, eQuadratic, eCubic };
  // Qualified because EType in this class is the kind of light, not the kind of attribute.
  FbxNodeAttribute::EType GetAttributeType() const override { return eLight; }
  FbxPropertyT<EType> LightType{AddProperty<EType>("LightType", "enum", ePoint)};
  FbxPropertyT<FbxBool> CastLight{AddProperty<FbxBool>("CastLight", "bool", true)};
  FbxPropertyT<FbxBool> CastShadows{AddProperty<FbxBool>("CastShadows", "bool", false)};
  FbxPropertyT<FbxDouble3> Color{AddProperty<FbxDouble3>("Color", "Color", FbxDouble3(1, 1, 1), true, "")};
  // A percentage: 100 is full strength, so renderers that expect 1.0 have to divide by 100.
  FbxPropertyT<FbxDouble> Intensity{AddProperty<FbxDouble>("Intensity", "Number", 100.0, true)};
  FbxPropertyT<FbxDouble> InnerAngle{AddProperty<FbxDouble>("InnerAngle", "Number", 0.0, true)};
  FbxPropertyT<FbxDouble> OuterAngle{AddProperty<FbxDouble>("OuterAngle", "Number", 45.0, true)};
  FbxPropertyT<EDecayType> DecayType{AddProperty<EDecayType>("DecayType", "enum", eNone)};
  FbxPropertyT<FbxDouble> DecayStart{AddProperty<FbxDouble>("DecayStart", "Number", 0.0)};
};

class FbxCamera : public FbxNodeAttribute {
  FBX_OBJECT_CLASS(FbxCamera, FbxNodeAttribute)
  enum EProjectionType : int { ePerspective, eOrthogonal };
  enum EApertureFormat : int { eCustomAperture, e16mmTheatrical, eSuper16mm, e35mmAcademy };
  enum EApertureMode : int { eHorizAndVert, eHorizontal, eVertical, eFocalLength };
  enum EFormat : int { eCustomFormat, eD1NTSC, eNTSC, ePAL };
  enum EAspectRatioMode : int { eWindowSize, eFixedRatio, eFixedResolution, eFixedWidth, eFixedHeight };
  FbxNodeAttribute::EType GetAttributeType() const override { return eCamera; }
  void SetApertureFormat(EApertureFormat format) { ApertureFormat.Set(format); }
  void SetApertureMode(EApertureMode mode) { ApertureMode.Set(mode); }
  // Records the format alone; the aspect size and pixel ratio properties keep their values. The
  // aperture setters above write properties instead.
  void SetFormat(EFormat format) { mFormat = format; }
  EFormat GetFormat() const { return mFormat; }
  void SetAspect(EAspectRatioMode mode, double width, double height);
  void SetPixelRatio(double ratio) { PixelAspectRatio.Set(ratio); }
  // The property is registered as CameraProjectionType, which differs from the member's name, so a
  // lookup by name needs the longer form.
  FbxPropertyT<EProjectionType> ProjectionType{AddProperty<EProjectionType>("CameraProjectionType", "enum", ePerspective)};
  FbxPropertyT<FbxDouble3> Position{AddProperty<FbxDouble3>("Position", "Vector", FbxDouble3(), true)};
  FbxPropertyT<FbxDouble3> UpVector{AddProperty<FbxDouble3>("UpVector", "Vector", FbxDouble3(0, 1, 0), true)};
  FbxPropertyT<FbxDouble3> InterestPosition{AddProperty<FbxDouble3>("InterestPosition", "Vector", FbxDouble3(), true)};
  FbxPropertyT<FbxDouble> Roll{AddProperty<FbxDouble>("Roll", "Roll", 0.0, true)};
  FbxPropertyT<FbxDouble> FieldOfView{AddProperty<FbxDouble>("FieldOfView", "FieldOfView", 25.114999, true)};
  FbxPropertyT<FbxDouble> NearPlane{AddProperty<FbxDouble>("NearPlane", "double", 10.0)};
  FbxPropertyT<FbxDouble> FarPlane{AddProperty<FbxDouble>("FarPlane", "double", 4000.0)};
  FbxPropertyT<EApertureFormat> ApertureFormat{AddProperty<EApertureFormat>("ApertureFormat", "enum", e35mmAcademy)};
  // Decides how FieldOfView is to be read; with the default it is the vertical angle.
  FbxPropertyT<EApertureMode> ApertureMode{AddProperty<EApertureMode>("ApertureMode", "enum", eVertical)};
  FbxPropertyT<EAspectRatioMode> AspectRatioMode{AddProperty<EAspectRatioMode>("AspectRatioMode", "enum", eWindowSize)};
  FbxPropertyT<FbxDouble> AspectWidth{AddProperty<FbxDouble>("AspectWidth", "double", 320.0)};
  FbxPropertyT<FbxDouble> AspectHeight{AddProperty<FbxDouble>("AspectHeight", "double", 200.0)};
  FbxPropertyT<FbxDouble> PixelAspectRatio{AddProperty<FbxDouble>("PixelAspectRatio", "double", 1.0)};

 private:
  EFormat mFormat = eCustomFormat;
};

class FbxSkeleton : public FbxNodeAttribute {
  FBX_OBJECT_CLASS(FbxSkeleton, FbxNodeAttribute)
  enum EType : int { eRoot, eLimb, eLimbNode, eEffector };
  FbxNodeAttribute::EType GetAttributeType() const override { return eSkeleton; }
  void SetSkeletonType(EType type) { mSkeletonType = type; }
  EType GetSkeletonType() const { return mSkeletonType; }
  bool IsSkeletonRoot() const { return mSkeletonType == eRoot; }
  // The property holds three components, so the alpha of the given colour is dropped and cannot be
  // read back.
  void SetLimbNodeColor(const FbxColor& color) { LimbColor.Set(FbxDouble3(color.mRed, color.mGreen, color.mBlue)); }
  FbxColor GetLimbNodeColor() const;
  FbxPropertyT<FbxDouble> Size{AddProperty<FbxDouble>("Size", "double", 100.0)};
  FbxPropertyT<FbxDouble> LimbLength{AddProperty<FbxDouble>("LimbLength", "double", 1.0)};
  // Registered under the name Color, not LimbColor.
  FbxPropertyT<FbxDouble3> LimbColor{AddProperty<FbxDouble3>("Color", "ColorRGB", FbxDouble3(0.8, 0.8, 0.8), false, "Color")};

 private:
  // A new skeleton attribute counts as a root until SetSkeletonType is called, so limbs must set
  // it explicitly or IsSkeletonRoot will be true for them.
  EType mSkeletonType = eRoot;
};

// The setters and getters are thin covers over the properties, so setting a value either way has
// the same effect and there is no second copy to keep in step.
class FbxTexture : public FbxObject {
  FBX_OBJECT_CLASS(FbxTexture, FbxObject)
  enum ETextureUse : int { eStandard, eShadowMap, eLightMap, eSphericalReflectionMap, eSphereReflectionMap, eBumpNormalMap };
  enum EMappingType : int { eNull, ePlanar, eSpherical, eCylindrical, eBox, eFace, eUV, eEnvironment };
  void SetTextureUse(ETextureUse use) { TextureTypeUse.Set(use); }
  ETextureUse GetTextureUse() const { return TextureTypeUse.Get(); }
  void SetMappingType(EMappingType type) { CurrentMappingType.Set(type); }
  EMappingType GetMappingType() const { return CurrentMappingType.Get(); }
  void SetSwapUV(bool swap) { UVSwap.Set(swap); }
  bool GetSwapUV() const { return UVSwap.Get(); }
  // The third component is fixed at 0 here and at 1 in SetScale, which leaves the unused axis
  // unmoved and unscaled.
  void SetTranslation(double u, double v) { Translation.Set(FbxDouble3(u, v, 0)); }
  void SetScale(double u, double v) { Scaling.Set(FbxDouble3(u, v, 1)); }
  void SetRotation(double u, double v, double w = 0) { Rotation.Set(FbxDouble3(u, v, w)); }
  FbxPropertyT<ETextureUse> TextureTypeUse{AddProperty<ETextureUse>("TextureTypeUse", "enum", eStandard)};
  FbxPropertyT<EMappingType> CurrentMappingType{AddProperty<EMappingType>("CurrentMappingType", "enum", eUV)};
  FbxPropertyT<FbxBool> UVSwap{AddProperty<FbxBool>("UVSwap", "bool", false)};
  FbxPropertyT<FbxDouble3> Translation{AddProperty<FbxDouble3>("Translation", "Vector", FbxDouble3(), true)};
  FbxPropertyT<FbxDouble3> Rotation{AddProperty<FbxDouble3>("Rotation", "Vector", FbxDouble3(), true)};
  FbxPropertyT<FbxDouble3> Scaling{AddProperty<FbxDouble3>("Scaling", "Vector", FbxDouble3(1, 1, 1), true)};
  // The name of the UV set the texture uses, to be matched against the names of the mesh's UV
  // elements.
  FbxPropertyT<FbxString> UVSet{AddProperty<FbxString>("UVSet", "KString", FbxString("default"))};
};

class FbxFileTexture : public FbxTexture {
  FBX_OBJECT_CLASS(FbxFileTexture, FbxTexture)
  enum EMaterialUse : int { eModelMaterial, eDefaultMaterial };
  bool SetFileName(const char* name);
  // Points into the stored string, so it is good only until the name is set again.
  const char* GetFileName() const { return mFileName.c_str(); }
  bool SetRelativeFileName(const char* name);
  const char* GetRelativeFileName() const { return mRelativeName.c_str(); }
  void SetMaterialUse(EMaterialUse use) { mMaterialUse = use; }
  EMaterialUse GetMaterialUse() const { return mMaterialUse; }
  // The file's bytes when it came embedded in the file read.
  std::vector<unsigned char>& Content() { return mContent; }

 private:
  std::string mFileName, mRelativeName;
  EMaterialUse mMaterialUse = eModelMaterial;
  // Empty when the texture was not embedded; the names above then are the only way to the image.
  std::vector<unsigned char> mContent;
};

class FbxSurfaceMaterial : public FbxObject {
  FBX_OBJECT_CLASS(FbxSurfaceMaterial, FbxObject)
  FbxPropertyT<FbxString> ShadingModel{AddProperty<FbxString>("ShadingModel", "KString", FbxString("Unknown"))};
};

// The base properties exist before this constructor's body runs, so it can replace the shading
// model's default of Unknown.
class FbxSurfaceLambert : public FbxSurfaceMaterial {
  FBX_OBJECT_CLASS(FbxSurfaceLambert, FbxSurfaceMaterial)
  FbxSurfaceLambert() { ShadingModel.Set(FbxString("Lambert")); }
  FbxPropertyT<FbxDouble3> Emissive{AddProperty<FbxDouble3>("EmissiveColor", "Color", FbxDouble3(), true)};
  // Colours and factors come in pairs, to be multiplied by the reader: a diffuse of 0.8 with a
  // factor of 0.5 gives 0.4. Reading the colour alone ignores the factor.
  FbxPropertyT<FbxDouble> EmissiveFactor{AddProperty<FbxDouble>("EmissiveFactor", "Number", 1.0, true)};
  FbxPropertyT<FbxDouble3> Ambient{AddProperty<FbxDouble3>("AmbientColor", "Color", FbxDouble3(0.2, 0.2, 0.2), true)};
  FbxPropertyT<FbxDouble> AmbientFactor{AddProperty<FbxDouble>("AmbientFactor", "Number", 1.0, true)};
  FbxPropertyT<FbxDouble3> Diffuse{AddProperty<FbxDouble3>("DiffuseColor", "Color", FbxDouble3(0.8, 0.8, 0.8), true)};
  FbxPropertyT<FbxDouble> DiffuseFactor{AddProperty<FbxDouble>("DiffuseFactor", "Number", 1.0, true)};
  FbxPropertyT<FbxDouble3> NormalMap{AddProperty<FbxDouble3>("NormalMap", "Vector3D", FbxDouble3(), true)};
  FbxPropertyT<FbxDouble3> Bump{AddProperty<FbxDouble3>("Bump", "Vector3D", FbxDouble3(), true)};
  FbxPropertyT<FbxDouble> BumpFactor{AddProperty<FbxDouble>("BumpFactor", "double", 1.0, true)};
  FbxPropertyT<FbxDouble3> TransparentColor{AddProperty<FbxDouble3>("TransparentColor", "Color", FbxDouble3(), true)};
  FbxPropertyT<FbxDouble> TransparencyFactor{AddProperty<FbxDouble>("TransparencyFactor", "Number", 0.0, true)};
};

// Constructors run from base to derived, so the shading model passes from Unknown to Lambert and
// ends as Phong. Being a Lambert as well, it also matches a cast to that class, so test for Phong
// first.
class FbxSurfacePhong : public FbxSurfaceLambert {
  FBX_OBJECT_CLASS(FbxSurfacePhong, FbxSurfaceLambert)
  FbxSurfacePhong() { ShadingModel.Set(FbxString("Phong")); }
  FbxPropertyT<FbxDouble3> Specular{AddProperty<FbxDouble3>("SpecularColor", "Color", FbxDouble3(0.2, 0.2, 0.2), true)};
  FbxPropertyT<FbxDouble> SpecularFactor{AddProperty<FbxDouble>("SpecularFactor", "Number", 1.0, true)};
  FbxPropertyT<FbxDouble> Shininess{AddProperty<FbxDouble>("ShininessExponent", "Number", 20.0, true)};
  FbxPropertyT<FbxDouble3> Reflection{AddProperty<FbxDouble3>("ReflectionColor", "Color", FbxDouble3(), true)};
  FbxPropertyT<FbxDouble> ReflectionFactor{AddProperty<FbxDouble>("ReflectionFactor", "Number", 1.0, true)};
};

// Ties one bone, the link, to the control points it moves. In the usual FBX skinning a point goes
// through the transform matrix, then the inverse of the link matrix, then the bone's current
// global transform.
class FbxCluster : public FbxObject {
  FBX_OBJECT_CLASS(FbxCluster, FbxObject)
  enum ELinkMode : int { eNormalize, eAdditive, eTotalOne };
  void SetLink(FbxNode* node) { mLink = node; }
  FbxNode* GetLink() const { return mLink; }
  void SetAssociateModel(FbxNode* node) { mAssociate = node; }
  FbxNode* GetAssociateModel() const { return mAssociate; }
  void SetLinkMode(ELinkMode mode) { mLinkMode = mode; }
  ELinkMode GetLinkMode() const { return mLinkMode; }
  void AddControlPointIndex(int index, double weight);
  // Also the length of the weight array, since index i and weight i describe the same influence.
  // Keep the two arrays equally long.
  int GetControlPointIndicesCount() const { return static_cast<int>(mIndices.size()); }
  int* GetControlPointIndices() { return mIndices.data(); }
  double* GetControlPointWeights() { return mWeights.data(); }
  // Fills the caller's matrix and returns that same object, so the result does not refer to the
  // cluster. The next three getters work alike.
  FbxAMatrix& GetTransformMatrix(FbxAMatrix& m) const { return m = mTransform; }
  FbxAMatrix& GetTransformLinkMatrix(FbxAMatrix& m) const { return m = mTransformLink; }
  FbxAMatrix& GetTransformAssociateModelMatrix(FbxAMatrix& m) const { return m = mAssociateMatrix; }
  FbxAMatrix& GetTransformParentMatrix(FbxAMatrix& m) const { return m = mParentMatrix; }
  bool IsTransformParentSet() const { return mParentSet; }
  void SetTransformMatrix(const FbxAMatrix& m) { mTransform = m; }
  void SetTransformLinkMatrix(const FbxAMatrix& m) { mTransformLink = m; }
  void SetTransformAssociateModelMatrix(const FbxAMatrix& m) { mAssociateMatrix = m; }
  void SetTransformParentMatrix(const FbxAMatrix& m) {
    mParentMatrix = m;
    // Needed because the matrix's own value cannot tell whether it was ever given;
    // IsTransformParentSet reports this flag.
    mParentSet = true;
  }
  void ForgetReference(FbxObject* object) override;

 private:
  FbxNode* mLink = nullptr;
  FbxNode* mAssociate = nullptr;
  ELinkMode mLinkMode = eNormalize;
  std::vector<int> mIndices;
  std::vector<double> mWeights;
  FbxAMatrix mTransform, mTransformLink, mAssociateMatrix, mParentMatrix;
  bool mParentSet = false;
};

// Keeps no list of its own: clusters are connected as source objects, so the order and life of
// those connections decide what GetCluster sees.
class FbxSkin : public FbxDeformer {
  FBX_OBJECT_CLASS(FbxSkin, FbxDeformer)
  EDeformerType GetDeformerType() const override { return eSkin; }
  int GetClusterCount() const;
  FbxCluster* GetCluster(int index) const;
  bool AddCluster(FbxCluster* cluster) { return ConnectSrcObject(cluster); }
};

// Shapes and full weights are parallel arrays. With full weights 50 and 100, a DeformPercent of 75
// lies halfway between the first shape and the second.
class FbxBlendShapeChannel : public FbxObject {
  FBX_OBJECT_CLASS(FbxBlendShapeChannel, FbxObject)
  bool AddTargetShape(FbxShape* shape, double fullWeight = 100.0);
  int GetTargetShapeCount() const { return static_cast<int>(mShapes.size()); }
  FbxShape* GetTargetShape(int index) const;
  // Writable, with GetTargetShapeCount entries. In-between shapes depend on these weights rising
  // along with the shapes' order.
  double* GetTargetShapeFullWeights() { return mFullWeights.data(); }
  void ForgetReference(FbxObject* object) override;
  FbxPropertyT<FbxDouble> DeformPercent{AddProperty<FbxDouble>("DeformPercent", "Number", 0.0, true)};

 private:
  std::vector<FbxShape*> mShapes;
  std::vector<double> mFullWeights;
};

// Finds its channels through source connections, as FbxSkin does its clusters, so it needs no
// pointer list to maintain.
class FbxBlendShape : public FbxDeformer {
  FBX_OBJECT_CLASS(FbxBlendShape, FbxDeformer)
  EDeformerType GetDeformerType() const override { return eBlendShape; }
  bool AddBlendShapeChannel(FbxBlendShapeChannel* channel) { return ConnectSrcObject(channel); }
  int GetBlendShapeChannelCount() const { return GetSrcObjectCount<FbxBlendShapeChannel>(); }
  FbxBlendShapeChannel* GetBlendShapeChannel(int index) const { return GetSrcObject<FbxBlendShapeChannel>(index); }
};

// Used in a fixed order: set the format and file names, open, look up a channel by name, read
// samples, close. A channel index of -1 has to be caught before reading.
class FbxCache : public FbxObject {
  FBX_OBJECT_CLASS(FbxCache, FbxObject)
  enum EFileFormat : int { eUnknownFileFormat, eMaxPointCacheV2, eMayaCache };
  FbxCache();
  // Declared here and defined elsewhere because destroying mReader needs the complete
  // FbxMayaCacheReader type.
  ~FbxCache() override;
  void SetCacheFileFormat(EFileFormat format) { mFormat = format; }
  EFileFormat GetCacheFileFormat() const { return mFormat; }
  void SetCacheFileName(const char* relative, const char* absolute);
  void GetCacheFileName(FbxString& relative, FbxString& absolute) const;
  // Reads a Maya cache's description (the absolute name first, then the relative one) and,
  // for a single data file, that file's index; the other formats fail.
  bool OpenFileForRead(FbxStatus* status = nullptr);
  bool CloseFile();
  // -1 when the cache is not open or has no vector channel of that name.
  int GetChannelIndex(const char* name) const;
  bool GetAnimationRange(int channel, FbxTime& start, FbxTime& stop, FbxStatus* status = nullptr) const;
  // The channel's 3 x pointCount values at the time; false when the cache holds no sample of
  // pointCount points there.
  bool Read(int channel, FbxTime& time, float* buffer, unsigned int pointCount, FbxStatus* status = nullptr);
  // Same contract as the float overload. The buffer must have room for 3 x pointCount values, so
  // 100 points need 300 doubles, and the time must be a variable since it is taken by non-const
  // reference.
  bool Read(int channel, FbxTime& time, double* buffer, unsigned int pointCount, FbxStatus* status = nullptr);

 private:
  EFileFormat mFormat = eUnknownFileFormat;
  std::string mRelative, mAbsolute;
  std::unique_ptr<FbxMayaCacheReader> mReader;
};

// Joins a geometry to a cache. Channel is a name, not an index, so it has to go through
// FbxCache::GetChannelIndex once the cache is open.
class FbxVertexCacheDeformer : public FbxDeformer {
  FBX_OBJECT_CLASS(FbxVertexCacheDeformer, FbxDeformer)
  EDeformerType GetDeformerType() const override { return eVertexCache; }
  void SetCache(FbxCache* cache) { mCache = cache; }
  FbxCache* GetCache() const { return mCache; }
  void ForgetReference(FbxObject* object) override;
  FbxPropertyT<FbxBool> Active{AddProperty<FbxBool>("Active", "bool", true)};
  FbxPropertyT<FbxString> Channel{AddProperty<FbxString>("Channel", "KString", FbxString())};

 private:
  // Null until SetCache is called, so GetCache needs a check before use.
  FbxCache* mCache = nullptr;
};

// Polygon-level conversions of meshes.
class FbxGeometryConverter {
 public:
  // Keeps the manager as a bare pointer, so the manager must outlive the converter.
  explicit FbxGeometryConverter(FbxManager* manager) : mManager(manager) {}
  // Every mesh of the scene in triangles; false when a mesh could not be converted.
  bool Triangulate(FbxScene* scene, bool replace, bool legacy = false);
  // The mesh in triangles: a quad (a, b, c, d) gives (a, b, c) and (c, d, a), a larger
  // polygon a fan from its first corner. With replace on, the new mesh takes the old one's
  // place on its nodes. Null on failure.
  FbxNodeAttribute* Triangulate(FbxNodeAttribute* attribute, bool replace, bool legacy = false);

 private:
  FbxManager* mManager;
};
