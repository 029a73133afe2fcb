// The windows that commands run modally, run through the real modal loop on the virtual
// screen over an enabled main frame, with a driver window acting on them as a user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "../../library/gui/PickerTesting.h"
#include "application/CommandHandler.h"
#include "application/DocumentCommands.h"
#include "application/DocumentScene.h"
#include "application/Library.h"
#include "application/ObjectCreation.h"
#include "application/WindowMerge.h"
#include "application/windows/debug/WindowStrings.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/HistoryCommand.h"
#include "library/data/Link.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/Dialog.h"
#include "library/nodes/Node.h"
#include "library/nodes/modifiers/NodeShadingAssign.h"
#include "library/shading/MaterialUniversal.h"
#include "library/view/MaterialDrop.h"
#include "platform/mfc/FileDialog.h"
#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/WinApp.h"
#include "support/ConfigFolder.h"

namespace QEL {
namespace {

// Keeps the high byte of a class id, which groups classes into families: the bend class 0x1810
// gives 0x1800 and the checker texture 0x2060 gives 0x2000.
constexpr std::int32_t kFamilyMask = 0xFF00;
constexpr std::int32_t kCheckerTextureClass = 0x2060;
constexpr std::int32_t kBendClass = 0x1810;

// What the driver saw of the modal window while its loop ran.
struct Seen {
  std::string className;
  std::int32_t classId = 0;
  bool native = false;
  bool topLevel = false;
  bool ownerDisabled = false;
};

// Sets up what a modal run needs: a started library, an enabled main frame registered with the
// application object, and a driver window that acts from inside the modal loop. File dialogs are
// answered from a queue, so commands that ask for a path do not wait for a user.
class ModalRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    VirtualScreen::Reset();
    CFileDialog::ClearAnswers();
    folder = test::UseFreshConfigFolder("vantor-modal-runs");
    ASSERT_TRUE(library.Startup(nullptr));
    mainFrame = new CFrameWnd;
    // The frame starts visible and enabled, so a disabled state noted during a run comes from the
    // modal window.
    ASSERT_TRUE(mainFrame->Create(nullptr, u"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600)));
    application.m_pMainWnd = mainFrame;
    driver = std::make_unique<PickerDriver>();
    // The driver starts at x = 900, to the right of the 800 wide main frame.
    driver->CreateTopLevel(Window::kPlaceAsGiven, u"Driver", RectInt{900, 600, 1000, 700}, 0, false, false);
  }
  void TearDown() override {
    // The driver goes first, while the library and the main frame it refers to still exist.
    driver.reset();
    // The merge test opens a second document, so the flag is cleared on the whole list and not
    // just on the current one.
    for (auto* node = library.documents.GetHead(); node; node = node->next)
      static_cast<DocumentScene*>(node->item)->SetModified(false);
    library.Shutdown();
    application.m_pMainWnd = nullptr;
    CFileDialog::ClearAnswers();
    std::filesystem::remove_all(folder);
  }

  // NewDocument changes what this returns. A test that must stay with one document keeps the
  // reference, as the merge test does with its target.
  DocumentScene& Scene() { return *static_cast<DocumentScene*>(library.currentDocument); }

  // Arms the driver: it notes what it sees of the window, then acts.
  template <typename Kind>
  void Arm(std::function<void(Kind&)> act) {
    // Old notes are dropped, so a window that never runs cannot pass on the values of an earlier
    // run.
    seen = Seen();
    driver->Arm<Kind>([this, act](Kind& window) {
      seen.className = window.GetClassName().ToUtf8();
      seen.classId = window.GetClassId();
      // A missing host leaves native false, and the short-circuit then keeps topLevel from
      // touching the null pointer.
      const CQELWinWindow* host = window.GetHostWindow();
      seen.native = host && host->m_hWnd;
      seen.topLevel = seen.native && !window.IsChild() && ::GetParent(host->m_hWnd) == nullptr;
      // The frame is read before the action, because the action may end the modal loop and the
      // frame is enabled again after that.
      seen.ownerDisabled = !mainFrame->IsWindowEnabled();
      act(window);
    });
  }

  // The message is posted, not sent, so the driver's callback returns first and the modal loop
  // handles the close as its next work.
  static void Close(Window& window) { PostMessageW(window.GetHostWindow()->m_hWnd, WM_CLOSE, 0, 0); }

  // Finds the button by its attribute id and reports it to the window as a control notification,
  // so the test does not depend on row order or screen positions.
  static void PressMerge(WindowMerge& window) {
    for (std::int32_t i = 0; i < window.GetPanel()->GetRowCount(); ++i) {
      Control* row = window.GetPanel()->GetRow(i);
      if (row->GetAttributeId() == WindowMerge::kMergeButtonId) window.ControlNotifyCommand(row, 0);
    }
  }

  // Makes an object without a create command, so nothing here pushes an undo step, and then adds
  // it to the scene's class library. A failed creation is recorded as a test failure and returned
  // as null, which callers check before using the result.
  BaseClass* Add(std::int32_t classId) {
    BaseClass* object = CreateObjectOfClass(&Scene(), nullptr, classId);
    EXPECT_NE(object, nullptr) << std::hex << classId;
    if (object) Scene().GetClassLibrary()->AddObject(object, nullptr);
    return object;
  }

  // A scene of every node family, with a material on the cube through a shading tag and a
  // texture in the material, saved under the path; the document stays open.
  void SaveEveryFamily(const std::string& path) {
    // The helper returns void because the fatal assertions of gtest leave the enclosing function
    // with a plain return.
    Node* cube = Node::FromObject(CreateObjectByCommand(0x1211, -1, false));
    ASSERT_NE(cube, nullptr);
    cube->SetName(u"Cube");
    Node* bend = Node::FromObject(Add(kBendClass));
    ASSERT_NE(bend, nullptr);
    // The bend hangs on the cube as a tag, so the merge has to carry a tag that is not a shading
    // tag as well.
    Node::AddTag(cube, bend, nullptr);
    ASSERT_NE(CreateObjectByCommand(0x1271, -1, false), nullptr);
    ASSERT_NE(CreateObjectByCommand(0x1290, -1, false), nullptr);
    ASSERT_NE(CreateObjectByCommand(0x12A0, -1, false), nullptr);
    ASSERT_NE(CreateObjectByCommand(0x1280, -1, false), nullptr);
    MaterialUniversal* material = MaterialUniversal::Create(&Scene());
    ASSERT_NE(material, nullptr);
    // The material joins the class library before it is assigned, since links name their target by
    // object id.
    Scene().GetClassLibrary()->AddObject(material, nullptr);
    AssignDroppedMaterial(material, cube, true, library);
    BaseClass* texture = Add(kCheckerTextureClass);
    ASSERT_NE(texture, nullptr);
    material->GetLevel2Attributes()->GetLink(MaterialUniversal::kTextureLinkId)->SetTarget(&Scene(),
                                                                                          texture->GetObjectId());
    // The answer is queued before the save, which takes its path from the file dialog.
    CFileDialog::QueueAnswer(std::u16string(path.begin(), path.end()));
    ASSERT_TRUE(SaveDocument(&Scene(), true));
  }

  // Adds the comparison result as 0 or 1 for each object. The family argument must have a zero low
  // byte, or nothing can match.
  std::int32_t CountFamily(std::int32_t family) {
    std::int32_t count = 0;
    ClassLibrary* objects = Scene().GetClassLibrary();
    for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i)
      count += (objects->GetObject(i)->GetClassId() & kFamilyMask) == family;
    return count;
  }

