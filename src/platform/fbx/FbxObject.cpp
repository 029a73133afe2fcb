/*
 * Implements named, typed properties, the links between objects, and the manager that owns the
 * objects. A property handle holds an owner and an index and looks up its slot again for each
 * read, write or animation call, so Slot() is the common gate. New objects pass through Own, which
 * gives them an id and links them to their scene; Destroy leads to Forget, which cuts links held
 * by the other objects before the delete. Links between objects are recorded on both sides, while
 * a property's sources and curve nodes are recorded in its slot alone.
 */
#include "platform/fbx/FbxObject.h"

#include <algorithm>

#include "platform/fbx/FbxAnimation.h"

FbxString FbxProperty::GetName() const {
  const FbxPropertySlot* slot = Slot();
  return slot ? FbxString(slot->name) : FbxString();
}

EFbxType FbxProperty::GetPropertyDataType() const {
  const FbxPropertySlot* slot = Slot();
  return slot ? slot->value.type : eFbxUndefined;
}

FbxPropertySlot* FbxProperty::Slot() const { return mOwner ? mOwner->GetSlot(mIndex) : nullptr; }

void FbxProperty::SetValue(const FbxPropertyValue& value) const {
  FbxPropertySlot* slot = Slot();
  if (!slot) return;
  // A slot with a declared type keeps it: an eFbxDouble slot given a value of type eFbxInt stays
  // eFbxDouble. Only an undefined slot takes the type of the new value.
  const EFbxType type = slot->value.type;
  slot->value = value;
  if (type != eFbxUndefined) slot->value.type = type;
}

FbxPropertyValue FbxProperty::GetValue() const {
  const FbxPropertySlot* slot = Slot();
  return slot ? slot->value : FbxPropertyValue();
}

FbxAnimCurveNode* FbxProperty::GetCurveNode(FbxAnimLayer* layer, bool create) {
  FbxPropertySlot* slot = Slot();
  if (!slot || !layer) return nullptr;
  // The slot keeps one curve node per layer, so asking again for the same layer returns the node
  // made first.
  for (const auto& entry : slot->curveNodes) {
    if (entry.first == layer) return entry.second;
  }
  if (!create || !mOwner->GetFbxManager()) return nullptr;
  FbxAnimCurveNode* node = FbxAnimCurveNode::Create(layer, slot->name.c_str());
  if (!node) return nullptr;
  // Three- and four-number properties get channels X, Y and Z, started from number[0] to
  // number[2]; the fourth number gets none. Other types get a single channel with an empty name,
  // which is the name GetCurve looks up when component is null.
  const int count = slot->value.type == eFbxDouble3 || slot->value.type == eFbxDouble4 ? 3 : 1;
  for (int i = 0; i < count; ++i) node->AddChannel(count == 1 ? "" : std::string(1, static_cast<char>('X' + i)).c_str(), slot->value.number[i]);
  node->SetTarget(mOwner, slot->name.c_str());
  layer->ConnectSrcObject(node);
  slot->curveNodes.emplace_back(layer, node);
  return node;
}

FbxAnimCurve* FbxProperty::GetCurve(FbxAnimLayer* layer, const char* component, bool create) {
  FbxAnimCurveNode* node = GetCurveNode(layer, create);
  if (!node) return nullptr;
  const int channel = node->FindChannel(component ? component : "");
  if (channel < 0) return nullptr;
  FbxAnimCurve* curve = node->GetCurve(channel);
  if (!curve && create) {
    // The curve is made in the owner's scene when there is one, otherwise in the layer's
    // container.
    curve = FbxAnimCurve::Create(mOwner->GetScene() ? static_cast<FbxObject*>(mOwner->GetScene()) : static_cast<FbxObject*>(layer), "");
    if (curve) node->ConnectToChannel(curve, channel);
  }
  return curve;
}

bool FbxProperty::ConnectSrcObject(FbxObject* object) {
  FbxPropertySlot* slot = Slot();
  if (!slot || !object) return false;
  // The link is stored in the slot only, not in the object's destinations, so Forget has to search
  // the slots of the other objects to remove it. A repeated connect adds nothing and still returns
  // true.
  if (std::find(slot->sources.begin(), slot->sources.end(), object) == slot->sources.end()) {
    slot->sources.push_back(object);
  }
  return true;
}

int FbxProperty::GetSrcObjectCount() const {
  const FbxPropertySlot* slot = Slot();
  return slot ? static_cast<int>(slot->sources.size()) : 0;
}

FbxObject* FbxProperty::GetSrcObject(int index) const {
  const FbxPropertySlot* slot = Slot();
  if (!slot || index < 0 || index >= static_cast<int>(slot->sources.size())) return nullptr;
  return slot->sources[index];
}

void FbxProperty::DisconnectAllSrcObject() {
  if (FbxPropertySlot* slot = Slot()) slot->sources.clear();
}

FbxObject::~FbxObject() = default;

void FbxObject::Attach(FbxManager* manager, FbxScene* scene, const char* name, FbxLongLong id) {
  mManager = manager;
  mScene = scene;
  SetName(name);
  mUniqueId = id;
}

// With a manager, Forget does the cleanup and the delete; an object without one deletes itself.
// The pointer must not be used afterwards.
void FbxObject::Destroy(bool) {
  if (mManager) {
    mManager->Forget(this);
  } else {
    delete this;
  }
}

