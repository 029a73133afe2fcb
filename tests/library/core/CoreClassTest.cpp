/*
 * Checks the defaults of the common base class and its test for kinds. Two small subclasses serve
 * for this: one returns whatever id it was built with, the other leaves the id functions at their
 * defaults. The kind test compares an object's id with a kind's id under a mask and ignores the
 * C++ inheritance, so a table of ids and masks covers it.
 */
#include "library/core/CoreClass.h"

#include <gtest/gtest.h>

#include "library/core/ClassIds.h"

namespace QEL {
namespace {

class Classed : public CoreClass {
 public:
  explicit Classed(std::int32_t id) : id(id) {}
  String GetClassName() const override { return u"Classed"; }
  std::int32_t GetClassId() const override { return id; }

 private:
  std::int32_t id;
};

class Plain : public CoreClass {
 public:
  String GetClassName() const override { return u"Plain"; }
};

TEST(CoreClass, StartsWithoutIdOrReferences) {
  Plain plain;
  EXPECT_EQ(plain.GetReferenceCount(), 0);
  EXPECT_EQ(plain.GetClassId(), 0);
  EXPECT_EQ(plain.GetClassIdMask(), 0);
  EXPECT_EQ(plain.GetClassLevel(), 0);
  // Going below zero must not delete the object: this one lives on the stack.
  plain.DecrementReferenceCount();
  EXPECT_EQ(plain.GetReferenceCount(), -1);
  // Without a program-wide dispatcher nothing is sent, and nothing breaks.
  plain.SendMessage(0x300, 0);
  plain.SendTextMessage(u"text", 1);
}

TEST(CoreClass, KindTestsGoByIdsAndMasksOnly) {
  struct Case {
    std::int32_t objectId;
    std::int32_t kindId;
    std::int32_t mask;
    bool isOfKind;
  };
  const Case cases[] = {
      {ClassId::NodeModifier, ClassId::NodeModifier, ClassIdMask::SubFamily, true},
      {0x1810, ClassId::NodeModifier, ClassIdMask::SubFamily, true},
      {0x18FF, ClassId::NodeModifier, ClassIdMask::SubFamily, true},
      // A NodeModifier subclass outside the modifier ids.
      {ClassId::NodeShadingAssign, ClassId::NodeModifier, ClassIdMask::SubFamily, false},
      {ClassId::NodeShadingAssign, ClassId::Node, ClassIdMask::Family, true},
      {ClassId::NodeSurfacePolyEdit, ClassId::Node, ClassIdMask::Family, true},
      {ClassId::NodeSurfacePolyEdit, ClassId::NodeSurface, ClassIdMask::SubFamily, true},
      {ClassId::NodeSurfacePolyEdit, ClassId::NodeSurfacePoly, ClassIdMask::Kind, true},
      {0x1521, ClassId::NodeSurfacePoly, ClassIdMask::Kind, false},
      {0x1521, ClassId::NodeSurface, ClassIdMask::SubFamily, true},
      {0x1521, 0x1521, ClassIdMask::Exact, true},
      {0x1522, 0x1521, ClassIdMask::Exact, false},
      {ClassId::Texture, ClassId::Node, ClassIdMask::Family, false},
      {0x2110, ClassId::Texture, ClassIdMask::Family, true},
      {ClassId::Link, ClassId::Tool, ClassIdMask::Family, false},
      // The mask keeps only what the kind names: digits beyond it do not matter.
      {ClassId::Node, 0x1FFF, ClassIdMask::Family, true},
      {0x1234, 0x9999, ClassIdMask::None, true},
      {0, 0x0FFF, ClassIdMask::Family, true},
      {0, ClassId::Node, ClassIdMask::Family, false},
      {0, 0, ClassIdMask::Exact, true},
  };
  // Both ids are cut by the mask before they are compared. Under Family, 0x0FFF is cut to 0, so an
  // object with id 0 matches it, while 0 does not match Node.
  for (const Case& c : cases) {
    Classed object(c.objectId);
    EXPECT_EQ(object.IsClassId(c.kindId, c.mask), c.isOfKind)
        << std::hex << c.objectId << " as " << c.kindId << " under " << c.mask;
    // The free function has to agree with the method for every row, since it answers the same
    // question without an object.
    EXPECT_EQ(IsClassIdOfKind(c.objectId, c.kindId, c.mask), c.isOfKind);
  }
}

}  // namespace
}  // namespace QEL
