/*
 * Checks how font custom data shares a GDI font handle between copies, and in what order the
 * custom data kinds are registered. Clone and CopyFrom share the handle instead of duplicating the
 * font, and it must stay valid until its last holder lets go. The registry is common to the whole
 * program, so the registration tests clear it before and after use.
 */
#include "library/data/CustomDataFont.h"

#include <gtest/gtest.h>

#include <memory>

#include "library/core/MemoryStream.h"
#include "library/data/CustomDataKinds.h"
#include "platform/gdi/Gdi.h"

namespace QEL {
namespace {

HFONT MakeFont() {
  LOGFONTW description{};
  description.lfHeight = -12;
  description.lfWeight = 400;
  return CreateFontIndirectW(&description);
}

// GetObjectW returns the number of bytes it stored, and 0 for a handle that is no longer valid, so
// a full LOGFONTW means the font still exists.
bool IsLiveFont(HFONT font) {
  LOGFONTW description{};
  return GetObjectW(font, sizeof description, &description) == static_cast<int>(sizeof description);
}

TEST(CustomDataFont, CopiesShareOneHandleThatOutlivesEveryCopyButTheLast) {
  HFONT font = MakeFont();
  ASSERT_NE(font, nullptr);
  auto first = std::make_unique<CustomDataFont>();
  ASSERT_TRUE(first->SetHandle(font));
  std::unique_ptr<CustomData> clone(first->Clone());
  ASSERT_NE(clone, nullptr);
  auto& copy = static_cast<CustomDataFont&>(*clone);
  EXPECT_EQ(copy.GetHandle(), font);
  CustomDataFont assigned;
  assigned.CopyFrom(*first);
  // Copying onto itself must not release the handle before taking it again.
  assigned.CopyFrom(assigned);
  EXPECT_EQ(assigned.GetHandle(), font);

  // Holders go one by one: the clone, then the first object, until only the assigned copy keeps
  // the font alive.
  clone.reset();
  EXPECT_TRUE(IsLiveFont(first->GetHandle()));
  first.reset();
  EXPECT_TRUE(IsLiveFont(assigned.GetHandle()));
}

TEST(CustomDataFont, ReplacingTheHandleReleasesOnlyTheUnsharedOne) {
  HFONT shared = MakeFont();
  CustomDataFont a;
  ASSERT_TRUE(a.SetHandle(shared));
  CustomDataFont b;
  b.CopyFrom(a);
  ASSERT_TRUE(a.SetHandle(MakeFont()));
  EXPECT_TRUE(IsLiveFont(b.GetHandle()));
  // Setting the handle already held must not delete it, although no other object shares it.
  ASSERT_TRUE(a.SetHandle(a.GetHandle()));
  EXPECT_TRUE(IsLiveFont(a.GetHandle()));
  EXPECT_NE(a.GetHandle(), b.GetHandle());
  ASSERT_TRUE(a.SetHandle(nullptr));
  EXPECT_EQ(a.GetHandle(), nullptr);
}

TEST(CustomDataFont, StoresNothing) {
  CustomDataFont font;
  ASSERT_TRUE(font.SetHandle(MakeFont()));
  MemoryStream stream;
  EXPECT_TRUE(font.Write(stream));
  EXPECT_EQ(stream.GetSize(), 0);
  // Nothing was written, so reading succeeds without consuming data and leaves the current handle
  // in place.
  EXPECT_TRUE(font.Read(stream));
  EXPECT_NE(font.GetHandle(), nullptr);
  EXPECT_EQ(font.GetClassId(), 0x2100);
}

// The kinds in start-up order; the geometry kinds join later between gradient and vertex cache.
TEST(CustomDataKinds, RegisterEveryKindOfThisLibraryOnce) {
  ClearCustomDataRegistry();
  // With null in place of the geometry callback, only the eight kinds listed below are registered.
  ASSERT_TRUE(RegisterCustomDataKinds(nullptr));
  const struct {
    std::int32_t classId;
    const char16_t* name;
  } kinds[] = {{0x2000, u"CustomData"},       {0x2100, u"CustomDataFont"},
               {0x2200, u"CustomDataGradient"}, {0x2600, u"CustomDataVertexCache"},
               {0x2700, u"CustomDataSkin"},     {0x2800, u"CustomDataBlend"},
               {0x2500, u"CustomDataView"},     {0x2900, u"CustomDataSphericalHarmonics"}};
  EXPECT_EQ(GetCustomDataCount(), 8);
  for (const auto& kind : kinds) {
    const CustomDataInfo* info = FindCustomDataInfo(kind.classId);
    ASSERT_NE(info, nullptr) << std::hex << kind.classId;
    EXPECT_TRUE(info->name == String(kind.name));
    std::unique_ptr<CustomData> made(info->factory());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassId(), kind.classId);
    EXPECT_TRUE(made->GetClassName() == String(kind.name));
  }
  ClearCustomDataRegistry();
}

// The order test looks at registry entries and never creates these objects, so a plain CustomData
// will do.
CustomData* MakeGeometryStandIn() { return new CustomData; }

bool RegisterGeometryStandIns() {
  return RegisterCustomData(u"CustomDataSurface", 0x2300, MakeGeometryStandIn) &&
         RegisterCustomData(u"CustomDataSurfacePoly", 0x2310, MakeGeometryStandIn) &&
         RegisterCustomData(u"CustomDataCurve", 0x2400, MakeGeometryStandIn);
}

TEST(CustomDataKinds, GeometryKindsTakeTheirStartUpPlaceAfterTheGradient) {
  ClearCustomDataRegistry();
  ASSERT_TRUE(RegisterCustomDataKinds(RegisterGeometryStandIns));
  // The order is that of registration, not of the ids: 0x2500 follows 0x2800. The callback's three
  // kinds bring the eight to 11.
  const std::int32_t order[] = {0x2000, 0x2100, 0x2200, 0x2300, 0x2310, 0x2400,
                                0x2600, 0x2700, 0x2800, 0x2500, 0x2900};
  ASSERT_EQ(GetCustomDataCount(), 11);
  for (std::int32_t i = 0; i < 11; ++i) EXPECT_EQ(GetCustomDataInfo(i)->classId, order[i]) << i;
  ClearCustomDataRegistry();
}

}  // namespace
}  // namespace QEL
