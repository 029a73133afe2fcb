// The File menu's operations on a running core object: scene files written and read back,
// switching, the untouched new document, failed writes, merges and closing with asking.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "RunningLibrary.h"
#include "application/PreferencesGeneral.h"
#include "application/WindowMerge.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"
#include "library/data/MergeOptions.h"
#include "library/gui/Control.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/Dialog.h"
#include "application/windows/WindowEnvironment.h"
#include "library/gui/ManagerWindow.h"
#include "library/gui/WindowServices.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/shading/MaterialDefault.h"
#include "library/shading/NodeEnvironment.h"
#include "support/ExchangeFiles.h"

namespace QEL {
namespace {

using test::ExchangeFile;

using test::Bytes;

// The fixture runs each test on a started library, so Current() is already a document when a test
// body begins. Dialog paths and key presses have to be queued before the call that uses them,
// because that call does not return until its box or dialog has been answered.
class FileCommands : public test::RunningLibrary {
 protected:
  void SetUp() override {
    RunningLibrary::SetUp();
    Start();
  }
  void TearDown() override {
    SetMergeWindowRunner(nullptr);
    RunningLibrary::TearDown();
  }

  // The current document with two named groups, saved under the name.
  std::string SaveGroups(const std::string& name) {
    DocumentScene* scene = Current();
    AddGroup(*scene, u"Left");
    AddGroup(*scene, u"Right");
    scene->SetModified(true);
    const std::string path = PathOf(name);
    // Queued before the save, because a document without a path asks for one. The save is checked
    // with EXPECT, so the path is returned even if nothing was written.
    AnswerDialog(path);
    EXPECT_TRUE(SaveDocument(scene, false));
    return path;
  }
};

TEST_F(FileCommands, SaveWritesAPackedSceneThatReopensWithTheSameRecords) {
  const std::string path = SaveGroups("groups.vnt");
  DocumentScene* saved = Current();
  EXPECT_FALSE(saved->IsModified());
  EXPECT_EQ(saved->GetName(), String(u"groups.vnt"));
  EXPECT_EQ(saved->GetFilePath(), Text(path));
  EXPECT_EQ(library->general->GetRecentFile(0), Text(path));
  EXPECT_EQ(saved->GetAttributes()->GetString(DocumentScene::kSavedById), String(u"Vantor Build 807"));

  const Bytes file = ReadBytes(path);
  // The fields below are read at fixed offsets up to 12, so a shorter file has to end the test
  // here rather than be read past its end.
  ASSERT_GE(file.size(), 20u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "vntf");
  EXPECT_EQ(Field(file, 4), 1u);
  EXPECT_EQ(Field(file, 8), 1u);
  // The field at 12 holds the size of the whole file, header included. The damage tests further
  // down rely on this when they cut a file or change that field.
  EXPECT_EQ(Field(file, 12), file.size());

  // Both values are taken before the close, since the document must not be used afterwards. They
  // are what the reopened scene is compared with.
  const String savedAt = saved->GetAttributes()->GetString(DocumentScene::kSavedAtId);
  const std::int32_t objects = saved->GetClassLibrary()->GetObjectCount();
  // Closed first so that the open has to read the disk: while the path is still open, OpenDocument
  // only switches to that document.
  ASSERT_TRUE(CloseDocument(saved, true));
  ASSERT_TRUE(OpenDocument(Text(path)));
  DocumentScene* reopened = Current();
  EXPECT_TRUE(reopened->IsOpened());
  EXPECT_EQ(reopened->GetClassLibrary()->GetObjectCount(), objects);
  EXPECT_EQ(CountNamed(*reopened, u"Left"), 1);
  EXPECT_EQ(CountNamed(*reopened, u"Right"), 1);
  EXPECT_EQ(reopened->GetName(), String(u"groups.vnt"));
  // Opening keeps the stored time of saving, so reading a file does not count as saving it.
  EXPECT_EQ(reopened->GetAttributes()->GetString(DocumentScene::kSavedAtId), savedAt);
  EXPECT_EQ(reopened->GetViewCount(), DocumentScene::kViewCount);
  Node* root = Node::FromObject(reopened->GetRootNode());
  ASSERT_NE(root, nullptr);
  // The default camera and the two groups.
  EXPECT_EQ(root->GetChildCount(), 3) << "the relations resolve in the reopened store";
}

TEST_F(FileCommands, ANewDocumentMakesItsDefaultMaterial) {
  DocumentScene* document = Scene(NewDocument(true));
  ASSERT_NE(document, nullptr);
  auto* material = dynamic_cast<MaterialDefault*>(document->GetDefaultMaterial());
  ASSERT_NE(material, nullptr);
  // The document refers to its material by object id in its attributes, so the id stored there
  // must agree with the object that GetDefaultMaterial finds.
  EXPECT_EQ(document->GetAttributes()->GetInt32(DocumentScene::kDefaultMaterialId), material->GetObjectId());
  const Color red = material->GetColor();
  EXPECT_EQ(red.red, 1.0);
  EXPECT_EQ(red.green, 0.0);
  EXPECT_EQ(red.alpha, 1.0);
}

TEST_F(FileCommands, ANewEnvironmentLightsTheSceneAndItsButtonOpensItsWindow) {
  DocumentScene* document = Scene(NewDocument(true));
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->GetActiveEnvironment(), nullptr);
  BaseClass* object = CreateObjectOfClass(document, nullptr, NodeEnvironment::kClassId);
  ASSERT_NE(object, nullptr);
  // No call in this test selects the environment. The document had none a moment ago, and once the
  // object is in the class library it is the active one.
  document->GetClassLibrary()->AddObject(object, nullptr);
  EXPECT_EQ(document->GetActiveEnvironment(), object);
  object->OnControlCommand(NodeEnvironment::kWindowButtonId, 0);
  const ManagerWindow* registry = GetWindowServices().GetWindowRegistry();
  ASSERT_NE(registry, nullptr);
  // The cast is unchecked and relies on the class id alone to tell which type of window was found.
  // A missing window is caught by the ASSERT below.
  auto* window = static_cast<WindowEnvironment*>(registry->FindWindow(WindowEnvironment::kClassId));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetObjectShown(), object->GetObjectId());
  // Deleted in the test body, so the window is gone before TearDown ends the library.
  delete window;
}

