/*
 * Tests an environment probe node: the list of objects it excludes, the undo step for deleting a
 * row, and the preview it makes from a captured image. The fixture makes the document current and
 * adds a probe and one object to exclude to its class library. Captures are handed to
 * ProcessCapture as ordinary bitmaps, so the tests need no graphics device.
 */
#include "library/shading/NodeEnvironmentProbe.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "../document/DocumentFixture.h"
#include "library/data/HistoryCommand.h"
#include "library/data/Link.h"
#include "library/data/LinkRegistry.h"
#include "library/data/ManagerHistory.h"
#include "library/image/Bitmap.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Text.h"

namespace QEL {
namespace {

std::mutex probeLinesMutex;
std::vector<std::string> probeLines;

void RecordProbeLine(LPCWSTR text) {
  std::lock_guard<std::mutex> lock(probeLinesMutex);
  probeLines.push_back(Utf16ToUtf8(text));
}

class ProbeNode : public test::DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    // The probe's exclusion rows hold links, so the link kinds are registered before the probe is
    // created.
    RegisterLinkKinds();
    ASSERT_TRUE(DocumentScene::RegisterTemplate());
    ASSERT_TRUE(document.InitDefaults());
    services.currentDocument = &document;
    probe = NodeEnvironmentProbe::Create(&document);
    ASSERT_NE(probe, nullptr);
    document.GetClassLibrary()->AddObject(probe, nullptr);
    surface = CreateObjectOfClass(&document, nullptr, 0x1540);
    // The tests only need some object that can be excluded, so a second class is tried when the
    // first cannot be created.
    if (!surface) surface = CreateObjectOfClass(&document, nullptr, 0x1000);
    ASSERT_NE(surface, nullptr);
    document.GetClassLibrary()->AddObject(surface, nullptr);
  }
  void TearDown() override {
    SetDebugOutputRecorder(nullptr);
    services.currentDocument = nullptr;
    DocumentFixture::TearDown();
  }

  // Points the link of a row at the target by object id, then tells the probe that the link
  // changed. The tests expect a new empty row after this pair of calls. A failed ASSERT leaves
  // only this helper, not the test that called it.
  void Exclude(std::int32_t row, BaseClass* target) {
    Link* link = probe->GetExclusion(row)->GetLink(NodeEnvironmentProbe::kExclusionLinkId);
    ASSERT_NE(link, nullptr);
    link->SetTarget(&document, target->GetObjectId());
    probe->OnAttributesChanged(NodeEnvironmentProbe::kExclusionLinkId);
  }

  DocumentScene document{DocumentScene::kUser};
  NodeEnvironmentProbe* probe = nullptr;
  BaseClass* surface = nullptr;
};

TEST_F(ProbeNode, TheListAlwaysEndsWithOneEmptyEntry) {
  EXPECT_EQ(probe->GetExclusionCount(), 1);
  EXPECT_EQ(probe->GetExclusionTarget(0), nullptr);
  Exclude(0, surface);
  EXPECT_EQ(probe->GetExclusionCount(), 2);
  EXPECT_EQ(probe->GetExclusionTarget(0), surface);
  EXPECT_EQ(probe->GetExclusionTarget(1), nullptr);
  EXPECT_TRUE(probe->IsExcluded(Node::FromObject(surface)));
  EXPECT_EQ(probe->FindExclusion(probe->GetExclusion(1)), 1);
  EXPECT_EQ(probe->FindExclusion(nullptr), -1);
}

TEST_F(ProbeNode, DeletingARowIsOneUndoStepThatRestoresBothRows) {
  Exclude(0, surface);
  ASSERT_EQ(probe->GetExclusionCount(), 2);
  // The undo count is compared with its value before the deletion, since the setup may have
  // recorded steps of its own.
  const std::int32_t before = document.GetHistory()->GetUndoCount();
  probe->OnExclusionListAction(NodeEnvironmentProbe::kDeleteAction, probe->GetExclusion(0));
  // Deleting the filled row leaves the empty one, so the list goes from 2 rows to 1 and still ends
  // with an empty entry.
  EXPECT_EQ(probe->GetExclusionCount(), 1);
  EXPECT_EQ(probe->GetExclusionTarget(0), nullptr);
  ASSERT_EQ(document.GetHistory()->GetUndoCount(), before + 1);
  EXPECT_EQ(document.GetHistory()->GetUndo(0)->GetLabel(), String(u"Exclusion change - ") + probe->GetName());
  document.GetHistory()->Undo();
  EXPECT_EQ(probe->GetExclusionCount(), 2);
  EXPECT_EQ(probe->GetExclusionTarget(0), surface);
}

TEST_F(ProbeNode, AUniformFloatCapturePreviewsClampedAndPrintsItsTime) {
  SetDebugOutputRecorder(RecordProbeLine);
  {
    // The lock ends with this block, because RecordProbeLine takes the same mutex while
    // ProcessCapture prints.
    std::lock_guard<std::mutex> lock(probeLinesMutex);
    probeLines.clear();
  }
  // Six square faces of 8 pixels stacked in a column, 6 * 8 = 48. The float format keeps the value
  // 2.0, which the preview has to bring down to 1.0.
  Bitmap* capture = Bitmap::CreateNew(RGBAFloat, 8, 48);
  ASSERT_NE(capture, nullptr);
  capture->DrawFill(PointInt{0, 0}, PointInt{8, 48}, Color{2.0, 2.0, 2.0, 2.0});
  probe->ProcessCapture(capture);
  // The probe keeps the very bitmap it was given, so the test does not delete it.
  EXPECT_EQ(probe->GetCaptureImage(), capture);
  const Bitmap* preview = probe->GetPreviewImage();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->GetWidth(), 360);
  EXPECT_EQ(preview->GetHeight(), 180);
  // The points lie near the corners, at the centre and in between: a capture of one colour must
  // show no seam or gap where faces meet.
  for (const PointInt p : {PointInt{0, 1}, PointInt{180, 90}, PointInt{359, 179}, PointInt{45, 20}}) {
    Color c;
    preview->GetPixel(c, p);
    EXPECT_NEAR(c.red, 1.0, 1e-6);
    EXPECT_NEAR(c.blue, 1.0, 1e-6);
  }
  std::lock_guard<std::mutex> lock(probeLinesMutex);
  ASSERT_EQ(probeLines.size(), 1u);
  EXPECT_EQ(probeLines[0].rfind("Environment Probe process time: ", 0), 0u);
  EXPECT_EQ(probeLines[0].substr(probeLines[0].size() - 4), " ms\n");
}

TEST_F(ProbeNode, WithoutAGpuResourceReadBackChangesNothing) {
  // The pointers are noted first, so the comparison holds whether or not a new probe already has
  // images.
  const Bitmap* capture = probe->GetCaptureImage();
  const Bitmap* preview = probe->GetPreviewImage();
  probe->ReadBackCapture();
  probe->OnControlCommand(NodeEnvironmentProbe::kUpdateButtonId, 0);
  EXPECT_EQ(probe->GetCaptureImage(), capture);
  EXPECT_EQ(probe->GetPreviewImage(), preview);
  EXPECT_FALSE(probe->IsCaptured());
  // Without a capture, baking still returns a bitmap of the requested size, which the caller
  // deletes. A width of 0 gives null instead.
  Bitmap* baked = probe->BakeLatLong(16, 8, true);
  ASSERT_NE(baked, nullptr);
  EXPECT_EQ(baked->GetWidth(), 16);
  delete baked;
  EXPECT_EQ(probe->BakeLatLong(0, 8, true), nullptr);
}

}  // namespace
}  // namespace QEL
