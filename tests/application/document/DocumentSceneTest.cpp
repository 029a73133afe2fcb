/*
 * Checks the attributes of a document more than its nodes: the defaults, what reading makes of
 * missing, wrong or unknown values, the messages a change sends, the copies and the rows of the
 * settings panel. NewDocument supplies a document with defaults, and PayloadWith writes the bytes
 * of one with a single attribute removed or replaced, so that Read meets input a normal document
 * would not produce. Messages are seen through the fixture's recorder, which a test clears right
 * before the call it looks at. The fixture does not reset the current document, so a test that
 * sets it clears it again itself.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DocumentFixture.h"
#include "library/core/Messages.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/Data.h"
#include "library/data/HistoryCommand.h"
#include "library/gui/Dialog.h"

namespace QEL::test {
namespace {

using DocumentSceneTest = DocumentFixture;

// Unlike NewScene of the fixture, this adds no root node, so the root id stays at -1.
std::unique_ptr<DocumentScene> NewDocument() {
  auto document = std::make_unique<DocumentScene>(DocumentScene::kUser);
  EXPECT_TRUE(document->InitDefaults());
  return document;
}

// A payload of the document whose attribute container is replaced by a copy without the
// given id, or with it set to a value.
void PayloadWith(DocumentScene& document, std::int32_t id, const Data* replacement, MemoryStream& stream) {
  // The values are gathered in a second container, which leaves the document itself unchanged and
  // ready for the next case.
  DataContainer edited(document.GetAttributes()->GetName(), document.GetAttributes()->GetClassId());
  Array<Data*> values;
  EXPECT_TRUE(document.GetAttributes()->Collect(values));
  for (std::int32_t i = 0; i < values.GetCount(); ++i) {
    if (values[i]->GetId() == id) continue;
    edited.SetData(values[i]->GetId(), *values[i]);
  }
  if (replacement) edited.SetData(id, *replacement);
  // The object store comes first and the attributes second, the order in which Read takes them
  // from the stream.
  EXPECT_TRUE(document.GetClassLibrary()->Write(stream));
  EXPECT_TRUE(edited.Write(stream));
  // Rewound here, so the caller can hand the stream straight to Read.
  stream.SetPosition(0);
}

TEST_F(DocumentSceneTest, NewDocumentDefaults) {
  auto document = NewDocument();
  EXPECT_EQ(document->GetViewCount(), 16);
  for (std::int32_t i = 0; i < 16; ++i) {
    ASSERT_NE(document->GetView(i), nullptr) << i;
    EXPECT_EQ(document->GetView(i)->GetCameraAngle(), 90.0);
  }
  // One past the last view answers null, so a caller can probe an index without checking the
  // count.
  EXPECT_EQ(document->GetView(16), nullptr);
  EXPECT_EQ(document->GetFramesPerSecond(), 30);
  EXPECT_EQ(document->GetCurrentFrame(), 1);
  EXPECT_EQ(document->GetSceneStartFrame(), 1);
  EXPECT_EQ(document->GetSceneEndFrame(), 100);
  EXPECT_EQ(document->GetPlayStartFrame(), 1);
  EXPECT_EQ(document->GetPlayEndFrame(), 100);
  EXPECT_TRUE(document->IsLoopOn());
  EXPECT_FALSE(document->IsRealTimeOn());
  EXPECT_EQ(document->GetName(), String(u"New Document"));
  EXPECT_TRUE(document->IsModifierDisplayOn());
  EXPECT_TRUE(document->IsSurfaceDisplayOn());
  EXPECT_TRUE(document->IsCurveDisplayOn());
  EXPECT_TRUE(document->IsLightDisplayOn());
  EXPECT_TRUE(document->IsCameraDisplayOn());
  EXPECT_TRUE(document->IsJointDisplayOn());
  EXPECT_EQ(document->GetRootNodeId(), -1);
  EXPECT_EQ(document->GetRootNode(), nullptr);
  EXPECT_EQ(document->GetCreateCommand(), 0x1210);
  EXPECT_EQ(document->GetRotateSnapMode(), 1);
  EXPECT_EQ(document->GetSelectionCenter().w, 1.0);
  // The seven template attributes come first, the volume animated.
  const Data* volume = document->GetAttributes()->Find(DocumentScene::kAudioVolumeId);
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->GetFloat64(), 80.0);
  EXPECT_GT(volume->GetTrackCount(), 0);
  EXPECT_EQ(document->GetAttributes()->GetInt32(0x1900), 8);
  ASSERT_NE(document->GetRenderSettings(), nullptr);
  EXPECT_EQ(document->GetRenderSettings()->GetClassId(), 0x200);
}

TEST_F(DocumentSceneTest, AccessorsWithoutAttributesAnswerDefaults) {
  // Built without InitDefaults, so it has no attribute container. The accessors must still answer,
  // and the frame rate falls back to 1, not to 0 or to the 30 of a new document.
  DocumentScene empty(DocumentScene::kUser);
  EXPECT_EQ(empty.GetViewCount(), 0);
  EXPECT_EQ(empty.GetName(), String());
  EXPECT_EQ(empty.GetRootNode(), nullptr);
  EXPECT_EQ(empty.GetFramesPerSecond(), 1);
  EXPECT_EQ(empty.GetFilePath(), String());
  EXPECT_FALSE(empty.IsAttributeEnabled(DocumentScene::kFramesPerSecondId));
}

TEST_F(DocumentSceneTest, WriteThenReadGivesIdenticalContainers) {
  auto original = NewDocument();
  original->GetAttributes()->SetString(DocumentScene::kNameId, u"Scene A");
  // The name and this value differ from the defaults, 250 against 100, so a Read that merely
  // restored defaults would fail the test.
  original->GetAttributes()->SetInt32(DocumentScene::kPlayEndId, 250);
  MemoryStream stream;
  ASSERT_TRUE(original->Write(stream));
  stream.SetPosition(0);
  DocumentScene read(DocumentScene::kUser);
  ASSERT_TRUE(read.Read(stream));
  ExpectSameContainers(*read.GetAttributes(), *original->GetAttributes());
  EXPECT_EQ(read.GetName(), String(u"Scene A"));
  EXPECT_EQ(read.GetPlayEndFrame(), 250);
  EXPECT_EQ(read.GetViewCount(), 16);
}

TEST_F(DocumentSceneTest, FramesPerSecondFromFiles) {
  auto original = NewDocument();
  struct Case {
    const char* what;
    bool present;
    std::int32_t stored;
    std::int32_t expected;
  };
  // A missing value gives the 30 of a new document, while a stored 0 or -25 comes out as 1, so the
  // rate is at least 1. A stored 48 passes through unchanged.
  const Case cases[] = {
      {"missing reads the default", false, 0, 30},
      {"zero stays usable", true, 0, 1},
      {"negative stays usable", true, -25, 1},
      {"a typed rate is kept", true, 48, 48},
  };
  for (const Case& c : cases) {
    Data value(c.stored);
    MemoryStream stream;
    // With present false the id is left out of the payload and the stored number plays no part.
    PayloadWith(*original, DocumentScene::kFramesPerSecondId, c.present ? &value : nullptr, stream);
    DocumentScene read(DocumentScene::kUser);
    ASSERT_TRUE(read.Read(stream)) << c.what;
    EXPECT_EQ(read.GetFramesPerSecond(), c.expected) << c.what;
  }
}

TEST_F(DocumentSceneTest, ReadConformsKindsAndUnknownIds) {
  auto original = NewDocument();
  // A text where the end frame should be an integer. Read neither fails nor keeps it, and the
  // default of 100 takes its place.
  Data wrongKind(String(u"hundred"));
  MemoryStream stream;
  PayloadWith(*original, DocumentScene::kSceneEndId, &wrongKind, stream);
  DocumentScene read(DocumentScene::kUser);
  ASSERT_TRUE(read.Read(stream));
  EXPECT_EQ(read.GetSceneEndFrame(), 100);

  Data unknown(std::int32_t{5});
  MemoryStream withUnknown;
  // The id does not occur in a new document, so PayloadWith appends it to the others. Read accepts
  // the payload but drops the value.
  PayloadWith(*original, 0x7770, &unknown, withUnknown);
  DocumentScene other(DocumentScene::kUser);
  ASSERT_TRUE(other.Read(withUnknown));
  EXPECT_EQ(other.GetAttributes()->Find(0x7770), nullptr);
}

TEST_F(DocumentSceneTest, FrameRateChoiceAndEnabledRows) {
  auto document = NewDocument();
  DataContainer* a = document->GetAttributes();
  // In a new document the rate comes from the frame rate choice, so its own row is disabled.
  EXPECT_FALSE(document->IsAttributeEnabled(DocumentScene::kFramesPerSecondId));
  a->SetInt32(DocumentScene::kFrameRateChoiceId, 1);
  // Reporting the changed id is what carries the choice over to the rate; choice 1 gives 25.
  document->OnAttributesChanged(DocumentScene::kFrameRateChoiceId);
  EXPECT_EQ(document->GetFramesPerSecond(), 25);
  // A rate typed by hand, written before the choice is switched. Choice 3 keeps it at 60 and
  // enables its row, where choice 1 had overwritten the rate.
  a->SetInt32(DocumentScene::kFramesPerSecondId, 60);
  a->SetInt32(DocumentScene::kFrameRateChoiceId, 3);
  document->OnAttributesChanged(DocumentScene::kFrameRateChoiceId);
  EXPECT_EQ(document->GetFramesPerSecond(), 60);
  EXPECT_TRUE(document->IsAttributeEnabled(DocumentScene::kFramesPerSecondId));
  EXPECT_FALSE(document->IsAttributeEnabled(DocumentScene::kPlaybackSpeedId));
  // The enabled state follows the current value, so the row opens up without a call to
  // OnAttributesChanged.
  a->SetBool(DocumentScene::kRealTimeId, true);
  EXPECT_TRUE(document->IsAttributeEnabled(DocumentScene::kPlaybackSpeedId));
  EXPECT_TRUE(document->IsAttributeEnabled(DocumentScene::kNameId));
}

TEST_F(DocumentSceneTest, AttributeChangesReachListenersInOrder) {
  auto document = NewDocument();
  // Drops whatever was sent while the document was being set up.
  recorder->ids.clear();
  document->OnAttributesChanged(DocumentScene::kAudioFileId);
  // Comparing whole lists fixes the order and the number: an extra or repeated message fails as
  // well.
  const std::vector<std::int32_t> expected = {
      MESSAGE_UI_WINDOW_ANIMATION_UPDATE,   MESSAGE_UI_TOOLBAR_TIMELINE_REBUILD, MESSAGE_UI_TITLEBAR_UPDATE,
      MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, MESSAGE_UI_TOOLBAR_TIMELINE_UPDATE,  MESSAGE_UI_WINDOW_PROJECT_SETTINGS_UPDATE};
  EXPECT_EQ(recorder->ids, expected);
  // Real time is off in a new document; reporting the audio file id switches it on.
  EXPECT_TRUE(document->IsRealTimeOn());
}

TEST_F(DocumentSceneTest, CopiesStayOffTheProgramDispatcher) {
  auto document = NewDocument();
  const std::int32_t listeners = dispatcher->GetListenerCount();
  for (std::int32_t kind : {1, 2, 3, 4, 6, 7}) {
    // Kinds 6 and 7 pass false as the second argument, the others true. In both forms the
    // attributes must match the original.
    std::unique_ptr<DocumentScene> copy(document->CreateCopy(kind, kind != 6 && kind != 7));
    ASSERT_NE(copy, nullptr);
    ExpectSameContainers(*copy->GetAttributes(), *document->GetAttributes());
    EXPECT_EQ(dispatcher->GetListenerCount(), listeners) << kind;
    recorder->ids.clear();
    // The same report makes a user document send six messages; from a copy the recorder must get
    // none.
    copy->OnAttributesChanged(DocumentScene::kAudioFileId);
    copy->GetClassLibrary()->Update();
    EXPECT_TRUE(recorder->ids.empty()) << kind;
    EXPECT_EQ(copy->GetHistory()->GetUndoCount(), 0);
  }
  // Checked again once the copies are destroyed: their destructors must not take a listener away
  // either.
  EXPECT_EQ(dispatcher->GetListenerCount(), listeners);
}

TEST_F(DocumentSceneTest, UserDocumentsListenForTheirLifetime) {
  const std::int32_t listeners = dispatcher->GetListenerCount();
  {
    DocumentScene document(DocumentScene::kUser);
    // The constructor registers the document and the destructor removes it. Without the removal
    // the dispatcher would keep a pointer to a destroyed document.
    EXPECT_EQ(dispatcher->GetListenerCount(), listeners + 1);
  }
  EXPECT_EQ(dispatcher->GetListenerCount(), listeners);
}

TEST_F(DocumentSceneTest, PushedUndoMarksTheDocumentModified) {
  auto document = NewDocument();
  services.currentDocument = document.get();
  EXPECT_FALSE(document->IsModified());
  document->GetHistory()->PushUndo(new HistoryCommand(u"Edit"));
  EXPECT_TRUE(document->IsModified());
  // Cleared before the local document is destroyed; the fixture's TearDown does not touch this
  // pointer.
  services.currentDocument = nullptr;
}

TEST_F(DocumentSceneTest, MergeSourcePathWhileReading) {
  auto document = NewDocument();
  document->GetAttributes()->SetString(DocumentScene::kFilePathId, u"/scenes/own.vnt");
  // While this path is set it hides the stored one, and the document does not count as opened. The
  // stored path is not overwritten: FinishMergeSource brings it back.
  document->SetMergeSourcePath(u"/scenes/other.vnt");
  EXPECT_EQ(document->GetFilePath(), String(u"/scenes/other.vnt"));
  EXPECT_FALSE(document->IsOpened());
  document->FinishMergeSource();
  EXPECT_EQ(document->GetFilePath(), String(u"/scenes/own.vnt"));
  EXPECT_TRUE(document->IsOpened());
}

TEST_F(DocumentSceneTest, StateOperationsFlagTheValues) {
  auto document = NewDocument();
  document->Select();
  EXPECT_TRUE(document->GetSelectedState());
  document->SetSecondStateOn();
  EXPECT_TRUE(document->GetSecondState());
  document->SetThirdStateOn();
  EXPECT_TRUE(document->GetThirdState());
  document->Deselect();
  document->SetSecondStateOff();
  document->SetThirdStateOff();
  EXPECT_FALSE(document->GetSelectedState());
  EXPECT_FALSE(document->GetSecondState());
  EXPECT_FALSE(document->GetThirdState());
}

TEST_F(DocumentSceneTest, ProjectSettingsPanelRows) {
  auto document = NewDocument();
  std::unique_ptr<Dialog> dialog(document->BuildDialog(nullptr, nullptr));
  ASSERT_NE(dialog, nullptr);
  // Rows are compared by index. A row added to the panel shifts the ones after it, so the fixed
  // indices below (1, 2, 18, 20 and 29) have to move along with this table.
  ExpectRows(*dialog, {
      {ControlKind::Group, 0x1A00},    {ControlKind::Edit, 0x1200},      {ControlKind::Edit, 0x1210},
      {ControlKind::Edit, 0x1220},     {ControlKind::Edit, 0x1230},      {ControlKind::Edit, 0x1240},
      {ControlKind::Separator, 0x1B00}, {ControlKind::Edit, 0x1260},     {ControlKind::Edit, 0x1250},
      {ControlKind::Edit, 0x1270},     {ControlKind::Separator, 0x1B10}, {ControlKind::Edit, 0x1290},
      {ControlKind::Edit, 0x1280},     {ControlKind::Edit, 0x12A0},      {ControlKind::Group, 0x1A10},
      {ControlKind::Combo, 0x1700},    {ControlKind::Combo, 0x1710},     {ControlKind::Edit, 0x1720},
      {ControlKind::Section, 0x1A12},  {ControlKind::Edit, 0x1800},      {ControlKind::Edit, 0x1810},
      {ControlKind::Edit, 0x1820},     {ControlKind::Edit, 0x1830},      {ControlKind::Edit, 0x1840},
      {ControlKind::Section, 0x1A13},  {ControlKind::CheckBox, 0x1740},  {ControlKind::CheckBox, 0x1750},
      {ControlKind::Edit, 0x1760},     {ControlKind::Section, 0x1A14},   {ControlKind::Edit, 0x1880},
      {ControlKind::Edit, 0x1890},     {ControlKind::Edit, 0x18A0},      {ControlKind::Group, 0x1A15},
      {ControlKind::Edit, 0x1900},     {ControlKind::Combo, 0x1910},     {ControlKind::Edit, 0x1920},
      {ControlKind::Combo, 0x1930},    {ControlKind::CheckBox, 0x19F0},
  }, DocumentScene::kClassId);
  for (std::int32_t i = 0; i < dialog->GetRowCount(); ++i) {
    // The rows are bound to the document's own container, not to a copy, so the panel works on the
    // live values.
    EXPECT_EQ(dialog->GetRow(i)->GetBinding().data, document->GetAttributes());
  }
  EXPECT_TRUE(dialog->GetRow(2)->GetReadOnly());
  EXPECT_FALSE(dialog->GetRow(1)->GetReadOnly());
  // Row 29 is 0x1880, the first one below section 0x1A14.
  EXPECT_EQ(dialog->GetRow(29)->GetKindNumber(0), Dialog::kEditOpenFile);
  EXPECT_EQ(dialog->GetRow(29)->GetKindNumber(1), 10);
  // Rows below a section belong to it: row 20 is 0x1810 and row 18 is section 0x1A12.
  EXPECT_EQ(dialog->GetRow(20)->GetParent(), dialog->GetRow(18));
}

}  // namespace
}  // namespace QEL::test