TEST_F(FileCommands, OpeningSwitchesToAnOpenPathAndReplacesOnlyAnUntouchedNewDocument) {
  const std::string path = SaveGroups("one.vnt");
  // Saved once under a name and unchanged since: untouched, so the open replaces it.
  DocumentScene* saved = Current();
  ASSERT_TRUE(CloseDocument(saved, false));
  // The close left no document and this makes one. The open below takes its place, so the count
  // stays at 1 instead of rising to 2.
  ASSERT_NE(NewDocument(true), nullptr);
  ASSERT_TRUE(OpenDocument(Text(path)));
  EXPECT_EQ(DocumentCount(), 1);
  DocumentScene* opened = Current();

  ASSERT_TRUE(OpenDocument(Text(path)));
  EXPECT_EQ(DocumentCount(), 1) << "the same path is switched to, not read again";
  EXPECT_EQ(Current(), opened);

  // Letter case counts, and an opened document is never replaced.
  std::filesystem::copy_file(path, PathOf("ONE.vnt"));
  // A second file whose path differs only in case. It is neither switched to nor put in place of
  // the opened document, so the count goes from 1 to 2.
  ASSERT_TRUE(OpenDocument(Text(PathOf("ONE.vnt"))));
  EXPECT_EQ(DocumentCount(), 2);

  // A changed new document stays.
  DocumentScene* changed = Scene(NewDocument(true));
  // The flag is what protects this document. With the two opened ones it makes three, and the next
  // open adds a fourth instead of replacing it.
  changed->SetModified(true);
  std::filesystem::copy_file(path, PathOf("two.vnt"));
  ASSERT_TRUE(OpenDocument(Text(PathOf("two.vnt"))));
  EXPECT_EQ(DocumentCount(), 4);
  // Reads through the pointer taken before the open, which is valid only if the changed document
  // survived it.
  EXPECT_EQ(changed->GetPlayState(), 0);
}

