/*
 * Drives the HoloLens export window against a real document: how it opens, how it starts, reports
 * and ends an export, and how it answers an attempt to close it meanwhile. Each test hands the
 * window a ThreadExportHoloLens. The values container holds what the user edits, and StartExport
 * copies it into the options that the run uses. Log lines gather outside the log control and reach
 * it when ShowProgress is called. The export runs on another thread, so the test that needs the
 * finished file waits for the window to go idle first.
 */
#include "application/exchange/WindowHoloLens.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "../document/DocumentFixture.h"
#include "library/data/ClassRegistry.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/ControlGripper.h"
#include "library/image/Bitmap.h"
#include "library/nodes/objects/NodeCamera.h"
#include "library/nodes/objects/NodeLight.h"

namespace QEL::test {
namespace {

using WH = WindowHoloLens;

// Takes the place of the thread starter and returns no handle, which makes the start fail without
// involving the system.
HANDLE NoThread(ThreadFunction, void*, std::int32_t) { return nullptr; }

// Answers the close question as told and counts it.
class AskingWindow : public WindowHoloLens {
 public:
  AskingWindow(String path, ThreadExportHoloLens& thread) : WindowHoloLens(static_cast<String&&>(path), thread) {}
  bool answer = false;
  int asked = 0;

 protected:
  // Replaces the question to the user, so a test can run unattended, choose the answer and see
  // whether it was asked at all.
  bool ConfirmCancel() override {
    ++asked;
    return answer;
  }
};

class WindowHoloLensTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    document = NewScene();
    services.currentDocument = document.get();
    // The folder carries the running test's name, so a file left by one test cannot satisfy an
    // existence check in another.
    folder = std::filesystem::temp_directory_path() /
             (std::string("vantor-holo-window-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    path = String::FromUtf8((folder / "out.vntHolo").string().c_str());
  }
  void TearDown() override {
    services.currentDocument = nullptr;
    document.reset();
    std::filesystem::remove_all(folder);
    DocumentFixture::TearDown();
  }

  // Null means the object could not be created, which is already reported as a test failure. An
  // object that does not convert to a node goes into the class library only and stays out of the
  // node tree.
  BaseClass* Add(std::int32_t classId, const char16_t* name = nullptr) {
    BaseClass* object = CreateObjectOfClass(document.get(), nullptr, classId);
    EXPECT_NE(object, nullptr) << std::hex << classId;
    if (!object) return nullptr;
    document->GetClassLibrary()->AddObject(object, nullptr);
    if (Node* node = Node::FromObject(object)) Node::AddChild(Node::FromObject(document->GetRootNode()), node, nullptr);
    if (name) object->SetName(name);
    return object;
  }

  // Both id and type must match, so another kind of control with the same id is not taken for the
  // button or combo.
  Control* Find(Window& window, std::int32_t id, std::int32_t type) {
    for (std::int32_t i = 0; i < window.GetControlCount(); ++i) {
      Control* control = window.GetControl(i);
      if (control->GetId() == id && control->GetControlType() == type) return control;
    }
    return nullptr;
  }

  static std::vector<std::string> Lines(WH& window) {
    Array<String> lines;
    window.GetLogLines(lines);
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < lines.GetCount(); ++i) out.push_back(lines[i].ToUtf8());
    return out;
  }

