// Closing the HoloLens export window while its export runs: by the close the user agrees to,
// and by deleting the window outright, as the program's shut-down does, with a window class
// derived from it. The thread reports into the window all the while. Run under
// ThreadSanitizer too.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "../document/DocumentFixture.h"
#include "application/exchange/WindowHoloLens.h"
#include "library/data/ClassRegistry.h"
#include "library/image/Bitmap.h"

namespace QEL::test {
namespace {

// Answers Yes to the close question.
class AgreeingWindow : public WindowHoloLens {
 public:
  AgreeingWindow(String path, ThreadExportHoloLens& thread) : WindowHoloLens(static_cast<String&&>(path), thread) {}

 protected:
  bool ConfirmCancel() override { return true; }
};

class WindowHoloLensClose : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    document = NewScene();
    services.currentDocument = document.get();
    folder = std::filesystem::temp_directory_path() /
             (std::string("vantor-holo-close-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    path = String::FromUtf8((folder / "out.vntHolo").string().c_str());
    // Many small textures: the thread reports its progress after each one.
    for (int i = 0; i < 300; ++i) {
      BaseClass* texture = CreateObjectOfClass(document.get(), nullptr, 0x2010);
      ASSERT_NE(texture, nullptr);
      document->GetClassLibrary()->AddObject(texture, nullptr);
      texture->GetLevel2Attributes()->SetBitmap(0x3000, Bitmap::CreateNew(RGBA8, 64, 64));
    }
  }
  void TearDown() override {
    services.currentDocument = nullptr;
    document.reset();
    std::filesystem::remove_all(folder);
    DocumentFixture::TearDown();
  }

  // Starts an export and waits until the thread converts the textures. A fast machine, or a
  // test thread that is not scheduled for a while, may see a whole export end first: then the
  // export starts again, until one is caught in the middle.
  std::unique_ptr<AgreeingWindow> StartConverting(ThreadExportHoloLens& thread) {
    std::unique_ptr<AgreeingWindow> window;
    for (int attempt = 0; attempt < 50; ++attempt) {
      window = std::make_unique<AgreeingWindow>(path, thread);
      window->GetValues()->SetBool(WindowHoloLens::kCompressTexturesId, false);
      window->GetValues()->SetBool(WindowHoloLens::kMipMapsId, false);
      EXPECT_TRUE(window->StartExport());
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (window->IsExporting() && window->GetProgress() <= 0.5 && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (window->IsExporting()) break;
      window.reset();
    }
    EXPECT_TRUE(window && window->IsExporting()) << "no export could be caught before it ended";
    return window;
  }

  std::unique_ptr<DocumentScene> document;
  std::filesystem::path folder;
  String path;
};

TEST_F(WindowHoloLensClose, AClosingAgreedToStopsTheExportBeforeTheWindowGoes) {
  ThreadExportHoloLens thread;
  std::unique_ptr<AgreeingWindow> window = StartConverting(thread);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->CanClose());
  EXPECT_FALSE(window->IsExporting());
  EXPECT_FALSE(thread.IsStarted()) << "the thread has been joined";
  // The thread ends at its next stage: it may have written the file by then or not.
  Array<String> lines;
  window->GetLogLines(lines);
  ASSERT_GT(lines.GetCount(), 0);
  const std::string last = lines[lines.GetCount() - 1].ToUtf8();
  EXPECT_TRUE(last == "The export has been aborted." || last == "The scene has been successfully exported.") << last;
  window.reset();
}

TEST_F(WindowHoloLensClose, DeletingTheWindowMidExportStopsTheThreadFirst) {
  ThreadExportHoloLens thread;
  std::unique_ptr<AgreeingWindow> window = StartConverting(thread);
  ASSERT_NE(window, nullptr);
  window.reset();
  EXPECT_FALSE(thread.IsStarted());
}

}  // namespace
}  // namespace QEL::test