  // Returns the first match in library order, or null when no object has the name.
  BaseClass* FindNamed(const char16_t* name) {
    ClassLibrary* objects = Scene().GetClassLibrary();
    for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
      if (objects->GetObject(i)->GetName() == String(name)) return objects->GetObject(i);
    }
    return nullptr;
  }

  // Declared first, the application object is built before the library and destroyed after it.
  CWinApp application{u"ModalRuns"};
  CFrameWnd* mainFrame = nullptr;
  std::unique_ptr<PickerDriver> driver;
  Seen seen;
  std::filesystem::path folder;
  Library library;
};

TEST_F(ModalRuns, MergeShowsItsWindowOverTheDisabledMainFrameAndMergesEveryFamilyUnderANewGroup) {
  const std::string path = (folder / "families.vnt").string();
  SaveEveryFamily(path);
  // From here the current document is a new one, and the saved scene is reached through its file.
  ASSERT_TRUE(NewDocument(true));
  DocumentScene& target = Scene();
  // One known step makes both outcomes visible: the count stays 1 when the window is closed and
  // drops to 0 after a merge.
  target.GetHistory()->PushUndo(new HistoryCommand(u"Something"));
  target.SetModified(false);
  // The ids present before the merge tell the target's own objects from the merged ones later.
  std::set<std::int32_t> before;
  for (std::int32_t i = 0; i < target.GetClassLibrary()->GetObjectCount(); ++i)
    before.insert(target.GetClassLibrary()->GetObject(i)->GetObjectId());
  const std::int32_t cameras = CountFamily(0x1200);

  // Closed: nothing is merged and the history stays.
  Arm<WindowMerge>([](WindowMerge& window) { Close(window); });
  // The command asks for a file first and returns when the modal window has ended, so both the
  // driver and the answer must be ready before it runs. The second run queues its own answer.
  CFileDialog::QueueAnswer(std::u16string(path.begin(), path.end()));
  CommandHandler::ExecuteCommand(0x1002);
  ASSERT_TRUE(driver->done) << "the merge window never ran";
  EXPECT_EQ(seen.className, "WindowMerge");
  EXPECT_EQ(seen.classId, 0x630);
  EXPECT_TRUE(seen.native);
  EXPECT_TRUE(seen.topLevel);
  EXPECT_TRUE(seen.ownerDisabled) << "the window runs modally over the main frame";
  EXPECT_TRUE(mainFrame->IsWindowEnabled());
  // Closing the window must leave object count, history and modified flag as they were, although
  // the file had already been chosen.
  EXPECT_EQ(static_cast<std::int32_t>(before.size()), target.GetClassLibrary()->GetObjectCount());
  EXPECT_EQ(target.GetHistory()->GetUndoCount(), 1);
  EXPECT_FALSE(target.IsModified());

  // Merge with the defaults.
  Arm<WindowMerge>(PressMerge);
  CFileDialog::QueueAnswer(std::u16string(path.begin(), path.end()));
  CommandHandler::ExecuteCommand(0x1002);
  ASSERT_TRUE(driver->done);
  EXPECT_TRUE(mainFrame->IsWindowEnabled());
  EXPECT_EQ(library.currentDocument, &target);
  // The merge is not undoable: it empties both the undo and the redo list, including the step
  // pushed above.
  EXPECT_EQ(target.GetHistory()->GetUndoCount(), 0);
  EXPECT_EQ(target.GetHistory()->GetRedoCount(), 0);
  EXPECT_TRUE(target.IsModified()) << "closing must ask for the merged objects";
  EXPECT_EQ(CountFamily(0x1200), cameras) << "cameras are left out by default";
  // The camera family 0x1200 is missing from this list because the default options skip it,
  // although the saved scene contains a camera made by 0x12A0.
  for (std::int32_t family : {0x1300, 0x1500, 0x1700, 0x1800, 0x1A00, 0x1B00, 0x2000, 0x3000})
    EXPECT_GT(CountFamily(family), 0) << std::hex << family;

  Node* group = Node::FromObject(FindNamed(u"Merge"));
  ASSERT_NE(group, nullptr);
  Node* cube = Node::FromObject(FindNamed(u"Cube"));
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->GetParent(), group) << "the merged nodes go under the new group";
  std::set<std::int32_t> fresh;
  ClassLibrary* objects = target.GetClassLibrary();
  for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
    const std::int32_t id = objects->GetObject(i)->GetObjectId();
    // An object with an unknown id counts as merged. Inserting the same id twice fails, which
    // exposes two merged objects sharing one.
    if (before.count(id) == 0) {
      EXPECT_TRUE(fresh.insert(id).second) << "ids are not shared: " << id;
    }
  }
  // Catches a merged object that reuses an old id: it would be skipped above, and with 10 old and
  // 5 merged objects the sum would be 14 against 15.
  EXPECT_EQ(static_cast<std::int32_t>(before.size() + fresh.size()), objects->GetObjectCount());

  // The links point at the merged copies.
  BaseClass* material = nullptr;
  BaseClass* texture = nullptr;
  for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
    BaseClass* object = objects->GetObject(i);
    // Objects the target already had are passed over, so the material and texture found here are
    // merged copies.
    if (fresh.count(object->GetObjectId()) == 0) continue;
    if ((object->GetClassId() & 0xF000) == 0x3000) material = object;
    if ((object->GetClassId() & 0xF000) == 0x2000) texture = object;
  }
  ASSERT_NE(material, nullptr);
  ASSERT_NE(texture, nullptr);
  const Link* textureLink =
      static_cast<MaterialUniversal*>(material)->GetLevel2Attributes()->GetLink(MaterialUniversal::kTextureLinkId);
  ASSERT_NE(textureLink, nullptr);
  // The link holds an id, so it matches only if the merge made it name the id the copied texture
  // has in this document.
  EXPECT_EQ(textureLink->GetTargetId(), texture->GetObjectId());
  bool tagged = false;
  for (std::int32_t i = 0; i < cube->GetTagCount(); ++i) {
    Node* tag = cube->GetTag(i);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(fresh.count(tag->GetObjectId()), 1u) << "the cube's tags are the merged ones";
    // FromNode gives null for tags of another kind, such as the bend, and those get the id check
    // alone.
    if (NodeShadingAssign* assign = NodeShadingAssign::FromNode(tag)) {
      ASSERT_NE(assign->GetMaterialLink(), nullptr);
      EXPECT_EQ(assign->GetMaterialLink()->GetTargetId(), material->GetObjectId())
          << "the shading tag names the merged material";
      tagged = true;
    }
  }
  // Without this flag a cube that lost its shading tag would pass, since the loop would have
  // nothing to compare.
  EXPECT_TRUE(tagged);
}

TEST_F(ModalRuns, TheStringEditorRunsModallyFromItsCommand) {
  Arm<WindowStrings>([](WindowStrings& window) { Close(window); });
  // The call returns once the posted close has ended the loop, so the notes are complete and the
  // main frame must be enabled again.
  CommandHandler::ExecuteCommand(0x1180);
  ASSERT_TRUE(driver->done) << "the string editor never ran";
  EXPECT_EQ(seen.className, "WindowStrings");
  EXPECT_TRUE(seen.topLevel);
  EXPECT_TRUE(seen.ownerDisabled);
  EXPECT_TRUE(mainFrame->IsWindowEnabled());
}

}  // namespace
}  // namespace QEL