void FbxObject::SetUserDataPtr(const FbxLongLong id, void* data) {
  for (auto& entry : mUserData) {
    if (entry.first == id) {
      entry.second = data;
      return;
    }
  }
  mUserData.emplace_back(id, data);
}

void* FbxObject::GetUserDataPtr(const FbxLongLong id) const {
  for (const auto& entry : mUserData) {
    if (entry.first == id) return entry.second;
  }
  return nullptr;
}

FbxProperty FbxObject::FindProperty(const char* name) const {
  for (size_t i = 0; i < mProperties.size(); ++i) {
    // The handle carries the index, not the slot's address. Properties are only appended, so an
    // index keeps its meaning for the life of the object.
    if (mProperties[i]->name == name) return FbxProperty(const_cast<FbxObject*>(this), static_cast<int>(i));
  }
  return FbxProperty();
}

FbxPropertySlot* FbxObject::GetSlot(int index) const {
  if (index < 0 || index >= static_cast<int>(mProperties.size())) return nullptr;
  return mProperties[index].get();
}

FbxProperty FbxObject::CreateProperty(const char* name, EFbxType type, const char* fileType, bool animatable) {
  FbxProperty found = FindProperty(name);
  if (found.IsValid()) return found;
  auto slot = std::make_unique<FbxPropertySlot>();
  slot->name = name;
  slot->fileType = fileType;
  slot->animatable = animatable;
  slot->value.type = type;
  mProperties.push_back(std::move(slot));
  return FbxProperty(this, static_cast<int>(mProperties.size()) - 1);
}

FbxObject* FbxObject::GetSrcObject(int index) const {
  if (index < 0 || index >= static_cast<int>(mSources.size())) return nullptr;
  return mSources[index];
}

bool FbxObject::ConnectSrcObject(FbxObject* object) {
  if (!object || object == this) return false;
  // Connecting the same source twice counts as success but leaves one entry, so mSources and the
  // source's mDestinations stay matched.
  if (std::find(mSources.begin(), mSources.end(), object) != mSources.end()) return true;
  mSources.push_back(object);
  object->mDestinations.push_back(this);
  return true;
}

bool FbxObject::DisconnectSrcObject(FbxObject* object) {
  auto it = std::find(mSources.begin(), mSources.end(), object);
  if (it == mSources.end()) return false;
  mSources.erase(it);
  auto& back = object->mDestinations;
  back.erase(std::remove(back.begin(), back.end(), this), back.end());
  return true;
}

FBX_OBJECT_CREATE(FbxCollection)
FBX_OBJECT_CREATE(FbxIOSettings)

void FbxStatus::SetCode(EStatusCode code, const char* text) {
  mCode = code;
  mText = text ? text : "";
}

void FbxIOSettings::SetBoolProp(const char* name, bool value) {
  for (auto& entry : mBools) {
    if (entry.first == name) {
      entry.second = value;
      return;
    }
  }
  mBools.emplace_back(name, value);
}

bool FbxIOSettings::GetBoolProp(const char* name, bool defaultValue) const {
  for (const auto& entry : mBools) {
    if (entry.first == name) return entry.second;
  }
  return defaultValue;
}

FbxManager* FbxManager::Create() { return new (std::nothrow) FbxManager(); }

void FbxManager::Destroy() { delete this; }

FbxManager::~FbxManager() {
  // Set before the deletes so that a Forget call reached from an object's destructor returns at
  // once and cannot erase from mObjects during this loop.
  mDestroying = true;
  for (FbxObject* object : mObjects) delete object;
}

void FbxManager::GetFileFormatVersion(int& major, int& minor, int& revision) {
  major = 7;
  minor = 4;
  revision = 0;
}

const char* FbxManager::GetVersion(bool) { return "2015.1.0"; }

void FbxManager::Own(FbxObject* object, FbxScene* scene, const char* name) {
  // Ids count up from the start value of mNextId: the first object gets 1000000, the next 1000001.
  object->Attach(this, scene, name, mNextId++);
  mObjects.push_back(object);
  // A new object cannot be among the scene's sources yet: no search of them, which would
  // make a file of many objects read in time of the square of their number.
  if (scene && object != scene) {
    scene->mSources.push_back(object);
    object->mDestinations.push_back(scene);
  }
}

void FbxManager::Forget(FbxObject* object) {
  if (mDestroying) return;
  auto it = std::find(mObjects.begin(), mObjects.end(), object);
  if (it == mObjects.end()) return;
  // Removed first, so the loop below visits only the other objects. For each of them it drops
  // plain references, object links, and entries in property slots.
  mObjects.erase(it);
  for (FbxObject* other : mObjects) {
    other->ForgetReference(object);
    other->DisconnectSrcObject(object);
    for (auto& slot : other->mProperties) {
      slot->sources.erase(std::remove(slot->sources.begin(), slot->sources.end(), object), slot->sources.end());
      slot->curveNodes.erase(std::remove_if(slot->curveNodes.begin(), slot->curveNodes.end(),
                                            [object](const auto& e) {
                                              return static_cast<FbxObject*>(e.first) == object || static_cast<FbxObject*>(e.second) == object;
                                            }),
                             slot->curveNodes.end());
    }
  }
  // A copy is walked because DisconnectSrcObject erases from object->mSources. This step takes the
  // object out of its sources' destinations, so the delete leaves no pointer to it there.
  std::vector<FbxObject*> sources = object->mSources;
  for (FbxObject* source : sources) object->DisconnectSrcObject(source);
  delete object;
}
