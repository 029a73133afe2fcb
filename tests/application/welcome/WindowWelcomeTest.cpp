/*
 * Tests the welcome window on a started library: its layout and texts, its start-up switch, its
 * example buttons and the command that shows it. The window keeps a hide switch that is the
 * inverse of the general page's show switch and is written back on closing. An example button
 * opens a scene from the resource package, either the shipped one or one built by
 * PackageExampleScene. Success closes the window, while failure keeps it open with a text. Tests
 * that need the shipped picture or the modal loop start the image codecs first.
 */
#include "application/WindowWelcome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "../../library/gui/PickerTesting.h"
#include "../files/RunningLibrary.h"
#include "application/CommandHandler.h"
#include "application/PreferencesGeneral.h"
#include "application/ResourcePackage.h"
#include "library/d3d/d3d11/ShaderCompiler.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurface.h"
#include "library/image/Bitmap.h"
#include "library/nodes/Node.h"
#include "platform/gdiplus/Gdiplus.h"
#include "library/gui/Control.h"
#include "library/gui/Dialog.h"
#include "library/image/ResourceSource.h"
#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/WinApp.h"

namespace QEL::test {
namespace {

// Keys of a manifest entry, under which PackageExampleScene stores the resource's name and the
// path of the file to pack.
constexpr std::int32_t kEntryNameId = 0x1F00;
constexpr std::int32_t kSourcePathId = 0x1F10;

// Each test begins with a started library. Those that check what is saved call Stop and Start
// again and look at the page afterwards.
class WelcomeWindow : public RunningLibrary {
 protected:
  void SetUp() override {
    RunningLibrary::SetUp();
    Start();
  }

  // Looked up on each call, so no test holds on to a container across Stop and Start.
  DataContainer* General() const { return library->general->GetAttributes(); }

  // The pressable control of that id: the check box is passed over.
  static const Control* Button(const WindowWelcome& window, std::int32_t id) {
    const WelcomeControl* entry = window.FindControl(id);
    // Null when the window has no control of that id.
    return entry ? entry->control : nullptr;
  }

