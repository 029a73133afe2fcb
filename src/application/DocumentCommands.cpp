#include "application/DocumentCommands.h"

#include <new>

#include "application/DocumentScene.h"
#include "application/Library.h"
#include "application/PreferencesGeneral.h"
#include "application/ResourcePackage.h"
#include "application/SettingsFiles.h"
#include "application/WindowMerge.h"
#include "library/core/MemoryStream.h"
#include "library/core/Messages.h"
#include "library/core/StringTable.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/data/ManagerHistory.h"
#include "library/data/MergeOptions.h"
#include "platform/mfc/FileDialog.h"
#include "platform/win32/Files.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

constexpr std::int32_t kRootClassId = 0x1F00;
constexpr std::int32_t kDefaultMaterialClassId = 0x3021;
constexpr std::int32_t kViewNumberId = 0x1020;
constexpr std::int32_t kViewIndexId = 0x1000;
constexpr std::int32_t kClosePromptClassId = 0x100;
constexpr std::int32_t kClosePromptId = 0x2010;

constexpr const char16_t* kOpenFilter =
    u"vnt Files (*.vnt)|*.vnt|vnt HoloLens Files (*.vntHolo)|*.vntHolo|All Files (*.*)|*.*||";
constexpr const char16_t* kSceneFilter = u"vnt Files (*.vnt)|*.vnt|All Files (*.*)|*.*||";
constexpr const char16_t* kSceneExtension = u"vnt";
constexpr const char16_t* kLoadTitle = u"Load document";
constexpr const char16_t* kSaveFailed = u"Failed to save the scene file...";
constexpr const char16_t* kNotASceneText = u"it is not a scene file.";
constexpr const char16_t* kDamagedText = u"the file is damaged.";

std::int32_t RunMergeWindowModally(WindowMerge& window) { return window.RunModalLoop(); }

MergeWindowRunner mergeWindowRunner = RunMergeWindowModally;

DocumentScene* SceneOf(Document* document) { return dynamic_cast<DocumentScene*>(document); }

// Made through the class registry and added without an undo record; its id, 0 when none.
std::int32_t AddObjectOfClass(DocumentScene& document, std::int32_t classId) {
  BaseClass* object = CreateObjectOfClass(&document, nullptr, classId);
  if (!object) return 0;
  document.GetClassLibrary()->AddObject(object, nullptr);
  return object->GetObjectId();
}

void NumberViews(DocumentScene& document) {
  const std::int32_t numbers[4][2] = {{1, 0}, {2, 1}, {3, 2}, {1, 3}};
  for (std::int32_t i = 0; i < 4 && i < document.GetViewCount(); ++i) {
    CustomDataView* view = document.GetView(i);
    if (!view || !view->GetAttributes()) continue;
    view->GetAttributes()->SetInt32(kViewNumberId, numbers[i][0]);
    view->GetAttributes()->SetInt32(kViewIndexId, numbers[i][1]);
  }
}

// The open document whose file path has exactly these UTF-16 units.
Document* FindOpenDocument(Library& library, const String& path) {
  for (auto* node = library.documents.GetHead(); node; node = node->next) {
    const DocumentScene* scene = SceneOf(node->item);
    if (scene && scene->GetFilePath() == path) return node->item;
  }
  return nullptr;
}

void RemoveDocument(Library& library, Document* document) {
  if (library.currentDocument == document) library.currentDocument = nullptr;
  library.documents.RemoveAndDelete(document);
}

void SetNameAndPath(DocumentScene& scene, const String& name, const String& path) {
  scene.GetAttributes()->SetString(DocumentScene::kNameId, name);
  scene.GetAttributes()->SetString(DocumentScene::kFilePathId, path);
}

// A fresh document read from the payload, or null: a scene whose records are damaged is
// not opened, so that a later Save cannot write the part that was read over the original.
DocumentScene* ReadDocument(Library& library, MemoryStream& payload, const String& sourcePath) {
  auto* scene = SceneOf(CreateDocument());
  if (!scene) return nullptr;
  scene->SetMergeSourcePath(sourcePath);
  if (!scene->Read(payload) || !scene->GetAttributes()) {
    RemoveDocument(library, scene);
    return nullptr;
  }
  return scene;
}

