/*
 * Builds the timeline's controls, places them by hand in two rows and runs its commands on the
 * current scene. A button's id is its command, so clicks and shortcuts meet in OnWindowCommand,
 * which acts on the scene, refreshes the state icons, broadcasts a time change where the command
 * calls for one, and redraws. The scene is looked up anew for each action and may be null, but the
 * fields are bound to the values found when BuildControls ran, so another document needs a
 * rebuild. Rebuilt controls have no final rectangle until OnSize has run.
 */
#include "application/windows/WindowToolBarTimeline.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "application/AudioSystem.h"
#include "application/CommandHandler.h"
#include "application/DocumentCommands.h"
#include "application/DocumentScene.h"
#include "application/Library.h"
#include "application/windows/animation/ControlTimebar.h"
#include "application/windows/animation/ControlTimeline.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/core/StringTable.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/ControlButton.h"
#include "library/gui/ControlEdit.h"

namespace QEL {

namespace {

// The icon each button shows while its state is off.
constexpr std::int32_t kIdleIcons[WindowToolBarTimeline::kButtonCount] = {0x210, 0x211, 0x212, 0x213, 0x214, 0x215,
                                                                          0x216, 0x217, 0x21A, 0x219, 0x21B};
constexpr std::int32_t kIconKind = 2;
constexpr std::int32_t kIconX = 6;
constexpr std::int32_t kIconY = 2;
constexpr std::int32_t kButtonWidth = 28;
constexpr std::int32_t kButtonStep = 30;
constexpr std::int32_t kRowHeight = 20;
constexpr std::int32_t kFieldWidth = 78;
constexpr const char16_t* kCommandSource = u"WindowToolBarTimeline::OnWindowCommand";

// Relies on kIdleIcons having the order of kButtonIds: kPlayBackwards is at index 3 and gives
// 0x213, kRecordKeys at index 8 gives 0x21A. A new button needs an entry at the same place in
// both. An id without a button, such as kDeleteSelected, gives -1.
std::int32_t IdleIcon(std::int32_t commandId) {
  for (std::int32_t i = 0; i < WindowToolBarTimeline::kButtonCount; ++i) {
    if (WindowToolBarTimeline::kButtonIds[i] == commandId) return kIdleIcons[i];
  }
  return -1;
}

// Null both without a library and without an audio system in it, so callers need a single test.
AudioSystem* ProgramAudio() {
  Library* library = GetProgramLibrary();
  return library ? library->audio : nullptr;
}

bool IsAudioLoaded() {
  const AudioSystem* audio = ProgramAudio();
  return audio && audio->IsAudioAvailable();
}

std::int32_t NonNegative(std::int32_t value) { return value > 0 ? value : 0; }

}  // namespace

WindowToolBarTimeline::WindowToolBarTimeline(Frame* parentFrame) : WindowToolBar(parentFrame, kHorizontal) {
  title = u"Timeline";
  SetSizeLimits(kMinWidth, kHeight, -1, kHeight);
  BuildControls();
  CreateHost(parentFrame, parentFrame ? RectInt{0, 0, 40, 40} : RectInt{0, 0, 1024, kHeight}, kContext, true);
  SetFocusEnabled(true);
  FinishConstruction();
}

Window* WindowToolBarTimeline::CreateCopy(Frame* parentFrame) {
  auto* copy = new (std::nothrow) WindowToolBarTimeline(parentFrame);
  if (copy && !copy->hostCreated) {
    delete copy;
    return nullptr;
  }
  return copy && !parentFrame ? PlaceCopy(copy) : copy;
}

// Passes a null control through as null, which lets callers hand over the result of a nothrow
// allocation and test once, after the call, before they use the control.
Control* WindowToolBarTimeline::AddBoundControl(Control* control, std::int32_t width, std::int32_t height,
                                                AttributeDescriptor* descriptor, Data* value,
                                                std::int32_t attributeId, std::int32_t stringClass) {
  if (!control) return nullptr;
  control->Bind(descriptor, value, attributeId, -1, stringClass);
  control->Create(0, 0, width, height, 1);
  AddControl(control);
  return control;
}

void WindowToolBarTimeline::BuildControls() {
  RemoveControls(false);
  // The selection and the member pointers are cleared together with the controls they refer to. A
  // control that cannot be made below then leaves a null entry instead of a pointer to its removed
  // predecessor.
  GetSelectedControls().DeleteAll();
  ruler = nullptr;
  rangeBar = nullptr;
  std::fill(std::begin(buttons), std::end(buttons), nullptr);
  std::fill(std::begin(fields), std::end(fields), nullptr);

  auto addRangeControl = [this](Control* control, std::int32_t id) -> Control* {
    if (!control) return nullptr;
    control->Bind(nullptr, nullptr, id, 0, kClassId);
    // A placeholder rectangle; OnSize gives the real one. The layer is 0, below the 1 that
    // AddBoundControl uses for the buttons and fields.
    control->Create(230, 250, 200, 200, 0);
    AddControl(control);
    return control;
  };
  ruler = addRangeControl(new (std::nothrow) ControlTimeline(this), kRulerId);
  rangeBar = addRangeControl(new (std::nothrow) ControlTimebar(this), kRangeBarId);

  for (std::int32_t i = 0; i < kButtonCount; ++i) {
    auto* button = new (std::nothrow) ControlButton(this, nullptr);
    if (!AddBoundControl(button, 0, 0, nullptr, nullptr, kButtonIds[i], kContext)) continue;
    button->SetIconStyled(kIconKind, kIdleIcons[i], kIconX, kIconY);
    buttons[i] = button;
  }

  DocumentScene* scene = CurrentScene();
  DataContainer* attributes = scene ? scene->GetAttributes() : nullptr;
  const AttributeTemplate* documentTemplate = DocumentScene::GetAttributeTemplate();
  for (std::size_t i = 0; i < std::size(kFieldIds); ++i) {
    const std::int32_t id = kFieldIds[i];
    // Without a document the field is still made, with no value behind it, so the bar keeps its
    // layout.
    Data* value = attributes ? attributes->Find(id) : nullptr;
    // The template hands out const descriptors while Bind is given a mutable pointer, hence the
    // cast.
    auto* descriptor =
        const_cast<AttributeDescriptor*>(documentTemplate ? documentTemplate->FindDescriptor(id) : nullptr);
    auto* field = new (std::nothrow) ControlEdit(this);
    if (!AddBoundControl(field, 0, 0, descriptor, value, id, kFieldStrings)) continue;
    field->SetButtonKind(ControlEdit::kButtonSpin);
    field->SetEditType(ControlEdit::kTypeTime);
    fields[i] = field;
  }

  // The buttons were just made with their idle icons, so a rebuild during playback or with the
  // automatic key mode on has to put the state icons back.
  UpdateIcons();
  InitControls();
}

ControlButton* WindowToolBarTimeline::GetButton(std::int32_t commandId) const {
  for (std::int32_t i = 0; i < kButtonCount; ++i) {
    if (kButtonIds[i] == commandId) return buttons[i];
  }
  return nullptr;
}

ControlEdit* WindowToolBarTimeline::GetField(std::int32_t attributeId) const {
  for (std::size_t i = 0; i < std::size(kFieldIds); ++i) {
    if (kFieldIds[i] == attributeId) return fields[i];
  }
  return nullptr;
}

// Does nothing for a command without a button or a button that could not be made, so UpdateIcons
// needs no tests of its own.
void WindowToolBarTimeline::SetButtonIcon(std::int32_t commandId, std::int32_t iconId) {
  if (ControlButton* button = GetButton(commandId)) button->SetIconStyled(kIconKind, iconId, kIconX, kIconY);
}

// Without a scene the play state counts as 0, so both play buttons and the automatic key button
// fall back to their idle icons. The audio icon depends on the program's audio system instead and
// can show a loaded file even then.
void WindowToolBarTimeline::UpdateIcons() {
  const DocumentScene* scene = CurrentScene();
  const std::int32_t playState = scene ? scene->GetPlayState() : 0;
  SetButtonIcon(kPlayBackwards, playState == -1 ? kIconPlaying : IdleIcon(kPlayBackwards));
  SetButtonIcon(kPlayForwards, playState == 1 ? kIconPlaying : IdleIcon(kPlayForwards));
  SetButtonIcon(kAutoKey, scene && scene->IsAutoKeyOn() ? kIconAutoKeyOn : IdleIcon(kAutoKey));
  SetButtonIcon(kLoadAudio, IsAudioLoaded() ? kIconAudioLoaded : IdleIcon(kLoadAudio));
}

// The right-hand parts are measured back from the window's width. With a width of 1024 and no
// insets, the ruler covers 0 to 940 and the current-frame field 944 to 1022; below them the start
// field covers 0 to 78, the range bar 80 to 612, the end field 614 to 692, and the buttons begin
// at 694. Changing one width means changing the offsets of its neighbours too.
void WindowToolBarTimeline::OnSize(std::int32_t width, std::int32_t height) {
  const std::int32_t left = GetLeftInset();
  const std::int32_t top = GetTopInset();
  const std::int32_t right = width;
  const std::int32_t second = top + 30;
  if (ruler) ruler->SetRect(left, top, NonNegative(right - left - 84), 28);
  if (ControlEdit* current = GetField(DocumentScene::kCurrentFrameId)) {
    current->SetRect(width - 80, top + 4, kFieldWidth, kRowHeight);
  }
  if (ControlEdit* start = GetField(DocumentScene::kSceneStartId)) {
    start->SetRect(left, second, kFieldWidth, kRowHeight);
  }
  // The 492 is the 80 to the left of the bar plus the 412 that the end field, the buttons and a
  // gap take on the right. A window narrower than that gives the bar a width of 0, not a negative
  // one.
  if (rangeBar) rangeBar->SetRect(left + 80, second, NonNegative(right - left - 492), kRowHeight);
  if (ControlEdit* end = GetField(DocumentScene::kSceneEndId)) {
    end->SetRect(width - 410, second, kFieldWidth, kRowHeight);
  }
  for (std::int32_t i = 0; i < kButtonCount; ++i) {
    // Eleven steps of 30 make up the 330, so the last button starts at width - 30 and ends 2
    // pixels before the edge.
    if (buttons[i]) buttons[i]->SetRect(width - 330 + kButtonStep * i, second, kButtonWidth, kRowHeight);
  }
  WindowToolBar::OnSize(width, height);
}

void WindowToolBarTimeline::OnMessage(std::int32_t id, std::int64_t parameter) {
  WindowToolBar::OnMessage(id, parameter);
  switch (id) {
    case MESSAGE_UI_REBUILD:
    case MESSAGE_UI_TOOLBAR_TIMELINE_REBUILD:
      BuildControls();
      // The new buttons and fields have a size of 0 by 0 and stay so until this layout.
      Relayout();
      Redraw(u"WindowToolBarTimeline::MessageHandler", 16);
      break;
    case MESSAGE_UI_UPDATE:
    case MESSAGE_UI_TOOLBAR_TIMELINE_UPDATE:
      Redraw(u"WindowToolBarTimeline::MessageHandler", 16);
      break;
    default:
      break;
  }
}

// Nothing is greyed out without a document, which is why the commands test for a missing scene
// themselves.
bool WindowToolBarTimeline::IsControlEnabled(Control*) { return true; }

bool WindowToolBarTimeline::IsControlChecked(Control* control) {
  const DocumentScene* scene = CurrentScene();
  if (!control || !scene) return false;
  switch (control->GetId()) {
    case kPlayBackwards:
      return scene->GetPlayState() == -1;
    case kPlayForwards:
      return scene->GetPlayState() == 1;
    case kAutoKey:
      return scene->IsAutoKeyOn();
    default:
      return false;
  }
}

void WindowToolBarTimeline::ControlNotifyCommand(Control* control, std::int32_t) {
  if (control) OnWindowCommand(control->GetId());
}

void WindowToolBarTimeline::ControlNotifyChange(Control* control) {
  DocumentScene* scene = CurrentScene();
  if (control && scene) {
    const std::int32_t id = control->GetId();
    // A frame typed into the field is stored as it stands; the scene is shown at it as at
    // every other way of changing the frame.
    if (id == DocumentScene::kCurrentFrameId) scene->SetCurrentFrame(scene->GetCurrentFrame(), true);
    // Called for whichever control changed, not only the current-frame field; the id tells the
    // scene which one it was.
    scene->ApplyTimeRangeChange(id);
  }
  Redraw(u"WindowToolBarTimeline::OnControlNotifyChange", 32);
}

// Neither broadcasts nor redraws: OnWindowCommand does both after the commands that come through
// here.
void WindowToolBarTimeline::GoToFrame(std::int32_t frame) {
  if (DocumentScene* scene = CurrentScene()) scene->SetCurrentFrame(frame, true);
}

bool WindowToolBarTimeline::HasKeyAt(std::int32_t frame) const { return ControlTimeline::HasKeyAt(frame); }

// With a play range of 10 to 20, stepping forwards takes 19 to 20, 20 to 10 and 3 to 10; stepping
// backwards takes 11 to 10, 10 to 20 and 25 to 20. The comparison comes before the addition or
// subtraction, so neither can overflow at the limits of the integer.
void WindowToolBarTimeline::StepFrame(bool forwards) {
  DocumentScene* scene = CurrentScene();
  if (!scene) return;
  const std::int32_t frame = scene->GetCurrentFrame();
  const std::int32_t start = scene->GetPlayStartFrame();
  const std::int32_t end = scene->GetPlayEndFrame();
  // Each step reaches the end frames of the play range, which playback shows, and wraps
  // only from them; a frame outside the range steps into it.
  if (forwards) {
    GoToFrame(frame < end ? std::max(frame + 1, start) : start);
  } else {
    GoToFrame(frame > start ? std::min(frame - 1, end) : end);
  }
}

// Asks frame by frame, starting beside the current one, and stops at the first key. With keys at
// 20 and 80, a play range of 0 to 100 and the current frame 50, forwards goes to 80 and backwards
// to 20. It does not wrap: without a key in that direction the frame stays.
void WindowToolBarTimeline::JumpToKey(bool forwards) {
  DocumentScene* scene = CurrentScene();
  if (!scene) return;
  // Held in 64 bits so that frame + 1 and frame - 1 cannot overflow, whatever frame the document
  // holds.
  const std::int64_t frame = scene->GetCurrentFrame();
  const std::int64_t first = std::max<std::int64_t>(scene->GetPlayStartFrame(), 0);
  const std::int64_t last = std::min<std::int64_t>(scene->GetPlayEndFrame(), kKeySearchLimit);
  if (forwards) {
    for (std::int64_t i = std::max(frame + 1, first); i <= last; ++i) {
      if (HasKeyAt(static_cast<std::int32_t>(i))) {
        GoToFrame(static_cast<std::int32_t>(i));
        return;
      }
    }
    return;
  }
  // A current frame behind the range starts the search at its end: from 200 in a range of 0 to 100
  // the first frame asked is 100. An empty range runs no pass at all.
  for (std::int64_t i = std::min(frame - 1, last); i >= first; --i) {
    if (HasKeyAt(static_cast<std::int32_t>(i))) {
      GoToFrame(static_cast<std::int32_t>(i));
      return;
    }
  }
}

void WindowToolBarTimeline::PlayBackwards() {
  DocumentScene* scene = CurrentScene();
  DataContainer* attributes = scene ? scene->GetAttributes() : nullptr;
  if (!attributes) return;
  // A second press stops playback by setting the state to 0.
  if (scene->GetPlayState() == -1) {
    attributes->SetInt32(DocumentScene::kPlayStateId, 0);
    return;
  }
  scene->RestartPlaybackTimer();
  attributes->SetInt32(DocumentScene::kPlayStateId, -1);
}

void WindowToolBarTimeline::PlayForwards() {
  DocumentScene* scene = CurrentScene();
  DataContainer* attributes = scene ? scene->GetAttributes() : nullptr;
  if (!attributes) return;
  AudioSystem* audio = ProgramAudio();
  if (scene->GetPlayState() == 1) {
    attributes->SetInt32(DocumentScene::kPlayStateId, 0);
    if (audio && audio->IsAudioAvailable()) audio->StopPlayback();
    return;
  }
  // The timer is restarted before the state changes, so it is already fresh when the scene counts
  // as playing.
  scene->RestartPlaybackTimer();
  attributes->SetInt32(DocumentScene::kPlayStateId, 1);
  // The play state is set by now, so without an audio system the scene plays silently.
  if (!audio) return;
  if (audio->IsAudioAvailable()) {
    audio->StartPlayback();
    return;
  }
  audio->SeekToCurrentFrame();
  audio->ApplyVolumeAndBalance();
}

void WindowToolBarTimeline::LoadAudio() {
  DocumentScene* scene = CurrentScene();
  DataContainer* attributes = scene ? scene->GetAttributes() : nullptr;
  if (!attributes) return;
  // The chooser starts in a folder: the one of the file loaded so far.
  String fileName;
  const String path =
      ShowFileDialog(1, String::GetPathFolder(scene->GetAudioFile()), kAudioFilter, u".*", kAudioTitle, fileName);
  // A cancelled dialog leaves the document as it was.
  if (path.IsEmpty()) return;
  attributes->SetBool(DocumentScene::kRealTimeId, true);
  // LoadDocumentAudio is given no path, so the attribute has to hold the new file before the call.
  attributes->SetString(DocumentScene::kAudioFileId, path);
  if (AudioSystem* audio = ProgramAudio()) audio->LoadDocumentAudio();
  CoreClass::SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, 0);
}

