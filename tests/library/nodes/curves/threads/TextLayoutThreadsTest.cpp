// Text laid out on two threads at once, as the render, preview and export threads evaluate
// copies of a document: the layout state lives in the shared fonts, and looking fonts up
// replaces the oldest of the cache. Run under ThreadSanitizer too.
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "../../InstalledFonts.h"
#include "../CurveFixture.h"
#include "library/image/fonts/GlyphOutline.h"
#include "library/nodes/curves/GlyphLayout.h"
#include "library/nodes/curves/NodeCurveText.h"

namespace QEL::test {
namespace {

class TextCurveTest : public CurveTest {
 protected:
  void SetUp() override {
    CurveTest::SetUp();
    static const bool registered = RegisterClass(u"NodeCurveText", u"Text Curves", NodeCurveText::kClassId, 0x1276,
                                                 NodeCurveText::New, NodeCurveText::RegisterTemplate);
    ASSERT_TRUE(registered);
    InstalledFonts();
  }

  NodeCurveText* AddText(const char16_t* text) {
    auto* node = AddCurve<NodeCurveText>();
    node->GetLevel3Attributes()->SetString(NodeCurveText::kTextId, text);
    return node;
  }

  static std::unique_ptr<CustomDataCurve> Built(NodeCurveText* node) {
    return std::unique_ptr<CustomDataCurve>(static_cast<CustomDataCurve*>(node->BuildGeometry(true)));
  }
};

TEST_F(TextCurveTest, LayoutsOnOtherThreadsNeitherShareTheCursorNorLoseTheirFont) {
  FontLibrary& fonts = InstalledFonts();
  std::vector<String> faces;
  for (std::int32_t i = 0; i < fonts.GetEntryCount(); ++i) {
    const String& face = fonts.GetEntry(i).faceName;
    if (std::find(faces.begin(), faces.end(), face) == faces.end()) faces.push_back(face);
  }
  ASSERT_GT(faces.size(), static_cast<std::size_t>(FontLibrary::kCacheSlots)) << "too few faces to cycle the cache";
  NodeCurveText* node = AddText(u"Text on two threads");
  std::unique_ptr<CustomDataCurve> expected = Built(node);

  // The other thread walks the same face between lookups that push it out of the cache.
  std::atomic<bool> done{false};
  std::thread other([&] {
    auto walk = [](const String& face) {
      GlyphLayout layout(face, false, false);
      layout.Start(u"Kerning and tilt", 0.05);
      const GlyphOutline* glyph = nullptr;
      double pen = 0.0, scale = 0.0;
      while (layout.Next(glyph, pen, scale)) {
      }
    };
    for (std::int32_t round = 0; round < 2; ++round) {
      for (const String& face : faces) {
        walk(face);
        for (std::int32_t i = 0; i < 50; ++i) walk(u"Times New Roman");
      }
    }
    done = true;
  });
  std::int32_t builds = 0, wrong = 0;
  while (!done || builds == 0) {
    std::unique_ptr<CustomDataCurve> curve = Built(node);
    bool same = curve->GetFragments().GetCount() == expected->GetFragments().GetCount();
    for (std::int32_t f = 0; same && f < curve->GetFragments().GetCount(); ++f) {
      const CurveFragment& a = *curve->GetFragments()[f];
      const CurveFragment& b = *expected->GetFragments()[f];
      same = a.points.GetCount() == b.points.GetCount();
      for (std::int32_t i = 0; same && i < a.points.GetCount(); ++i)
        same = a.points[i].position.x == b.points[i].position.x;
    }
    wrong += same ? 0 : 1;
    ++builds;
  }
  other.join();
  EXPECT_EQ(wrong, 0) << "of " << builds;
}

}  // namespace
}  // namespace QEL::test