  // A package in the test's folder holding the current document as an example scene.
  void PackageExampleScene(const char16_t* name) {
    const std::string scene = PathOf("example.vnt");
    ASSERT_TRUE(WritePacked(scene, PayloadOf(*Current()), kSceneMagic));
    // From here until the two setters below have run, the readers still point at the deleted
    // package, so nothing may ask for a resource in between.
    delete library->resources;
    library->resources = new ResourcePackage(Text(folder.string() + "/"));
    // Readers of the package hold it too: they must not keep the deleted one.
    SetBitmapResourceSource(library->resources);
    SetShaderResources(library->resources);
    DataContainerHolder* entry = CreateManifestEntry();
    ASSERT_NE(entry, nullptr);
    entry->container->SetString(kEntryNameId, name);
    entry->container->SetString(kSourcePathId, Text(scene));
    ASSERT_TRUE(library->resources->GetManifest().Add(entry));
    // Comes last, because the package is built from the manifest, which must hold the entry by
    // then.
    ASSERT_TRUE(library->resources->BuildResources());
  }
};

TEST_F(WelcomeWindow, PlacesEveryControlByTheLayoutTableAtFullAndMinimumSize) {
  WindowWelcome window;
  EXPECT_EQ(window.GetTitle(), String(u"Welcome"));
  // Has to be an ASSERT, since the loop below indexes fifteen entries without another check.
  ASSERT_EQ(window.GetControls().GetCount(), 15);
  struct Row {
    std::int32_t id;
    ControlKind kind;
    std::int32_t x, y, width, height;
  };
  // Only the background group uses the height, so at 400 the lower controls keep their places
  // beyond the window's edge. Widths follow w: the close button starts at 320 and is 312 wide at
  // 640, and starts at 160 and is 152 wide at 320.
  for (auto [w, h] : {std::pair{640, 820}, std::pair{320, 400}}) {
    window.Layout(w, h);
    // The order is that of the window's own list. The three example groups lie 130 apart, at 400,
    // 530 and 660, with the button 25 and the description 24 below the top of its group.
    const Row rows[] = {
        {0x1000, ControlKind::Group, 0, 0, w - 4, h - 4},
        {0x1040, ControlKind::Image, 4, 4, -1, -1},
        {0x1050, ControlKind::Other, 10, 60, w - 20, 330},
        {0x1100, ControlKind::Group, 2, 400, w - 6, 124},
        {0x1110, ControlKind::Button, 11, 425, 92, 92},
        {0x1120, ControlKind::Other, 116, 424, w - 130, 92},
        {0x1200, ControlKind::Group, 2, 530, w - 6, 124},
        {0x1210, ControlKind::Button, 11, 555, 92, 92},
        {0x1220, ControlKind::Other, 116, 554, w - 130, 92},
        {0x1300, ControlKind::Group, 2, 660, w - 6, 124},
        {0x1310, ControlKind::Button, 11, 685, 92, 92},
        {0x1320, ControlKind::Other, 116, 684, w - 130, 92},
        {0x1020, ControlKind::Other, 26, 792, (w - 32) / 2, 20},
        {0x1020, ControlKind::CheckBox, 8, 790, (w - 16) / 2, -1},
        {0x1030, ControlKind::Button, w / 2, 790, (w - 16) / 2, -1},
    };
    for (std::int32_t i = 0; i < 15; ++i) {
      SCOPED_TRACE(i);
      const WelcomeControl& c = window.GetControls()[i];
      ASSERT_NE(c.control, nullptr);
      EXPECT_EQ(c.id, rows[i].id);
      // The id is kept both in the layout entry and in the control itself, and the two must agree.
      EXPECT_EQ(c.control->GetAttributeId(), rows[i].id);
      EXPECT_EQ(c.control->GetKind(), rows[i].kind);
      EXPECT_EQ(c.x, rows[i].x);
      EXPECT_EQ(c.y, rows[i].y);
      EXPECT_EQ(c.width, rows[i].width);
      EXPECT_EQ(c.height, rows[i].height);
    }
  }
  // The examples sit in their groups, the rest in the background group.
  const Control* background = window.GetControls()[0].control;
  EXPECT_EQ(window.FindControl(0x1210)->control->GetParent(), window.FindControl(0x1200)->control);
  EXPECT_EQ(window.FindControl(0x1320)->control->GetParent(), window.FindControl(0x1300)->control);
  // The text and the check box share id 0x1020; passing true picks the check box.
  EXPECT_EQ(window.FindControl(0x1020, true)->control->GetParent(), background);
  EXPECT_EQ(window.FindControl(0x1030)->control->GetParent(), background);
  // The check box is bound to the window's options, which is why other tests change the switch
  // there instead of clicking.
  EXPECT_EQ(window.FindControl(0x1020, true)->control->GetBinding().data, window.GetOptions());
  EXPECT_EQ(window.FindControl(0x1100)->control->GetKindNumber(0), 9);
  EXPECT_EQ(background->GetKindNumber(0), 0);
}

TEST_F(WelcomeWindow, ShowsTheIntroductionAndDescriptionsInTheirFonts) {
  WindowWelcome window;
  const WelcomeControl* intro = window.FindControl(0x1050);
  ASSERT_NE(intro, nullptr);
  EXPECT_EQ(intro->font, 0x2420);
  const std::string text = intro->text.ToUtf8();
  // With a start position of 0, rfind can match only at the very beginning, which makes this a
  // test for the opening words.
  EXPECT_EQ(text.rfind("Welcome to the early Alpha version of Vantor. We hope you enjoy", 0), 0u);
  // The searched pieces run across the line breaks, so the exact \r\n pairs and the blanks before
  // them are checked as well.
  EXPECT_NE(text.find("great things to come. \r\n\r\nFew additional notes:\r\n- The memory consumption"),
            std::string::npos);
  EXPECT_NE(text.find("over time. \r\n\r\n-To improve the viewport performance, consider disabling Anti-Aliasing "
                      "in the Preferences Dialog.\r\n\r\n-The first time"),
            std::string::npos);
  EXPECT_NE(text.find("first few hours.\r\n\r\n-The file format will be updated"), std::string::npos);
  const std::string ending = "The release version will, of course, provide full compatibility between versions.";
  // Without this check the subtraction below would wrap around for a text shorter than the ending.
  ASSERT_GE(text.size(), ending.size());
  EXPECT_EQ(text.substr(text.size() - ending.size()), ending);

  struct Case {
    std::int32_t id;
    const char* opening;
    const char* part;
  } cases[] = {
      {0x1120, "A collection of ten objects", "various examples of the Universal shader.\r\n\r\n"},
      {0x1220, "A simple animation of a bouncing ball.",
       "animated as well.\r\n\r\nJust press \"space bar\" to start the animation."},
      {0x1320, "A cathedral interior.", "acknowledge the health advisory first.\r\n\r\n"},
  };
  for (const Case& c : cases) {
    const WelcomeControl* description = window.FindControl(c.id);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->font, 0x2500);
    const std::string words = description->text.ToUtf8();
    EXPECT_EQ(words.rfind(c.opening, 0), 0u) << words;
    EXPECT_NE(words.find(c.part), std::string::npos) << words;
  }
  // Without the second argument the lookup returns the text beside the check box, not the box.
  EXPECT_EQ(window.FindControl(0x1020)->font, 0x2500);
  EXPECT_EQ(window.FindControl(0x1020)->text, String(u"Do not show this window at start-up"));
  EXPECT_EQ(window.FindControl(0x1030)->text, String(u"Close"));
}

TEST_F(WelcomeWindow, TheSwitchFollowsTheGeneralPageAndIsSavedWhenTheWindowCloses) {
  General()->SetBool(PreferencesGeneral::kShowWelcomeId, true);
  {
    WindowWelcome window;
    // Show is true on the page, so hide is false in the window.
    EXPECT_FALSE(window.GetOptions()->GetBool(WindowWelcome::kHideAtStartId));
    window.GetOptions()->SetBool(WindowWelcome::kHideAtStartId, true);
    window.ControlNotifyCommand(Button(window, WindowWelcome::kCloseId));
    EXPECT_TRUE(window.IsClosed());
  }
  EXPECT_FALSE(General()->GetBool(PreferencesGeneral::kShowWelcomeId));
  // A restart in between proves that the value was saved and not merely kept in memory.
  Stop();
  Start();
  EXPECT_FALSE(General()->GetBool(PreferencesGeneral::kShowWelcomeId));
  {
    WindowWelcome window;
    EXPECT_TRUE(window.GetOptions()->GetBool(WindowWelcome::kHideAtStartId));
    // Closing by the window's own close stores the switch as well.
    window.GetOptions()->SetBool(WindowWelcome::kHideAtStartId, false);
    // No button is pressed here; the result tells that the window was closed in the ordinary way.
    EXPECT_EQ(window.RunModalLoop(), Window::kClosedByUser);
  }
  Stop();
  Start();
  EXPECT_TRUE(General()->GetBool(PreferencesGeneral::kShowWelcomeId));

  // A value of another kind counts as missing.
  General()->SetInt32(PreferencesGeneral::kShowWelcomeId, 1);
  WindowWelcome other;
  // The int 1 is not taken for true. The missing value counts as not showing, so the hide switch
  // is set.
  EXPECT_TRUE(other.GetOptions()->GetBool(WindowWelcome::kHideAtStartId));
}

TEST_F(WelcomeWindow, AnExampleButtonOpensItsSceneAndClosesTheWindow) {
  // The name must end in 2, because 0x1210 is the button of the second example.
  PackageExampleScene(u"ExampleScene2");
  Document* previous = library->currentDocument;
  WindowWelcome window;
  window.ControlNotifyCommand(Button(window, 0x1210));
  EXPECT_TRUE(window.IsClosed());
  EXPECT_TRUE(window.GetFailureText().IsEmpty());
  EXPECT_NE(library->currentDocument, previous);
  // A packaged scene carries its resource name as its path, not the path of the file it was packed
  // from.
  EXPECT_EQ(Current()->GetFilePath(), String(u"ExampleScene2"));
}

// The height over the width of a surface's evaluated mesh.
double Slenderness(const Node& node) {
  // The cast is unchecked, so the caller must pass a surface node. Without a mesh or positions the
  // result is 0, which is below each lower bound in the bouncing ball test and fails there.
  const auto* mesh = dynamic_cast<const CustomDataSurfacePoly*>(static_cast<const NodeSurface&>(node).GetSurface());
  const SurfaceChannel* positions = mesh ? mesh->GetChannel(CustomDataSurfacePoly::SlotPositions) : nullptr;
  if (!positions || positions->values.GetCount() == 0) return 0.0;
  // The limits start reversed, so the first point replaces them in both directions.
  double low[2] = {1e300, 1e300}, high[2] = {-1e300, -1e300};
  for (std::int32_t i = 0; i < positions->values.GetCount(); ++i) {
    const Vector& p = positions->values[i];
    low[0] = std::min(low[0], p.x), high[0] = std::max(high[0], p.x);
    low[1] = std::min(low[1], p.y), high[1] = std::max(high[1], p.y);
  }
  // A ball 2 high and 2 wide gives 1; squashed to half that height it gives 0.5.
  return (high[1] - low[1]) / (high[0] - low[0]);
}

TEST_F(WelcomeWindow, TheSecondExampleIsTheShippedBouncingBallWithItsPicture) {
  // The picture is decoded by the image codecs, which the program starts before its windows.
  ULONG_PTR codecs = 0;
  GdiplusStartupInput input;
  GdiplusStartup(&codecs, &input, nullptr);
  // Shuts the codecs down on any way out, a failed ASSERT included. It is declared before the
  // window and so destroyed after it, which keeps the codecs running while the window still holds
  // its pictures.
  struct Shutdown {
    ULONG_PTR token;
    ~Shutdown() { GdiplusShutdown(token); }
  } shutdown{codecs};
  WindowWelcome window;
  // The index counts from 0, so 1 is the second example.
  const Data* picture = window.GetExampleImage(1);
  ASSERT_NE(picture, nullptr) << "ExampleImage2.png is not in the package";
  ASSERT_NE(picture->GetBitmap(), nullptr);
  EXPECT_GT(picture->GetBitmap()->GetWidth(), 0);
  window.ControlNotifyCommand(Button(window, 0x1210));
  ASSERT_TRUE(window.GetFailureText().IsEmpty()) << window.GetFailureText().ToUtf8();
  DocumentScene* scene = Current();
  ASSERT_EQ(scene->GetFilePath(), String(u"ExampleScene2"));
  Node* ball = nullptr;
  ClassLibrary* objects = scene->GetClassLibrary();
  for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
    Node* node = Node::FromObject(objects->GetObject(i));
    // Should several nodes carry this name, the last one is used.
    if (node && node->GetName() == String(u"Ball")) ball = node;
  }
  ASSERT_NE(ball, nullptr);
  ASSERT_EQ(ball->GetTagCount(), 1);
  EXPECT_EQ(ball->GetTag(0)->GetClassId(), 0x1814) << "a stretch deformer";