// What an open and an example open share once the document is read: it becomes current,
// and an untouched new document that was current goes.
void FinishOpen(Library& library, DocumentScene& scene, Document* previous) {
  scene.FinishMergeSource();
  scene.RedrawViews();
  library.SetCurrentDocument(&scene);
  const DocumentScene* before = SceneOf(previous);
  if (before && before != &scene && !before->IsModified() && !before->IsOpened()) RemoveDocument(library, previous);
}

// The system's own words for why a file could not be read.
String ReasonNotRead(const String& path, std::int32_t error) {
  switch (error) {
    case File::ErrorNotFound: return u"No such file or directory";
    case File::ErrorAccessDenied:
      return GetFileAttributesW(path.GetText()) == FILE_ATTRIBUTE_DIRECTORY ? u"Is a directory" : u"Permission denied";
    case File::ErrorIsFolder: return u"Is a directory";
    case File::ErrorPathTooLong: return u"File name too long";
    case File::ErrorTooManyFiles: return u"Too many open files";
    default: return u"Input/output error";
  }
}

// One box naming the file and what was wrong with it, so that a failed open never looks like
// an open that found nothing. error is the file's error code; ErrorNone when its records failed.
void ShowOpenFailure(const String& path, std::int32_t error) {
  String text = String(u"\"") + path + u"\" cannot be opened: ";
  switch (error) {
    case File::ErrorMagic: text = text + kNotASceneText; break;
    case File::ErrorNone:
    case File::ErrorTruncated:
    case File::ErrorVersion:
    case File::ErrorMemory: text = text + kDamagedText; break;
    default: text = String(u"\"") + path + u"\" cannot be read: " + ReasonNotRead(path, error) + u"."; break;
  }
  ShowErrorMessage(text);
}

bool WriteScene(const DocumentScene& scene, const String& path) {
  MemoryStream stream;
  if (!scene.Write(stream)) return false;
  return WritePackedFile(path, &stream, kSceneMagic);
}

String ClosePrompt(Library& library, const DocumentScene& scene) {
  String text = library.strings ? library.strings->GetText(kClosePromptClassId, kClosePromptId) : String();
  return text + u" \"" + scene.GetName() + u"\" ?";
}

// Whether a close may go on past the modified document: No gives its changes up, Yes saves them.
// A box that could not be shown keeps the document, since nobody gave its changes up.
bool SaveOrGiveUp(Library& library, DocumentScene& scene) {
  const String prompt = ClosePrompt(library, scene);
  HideToolTipsForModalBox();
  switch (MessageBoxW(nullptr, prompt.GetText(), u"Vantor", MB_ICONWARNING | MB_YESNOCANCEL)) {
    case IDYES:
      return SaveDocument(&scene, false);
    case IDNO:
      return true;
    default:
      return false;
  }
}

}  // namespace

void SetMergeWindowRunner(MergeWindowRunner runner) {
  mergeWindowRunner = runner ? runner : RunMergeWindowModally;
}

Document* CreateDocument() {
  Library* library = GetProgramLibrary();
  if (!library) return nullptr;
  auto* document = new (std::nothrow) DocumentScene(DocumentScene::kUser);
  if (!document) return nullptr;
  library->documents.Add(document);
  return document;
}

Document* NewDocument(bool makeCurrent) {
  Library* library = GetProgramLibrary();
  auto* document = SceneOf(CreateDocument());
  if (!library || !document || !document->InitDefaults()) return nullptr;
  if (library->general && library->general->GetAttributes()) {
    document->GetHistory()->SetDepthLimit(library->general->GetAttributes()->GetInt32(PreferencesGeneral::kUndoDepthId));
  }
  DataContainer* attributes = document->GetAttributes();
  attributes->SetInt32(DocumentScene::kRootNodeId, AddObjectOfClass(*document, kRootClassId));
  const std::int32_t material = AddObjectOfClass(*document, kDefaultMaterialClassId);
  if (material) attributes->SetInt32(DocumentScene::kDefaultMaterialId, material);
  NumberViews(*document);
  document->CreateDefaultCamera();
  document->GetToolManager()->CreateTools(document);
  if (makeCurrent) library->SetCurrentDocument(document);
  return document;
}