TEST_F(FileCommands, UnreadableOrDamagedScenesAreRefusedAndNoDocumentIsMade) {
  const std::string path = SaveGroups("good.vnt");
  const Bytes file = ReadBytes(path);
  const Bytes payload = PayloadOf(*Current());
  Document* before = library->currentDocument;
  const std::int32_t count = DocumentCount();

  Bytes newer = file;
  // Byte 4 begins the field that a saved file holds as 1. Everything else is left sound, so this
  // change alone has to cause the refusal.
  newer[4] = 2;
  WriteBytes(PathOf("newer.vnt"), newer);
  // Answers the message box of the refused open. Each open that is expected to fail needs its own
  // key press, queued beforehand.
  Press(VK_RETURN);
  EXPECT_FALSE(OpenDocument(Text(PathOf("newer.vnt"))));
  Press(VK_RETURN);
  EXPECT_FALSE(OpenDocument(Text(PathOf("missing.vnt"))));

  // Well packed, but the records stop early: opening it would let a Save write the part
  // that was read over the original.
  for (std::size_t cut : {std::size_t{0}, std::size_t{4}, std::size_t{9}, payload.size() / 3, payload.size() / 2,
                          payload.size() - 1}) {
    const std::string damaged = PathOf("cut" + std::to_string(cut) + ".vnt");
    // The cut payload is packed anew, so the header fits what follows it and only the reading of
    // the records can notice the loss. The cuts run from an empty payload to one that lacks just
    // its last byte.
    ASSERT_TRUE(WritePacked(damaged, Bytes(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(cut)),
                            kSceneMagic));
    Press(VK_RETURN);
    EXPECT_FALSE(OpenDocument(Text(damaged))) << cut;
  }
  EXPECT_EQ(DocumentCount(), count);
  // The same pointer as before: a refused open must not change which document is current, even for
  // a document that is still open.
  EXPECT_EQ(library->currentDocument, before);
}

// What a user reads after each kind of file that does not open: one box naming the file and
// what was wrong, and nothing else changed.
TEST_F(FileCommands, AFileThatCannotBeOpenedSaysWhichAndWhy) {
  const std::string path = SaveGroups("good.vnt");
  const Bytes file = ReadBytes(path);
  const Bytes payload = PayloadOf(*Current());
  Bytes scrambled = file;
  // Starts at byte 40 to leave the header fields as they were, then changes every third byte. An
  // exclusive or with a value other than zero alters each byte it touches, so none stays the same
  // by chance.
  for (std::size_t i = 40; i < scrambled.size(); i += 3) scrambled[i] = static_cast<std::uint8_t>(scrambled[i] ^ 0x5A);
  Bytes header = file;
  header[8] = 7;  // a compression no writer uses
  // Byte 13 lies inside the size field at 12, so the stated size no longer matches the file.
  // Together with the compression this gives a header with two wrong fields.
  header[13] ^= 0x10;
  WriteBytes(PathOf("truncated.vnt"), Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2)));
  WriteBytes(PathOf("scrambled.vnt"), scrambled);
  WriteBytes(PathOf("header.vnt"), header);
  ASSERT_TRUE(WritePacked(PathOf("records.vnt"), Bytes(payload.begin(), payload.begin() + 9), kSceneMagic));
  // A folder with a scene's extension: the path exists, but reading it as a file fails.
  std::filesystem::create_directory(folder / "folder.vnt");
  const std::string fbx = ExchangeFile("startup-scene.fbx");
  struct Case {
    std::string path;
    std::string message;
  };
  // Begins with the closing quote, because the check below puts the opening quote and the path in
  // front of it.
  const std::string damaged = "\" cannot be opened: the file is damaged.";
  // Three kinds of answer are told apart: a scene file that is damaged, a sound file of another
  // kind, and a path the system cannot read. The last kind ends in the system's own error text.
  const Case cases[] = {
      {PathOf("truncated.vnt"), damaged},
      {PathOf("scrambled.vnt"), damaged},
      {PathOf("header.vnt"), damaged},
      {PathOf("records.vnt"), damaged},
      {fbx, "\" cannot be opened: it is not a scene file."},
      {AppData("Vantor.config"), "\" cannot be opened: it is not a scene file."},
      {PathOf("missing.vnt"), "\" cannot be read: No such file or directory."},
      {PathOf("folder.vnt"), "\" cannot be read: Is a directory."},
  };
  Document* before = library->currentDocument;
  const std::int32_t count = DocumentCount();
  for (const Case& test : cases) {
    // Recording starts afresh for each case, so the single box expected below belongs to this file
    // and not to an earlier one.
    VirtualScreen::StartRecording();
    Press(VK_RETURN);
    EXPECT_FALSE(OpenDocument(Text(test.path))) << test.path;
    VirtualScreen::StopRecording();
    const std::vector<std::u16string> boxes = VirtualScreen::RecordedBoxTexts();
    // Must stop the test when no box came up, since the next line reads the first entry.
    ASSERT_EQ(boxes.size(), 1u) << test.path;
    EXPECT_EQ(boxes[0], Text("\"" + test.path + test.message).GetText());
  }
  EXPECT_EQ(DocumentCount(), count);
  EXPECT_EQ(library->currentDocument, before);
}

