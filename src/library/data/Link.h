#pragma once
// A typed reference from one document object (its owner) to another (its target), held as
// an attribute value. The link keeps only an attribute container, so it is saved, copied and
// undone with the attributes that hold it. Kinds are created by class id through the link
// registry.
#include <cstdint>

#include "library/core/CoreClass.h"
#include "library/core/String.h"

namespace QEL {

class AttributeTemplate;
class BaseClass;
class DataContainer;
class Document;
class MemoryStream;
struct MergeOptions;

class Link : public CoreClass {
 public:
  enum Attribute : std::int32_t {
    kOwnerId = 4096,
    kTargetId = 4112,
    kTargetName = 4128,
    kValid = 4144,
    kNoDependency = 4160,
  };

  Link() = default;
  ~Link() override;

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;

  // Takes ownership.
  virtual void SetAttributes(DataContainer* container);
  virtual bool Init(std::int32_t ownerId);
  virtual bool Write(MemoryStream& stream) const;
  virtual bool Read(MemoryStream& stream);
  virtual Link* Clone() const;
  virtual bool CanLinkTo(BaseClass* candidate) const;

  void SetTarget(Document* document, std::int32_t targetId);
  std::int32_t GetTargetId() const;
  BaseClass* GetTarget(Document* document) const;
  BaseClass* GetOwner(Document* document) const;
  bool GetOption4144() const;
  // What a link value does for Data::UpdateLinks (attributeId is the id of the value
  // holding the link): stores the owner id, translates the target through a merge's id
  // table when one is given (targets outside it become -1), recomputes validity and makes
  // the target a dependency of the owner.
  void UpdateForOwner(BaseClass* owner, std::int32_t attributeId, const MergeOptions* merge);

  DataContainer* GetAttributes() const { return attributes; }

 protected:
  // The candidate is not the owner and does not depend on it.
  bool AcceptsOutsideOwner(BaseClass* candidate) const;
  // Node kinds: the candidate is a node the owner may point at.
  bool PassesNodeRule(BaseClass* candidate) const;

  DataContainer* attributes = nullptr;
};

struct LinkKindInfo;

// Every kind of link but the plain one: its name, class id, mask and the targets it accepts come
// from the kind's entry in the table of link kinds.
class KindLink : public Link {
 public:
  explicit KindLink(std::int32_t classId);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  bool CanLinkTo(BaseClass* candidate) const override;

 protected:
  // The registry entry of the class id, made bare and initialised for the owner.
  static Link* CreateKind(std::int32_t classId, std::int32_t ownerId);

 private:
  const LinkKindInfo* kind;
};

template <std::int32_t kClassId>
class LinkOfKind : public KindLink {
 public:
  LinkOfKind() : KindLink(kClassId) {}
  static Link* CreateForObject(std::int32_t ownerId) { return CreateKind(kClassId, ownerId); }
};

using LinkNode = LinkOfKind<0x7100>;
using LinkNodeSurface = LinkOfKind<0x7110>;
using LinkNodeSurfacePoly = LinkOfKind<0x7111>;
using LinkNodeCurve = LinkOfKind<0x7120>;
using LinkTexture = LinkOfKind<0x7200>;
using LinkMaterial = LinkOfKind<0x7300>;

class LinkNodeEnvironment : public LinkOfKind<0x7130> {
 public:
  static Link* CreateForOwner(std::int32_t ownerId) { return CreateForObject(ownerId); }
};

}  // namespace QEL
