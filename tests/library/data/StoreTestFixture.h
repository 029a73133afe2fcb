#pragma once
// A small document with its object store and history, and stand-in document classes:
// plain objects of any class id, nodes with a parent id in their node group, and the
// group node the merge makes.
#include <cstdint>

#include "TestProgramServices.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/Link.h"
#include "library/data/LinkRegistry.h"
#include "library/data/ManagerHistory.h"
#include "library/data/MergeOptions.h"

namespace QEL::test {

class StoreDocument : public Document {
 public:
  StoreDocument() : attributes(u"Document", 0), library(this) { attributes.SetInt32(kRootObjectId, -1); }
  String GetClassName() const override { return u"StoreDocument"; }
  ClassLibrary* GetClassLibrary() override { return &library; }
  ManagerHistory* GetHistory() override { return &history; }
  DataContainer* GetAttributes() override { return &attributes; }

 private:
  DataContainer attributes;
  ManagerHistory history;
  ClassLibrary library;
};

constexpr std::int32_t kNodeGroup = 0x100;
constexpr std::int32_t kParentId = 0x2000;
constexpr std::int32_t kPayloadId = 0x4400;
constexpr std::int32_t kLinkId = 0x4410;

// A document object of any class id; optionally it dirties the evaluation order every time
// it is evaluated.
template <std::int32_t kClassId>
class StandIn : public BaseClass {
 public:
  String GetClassName() const override { return u"StandIn"; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  bool Init() override {
    if (!BaseClass::Init()) return false;
    GetAttributeTree()->SetInt32(kPayloadId, 7);
    GetAttributeTree()->SetLink(kLinkId, CreateLink(nullptr, GetObjectId(), 0x7000));
    if ((kClassId & 0xF000) == 0x1000) {
      DataContainer* group = new DataContainer(u"Node", 0x1000);
      group->SetInt32(kParentId, -1);
      GetAttributeTree()->SetContainer(kNodeGroup, group);
    }
    return true;
  }
  void RemapObjectIds(const MergeOptions* options) override {
    DataContainer* group = GetAttributeGroup(kNodeGroup);
    if (!group) return;
    const std::int32_t parent = group->GetInt32(kParentId);
    if (parent != -1) group->SetInt32(kParentId, options->MapId(parent));
  }
  void CollectDependencies() override {
    BaseClass::CollectDependencies();
    if (forcedDependency) AddDependency(forcedDependency, 0);
  }
  void Evaluate(std::int32_t pass) override {
    ++evaluations;
    if (pass == 2 && dirtiesOrder && GetDocument()) GetDocument()->GetClassLibrary()->SetOrderDirty();
    ClearChangeFlags();
  }

  std::int32_t evaluations = 0;
  bool dirtiesOrder = false;
  // An edge added without the cycle test links make.
  BaseClass* forcedDependency = nullptr;
};

constexpr std::int32_t kPlainClass = 0x4100;
constexpr std::int32_t kNodeClass = 0x1010;
constexpr std::int32_t kCameraClass = 0x1210;
constexpr std::int32_t kTextureClass = 0x2010;
constexpr std::int32_t kMaterialClass = 0x3010;
constexpr std::int32_t kRootClass = 0x1F00;

using PlainObject = StandIn<kPlainClass>;
using NodeObject = StandIn<kNodeClass>;

template <typename T>
BaseClass* Make() {
  return new T;
}

// Registers the stand-ins and the link kinds once for the test program.
inline void RegisterStandIns() {
  static bool done = false;
  if (done) return;
  done = true;
  TestProgram();
  RegisterLinkKinds();
  RegisterClass(u"PlainObject", u"Plain", kPlainClass, -1, Make<PlainObject>, nullptr);
  RegisterClass(u"NodeObject", u"Node", kNodeClass, -1, Make<NodeObject>, nullptr);
  RegisterClass(u"CameraObject", u"Camera", kCameraClass, -1, Make<StandIn<kCameraClass>>, nullptr);
  RegisterClass(u"TextureObject", u"Texture", kTextureClass, -1, Make<StandIn<kTextureClass>>, nullptr);
  RegisterClass(u"MaterialObject", u"Material", kMaterialClass, -1, Make<StandIn<kMaterialClass>>, nullptr);
  RegisterClass(u"RootObject", u"Root", kRootClass, -1, Make<StandIn<kRootClass>>, nullptr);
  RegisterClass(u"GroupObject", u"Group", 0x1100, -1, Make<StandIn<0x1100>>, nullptr);
}

// A new object of the class, added to the document's store.
inline BaseClass* AddNew(StoreDocument& document, std::int32_t classId, HistoryCommand* command = nullptr) {
  BaseClass* object = CreateObjectOfClass(&document, nullptr, classId);
  if (object) document.GetClassLibrary()->AddObject(object, command);
  return object;
}

// Gives the owner a link value to the target.
inline void LinkTo(BaseClass* owner, const BaseClass* target, std::int32_t attributeId = kLinkId) {
  Link* link = CreateLink(nullptr, owner->GetObjectId(), 0x7000);
  link->SetTarget(owner->GetDocument(), target ? target->GetObjectId() : -1);
  owner->GetAttributeTree()->SetLink(attributeId, link);
}

inline std::int32_t ParentOf(const BaseClass* node) {
  const DataContainer* group = node->GetAttributeGroup(kNodeGroup);
  return group ? group->GetInt32(kParentId) : -2;
}

inline void SetParent(BaseClass* node, const BaseClass* parent) {
  node->GetAttributeGroup(kNodeGroup)->SetInt32(kParentId, parent ? parent->GetObjectId() : -1);
}

}  // namespace QEL::test
