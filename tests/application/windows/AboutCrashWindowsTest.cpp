/*
 * Checks the texts, fonts and fixed positions of the about window, the layout and message of the
 * crash window, and the answer its modal run gives. The crash window finds its picture by name
 * through a bitmap source set with a free function, so that test builds a small resource package,
 * installs it, makes the windows and removes it again. The modal test runs the loop itself, with a
 * driver prepared beforehand to choose OK.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../../library/gui/PickerTesting.h"
#include "application/ResourcePackage.h"
#include "application/windows/WindowAbout.h"
#include "application/windows/WindowException.h"
#include "debug/DeveloperFixture.h"
#include "library/data/DataContainer.h"
#include "library/gui/ControlButton.h"
#include "library/gui/ControlImage.h"
#include "library/gui/ControlStatic.h"
#include "library/image/Bitmap.h"
#include "library/image/ResourceSource.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/WinApp.h"

namespace QEL::test {
namespace {

class AboutCrashWindows : public DeveloperFixture {};

TEST_F(AboutCrashWindows, TheAboutWindowShowsTheProductAndTheVersionWithTheBuild) {
  WindowAbout window;
  EXPECT_EQ(WindowAbout::GetVersionLine().ToUtf8(), "Version 0.7 Build 807");
  ASSERT_NE(window.GetLine(8), nullptr);
  EXPECT_EQ(window.GetLine(0)->GetText().ToUtf8(), "Vantor");
  EXPECT_EQ(window.GetLine(0)->GetFontId(), 0x2560);
  EXPECT_EQ(window.GetLine(1)->GetText().ToUtf8(), "Version 0.7 Build 807");
  // One row for each line, in index order. The loop runs to kLineCount and indexes this table, so
  // a line added to the window needs its row here.
  const struct {
    std::int32_t x, y, font;
  } places[] = {{32, 26, 0x2560}, {32, 52, 0x2500},  {32, 70, 0x2530},  {32, 86, 0x2530}, {32, 110, 0x2500},
                {32, 130, 0x2500}, {40, 146, 0x2500}, {32, 170, 0x2500}, {40, 186, 0x2500}};
  for (std::int32_t i = 0; i < WindowAbout::kLineCount; ++i) {
    EXPECT_EQ(window.GetLine(i)->GetX(), places[i].x) << i;
    EXPECT_EQ(window.GetLine(i)->GetY(), places[i].y) << i;
    EXPECT_EQ(window.GetLine(i)->GetFontId(), places[i].font) << i;
    EXPECT_FALSE(window.GetLine(i)->GetText().IsEmpty()) << i;
  }
  EXPECT_EQ(window.GetMaxWidth(), 400);
  EXPECT_EQ(window.GetMaxHeight(), 300);
}

TEST_F(AboutCrashWindows, TheCrashWindowShowsItsPictureTheMessageAndTheFolderAndOkAnswersOne) {
  // The process id in the name keeps test runs that overlap out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vantor-crash-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The picture is written and decoded by the image codecs, which the program starts first.
  ULONG_PTR codecs = 0;
  GdiplusStartupInput input;
  GdiplusStartup(&codecs, &input, nullptr);
  {
    // The block around these steps ends the picture, the package and both windows before
    // GdiplusShutdown is called.
    std::unique_ptr<Bitmap> picture(Bitmap::CreateNew(RGBA8, 6, 4));
    ASSERT_NE(picture, nullptr);
    const std::string png = (folder / "seven.png").string();
    ASSERT_TRUE(Bitmap::SaveToFile(String::FromUtf8(png.c_str()), *picture));
    ResourcePackage package(String::FromUtf8((folder.string() + "/").c_str()));
    DataContainerHolder* entry = CreateManifestEntry();
    // The entry's name differs from the file's name, seven.png, so the lookup has to go through
    // the manifest and not through the file name.
    entry->container->SetString(ResourcePackage::kEntryNameId, u"Crash7.png");
    entry->container->SetString(ResourcePackage::kSourcePathId, String::FromUtf8(png.c_str()));
    ASSERT_TRUE(package.GetManifest().Add(entry));
    ASSERT_TRUE(package.BuildResources());
    SetBitmapResourceSource(&package);

    EXPECT_EQ(WindowException::GetPictureName(7).ToUtf8(), "Crash7.png");
    const String reports = u"/tmp/ProblemLog_2026_12_19/";
    WindowException window(reports, 7);
    ASSERT_NE(window.GetPicture(), nullptr);
    EXPECT_EQ(window.GetMinWidth(), 400);
    EXPECT_EQ(window.GetMaxHeight(), 490);
    const std::string text = window.GetMessage()->GetText().ToUtf8();
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the beginning of the text.
    EXPECT_EQ(text.rfind("Vantor has encountered a problem", 0), 0u);
    EXPECT_NE(text.find(std::string("\"") + "support@vantor.example.org" + "\""), std::string::npos);
    const std::string ending = "\n\nReport location:\n/tmp/ProblemLog_2026_12_19/";
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
    EXPECT_TRUE(window.GetMessage()->GetWrap());
    // The positions are read after a size is given: at 400 wide the button is 368, which leaves 32
    // for both sides together.
    window.OnSize(400, 490);
    EXPECT_EQ(window.GetImage()->GetX(), 19);
    EXPECT_EQ(window.GetMessage()->GetY(), 276);
    EXPECT_EQ(window.GetOkButton()->GetY(), 458);
    EXPECT_EQ(window.GetOkButton()->GetWidth(), 368);

    // The manifest holds no entry for picture 3; the window is still made, only without a picture.
    WindowException missing(reports, 3);
    EXPECT_EQ(missing.GetPicture(), nullptr) << "a picture the package lacks leaves the area empty";
    // The package is local to this block, so the source is cleared before the package goes.
    SetBitmapResourceSource(nullptr);
  }
  GdiplusShutdown(codecs);
  std::filesystem::remove_all(folder);
}

TEST_F(AboutCrashWindows, OkEndsTheModalRunWithOne) {
  CWinApp application{u"CrashTests"};
  auto* mainFrame = new CFrameWnd;
  ASSERT_TRUE(mainFrame->Create(nullptr, u"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600)));
  application.m_pMainWnd = mainFrame;
  PickerDriver driver;
  driver.CreateTopLevel(Window::kPlaceAsGiven, u"Driver", RectInt{900, 600, 1000, 700}, 0, false, false);
  // Armed before the loop starts, because RunModalLoop returns only when the window has ended.
  driver.Arm<WindowException>([](WindowException& window) { window.ControlNotifyCommand(window.GetOkButton(), 0); });
  WindowException window(u"/tmp/reports/", 0);
  EXPECT_EQ(window.RunModalLoop(), WindowException::kResultOk);
  EXPECT_TRUE(driver.done);
  driver.Disarm();
  application.m_pMainWnd = nullptr;
}

}  // namespace
}  // namespace QEL::test