bool OpenDocument(String path) {
  Library* library = GetProgramLibrary();
  if (!library) return false;
  if (path.IsEmpty()) {
    String ignored;
    path = ShowFileDialog(1, String(), kOpenFilter, kSceneExtension, kLoadTitle, ignored);
    if (path.IsEmpty()) return false;
  }
  const String name = String::GetPathFileName(path);
  if (Document* open = FindOpenDocument(*library, path)) {
    library->SetCurrentDocument(open);
    return true;
  }
  std::int32_t error = File::ErrorNone;
  MemoryStream* payload = ReadPackedFile(path, kSceneMagic, &error);
  if (!payload) {
    ShowOpenFailure(path, error);
    return false;
  }
  Document* previous = library->currentDocument;
  DocumentScene* scene = ReadDocument(*library, *payload, path);
  payload->Destroy();
  if (!scene) {
    ShowOpenFailure(path, File::ErrorNone);
    return false;
  }
  SetNameAndPath(*scene, name, path);
  if (library->general) library->general->AddRecentFile(path);
  SaveConfigFile();
  FinishOpen(*library, *scene, previous);
  return true;
}

bool OpenExampleScene(String name) {
  Library* library = GetProgramLibrary();
  if (!library || !library->resources) return false;
  const std::uint8_t* bytes = nullptr;
  std::int64_t size = 0;
  if (!library->resources->FindEntry(name, &bytes, &size)) return false;
  if (Document* open = FindOpenDocument(*library, name)) {
    library->SetCurrentDocument(open);
    return true;
  }
  // The entry stays in the package; the reader gets a copy of its bytes.
  MemoryStream payload;
  if (size > 0 && !payload.Write(bytes, size)) return false;
  payload.SetPosition(0);
  Document* previous = library->currentDocument;
  DocumentScene* scene = ReadDocument(*library, payload, name);
  if (!scene) return false;
  SetNameAndPath(*scene, name, name);
  FinishOpen(*library, *scene, previous);
  return true;
}

bool MergeDocument(String path) {
  Library* library = GetProgramLibrary();
  DocumentScene* scene = library ? SceneOf(library->currentDocument) : nullptr;
  if (!scene) return false;
  if (path.IsEmpty()) {
    String ignored;
    path = ShowFileDialog(1, String(), kSceneFilter, kSceneExtension, kLoadTitle, ignored);
    if (path.IsEmpty()) return false;
  }
  auto* window = new (std::nothrow) WindowMerge(path);
  if (!window) return false;
  const std::int32_t result = mergeWindowRunner(*window);
  MergeOptions* options = result == Window::kClosedByUser ? nullptr : window->GetMergeOptions();
  delete window;
  if (result == Window::kClosedByUser) return true;
  if (!options) return false;
  path = options->path;
  if (scene->GetFilePath() == path) {
    delete options;
    return true;
  }
  std::int32_t error = File::ErrorNone;
  MemoryStream* payload = ReadPackedFile(path, kSceneMagic, &error);
  if (!payload) {
    delete options;
    ShowOpenFailure(path, error);
    return false;
  }
  // The merge reads every record before it adds an object, so a failure leaves the
  // document and its history as they were; only a merge that took place ends the history.
  scene->SetMergeSourcePath(path);
  const bool merged = scene->GetClassLibrary()->Merge(*payload, *options);
  payload->Destroy();
  delete options;
  scene->FinishMergeSource();
  if (!merged) {
    ShowOpenFailure(path, File::ErrorNone);
    return false;
  }
  scene->GetHistory()->ClearUndo();
  scene->GetHistory()->ClearRedo();
  // The merged objects are in no file of this document yet, and no undo step can take them
  // out again: closing must ask to save them.
  scene->SetModified(true);
  scene->RedrawViews();
  library->SetCurrentDocument(scene);
  return true;
}