// From the command line the program says so too, then starts with its new document.
TEST_F(FileCommands, AFileNamedOnTheCommandLineThatCannotBeOpenedLeavesTheNewDocument) {
  const std::string path = SaveGroups("good.vnt");
  const Bytes file = ReadBytes(path);
  // Only the last five bytes are missing, so the header is whole but the size it states is larger
  // than the file.
  WriteBytes(PathOf("truncated.vnt"), Bytes(file.begin(), file.end() - 5));
  const std::string fbx = ExchangeFile("startup-scene.fbx");
  const std::pair<std::string, std::string> cases[] = {
      {PathOf("truncated.vnt"), "\" cannot be opened: the file is damaged."},
      {fbx, "\" cannot be opened: it is not a scene file."},
  };
  for (const auto& [named, message] : cases) {
    // Each case needs its own start of the program, because the path is taken up during Startup.
    // The running library is stopped before a new one takes its place.
    Stop();
    library = std::make_unique<Library>();
    library->commandLinePath = new String(Text(named));
    VirtualScreen::StartRecording();
    // The box comes up inside Startup, so its answer has to be waiting before that call.
    Press(VK_RETURN);
    ASSERT_TRUE(library->Startup(nullptr));
    VirtualScreen::StopRecording();
    EXPECT_EQ(VirtualScreen::RecordedBoxTexts(), std::vector<std::u16string>{Text("\"" + named + message).GetText()});
    EXPECT_EQ(DocumentCount(), 1);
    ASSERT_NE(Current(), nullptr);
    // No path and no group named Left: the document is a fresh one and not a partly read scene
    // under the named file's path.
    EXPECT_TRUE(Current()->GetFilePath().IsEmpty()) << named;
    EXPECT_EQ(CountNamed(*Current(), u"Left"), 0);
  }
}

// Every save dialog asks before it replaces a file: the chooser is run with its overwrite prompt.
TEST_F(FileCommands, SaveDialogsRunTheChooserWithItsOverwritePrompt) {
  // A script named like the real chooser. It appends its arguments to a file, one to a line, and
  // prints a path as if the user had picked it.
  const std::string chooser = PathOf("zenity");
  {
    // The stream lives in its own block so that the script is written out and closed before
    // anything runs it.
    std::ofstream out(chooser);
    out << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" << PathOf("arguments") << "\"\necho '" << PathOf("chosen.vnt")
        << "'\n";
  }
  std::filesystem::permissions(chooser, std::filesystem::perms::owner_all);
  const char* oldPath = std::getenv("PATH");
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  const std::string saved = oldPath ? oldPath : "";
  // The folder goes in front, so the script is found before an installed chooser, while the shell
  // tools stay reachable through the rest of the path.
  setenv("PATH", (folder.string() + ":" + saved).c_str(), 1);
  // Removes the old record first, so each dialog is judged by its own arguments. The ran flag
  // matters for the import dialog: without it, a chooser that never started would look like one
  // run without the prompt.
  const auto askedToConfirm = [&](const std::function<void()>& show) {
    std::filesystem::remove(PathOf("arguments"));
    show();
    std::ifstream recorded(PathOf("arguments"));
    bool confirm = false, ran = false;
    for (std::string line; std::getline(recorded, line);) {
      ran = true;
      confirm = confirm || line == "--confirm-overwrite";
    }
    EXPECT_TRUE(ran);
    return confirm;
  };
  String name;
  EXPECT_TRUE(askedToConfirm([&] { ShowFileDialog(2, String(), u"All|*.*||", u".*", u"Export", name); }));
  EXPECT_FALSE(askedToConfirm([&] { ShowFileDialog(1, String(), u"All|*.*||", u".*", u"Import", name); }));
  EXPECT_TRUE(askedToConfirm([&] { GetWindowServices().ShowFileDialog(2, String(), u"All|*.*||", u".*"); }));
  EXPECT_TRUE(askedToConfirm([&] { EXPECT_TRUE(SaveDocument(Current(), true)); }));
  // The checks since the first setenv are EXPECTs, which do not leave the test early, so a failed
  // one still lets the search path be put back.
  setenv("PATH", saved.c_str(), 1);
  // The path the script printed has become the document's, so the chooser's output was used and
  // the save went through.
  EXPECT_EQ(Current()->GetFilePath(), Text(PathOf("chosen.vnt")));
}