void WindowToolBarTimeline::OnWindowCommand(std::int32_t commandId) {
  DocumentScene* scene = CurrentScene();
  // Stays true for the commands that move the current frame or record keys; the others switch it
  // off, including ids that are not handled here.
  bool broadcast = true;
  switch (commandId) {
    case kGoToStart:
      if (scene) GoToFrame(scene->GetPlayStartFrame());
      break;
    case kGoToEnd:
      if (scene) GoToFrame(scene->GetPlayEndFrame());
      break;
    case kPreviousKey:
    case kNextKey:
      JumpToKey(commandId == kNextKey);
      break;
    case kPreviousFrame:
    case kNextFrame:
      StepFrame(commandId == kNextFrame);
      break;
    case kPlayBackwards:
      PlayBackwards();
      broadcast = false;
      break;
    case kPlayForwards:
      PlayForwards();
      broadcast = false;
      break;
    case kAutoKey:
      if (DataContainer* attributes = scene ? scene->GetAttributes() : nullptr) {
        attributes->SetBool(DocumentScene::kAutoKeyId, !scene->IsAutoKeyOn());
      }
      broadcast = false;
      break;
    case kRecordKeys:
      if (scene) {
        StringTable* strings = Services().GetStringTable();
        // The text is looked up under the same class and id that the button was bound with;
        // without a string table it is empty.
        scene->RecordTransformKeys(strings ? strings->GetText(kContext, kRecordKeys) : String());
      }
      break;
    case kLoadAudio:
      LoadAudio();
      broadcast = false;
      break;
    // No entry of kButtonIds has this id, so it does not come from a button of this bar.
    case kDeleteSelected:
      if (scene) scene->DeleteSelectedObjects();
      broadcast = false;
      break;
    default:
      broadcast = false;
      break;
  }
  // Runs after the switch because the icons are read back from the state the command has just
  // changed.
  UpdateIcons();
  if (broadcast) CommandHandler::BroadcastChange(CommandHandler::kChangeTime);
  Redraw(kCommandSource, 32);
  Window::OnWindowCommand(commandId);
}

}  // namespace QEL