bool SaveDocument(Document* document, bool saveAs) {
  Library* library = GetProgramLibrary();
  DocumentScene* scene = SceneOf(document);
  if (!library || !scene || !scene->GetAttributes()) return false;
  String path = scene->GetFilePath();
  String name = scene->GetName();
  const bool asked = saveAs || path.IsEmpty();
  if (asked) {
    const String title = String(u"Save \"") + scene->GetName() + u"\" As";
    path = ShowFileDialog(2, String(), kSceneFilter, kSceneExtension, title, name);
    if (path.IsEmpty()) return false;
  }
  DataContainer* attributes = scene->GetAttributes();
  const String oldName = scene->GetName();
  const String oldPath = attributes->GetString(DocumentScene::kFilePathId);
  // The new name goes into the file it is saved under; the document takes it only once
  // that file exists, so that a failed write leaves it pointing at its own file.
  SetNameAndPath(*scene, name, path);
  attributes->SetString(DocumentScene::kSavedById, GetApplicationText());
  attributes->SetString(DocumentScene::kSavedAtId, GetLocalDateTimeText());
  if (!WriteScene(*scene, path)) {
    SetNameAndPath(*scene, oldName, oldPath);
    ShowErrorMessage(kSaveFailed);
    return false;
  }
  if (asked) {
    library->SendMessage(MESSAGE_UI_TITLEBAR_UPDATE, 0);
    if (library->general) library->general->AddRecentFile(path);
    SaveConfigFile();
  }
  if (scene->IsModified()) {
    scene->SetModified(false);
    scene->SendMessage(MESSAGE_UI_TITLEBAR_UPDATE, 0);
  }
  return true;
}

bool SaveAllDocuments() {
  Library* library = GetProgramLibrary();
  if (!library) return false;
  bool saved = true;
  for (auto* node = library->documents.GetHead(); node; node = node->next) {
    saved = SaveDocument(node->item, false) && saved;
  }
  return saved;
}

bool CloseDocument(Document* document, bool ask) {
  Library* library = GetProgramLibrary();
  DocumentScene* scene = SceneOf(document);
  if (!library || !scene) return false;
  if (ask && scene->IsModified() && !SaveOrGiveUp(*library, *scene)) return false;
  RemoveDocument(*library, document);
  return true;
}

bool AskToSaveBeforeExit() {
  Library* library = GetProgramLibrary();
  if (!library) return true;
  Array<DocumentScene*> modified;
  for (auto* node = library->documents.GetHead(); node; node = node->next) {
    DocumentScene* scene = SceneOf(node->item);
    if (scene && scene->IsModified()) modified.Add(scene);
  }
  for (std::int32_t i = 0; i < modified.GetCount(); ++i) {
    if (!SaveOrGiveUp(*library, *modified[i])) return false;
  }
  return true;
}

bool CloseAllDocuments() {
  Library* library = GetProgramLibrary();
  if (!library) return false;
  // Walking a copy of the list asks each document once: one that stays open is passed
  // over instead of being asked again until the user gives in and discards it.
  Array<Document*> open;
  for (auto* node = library->documents.GetHead(); node; node = node->next) open.Add(node->item);
  bool closed = true;
  for (std::int32_t i = 0; i < open.GetCount(); ++i) closed = CloseDocument(open[i], true) && closed;
  return closed;
}

Document* GetDocument(std::int32_t index) {
  Library* library = GetProgramLibrary();
  if (!library || index < 0) return nullptr;
  std::int32_t i = 0;
  for (auto* node = library->documents.GetHead(); node; node = node->next, ++i) {
    if (i == index) return node->item;
  }
  return nullptr;
}

String GetCommandLinePath() {
  Library* library = GetProgramLibrary();
  return library && library->commandLinePath ? *library->commandLinePath : String();
}

String ShowFileDialog(std::int32_t mode, String folder, String filter, String extension, String title,
                      String& fileName) {
  // A save asks before it replaces a file: a stray Save As onto another file would lose it.
  const DWORD flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ENABLESIZING |
                      OFN_DONTADDTORECENT | (mode == 1 ? 0 : OFN_OVERWRITEPROMPT);
  CFileDialog dialog(mode == 1, extension.GetText(), nullptr, flags, filter.GetText());
  if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder.GetText();
  dialog.m_ofn.lpstrTitle = title.GetText();
  if (dialog.DoModal() != IDOK) return String();
  const std::u16string name = dialog.GetFileName();
  fileName = String::FromWide(name.data(), static_cast<std::int32_t>(name.size()));
  const std::u16string path = dialog.GetPathName();
  return String::FromWide(path.data(), static_cast<std::int32_t>(path.size()));
}

}  // namespace QEL