TEST_F(FileCommands, AFailedWriteKeepsTheDocumentsNamePathAndChangedFlag) {
  const std::string path = SaveGroups("kept.vnt");
  DocumentScene* scene = Current();
  scene->SetModified(true);
  // The parent folder does not exist, so the file cannot be created and the write fails after a
  // name has been chosen.
  const std::string unwritable = PathOf("no-such-folder/elsewhere.vnt");

  Press(VK_RETURN);
  AnswerDialog(unwritable);
  // The second argument asks for a name even though the document has a path. The new name may only
  // be taken over after a successful write, or the next plain save would aim at a file that was
  // never written.
  EXPECT_FALSE(SaveDocument(scene, true));
  EXPECT_TRUE(scene->IsModified());
  EXPECT_EQ(scene->GetName(), String(u"kept.vnt"));
  EXPECT_EQ(scene->GetFilePath(), Text(path));
  EXPECT_EQ(library->general->GetRecentFile(0), Text(path));

  // A cancelled dialog saves nothing and answers false.
  AnswerDialog("");
  EXPECT_FALSE(SaveDocument(scene, true));
  EXPECT_TRUE(scene->IsModified());
  EXPECT_TRUE(SaveDocument(scene, false)) << "a document with a path does not ask";
  EXPECT_FALSE(scene->IsModified());
}

TEST_F(FileCommands, SaveAllAsksOnlyForDocumentsWithoutAPath) {
  const std::string path = SaveGroups("first.vnt");
  Current()->SetModified(true);
  DocumentScene* second = Scene(NewDocument(true));
  second->SetModified(true);
  // One answer for two changed documents: if the first, which has a path, asked as well, it would
  // use up the answer meant for the second.
  AnswerDialog(PathOf("second.vnt"));
  EXPECT_TRUE(SaveAllDocuments());
  EXPECT_EQ(second->GetFilePath(), Text(PathOf("second.vnt")));
  EXPECT_TRUE(std::filesystem::exists(PathOf("second.vnt")));
}

TEST_F(FileCommands, ClosingAsksOnceAndKeepsADocumentWhoseSaveDidNotHappen) {
  DocumentScene* first = Current();
  first->SetModified(true);
  DocumentScene* second = Scene(NewDocument(true));
  second->SetModified(true);

  // Yes, then a cancelled save dialog: both stay open, each asked once.
  Press(VK_RETURN);
  // An empty answer stands for a cancelled dialog. Two pairs of key and answer are queued, one for
  // each document, so the run goes on to the second after the first was kept.
  AnswerDialog("");
  Press(VK_RETURN);
  AnswerDialog("");
  EXPECT_FALSE(CloseAllDocuments());
  EXPECT_EQ(DocumentCount(), 2);

  // Cancel keeps it too.
  Press(VK_ESCAPE);
  EXPECT_FALSE(CloseDocument(second, true));
  EXPECT_EQ(DocumentCount(), 2);
  EXPECT_TRUE(second->IsModified());

  // No gives up the changes, so the document closes although its modified flag is still set.
  Press('N');
  EXPECT_TRUE(CloseDocument(second, true));
  EXPECT_EQ(DocumentCount(), 1);
  EXPECT_EQ(library->currentDocument, nullptr) << "the caller picks the next current document";
  EXPECT_EQ(GetDocument(0), first);
  EXPECT_EQ(GetDocument(1), nullptr);
}