  // Round at the top of the bounce, low and squashed where it meets the floor, stretched as it
  // falls.
  const struct {
    std::int32_t frame;
    double height;
    double low, high;
  } frames[] = {{0, 4.0, 0.99, 1.01}, {15, 0.8, 0.3, 0.8}, {12, 1.5, 1.1, 2.0}};
  // The frames are not in order of time: going from 15 back to 12 also shows that evaluation does
  // not depend on the frame before.
  for (const auto& f : frames) {
    SCOPED_TRACE(f.frame);
    // Must come before the reads below, which take the position and the mesh as evaluated for this
    // frame.
    scene->EvaluateAtTime(f.frame);
    // Frame 12 lies in the middle of the fall, so any height from 0.5 to 2.5 will do; the other
    // two must match almost exactly.
    EXPECT_NEAR(ball->GetXFormAttributes()->GetVector(Node::kTranslationId).y, f.height, f.frame == 12 ? 1.0 : 1e-6);
    const double slenderness = Slenderness(*ball);
    EXPECT_GT(slenderness, f.low);
    EXPECT_LT(slenderness, f.high);
  }
}

TEST_F(WelcomeWindow, AnExampleThatDoesNotOpenIsReportedAndTheWindowStays) {
  // Only the second example is packed, so the buttons of the first and the third find no scene.
  PackageExampleScene(u"ExampleScene2");
  const std::int32_t count = DocumentCount();
  Document* current = library->currentDocument;
  WindowWelcome window;
  // Both buttons are tried on the same window, which shows that it can still be used after a
  // failure.
  for (std::int32_t button : {0x1110, 0x1310}) {
    Press(VK_RETURN);
    window.ControlNotifyCommand(Button(window, button));
    EXPECT_FALSE(window.IsClosed());
    EXPECT_EQ(window.GetFailureText(), String(u"The example scene could not be opened. It is missing from the "
                                              u"resources package or damaged."));
    // A failed example neither adds a document nor changes the current one.
    EXPECT_EQ(DocumentCount(), count);
    EXPECT_EQ(library->currentDocument, current);
  }
}

