/*
 * Declares objects that store their properties as slots, light handles that reach those slots, and
 * the macros that give each class its name and Create functions. Set and Get convert between C++
 * types and one flat value struct through ToValue and FromValue, picked at compile time. Typed
 * source queries rest on IsKindOf, which compares class names up the chain of bases. Raw pointers
 * between objects do not own; the manager's list decides lifetime, so handles and pointers are
 * good only while their object lives.
 */
#pragma once
// The object and property model of the FBX SDK subset: a manager owns every object made
// with it until it is destroyed; objects carry named, typed properties that animation
// curves and source objects connect to.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/fbx/FbxMath.h"

class FbxManager;
class FbxObject;
class FbxScene;
class FbxAnimLayer;
class FbxAnimCurve;
class FbxAnimCurveNode;

// A null pointer becomes empty text both on construction and in the comparison with const char*.
// The pointer from Buffer() or the implicit conversion belongs to this string, so one taken from a
// temporary, such as GetName().Buffer(), ends with the full expression.
class FbxString {
 public:
  FbxString() = default;
  FbxString(const char* text) : mText(text ? text : "") {}
  FbxString(std::string text) : mText(std::move(text)) {}
  const char* Buffer() const { return mText.c_str(); }
  operator const char*() const { return mText.c_str(); }
  size_t Size() const { return mText.size(); }
  bool IsEmpty() const { return mText.empty(); }
  const std::string& Text() const { return mText; }
  bool operator==(const FbxString& o) const { return mText == o.mText; }
  bool operator!=(const FbxString& o) const { return mText != o.mText; }
  bool operator==(const char* o) const { return mText == (o ? o : ""); }

 private:
  std::string mText;
};

// The value kinds a property holds; the file's type name is kept beside it.
enum EFbxType : int {
  eFbxUndefined, eFbxBool, eFbxInt, eFbxLongLong, eFbxFloat, eFbxDouble, eFbxDouble2, eFbxDouble3, eFbxDouble4,
  eFbxEnum, eFbxString, eFbxTime, eFbxReference, eFbxBlob
};

// The fields stand side by side rather than in a union, and type tells FromValue whether a scalar
// is read from number[0] or from integer.
struct FbxPropertyValue {
  EFbxType type = eFbxUndefined;
  double number[4] = {0, 0, 0, 0};
  FbxLongLong integer = 0;
  std::string text;
};

// The object pointers here do not own their targets; FbxManager::Forget removes them when a target
// is destroyed.
struct FbxPropertySlot {
  std::string name;
  std::string fileType;   // "Lcl Translation", "ColorRGB", "Number", "KString" ...
  std::string fileLabel;  // the file's second type column, such as "Color" or "Vector"
  bool animatable = false;
  FbxPropertyValue value;
  std::vector<FbxObject*> sources;
  std::vector<std::pair<FbxAnimLayer*, FbxAnimCurveNode*>> curveNodes;
};

// A small copyable handle on one property of one object. It does not keep the owner alive. Through
// a handle with no slot, reads give default values and Set returns false.
class FbxProperty {
 public:
  FbxProperty() = default;
  FbxProperty(FbxObject* owner, int index) : mOwner(owner), mIndex(index) {}

  // Tests the handle itself, not the owner's property count; the index is checked against the
  // count in GetSlot, reached through Slot().
  bool IsValid() const { return mOwner != nullptr && mIndex >= 0; }
  FbxString GetName() const;
  EFbxType GetPropertyDataType() const;
  FbxObject* GetFbxObject() const { return mOwner; }

  template <typename T> bool Set(const T& value);
  template <typename T> T Get() const;

  // The curve of one component ("X", "Y", "Z", or a null component for a single-valued
  // property) on the layer; created with create on when missing.
  FbxAnimCurve* GetCurve(FbxAnimLayer* layer, const char* component = nullptr, bool create = false);
  FbxAnimCurveNode* GetCurveNode(FbxAnimLayer* layer, bool create = false);

  bool ConnectSrcObject(FbxObject* object);
  int GetSrcObjectCount() const;
  FbxObject* GetSrcObject(int index = 0) const;
  template <typename T> int GetSrcObjectCount() const;
  template <typename T> T* GetSrcObject(int index = 0) const;
  void DisconnectAllSrcObject();