TEST_F(FileCommands, TheQuestionsBeforeExitStopAtTheFirstAnswerThatKeepsWorkingAndCloseNothing) {
  DocumentScene* first = Current();
  first->SetModified(true);
  DocumentScene* second = Scene(NewDocument(true));
  second->SetModified(true);
  struct Case {
    const char* what;
    std::vector<int> keys;
  };
  // No for the first, then what keeps the second: nothing closes, the first keeps its changes.
  const Case kept[] = {
      {"Cancel", {'N', VK_ESCAPE}},
      {"Yes, the save dialog cancelled", {'N', VK_RETURN}},
  };
  for (const Case& c : kept) {
    for (int key : c.keys) Press(key);
    // Used only by the case that answers Yes. After Cancel no save dialog comes up and the answer
    // is left in the queue.
    AnswerDialog("");
    EXPECT_FALSE(AskToSaveBeforeExit()) << c.what;
    EXPECT_EQ(DocumentCount(), 2) << c.what;
    // The No given for the first document is not carried out when a later answer stops the exit,
    // so its changes are still marked.
    EXPECT_TRUE(first->IsModified()) << c.what;
    EXPECT_TRUE(second->IsModified()) << c.what;
    // Drops the empty answer that the Cancel case left behind. Otherwise it would be taken by the
    // save below and cancel it.
    CFileDialog::ClearAnswers();
  }

  // Yes saves the first, No gives the second up; the shut-down then asks nothing.
  Press(VK_RETURN);
  AnswerDialog(PathOf("first.vnt"));
  Press('N');
  EXPECT_TRUE(AskToSaveBeforeExit());
  EXPECT_FALSE(first->IsModified());
  EXPECT_TRUE(std::filesystem::exists(PathOf("first.vnt")));
  EXPECT_EQ(DocumentCount(), 2) << "the questions close nothing";
  library->Shutdown();
  EXPECT_EQ(DocumentCount(), 0);
  EXPECT_EQ(library->currentDocument, nullptr);
}

class MergeUser {
 public:
  // The button ends the run with its answer; no run is under way here, so the answer is
  // handed on as the run's.
  static std::int32_t PressMerge(WindowMerge& window) {
    // The button is found by its id and not by position, so rows can be moved without changing
    // this. The merge answer is returned whether or not the button was found.
    for (std::int32_t i = 0; i < window.GetPanel()->GetRowCount(); ++i) {
      Control* row = window.GetPanel()->GetRow(i);
      if (row->GetAttributeId() == WindowMerge::kMergeButtonId) window.ControlNotifyCommand(row, 0);
    }
    return WindowMerge::kMerge;
  }
  static std::int32_t Close(WindowMerge& window) { return window.RunModalLoop(); }
};

TEST_F(FileCommands, MergeAddsTheObjectsUnderAGroupAndEndsTheHistoryOnlyWhenItTookPlace) {
  const std::string path = SaveGroups("merged.vnt");
  const Bytes payload = PayloadOf(*Current());
  DocumentScene* target = Scene(NewDocument(true));
  // One entry in the history, so the undo count shows whether a merge ended it: 1 after a closed
  // window or a failed merge, 0 after one that took place.
  target->GetHistory()->PushUndo(new HistoryCommand(u"New Group"));
  const std::int32_t objects = target->GetClassLibrary()->GetObjectCount();
  // The bytes of the first view before any merge, to be compared with those written after the
  // successful one.
  const Bytes views = [&] {
    MemoryStream stream;
    target->GetAttributes()->GetArrayItem(DocumentScene::kViewsId, 0)->Write(stream);
    return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
  }();

  SetMergeWindowRunner(MergeUser::Close);
  // Closing the window without merging counts as success, and only the unchanged object count
  // shows that nothing was added.
  EXPECT_TRUE(MergeDocument(Text(path)));
  EXPECT_EQ(target->GetClassLibrary()->GetObjectCount(), objects);

  SetMergeWindowRunner(MergeUser::PressMerge);
  const std::string damaged = PathOf("damaged.vnt");
  ASSERT_TRUE(WritePacked(damaged, Bytes(payload.begin(), payload.begin() + 12), kSceneMagic));
  // A file that cannot be merged says so as an open does.
  VirtualScreen::StartRecording();
  Press(VK_RETURN);
  EXPECT_FALSE(MergeDocument(Text(damaged)));
  Press(VK_RETURN);
  EXPECT_FALSE(MergeDocument(Text(PathOf("missing.vnt"))));
  VirtualScreen::StopRecording();
  EXPECT_EQ(VirtualScreen::RecordedBoxTexts(),
            (std::vector<std::u16string>{Text("\"" + damaged + "\" cannot be opened: the file is damaged.").GetText(),
                                         Text("\"" + PathOf("missing.vnt") +
                                              "\" cannot be read: No such file or directory.")
                                             .GetText()}));
  EXPECT_EQ(target->GetClassLibrary()->GetObjectCount(), objects) << "nothing half-merged";
  EXPECT_EQ(target->GetHistory()->GetUndoCount(), 1);

  EXPECT_TRUE(MergeDocument(Text(path)));
  EXPECT_EQ(CountNamed(*target, u"Left"), 1);
  EXPECT_EQ(CountNamed(*target, u"Merge"), 1);
  EXPECT_EQ(target->GetHistory()->GetUndoCount(), 0);
  EXPECT_TRUE(target->GetFilePath().IsEmpty()) << "a merge keeps the document's own path";
  // The views stay in the document's attributes, which a merge does not bring: they keep
  // pointing at this document's objects.
  MemoryStream after;
  target->GetAttributes()->GetArrayItem(DocumentScene::kViewsId, 0)->Write(after);
  EXPECT_EQ(Bytes(after.GetData(), after.GetData() + after.GetSize()), views);

  // Merging a document's own file does nothing.
  DocumentScene* own = Current();
  ASSERT_TRUE(OpenDocument(Text(path)));
  own = Current();
  const std::int32_t ownObjects = own->GetClassLibrary()->GetObjectCount();
  // The runner still presses the merge button here, so only the comparison of paths keeps the
  // document from receiving a second copy of its own objects.
  EXPECT_TRUE(MergeDocument(Text(path)));
  EXPECT_EQ(own->GetClassLibrary()->GetObjectCount(), ownObjects);
}