  // Polls every 5 ms for up to 2000 rounds, about ten seconds, then gives up. The result tells
  // whether the export ended, so the caller can fail its check instead of polling forever.
  static bool AwaitIdle(WH& window) {
    for (int i = 0; i < 2000 && window.IsExporting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !window.IsExporting();
  }

  std::unique_ptr<DocumentScene> document;
  std::filesystem::path folder;
  String path;
};

TEST_F(WindowHoloLensTest, OpensWithTheDefaultsTheFiguresAndTheFirstCamera) {
  Add(NodeLight::kClassId);
  Add(NodeLight::kClassId);
  // The first camera added is the one the window must preselect; the value holds its object id,
  // not its position in the list.
  BaseClass* first = Add(NodeCamera::kClassId, u"Front camera");
  Add(NodeCamera::kClassId, u"Back camera");
  ThreadExportHoloLens thread;
  WH window(path, thread);

  const DataContainer& values = *window.GetValues();
  EXPECT_EQ(values.GetString(WH::kPathId), path);
  EXPECT_EQ(values.GetInt32(WH::kCameraId), first->GetObjectId());
  EXPECT_EQ(values.GetInt32(WH::kLightCountId), 2);
  EXPECT_EQ(values.GetInt32(WH::kSurfaceCountId), 0);
  EXPECT_EQ(values.GetInt32(WH::kOtherMemoryId), 0);
  EXPECT_GT(values.GetInt32(WH::kTotalMemoryId), 0);
  EXPECT_EQ(values.GetInt32(WH::kTextureSizeId), 4);
  EXPECT_TRUE(values.GetBool(WH::kKeepNodeAnimationId));
  EXPECT_FALSE(values.GetBool(WH::kKeepTextureAnimationId));
  EXPECT_EQ(values.GetInt32(WH::kLightsModeId), 1);
  EXPECT_EQ(values.GetInt32(WH::kEnvironmentModeId), 0);

  auto* combo = static_cast<ControlCombo*>(Find(window, WH::kCameraId, Control::kTypeCombo));
  ASSERT_NE(combo, nullptr);
  combo->Update();
  EXPECT_EQ(combo->GetItemCount(), 2);
  EXPECT_EQ(combo->GetText().ToUtf8(), "Front camera");

  Control* start = Find(window, WH::kStartId, Control::kTypeButton);
  Control* cancel = Find(window, WH::kCancelId, Control::kTypeButton);
  ASSERT_NE(start, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_TRUE(window.IsControlVisible(start));
  EXPECT_FALSE(window.IsControlVisible(cancel));
}

TEST_F(WindowHoloLensTest, WithoutACameraThePlayerCameraIsNone) {
  ThreadExportHoloLens thread;
  WH window(path, thread);
  EXPECT_EQ(window.GetValues()->GetInt32(WH::kCameraId), -1);
}

TEST_F(WindowHoloLensTest, AThreadThatCannotStartLogsAnErrorAndEndsTheExport) {
  ThreadExportHoloLens thread(NoThread);
  WH window(path, thread);
  EXPECT_FALSE(window.StartExport());
  EXPECT_FALSE(window.IsExporting());
  EXPECT_EQ(Lines(window), std::vector<std::string>{"ERROR: The export thread could not be started."});
  EXPECT_TRUE(window.IsControlEnabled(Find(window, WH::kStartId, Control::kTypeButton)));
  EXPECT_FALSE(std::filesystem::exists(path.ToUtf8()));
}

TEST_F(WindowHoloLensTest, TheExportTakesTheValuesOfTheStartAndReportsThroughTheTimer) {
  ThreadExportHoloLens thread;
  AskingWindow window(path, thread);
  DataContainer& values = *window.GetValues();
  // 131073 is 2 * 65536 + 1, so a count cut to 16 bits on its way would arrive as 1.
  values.SetInt32(WH::kPolygonCountId, 131073);
  values.SetInt32(WH::kTextureSizeId, 2);
  values.SetBool(WH::kCompressTexturesId, false);

  ASSERT_TRUE(window.StartExport());
  // Values changed during the export belong to the next one.
  values.SetInt32(WH::kTextureSizeId, 5);
  EXPECT_EQ(window.GetOptions().textureSize, 2);
  EXPECT_FALSE(window.GetOptions().compressTextures);
  EXPECT_EQ(window.GetOptions().polygonCount, 131073);
  EXPECT_EQ(window.GetOptions().cameraId, -1);
  ASSERT_TRUE(AwaitIdle(window));

  EXPECT_TRUE(std::filesystem::exists(path.ToUtf8()));
  const auto lines = Lines(window);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "The scene has been successfully exported.");
  EXPECT_EQ(window.GetLogControl()->GetLineCount(), 0) << "the thread never touches the control";
  window.ShowProgress();
  EXPECT_EQ(window.GetLogControl()->GetLineCount(), static_cast<std::int32_t>(lines.size()));
  // A second call with no new lines must add nothing, so lines already shown are not repeated.
  window.ShowProgress();
  EXPECT_EQ(window.GetLogControl()->GetLineCount(), static_cast<std::int32_t>(lines.size()));
  EXPECT_EQ(window.GetValues()->GetFloat64(WH::kProgressId), 0.0);

  EXPECT_TRUE(window.CanClose());
  EXPECT_EQ(window.asked, 0) << "an idle window closes without asking";
}

TEST_F(WindowHoloLensTest, ClosingDuringAnExportAsksAndNoKeepsItRunning) {
  // A document whose export takes a while: many textures to convert.
  for (int i = 0; i < 24; ++i) {
    BaseClass* texture = Add(0x2010);
    // Each image is 512 x 512 x 4 = 1,048,576 bytes, 24 MiB in all. The checks after the start
    // need the export to be still running when they are made, so fewer or smaller images could let
    // it finish too early.
    Bitmap* image = Bitmap::CreateNew(RGBA8, 512, 512);
    texture->GetLevel2Attributes()->SetBitmap(0x3000, image);
  }
  ThreadExportHoloLens thread;
  // Declared after the thread object, so the window is destroyed first and does not outlive the
  // thread object it was given.
  AskingWindow window(path, thread);
  ASSERT_TRUE(window.StartExport());
  EXPECT_FALSE(window.IsControlEnabled(Find(window, WH::kStartId, Control::kTypeButton)));
  EXPECT_FALSE(window.StartExport()) << "one export at a time";
  window.answer = false;
  EXPECT_FALSE(window.CanClose());
  EXPECT_EQ(window.asked, 1);
  EXPECT_TRUE(window.IsExporting());
  // Has to return with the export already ended: the idle state, the final log line and the
  // missing file are checked right after it without waiting.
  window.CancelExport();
  EXPECT_FALSE(window.IsExporting());
  const auto lines = Lines(window);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "The export has been aborted.");
  EXPECT_FALSE(std::filesystem::exists(path.ToUtf8()));
}

}  // namespace
}  // namespace QEL::test