  // Null when there is no owner or the index is out of range. The pointer stays good while the
  // owner gains more properties, because each slot is allocated on its own.
  FbxPropertySlot* Slot() const;
  void SetValue(const FbxPropertyValue& value) const;
  FbxPropertyValue GetValue() const;

 protected:
  FbxObject* mOwner = nullptr;
  int mIndex = -1;
};

// A typed view that adds no data, so it converts from any FbxProperty. The slot's type is not
// compared with T; FromValue converts between the scalar kinds.
template <typename T>
class FbxPropertyT : public FbxProperty {
 public:
  FbxPropertyT() = default;
  FbxPropertyT(const FbxProperty& p) : FbxProperty(p) {}
  bool Set(const T& value) { return FbxProperty::Set<T>(value); }
  T Get() const { return FbxProperty::Get<T>(); }
};

namespace fbx_detail {

// Fills the value but leaves out.type alone, so the caller or the slot decides the type. Scalars
// go into both number[0] and integer, which lets a slot of either kind be read back.
template <typename T>
void ToValue(const T& v, FbxPropertyValue& out) {
  if constexpr (std::is_same_v<T, bool>) {
    out.integer = v ? 1 : 0;
    out.number[0] = out.integer;
  } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
    out.integer = static_cast<FbxLongLong>(v);
    out.number[0] = static_cast<double>(v);
  } else if constexpr (std::is_floating_point_v<T>) {
    out.number[0] = v;
    // The fraction is cut off: setting 2.7 stores 2.7 in number[0] and 2 in integer, so an eFbxInt
    // slot then reads back as 2.
    out.integer = static_cast<FbxLongLong>(v);
  } else if constexpr (std::is_same_v<T, FbxDouble2>) {
    out.number[0] = v[0];
    out.number[1] = v[1];
  } else if constexpr (std::is_same_v<T, FbxDouble3>) {
    for (int i = 0; i < 3; ++i) out.number[i] = v[i];
  } else if constexpr (std::is_same_v<T, FbxDouble4> || std::is_same_v<T, FbxVector4>) {
    for (int i = 0; i < 4; ++i) out.number[i] = v[i];
  } else if constexpr (std::is_same_v<T, FbxColor>) {
    out.number[0] = v.mRed;
    out.number[1] = v.mGreen;
    out.number[2] = v.mBlue;
    out.number[3] = v.mAlpha;
  } else if constexpr (std::is_same_v<T, FbxTime>) {
    // Time is held as its whole-number count only; FromValue rebuilds it from integer, with no
    // trip through double.
    out.integer = v.Get();
  } else if constexpr (std::is_same_v<T, FbxString>) {
    out.text = v.Text();
  } else if constexpr (std::is_convertible_v<T, const char*>) {
    out.text = v ? v : "";
  } else {
    // The condition depends on T, so it stops compilation only when an unsupported type reaches
    // this branch.
    static_assert(sizeof(T) == 0, "no property value of this type");
  }
}

template <typename T>
T FromValue(const FbxPropertyValue& v) {
  // Float and double kinds, the multi-number ones included, hold scalars in number[0]; other kinds
  // are read from integer. An eFbxDouble slot holding 0.5 gives true as bool and 0 as an integer
  // type.
  const bool real = v.type == eFbxDouble || v.type == eFbxFloat || v.type == eFbxDouble2 ||
                    v.type == eFbxDouble3 || v.type == eFbxDouble4;
  if constexpr (std::is_same_v<T, bool>) {
    return real ? v.number[0] != 0 : v.integer != 0;
  } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
    return static_cast<T>(real ? static_cast<FbxLongLong>(v.number[0]) : v.integer);
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(real ? v.number[0] : static_cast<double>(v.integer));
  } else if constexpr (std::is_same_v<T, FbxDouble2>) {
    return FbxDouble2(v.number[0], v.number[1]);
  } else if constexpr (std::is_same_v<T, FbxDouble3>) {
    return FbxDouble3(v.number[0], v.number[1], v.number[2]);
  } else if constexpr (std::is_same_v<T, FbxDouble4>) {
    return FbxDouble4(v.number[0], v.number[1], v.number[2], v.number[3]);
  } else if constexpr (std::is_same_v<T, FbxColor>) {
    return FbxColor(v.number[0], v.number[1], v.number[2], v.number[3]);
  } else if constexpr (std::is_same_v<T, FbxTime>) {
    return FbxTime(v.integer);
  } else if constexpr (std::is_same_v<T, FbxString>) {
    return FbxString(v.text);
  } else {
    static_assert(sizeof(T) == 0, "no property value of this type");
  }
}

}  // namespace fbx_detail