// On the screen, a change of "objects" repaints the window at once: the rows that follow it
// show their new enabled state without waiting for another paint.
TEST_F(FileCommands, TheMergeWindowRepaintsTheGatedRowsWhenObjectsChanges) {
  WindowMerge window(u"/scenes/a.vnt");
  ASSERT_TRUE(window.CreateTopLevel(Window::kPlaceAsGiven, window.GetTitle(),
                                    RectInt{0, 0, WindowMerge::kClientWidth, WindowMerge::kClientHeight},
                                    WindowMerge::kClassId, false, false));
  window.Show(true);
  // Paints the rows once, so that the caption has a painted state to start from before the option
  // changes.
  window.Redraw(u"test", Window::kRedrawAll);
  Control* objects = nullptr;
  Control* box = nullptr;
  for (std::int32_t i = 0; i < window.GetPanel()->GetRowCount(); ++i) {
    Control* row = window.GetPanel()->GetRow(i);
    if (row->GetAttributeId() == WindowMerge::kObjectsId) objects = row;
    if (row->GetAttributeId() == WindowMerge::kLightsId) box = row;
  }
  ASSERT_NE(objects, nullptr);
  ASSERT_NE(box, nullptr);
  // The row's caption, which paints grey while the row is disabled.
  Control* lights = nullptr;
  const auto* section = dynamic_cast<const ControlGroup*>(box->GetParent());
  ASSERT_NE(section, nullptr);
  for (std::int32_t i = 0; i < section->GetRowCount(); ++i) {
    const GroupRow* row = section->GetRow(i);
    // The caption is a control of its own beside the value in the same group row, so it is found
    // through the check box it belongs to. Rows without a value or a label are passed over.
    if (row->value && row->value->control == box && row->label) lights = row->label->control;
  }
  ASSERT_NE(lights, nullptr);
  EXPECT_TRUE(lights->IsEnabled(false)) << "as last painted";
  const RectInt client = window.GetClientRect();
  const RectInt placed = window.GetGroup()->GetRect();
  EXPECT_EQ(placed.right - placed.left, client.right - client.left - 4) << "the panel fills the window less 4";
  for (const bool on : {false, true}) {
    // The option is set before the notice, because the repaint reads the new value. Nothing here
    // redraws or pumps messages, so the caption can only change through ControlNotifyChange. It
    // starts enabled, which makes both turns real changes.
    window.GetOptions()->SetBool(WindowMerge::kObjectsId, on);
    window.ControlNotifyChange(objects);
    EXPECT_EQ(lights->IsEnabled(false), on);
  }
}

TEST_F(FileCommands, ExampleScenesThatAreNotPackagedAreNotOpened) {
  const std::int32_t count = DocumentCount();
  EXPECT_FALSE(OpenExampleScene(u"Examples/none.vnt"));
  EXPECT_EQ(DocumentCount(), count);
}