TEST_F(WelcomeWindow, GoingAwaySwallowsTheButtonUpThatClosedIt) {
  // Held by pointer so that the test decides when the window is destroyed.
  auto window = std::make_unique<WindowWelcome>();
  library->ignoreNextButtonUp = false;
  window->ControlNotifyCommand(Button(*window, WindowWelcome::kCloseId));
  // Closing alone must not set the flag; it is set when the window is destroyed.
  EXPECT_FALSE(library->ignoreNextButtonUp);
  window.reset();
  EXPECT_TRUE(library->ignoreNextButtonUp);
}

// Help > Welcome runs the window through the modal loop over the disabled main frame; its
// second example opens the shipped scene and ends the run.
TEST_F(WelcomeWindow, ItsCommandShowsTheWindowAndAnExampleOpensItsSceneAndClosesIt) {
  ULONG_PTR codecs = 0;
  GdiplusStartupInput input;
  GdiplusStartup(&codecs, &input, nullptr);
  CWinApp application{u"WelcomeRun"};
  auto* mainFrame = new CFrameWnd;
  ASSERT_TRUE(mainFrame->Create(nullptr, u"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600)));
  // The run needs a main frame here: it is the window that the checks expect to be disabled during
  // the run and enabled afterwards.
  application.m_pMainWnd = mainFrame;
  auto driver = std::make_unique<PickerDriver>();
  driver->CreateTopLevel(Window::kPlaceAsGiven, u"Driver", RectInt{900, 600, 1000, 700}, 0, false, false);
  bool topLevel = false, ownerDisabled = false;
  std::int32_t width = 0, height = 0;
  // The callback stores what it sees in locals, because the window is gone by the time the
  // expectations run.
  driver->Arm<WindowWelcome>([&](WindowWelcome& window) {
    const CQELWinWindow* host = window.GetHostWindow();
    topLevel = host && host->m_hWnd && !window.IsChild() && ::GetParent(host->m_hWnd) == nullptr;
    ownerDisabled = !mainFrame->IsWindowEnabled();
    const RectInt client = window.GetClientRect();
    width = client.right - client.left;
    height = client.bottom - client.top;
    // Has to be the last step: opening the example closes the window and ends the modal loop.
    // Without it the command below would not return.
    window.ControlNotifyCommand(const_cast<Control*>(Button(window, 0x1210)), 0);
  });
  // Returns only when the welcome window has closed, and the armed callback runs in the meantime.
  CommandHandler::ExecuteCommand(0x1802);
  // Tells a window that never appeared from one with wrong properties, since the flags and sizes
  // would keep their starting values in both cases.
  EXPECT_TRUE(driver->done) << "the welcome window never ran";
  EXPECT_TRUE(topLevel);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_EQ(width, WindowWelcome::kWidth);
  EXPECT_EQ(height, WindowWelcome::kHeight);
  EXPECT_TRUE(mainFrame->IsWindowEnabled());
  EXPECT_EQ(Current()->GetFilePath(), String(u"ExampleScene2")) << "the example opened";
  // The driver goes first and the codecs last, after the windows that could use them are done.
  driver.reset();
  application.m_pMainWnd = nullptr;
  GdiplusShutdown(codecs);
}

}  // namespace
}  // namespace QEL::test