template <typename T>
bool FbxProperty::Set(const T& value) {
  // The slot's type is not changed here, so a property keeps the type it was created with whatever
  // T is used to set it.
  FbxPropertySlot* slot = Slot();
  if (!slot) return false;
  fbx_detail::ToValue(value, slot->value);
  return true;
}

template <typename T>
T FbxProperty::Get() const {
  const FbxPropertySlot* slot = Slot();
  // A handle without a slot gives a value-initialized T, such as 0 or false, with no sign of
  // failure; use IsValid or Set to tell the cases apart.
  if (!slot) return T();
  return fbx_detail::FromValue<T>(slot->value);
}

// Objects name their class as the SDK does; GetClassId answers that name for the
// typed source-object queries.
#define FBX_OBJECT_CLASS(Class, Base)                                       \
 public:                                                                     \
  static const char* ClassName() { return #Class; }                          \
  bool IsKindOf(const char* name) const override {                           \
    return std::string(name) == #Class || Base::IsKindOf(name);              \
  }                                                                          \
  static Class* Create(FbxManager* manager, const char* name);               \
  static Class* Create(FbxObject* container, const char* name);

// Base of the object classes. It holds its property slots outright, and its sources and
// destinations as plain pointers.
class FbxObject {
 public:
  virtual ~FbxObject();
  static const char* ClassName() { return "FbxObject"; }
  virtual bool IsKindOf(const char* name) const { return std::string(name) == "FbxObject"; }
  // Compares names through the virtual IsKindOf, so a derived object also matches the names of its
  // bases. The typed queries rely on this test before their static_cast.
  template <typename T> bool Is() const { return IsKindOf(T::ClassName()); }

  // Frees the object; its manager forgets it. Connections to it are cut.
  void Destroy(bool recursive = false);
  const char* GetName() const { return mName.c_str(); }
  void SetName(const char* name) { mName = name ? name : ""; }
  FbxLongLong GetUniqueID() const { return mUniqueId; }
  FbxManager* GetFbxManager() const { return mManager; }
  FbxScene* GetScene() const { return mScene; }

  void SetUserDataPtr(const FbxLongLong id, void* data);
  void* GetUserDataPtr(const FbxLongLong id) const;

  FbxProperty FindProperty(const char* name) const;
  int GetPropertyCount() const { return static_cast<int>(mProperties.size()); }
  // The index is not checked here; the handle's Slot() gives null when it is out of range.
  FbxProperty GetProperty(int index) { return FbxProperty(this, index); }
  FbxPropertySlot* GetSlot(int index) const;

  // Adds a property, or answers the one of that name; for the records of a read file and for
  // user-made properties.
  FbxProperty CreateProperty(const char* name, EFbxType type, const char* fileType, bool animatable);

  // Objects connected to this one as sources, in connection order (children of a
  // collection, the materials of a node, the curve nodes of a layer ...).
  int GetSrcObjectCount() const { return static_cast<int>(mSources.size()); }
  FbxObject* GetSrcObject(int index = 0) const;
  template <typename T> int GetSrcObjectCount() const;
  template <typename T> T* GetSrcObject(int index = 0) const;
  bool ConnectSrcObject(FbxObject* object);
  bool DisconnectSrcObject(FbxObject* object);
  const std::vector<FbxObject*>& Sources() const { return mSources; }
  const std::vector<FbxObject*>& Destinations() const { return mDestinations; }

  // Called on every other object when one is destroyed, to drop plain references to it.
  virtual void ForgetReference(FbxObject*) {}
  // Called by the manager when it makes the object.
  void Attach(FbxManager* manager, FbxScene* scene, const char* name, FbxLongLong id);

 protected:
  FbxObject() = default;
  template <typename T>
  FbxPropertyT<T> AddProperty(const char* name, const char* fileType, const T& initial, bool animatable = false,
                              const char* fileLabel = "") {
    // Appends without searching for the name, unlike CreateProperty. With two properties of one
    // name, FindProperty returns the earlier.
    auto slot = std::make_unique<FbxPropertySlot>();
    slot->name = name;
    slot->fileType = fileType;
    slot->fileLabel = fileLabel;
    slot->animatable = animatable;
    // The type comes from T and must be set here because ToValue does not write it.
    slot->value.type = TypeOf<T>();
    fbx_detail::ToValue(initial, slot->value);
    mProperties.push_back(std::move(slot));
    return FbxPropertyT<T>(FbxProperty(this, static_cast<int>(mProperties.size()) - 1));
  }
  template <typename T>
  static constexpr EFbxType TypeOf() {
    // Order matters: bool and FbxLongLong are integral too, and float is a floating-point type, so
    // each special case is tested before its general one. FbxColor shares eFbxDouble4, and types
    // not listed fall through to eFbxString.
    if constexpr (std::is_same_v<T, bool>) return eFbxBool;
    else if constexpr (std::is_enum_v<T>) return eFbxEnum;
    else if constexpr (std::is_same_v<T, FbxLongLong>) return eFbxLongLong;
    else if constexpr (std::is_integral_v<T>) return eFbxInt;
    else if constexpr (std::is_same_v<T, float>) return eFbxFloat;
    else if constexpr (std::is_floating_point_v<T>) return eFbxDouble;
    else if constexpr (std::is_same_v<T, FbxDouble2>) return eFbxDouble2;
    else if constexpr (std::is_same_v<T, FbxDouble3>) return eFbxDouble3;
    else if constexpr (std::is_same_v<T, FbxDouble4> || std::is_same_v<T, FbxColor>) return eFbxDouble4;
    else if constexpr (std::is_same_v<T, FbxTime>) return eFbxTime;
    else return eFbxString;
  }

 private:
  friend class FbxProperty;
  friend class FbxManager;
  std::string mName;
  FbxLongLong mUniqueId = 0;
  FbxManager* mManager = nullptr;
  FbxScene* mScene = nullptr;
  // Slots sit behind unique_ptr so that growing the vector moves the pointers and not the slots,
  // which keeps results of GetSlot good.
  std::vector<std::unique_ptr<FbxPropertySlot>> mProperties;
  // For links between objects, each entry here has a matching entry in the other object's
  // mDestinations; change both together.
  std::vector<FbxObject*> mSources;
  std::vector<FbxObject*> mDestinations;
  std::vector<std::pair<FbxLongLong, void*>> mUserData;
};

template <typename T>
int FbxObject::GetSrcObjectCount() const {
  int count = 0;
  for (FbxObject* o : mSources) count += o->Is<T>() ? 1 : 0;
  return count;
}

template <typename T>
T* FbxObject::GetSrcObject(int index) const {
  for (FbxObject* o : mSources) {
    // index counts down only on objects of kind T. With sources T, other, T and index 1, the first
    // T lowers it to 0, the other object is skipped, and the second T is returned. A negative
    // index meets no match and gives null.
    if (o->Is<T>() && index-- == 0) return static_cast<T*>(o);
  }
  return nullptr;
}

template <typename T>
int FbxProperty::GetSrcObjectCount() const {
  int count = 0;
  // The calls without a template argument pick the plain overloads, since T cannot be deduced, so
  // this does not call itself.
  for (int i = 0; i < GetSrcObjectCount(); ++i) count += GetSrcObject(i)->Is<T>() ? 1 : 0;
  return count;
}

template <typename T>
T* FbxProperty::GetSrcObject(int index) const {
  for (int i = 0; i < GetSrcObjectCount(); ++i) {
    FbxObject* o = GetSrcObject(i);
    if (o->Is<T>() && index-- == 0) return static_cast<T*>(o);
  }
  return nullptr;
}

// Members are simply the source objects, so membership follows the rules of ConnectSrcObject: no
// duplicates, connection order kept, and the collection itself refused.
class FbxCollection : public FbxObject {
  FBX_OBJECT_CLASS(FbxCollection, FbxObject)
  bool AddMember(FbxObject* member) { return ConnectSrcObject(member); }
  int GetMemberCount() const { return GetSrcObjectCount(); }
  FbxObject* GetMember(int index = 0) const { return GetSrcObject(index); }
};

class FbxStatus {
 public:
  enum EStatusCode : int {
    eSuccess, eFailure, eInsufficientMemory, eInvalidParameter, eIndexOutOfRange, ePasswordError,
    eInvalidFileVersion, eInvalidFile
  };
  EStatusCode GetCode() const { return mCode; }
  const char* GetErrorString() const { return mText.c_str(); }
  void SetCode(EStatusCode code, const char* text = "");
  // Resets the text as well, because SetCode's default text is empty.
  void Clear() { SetCode(eSuccess); }
  bool Error() const { return mCode != eSuccess; }

 private:
  EStatusCode mCode = eSuccess;
  std::string mText;
};

class FbxIOSettings : public FbxObject {
  FBX_OBJECT_CLASS(FbxIOSettings, FbxObject)
  void SetBoolProp(const char* name, bool value);
  bool GetBoolProp(const char* name, bool defaultValue) const;

 private:
  // Searched in order and updated in place, so each name has one entry.
  std::vector<std::pair<std::string, bool>> mBools;
};

#define IOSROOT "IOSRoot"
#define EXP_FBX_EMBEDDED "Export|AdvOptGrp|Fbx|EMBEDDED"

class FbxIOPluginRegistry {
 public:
  int GetNativeWriterFormat() const { return 0; }
  int GetNativeReaderFormat() const { return 0; }
};

class FbxManager {
 public:
  static FbxManager* Create();
  void Destroy();
  static void GetFileFormatVersion(int& major, int& minor, int& revision);
  static const char* GetVersion(bool full = true);

  // Keeps the pointer only. Settings made through this manager are deleted with its other objects.
  void SetIOSettings(FbxIOSettings* settings) { mSettings = settings; }
  FbxIOSettings* GetIOSettings() const { return mSettings; }
  FbxIOPluginRegistry* GetIOPluginRegistry() { return &mRegistry; }

  // Takes over an object made by one of the Create functions.
  template <typename T>
  T* Make(FbxScene* scene, const char* name) {
    // T starts bare; Own then gives it the manager, scene, name and id, so a constructor of T
    // cannot count on any of them.
    T* object = new T();
    Own(object, scene, name);
    return object;
  }
  void Own(FbxObject* object, FbxScene* scene, const char* name);
  void Forget(FbxObject* object);
  int GetObjectCount() const { return static_cast<int>(mObjects.size()); }

 private:
  FbxManager() = default;
  // Private, so a manager cannot live on the stack or be deleted from outside; Destroy is the way
  // to end it.
  ~FbxManager();
  std::vector<FbxObject*> mObjects;
  FbxIOSettings* mSettings = nullptr;
  FbxIOPluginRegistry mRegistry;
  FbxLongLong mNextId = 1000000;
  bool mDestroying = false;
};

// The scene a container object belongs to: the container itself when it is a scene.
FbxScene* FbxSceneOf(FbxObject* container);

// Defines the two Create functions declared by FBX_OBJECT_CLASS. The manager form makes an object
// with no scene; the container form takes manager and scene from the container and so links the
// object to that scene. Both return null without a manager.
#define FBX_OBJECT_CREATE(Class)                                                        \
  Class* Class::Create(FbxManager* manager, const char* name) {                          \
    return manager ? manager->Make<Class>(nullptr, name) : nullptr;                      \
  }                                                                                      \
  Class* Class::Create(FbxObject* container, const char* name) {                         \
    if (!container || !container->GetFbxManager()) return nullptr;                      \
    return container->GetFbxManager()->Make<Class>(FbxSceneOf(container), name);         \
  }