TEST(MergeWindow, OptionBitsFollowTheRowsAndTheObjectsSwitchGatesThreeOfThem) {
  WindowMerge window(u"/scenes/a.vnt");
  EXPECT_EQ(window.GetClassId(), 0x630);
  EXPECT_EQ(window.RunModalLoop(), Window::kClosedByUser);
  // The caller owns the options that GetMergeOptions returns, here and in the loop below, so each
  // result goes into a unique_ptr.
  std::unique_ptr<MergeOptions> defaults(window.GetMergeOptions());
  EXPECT_EQ(defaults->path, String(u"/scenes/a.vnt"));
  // The bits 0x1000, 0x10, 0x8, 0x4 and 0x1 are on at first. The cases below show that they stand
  // for new group, materials, textures, lights and objects, while cameras, 0x2, is off.
  EXPECT_EQ(defaults->optionBits, 0x101D);
  EXPECT_EQ(defaults->oldRootId, -1);
  EXPECT_EQ(defaults->idTable, nullptr);

  struct Case {
    std::int32_t id;
    bool value;
    std::int32_t bits;
  };
  // The cases build on one another, so their order matters. By the sixth only cameras and objects
  // are left, 0x3. Switching objects off gives 0x0, as the camera bit goes with it although its
  // option is still set. Materials and textures then come back on their own as 0x10 and 0x18.
  const Case cases[] = {
      {WindowMerge::kCamerasId, true, 0x101F},   {WindowMerge::kNewGroupId, false, 0x1F},
      {WindowMerge::kTexturesId, false, 0x17},   {WindowMerge::kMaterialsId, false, 0x7},
      {WindowMerge::kLightsId, false, 0x3},      {WindowMerge::kObjectsId, false, 0x0},
      {WindowMerge::kMaterialsId, true, 0x10},   {WindowMerge::kTexturesId, true, 0x18},
  };
  for (const Case& c : cases) {
    window.GetOptions()->SetBool(c.id, c.value);
    std::unique_ptr<MergeOptions> options(window.GetMergeOptions());
    EXPECT_EQ(options->optionBits, c.bits) << std::hex << c.id;
  }

  const Dialog& panel = *window.GetPanel();
  std::vector<std::int32_t> ids;
  for (std::int32_t i = 0; i < panel.GetRowCount(); ++i) ids.push_back(panel.GetRow(i)->GetAttributeId());
  // The order is part of the check: the row indices 4, 6 and 12 used below count from this list
  // and mean 0x1200, 0x1210 and 0x1300.
  EXPECT_EQ(ids, (std::vector<std::int32_t>{0x1A00, 0x1A10, 0x1100, 0x1A20, 0x1200, 0x2B00, 0x1210, 0x1220, 0x1230,
                                            0x1240, 0x1250, 0x2B10, 0x1300, 0x1310}));
  // Objects has been off since the sixth case, so exactly the three gated rows must be disabled
  // and all the others enabled.
  for (std::int32_t i = 0; i < panel.GetRowCount(); ++i) {
    Control* row = panel.GetRow(i);
    const bool gated = row->GetAttributeId() == 0x1200 || row->GetAttributeId() == 0x1220 ||
                       row->GetAttributeId() == 0x1230;
    EXPECT_EQ(window.IsControlEnabled(row), !gated) << std::hex << row->GetAttributeId();
  }
  window.GetOptions()->SetBool(WindowMerge::kObjectsId, true);
  // Setting an option does not refresh the window by itself. The many SetBool calls above left no
  // refresh behind, and this one notice brings the count to 1.
  window.ControlNotifyChange(panel.GetRow(6));
  EXPECT_EQ(window.GetRefreshCount(), 1);
  EXPECT_TRUE(window.IsControlEnabled(panel.GetRow(4)));
  EXPECT_TRUE(panel.GetRow(12)->GetReadOnly());

  // The group is placed 4 less than the client size in both directions: 300 by 200 gives 296 by
  // 196.
  window.OnSize(300, 200);
  ASSERT_NE(window.GetGroup(), nullptr);
  const RectInt placed = window.GetGroup()->GetRect();
  EXPECT_EQ(placed.right - placed.left, 296);
  EXPECT_EQ(placed.bottom - placed.top, 196);
  EXPECT_EQ(panel.GetRow(0)->GetParent(), window.GetGroup()) << "the panel fills the window's group";
}

}  // namespace
}  // namespace QEL
