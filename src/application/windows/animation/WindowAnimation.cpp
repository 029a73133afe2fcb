/*
 * Runs the animation curve editor window: the scene's animatable values appear as a tree of
 * tracks, and the chosen track can have keys added, deleted, pasted and retimed. Selecting tree
 * rows only sets flags on the scene's objects and tracks, while a double click on a track row
 * fills the selection that the edit methods work on. The selection holds raw track and key
 * pointers, so code that moves or removes keys must set it anew. Methods that change keys call
 * RecordAnimationChange first and then redraw. The view centre and scale live in two Data objects
 * shared by the curve view and the timeline strip.
 */
#include "application/windows/animation/WindowAnimation.h"

#include <cmath>
#include <new>

#include "application/CommandHandler.h"
#include "application/DocumentScene.h"
#include "application/Library.h"
#include "application/PreferencesGrid.h"
#include "application/Shortcut.h"
#include "application/windows/WindowPreferences.h"
#include "application/windows/animation/AnimationTreeItem.h"
#include "application/windows/animation/AnimationViews.h"
#include "library/core/ClassIds.h"
#include "library/core/HashMap.h"
#include "library/core/MessageDispatcher.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/core/QuickSort.h"
#include "library/core/Vector.h"
#include "library/data/AnimationTrack.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/ControlButton.h"
#include "library/gui/ControlCollection.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlGripper.h"
#include "library/gui/ControlProgress.h"
#include "library/gui/ControlTree.h"
#include "library/gui/ManagerWindow.h"
#include "library/gui/MenuData.h"
#include "library/gui/TreeItem.h"
#include "library/gui/TreeSelection.h"
#include "library/nodes/Node.h"
#include "platform/mfc/Wnd.h"

namespace QEL {

namespace {

// Frame in x and value in y, the point in the middle of the curve view until the user pans.
constexpr Vector kDefaultCenter{10.0, 0.0, 0.0, 0.0};
// Units per pixel, as FrameKeys computes them: at 0.05 one frame is 20 pixels wide.
constexpr Vector kDefaultScale{0.05, 0.05, 0.05, 0.0};
// The constructor gives these ids to the two caption buttons, and OnWindowToolDrag tells a pan
// from a zoom by them.
constexpr std::int32_t kPanButton = 0x2000;
constexpr std::int32_t kZoomButton = 0x2010;
// The step with value snapping off. For time it falls below one frame, so GetKeyTimeStep turns it
// into 1.
constexpr double kFineStep = 1e-4;

// Asked for at each use rather than kept, because the current document can change while the window
// is open. It may be null, which the callers check.
Document* CurrentDocument() { return Services().GetCurrentDocument(); }

DataContainer* GridAttributes() {
  Library* library = GetProgramLibrary();
  return library && library->grid ? library->grid->GetAttributes() : nullptr;
}

// The kind is checked before the typed read, so a missing entry or one of another kind gives the
// fallback.
double GridFloat(std::int32_t id, double fallback) {
  const DataContainer* grid = GridAttributes();
  const Data* value = grid ? grid->Find(id) : nullptr;
  return value && value->GetKind() == DataKindFloat64 ? grid->GetFloat64(id) : fallback;
}

// The result is at least 1, since the snap steps divide by it: a missing entry, 0 or a negative
// count becomes 1.
double GridCount(std::int32_t id) {
  const DataContainer* grid = GridAttributes();
  const Data* value = grid ? grid->Find(id) : nullptr;
  const std::int32_t count = value && value->GetKind() == DataKindInt32 ? grid->GetInt32(id) : 1;
  return count > 0 ? count : 1;
}

// Tracks of other types hold whole values, so GetKeyValueStep gives them a step of 1.
bool IsFloatTrack(const AnimationTrack& track) {
  return track.GetType() == AnimationTrack::ValueFloat32 || track.GetType() == AnimationTrack::ValueFloat64;
}

// Replaces the mode bits and keeps the other flags, except that mode 2, the linear one, also
// breaks the handles apart. SetTangentMode reads the unified flag after this call and depends on
// that.
void SetMode(AnimationKey& key, std::int32_t mode) {
  key.flags = (key.flags & ~WindowAnimation::kTangentModeMask) | mode;
  if (mode == 2) key.flags &= ~WindowAnimation::kFlagUnified;
}

// The cast cuts towards zero, so the half is added away from zero on either side: 1.2346 becomes
// 1235.1, then 1.235, and -1.2346 becomes -1235.1, then -1.235.
double RoundToThousandths(double value) {
  const double scaled = value * 1000.0 + (value < 0 ? -0.5 : 0.5);
  return static_cast<double>(static_cast<std::int64_t>(scaled)) / 1000.0;
}

// Accepts null because the Data objects come from a nothrow new and may be missing.
void StoreVector(Data* data, const Vector& value) {
  if (data) data->SetVector(value);
}

// The row joins the parent; null, with the row deleted, when there is no parent or the row
// cannot be stored.
AnimationTreeItem* AddRow(TreeItem* parent, AnimationTreeItem* row) {
  // A failed allocation arrives as null, so callers can pass the result of a nothrow new straight
  // in.
  if (!row) return nullptr;
  if (!parent || !parent->AddChild(row)) {
    delete row;
    return nullptr;
  }
  // The parent holds the row from here on; the caller may use the pointer but must not delete it.
  return row;
}

}  // namespace

// Finds the index from the pointer's place in the key array, so it works only while the pointer is
// current. Null, or a pointer outside the array, gives -1; a pointer to the third key gives 2.
std::int32_t KeyIndexInTrack(const AnimationTrack& track, const AnimationKey* key) {
  const AnimationKey* keys = track.GetKeys();
  const std::int32_t count = track.GetKeyCount();
  if (!key || !keys || key < keys || key >= keys + count) return -1;
  return static_cast<std::int32_t>(key - keys);
}

// The order matters: the Data objects must exist before CreateControls hands them to the controls,
// and the tree control must exist before RebuildTree fills it. With a parent frame the window
// becomes its child, otherwise it opens at the top level, and only then does show matter.
WindowAnimation::WindowAnimation(Frame* parentFrame, bool show) : Window(parentFrame) {
  title = GetString(kTitleId);
  SetSizeLimits(640, 140, -1, -1);
  viewCenter = new (std::nothrow) Data;
  viewScale = new (std::nothrow) Data;
  frameValue = new (std::nothrow) Data;
  keyValue = new (std::nothrow) Data;
  StoreVector(viewCenter, kDefaultCenter);
  StoreVector(viewScale, kDefaultScale);
  if (frameValue) frameValue->SetInt32(0);
  if (keyValue) keyValue->SetFloat64(0.0);
  SetMenuData(BuildMenuBar(), kMenuBarValue, false);
  CreateControls();
  captionButtons.Add(new (std::nothrow) WindowButton(1, kClassId, kZoomButton, 7));
  captionButtons.Add(new (std::nothrow) WindowButton(1, kClassId, kPanButton, 2));
  if (parentFrame) {
    CreateChild(parentFrame, RectInt{0, 0, 40, 40}, kContext, true, true);
  } else {
    SetHasTitleBar(false);
    CreateTopLevel(kPlaceAsGiven, title, RectInt{80, 80, 1280, 1040}, kContext, true, false);
    if (show) Redraw(u"WindowAnimation", kRedrawAll);
  }
  // Fills the rows and the tracks list at once, so the window doesn't wait for a rebuild message
  // to show the current document.
  RebuildTree();
  RegisterOpenWindow(this);
}

// The controls go before the Data objects, because the edits, the curve view and the timeline
// strip were given pointers to them. The key clipboard belongs to this window and is lost with it.
WindowAnimation::~WindowAnimation() {
  UnregisterOpenWindow(this);
  delete keyClipboard;
  keyClipboard = nullptr;
  RemoveControls(true);
  delete viewCenter;
  delete viewScale;
  delete frameValue;
  delete keyValue;
  if (MessageDispatcher* dispatcher = Services().GetMessageDispatcher()) {
    dispatcher->Send(u"WindowAnimation", MESSAGE_UI_TOOLBAR_COMMAND_UPDATE, 0);
  }
}

// The new window is built from scratch: this window's view, selection and clipboard are not handed
// over. One whose native window failed to open is deleted and null returned, so the caller never
// gets a half-made copy.
Window* WindowAnimation::CreateCopy(Frame* parentFrame) {
  auto* copy = new (std::nothrow) WindowAnimation(parentFrame, false);
  if (!copy || !copy->GetNativeWindow() || !copy->GetNativeWindow()->m_hWnd) {
    delete copy;
    return nullptr;
  }
  return parentFrame ? copy : PlaceCopy(copy);
}

// The control is added to the window first and then to the tool row, which places it by the
// offsets of its item. If the item cannot be allocated or there is no row, the control still
// belongs to the window and only its place in the row is lost.
void WindowAnimation::AddToolRowControl(Control* control, std::int32_t width, std::int32_t height, std::int32_t offsetX,
                                        std::int32_t offsetY, Data* value, std::int32_t id,
                                        std::int32_t stringClassId) {
  if (!control) return;
  control->Bind(nullptr, value, id, 0, stringClassId);
  control->Create(0, 0, width, height, 2);
  AddControl(control);
  auto* item = new (std::nothrow) CollectionItem;
  if (!item || !toolRow) {
    delete item;
    return;
  }
  item->control = control;
  item->offsetX = offsetX;
  item->offsetY = offsetY;
  toolRow->AddItem(item);
}

// The sizes given here are provisional, as OnSize lays out the five main controls from the window
// size. Each control is allocated on its own and may stay null, which is why the other methods
// test the pointers before use.
void WindowAnimation::CreateControls() {
  gripper = new (std::nothrow) ControlGripper(this, 1);
  if (gripper) {
    gripper->Bind(nullptr, nullptr, kGripperId, 0, kClassId);
    gripper->Create(30, 50, 4, 200, 1);
    AddControl(gripper);
  }
  tree = new (std::nothrow) ControlTree(this, ControlTree::kLayoutColumns, false);
  if (tree) {
    tree->Bind(nullptr, nullptr, kTreeId, 0, kClassId);
    tree->Create(30, 50, 200, 200, 1);
    AddControl(tree);
  }
  view = new (std::nothrow) ControlAnimationView(this);
  if (view) {
    view->Bind(nullptr, nullptr, kViewId, 0, kClassId);
    view->Create(230, 50, 200, 200, 1);
    // The timeline strip below gets the same two objects, so a pan or zoom made through the curve
    // view moves both without any copying.
    view->SetViewData(viewCenter, viewScale);
    AddControl(view);
  }
  timeline = new (std::nothrow) ControlAnimationTimeline(this);
  if (timeline) {
    timeline->Bind(nullptr, nullptr, kTimelineId, 0, kClassId);
    timeline->Create(230, 250, 200, 200, 1);
    timeline->SetViewData(viewCenter, viewScale);
    AddControl(timeline);
  }
  // The row must exist before the buttons are made, because AddToolRowControl appends to it. The
  // calls that follow fix the order of its items.
  toolRow = new (std::nothrow) ControlCollection(this);
  if (!toolRow) return;
  toolRow->Bind(nullptr, nullptr, kToolRowId, 0, kClassId);
  toolRow->Create(30, 30, 200, 20, 1);
  AddControl(toolRow);
  // A button's control id is its command id. ControlNotifyCommand passes it straight to
  // RunKeyCommand, so a new button needs a case there to do anything.
  auto button = [&](std::int32_t id, std::int32_t icon) {
    auto* control = new (std::nothrow) ControlButton(this, nullptr);
    if (control) control->SetIcon(icon, 0, 0);
    AddToolRowControl(control, 20, 20, 0, 0, nullptr, id, kContext);
  };
  auto separator = [&](std::int32_t width, std::int32_t style) {
    auto* control = new (std::nothrow) ControlSeparator(this);
    if (control) control->SetOrientation(style);
    AddToolRowControl(control, width, 20, 0, 0, nullptr, 0, kClassId);
  };
  button(kCommandTimeSnap, 387);
  button(kCommandTimeSnap + 1, 388);
  button(kCommandTimeSnap + 2, 389);
  separator(6, 1);
  button(kCommandValueSnap, 390);
  button(kCommandValueSnap + 1, 391);
  button(kCommandValueSnap + 2, 392);
  separator(6, 1);
  // This edit and the next are bound to frameValue and keyValue: SetSelection writes the selected
  // key into them, and ControlNotifyChange reads the typed numbers back.
  AddToolRowControl(new (std::nothrow) ControlEdit(this), 48, 20, 0, 2, frameValue, kFrameEditId, kClassId);
  separator(4, 2);
  AddToolRowControl(new (std::nothrow) ControlEdit(this), 48, 20, 0, 2, keyValue, kValueEditId, kClassId);
  separator(6, 1);
  button(kCommandInsertMode, 188);
  separator(6, 1);
  button(kCommandUnify, 184);
  button(kCommandBreak, 183);
  separator(6, 1);
  button(kCommandSmooth, 187);
  button(kCommandLinear, 186);
  button(kCommandFlat, 185);
}

// Builds the tree of menus that the constructor hands to SetMenuData. Its ids come back through
// IsCommandEnabled, IsCommandChecked and OnWindowCommand, so an id added here needs handling there
// as well.
MenuData* WindowAnimation::BuildMenuBar() {
  MenuData* root = MenuData::CreateRoot();
  if (!root) return nullptr;
  // An id of 0 in a list stands for a separator.
  auto items = [](MenuData* menu, std::initializer_list<std::int32_t> ids) {
    for (std::int32_t id : ids) {
      if (id == 0) {
        MenuData::AddSeparator(menu);
      } else {
        MenuData::AddItemById(menu, kContext, id, 0);
      }
    }
  };
  MenuData* edit = MenuData::AddSubMenuById(root, kContext, 0xE00, -1);
  for (std::int32_t id = 0x1100; id <= 0x1103; ++id) MenuData::AddItemById(edit, 16, id, MenuData::kAskListeners);
  items(edit, {0, kCommandDelete, 0, kCommandCut, kCommandCopy, kCommandPaste, kCommandPasteBefore, kCommandPasteAfter});
  MenuData* show = MenuData::AddSubMenuById(root, kContext, 0xE10, -1);
  items(show, {kCommandKeyedOnly, kCommandSelectedOnly, 0, kCommandScrollToSelected, 0, kCommandFrameAll,
               kCommandFrameSelected, 0});
  items(MenuData::AddSubMenuById(show, kContext, 0xE12, -1), {0xE120, 0xE121, 0xE122});
  items(MenuData::AddSubMenuById(show, kContext, 0xE13, -1), {0xE130, 0xE131, 0xE132, 0xE133});
  MenuData* options = MenuData::AddSubMenuById(root, kContext, 0xE20, -1);
  items(options, {kCommandPreferences, 0});
  items(MenuData::AddSubMenuById(options, kContext, 0xE21, -1), {0xE210, 0xE211, 0xE212, 0xE213, 0xE214});
  items(MenuData::AddSubMenuById(options, kContext, 0xE22, -1), {0xE220, 0xE221, 0xE222, 0xE223});
  items(options, {kCommandShowGrid, kCommandShowValueLabels, kCommandShowWaveform, 0});
  items(MenuData::AddSubMenuById(options, kContext, 0xE24, -1), {0xE240, 0xE241, 0xE242});
  items(MenuData::AddSubMenuById(root, kContext, 0xE30, -1),
        {kCommandBreak, kCommandUnify, 0, kCommandSmooth, kCommandLinear, kCommandFlat});
  return root;
}

// Replaces the four parts together, so that the kind, track and key never disagree. Without a key
// both edits show 0; with one, the value is shown rounded to three decimals.
void WindowAnimation::SetSelection(std::int32_t kind, std::int32_t objectId, AnimationTrack* track, AnimationKey* key) {
  selection = AnimationSelection{kind, objectId, track, key};
  if (frameValue) frameValue->SetInt32(key ? key->frame : 0);
  if (keyValue) keyValue->SetFloat64(key ? RoundToThousandths(key->value) : 0.0);
}

// Wraps the single id in an array, so both forms share the same checks and labelling.
void WindowAnimation::RecordAnimationChange(std::int32_t objectId, const AnimationTrack* track, std::int32_t labelId) {
  Array<std::int32_t> objectIds;
  objectIds.Add(objectId);
  RecordAnimationChange(objectIds, track, labelId);
}

// Takes one undo step over several objects and must run before the keys change, so that the
// snapshots hold the old state. The id -1 stands for the document's own values and takes no
// snapshot. With no usable object nothing is pushed, so no empty step reaches the history.
void WindowAnimation::RecordAnimationChange(const Array<std::int32_t>& objectIds, const AnimationTrack* track,
                                            std::int32_t labelId) {
  Document* document = CurrentDocument();
  ClassLibrary* objects = document ? document->GetClassLibrary() : nullptr;
  ManagerHistory* history = document ? document->GetHistory() : nullptr;
  if (!objects || !history) return;
  HistoryCommand* command = nullptr;
  for (std::int32_t i = 0; i < objectIds.GetCount(); ++i) {
    const std::int32_t objectId = objectIds[i];
    // An id that came earlier in the list is skipped: 5, 7, 5 gives two snapshots.
    bool seen = false;
    for (std::int32_t j = 0; j < i && !seen; ++j) seen = objectIds[j] == objectId;
    BaseClass* object = !seen && objectId != -1 ? objects->FindObject(objectId) : nullptr;
    DataContainer* attributes = object ? object->GetAttributeTree() : nullptr;
    if (!attributes) continue;
    // The command is made at the first object that can be stored, and that object alone names the
    // step, in the form "label (object::track)".
    if (!command) {
      const String label =
          GetString(labelId) + u" (" + object->GetName() + u"::" + (track ? track->GetName() : String()) + u")";
      command = new (std::nothrow) HistoryCommand(label);
      if (!command) return;
    }
    // One failed snapshot drops the whole step, so an undo never restores just some of the
    // objects.
    if (!command->AddSnapshot(object, u"Data Changed")) {
      delete command;
      return;
    }
  }
  // The history takes over the command here, which is why it isn't deleted afterwards.
  if (command) history->PushUndo(command);
}

// Worked out from the key pointer at each call rather than stored, so it must be read before an
// edit moves the keys.
std::int32_t WindowAnimation::SelectedKeyIndex() const {
  return selection.track ? KeyIndexInTrack(*selection.track, selection.key) : -1;
}

// The last step of the edits that change which keys exist. Besides this window it tells the
// timeline tool bar, which marks the frames that have keys.
void WindowAnimation::KeysChanged(const char16_t* source) {
  Redraw(source, kRedrawAll);
  if (MessageDispatcher* dispatcher = Services().GetMessageDispatcher()) {
    dispatcher->Send(u"WindowAnimation", MESSAGE_UI_TOOLBAR_TIMELINE_REBUILD, 0);
  }
}

// Keys sit on whole frames, so the step is never below 1. A grid step of 24 with 4 subdivisions
// gives 6 frames, while 1 with 10 gives 0.1 and is raised to 1. With snapping off the fine step is
// raised the same way, and so is a step that isn't finite.
double WindowAnimation::GetKeyTimeStep() const {
  double step = kFineStep;
  if (timeSnap == 1) step = GridFloat(PreferencesGrid::kCurveTimeStepId, 1.0);
  if (timeSnap == 2) {
    step = GridFloat(PreferencesGrid::kCurveTimeStepId, 1.0) / GridCount(PreferencesGrid::kCurveTimeSubdivisionsId);
  }
  return step >= 1.0 && std::isfinite(step) ? step : 1.0;
}

// Unlike time, values may take steps below 1: a grid step of 1 with 10 subdivisions gives 0.1.
// Tracks of whole values ignore the snap setting and use 1.
double WindowAnimation::GetKeyValueStep(const AnimationTrack& track) const {
  if (!IsFloatTrack(track)) return 1.0;
  double step = kFineStep;
  if (valueSnap == 1) step = GridFloat(PreferencesGrid::kCurveValueStepId, 1.0);
  if (valueSnap == 2) {
    step = GridFloat(PreferencesGrid::kCurveValueStepId, 1.0) / GridCount(PreferencesGrid::kCurveValueSubdivisionsId);
  }
  return std::isfinite(step) ? step : kFineStep;
}

// The point holds a frame and a value in curve units, not pixels. Both are snapped, and the
// finished key becomes the selection, so the edits show it at once.
void WindowAnimation::AddInsertKey(const double (&point)[2]) {
  AnimationTrack* track = selection.track;
  if (selection.kind == AnimationSelection::kNothing || !track) return;
  // The range test that follows is written as a negation so that NaN, which fails both
  // comparisons, is turned away too.
  const double snappedFrame = SnapToStep(point[0], GetKeyTimeStep());
  // A frame beyond the int32 range would be an undefined conversion.
  if (!(snappedFrame > -2147483648.0 && snappedFrame < 2147483647.0)) return;
  AnimationKey key;
  key.frame = static_cast<std::int32_t>(snappedFrame);
  key.value = SnapToStep(point[1], GetKeyValueStep(*track));
  // In insert mode the height of the click is ignored and the key is put on the existing curve,
  // held within the track's limits: where the curve reads 1.2 on a track limited to 0 to 1, the
  // key gets 1.
  if (insertMode) {
    double value = track->Evaluate(key.frame);
    if (value < track->GetMinimum()) value = track->GetMinimum();
    if (value > track->GetMaximum()) value = track->GetMaximum();
    key.value = value;
  }
  key.flags = kNewKeyFlags;
  // Recorded before SetKey, while the track still has its old keys.
  RecordAnimationChange(selection.objectId, track, insertMode ? kLabelInsertKey : kLabelAddKey);
  const std::int32_t index = track->SetKey(key);
  // The key is fetched by the index that SetKey returned, because adding a key can move the others
  // and leave earlier key pointers stale.
  SetSelection(AnimationSelection::kKey, selection.objectId, track, track->EditKey(index));
  KeysChanged(u"WindowAnimation::AddInsertKey");
}

// With the track selected all its keys go; with a key or one of its handles selected, just that
// key goes.
void WindowAnimation::EditDelete() {
  AnimationTrack* track = selection.track;
  if (selection.kind == AnimationSelection::kNothing || !track) return;
  if (selection.kind == AnimationSelection::kTrack) {
    RecordAnimationChange(selection.objectId, track, kLabelDeleteAll);
    track->ClearKeys();
  } else {
    RecordAnimationChange(selection.objectId, track, kLabelDeleteKey);
    // The index comes from the key pointer, so it is read while the key is still in the track.
    const std::int32_t index = SelectedKeyIndex();
    track->RemoveKey(index);
    // The key pointer is no longer valid, so the selection falls back to the track. A second
    // delete straight after this one therefore clears the whole track.
    SetSelection(AnimationSelection::kTrack, selection.objectId, track, nullptr);
  }
  KeysChanged(u"WindowAnimation::EditDelete");
}

// Copies the whole track even when a single key is selected. The old clipboard is freed only once
// the clone exists, so a failed copy leaves it as it was.
void WindowAnimation::EditCopy() {
  if (selection.kind == AnimationSelection::kNothing || !selection.track) return;
  AnimationTrack* copy = selection.track->Clone();
  if (!copy) return;
  delete keyClipboard;
  keyClipboard = copy;
}

// Empties the whole track, whatever part of it is selected, to match what EditCopy takes.
void WindowAnimation::EditCut() {
  AnimationTrack* track = selection.track;
  if (selection.kind == AnimationSelection::kNothing || !track) return;
  EditCopy();
  RecordAnimationChange(selection.objectId, track, kLabelCut);
  track->ClearKeys();
  SetSelection(AnimationSelection::kTrack, selection.objectId, track, nullptr);
  KeysChanged(u"WindowAnimation::EditCut");
}

// Pasting in place keeps the frames and values of the copied keys. Before and after shift them all
// by one offset, so that the copied curve joins the target's first or last key without a jump.
void WindowAnimation::EditPaste(std::int32_t placement) {
  AnimationTrack* target = selection.track;
  if (selection.kind == AnimationSelection::kNothing || !target || !keyClipboard) return;
  const std::int32_t count = keyClipboard->GetKeyCount();
  if (count == 0) return;
  // Held in 64 bits, since the distance between two int32 frames can be beyond int32.
  std::int64_t frameOffset = 0;
  double valueOffset = 0.0;
  std::int32_t label = kLabelPasteInPlace;
  if (placement != kPasteInPlace) {
    const std::int32_t targetCount = target->GetKeyCount();
    // An empty target has no key to join on to, so pasting before or after it does nothing;
    // pasting in place still works.
    if (targetCount == 0) return;
    // Pasting after lines up the first copied key with the target's last one. With copied keys at
    // frames 10 and 30, the first of value 5, and a last target key at frame 40 of value 2, the
    // offsets are 30 and -3: the keys land on frames 40 and 60, and the first takes value 2.
    // Pasting before lines up the last copied key with the target's first.
    const AnimationKey anchor = target->GetKey(placement == kPasteBefore ? 0 : targetCount - 1);
    const AnimationKey from = keyClipboard->GetKey(placement == kPasteBefore ? count - 1 : 0);
    frameOffset = static_cast<std::int64_t>(anchor.frame) - from.frame;
    valueOffset = anchor.value - from.value;
    label = placement == kPasteBefore ? kLabelPasteBefore : kLabelPasteAfter;
  }
  RecordAnimationChange(selection.objectId, target, label);
  const bool selectedKey = selection.key != nullptr;
  for (std::int32_t i = 0; i < count; ++i) {
    // This is a copy of the key, so the shifts leave the clipboard unchanged and it can be pasted
    // again.
    AnimationKey key = keyClipboard->GetKey(i);
    const std::int64_t frame = key.frame + frameOffset;
    // Offsets that would carry a frame out of the int32 range leave that key out.
    if (frame < INT32_MIN || frame > INT32_MAX) continue;
    key.frame = static_cast<std::int32_t>(frame);
    key.value += valueOffset;
    target->SetKey(key);
  }
  // Pasting moves the keys in memory: a selected key would be left pointing elsewhere.
  if (selectedKey) SetSelection(AnimationSelection::kTrack, selection.objectId, target, nullptr);
  KeysChanged(u"WindowAnimation::EditPaste");
}

// Sets the mode and has the track work out the tangents again, for all keys when the track is
// selected and otherwise for the selected key. It doesn't redraw; both callers of RunKeyCommand do
// that afterwards.
void WindowAnimation::SetTangentMode(std::int32_t mode) {
  AnimationTrack* track = selection.track;
  if (selection.kind == AnimationSelection::kNothing || !track) return;
  if (selection.kind == AnimationSelection::kTrack) {
    for (std::int32_t i = 0; i < track->GetKeyCount(); ++i) {
      if (AnimationKey* key = track->EditKey(i)) SetMode(*key, mode);
      track->UpdateKeyTangents(i, true, true);
    }
    return;
  }
  if (!selection.key) return;
  SetMode(*selection.key, mode);
  // Read after SetMode, which may just have cleared the flag. With the in handle selected, mode 2
  // updates the in side alone, while another mode on a unified key updates both. When the key
  // itself is selected both sides are updated either way.
  const bool unified = (selection.key->flags & kFlagUnified) != 0;
  const bool in = unified || selection.kind != AnimationSelection::kOutTangent;
  const bool out = unified || selection.kind != AnimationSelection::kInTangent;
  track->UpdateKeyTangents(SelectedKeyIndex(), in, out);
}

// Only the flag changes. The tangents keep their present values, so joining two handles doesn't
// move them by itself.
void WindowAnimation::SetUnified(bool unified) {
  AnimationTrack* track = selection.track;
  if (selection.kind == AnimationSelection::kNothing || !track) return;
  auto apply = [&](AnimationKey& key) { key.flags = unified ? key.flags | kFlagUnified : key.flags & ~kFlagUnified; };
  if (selection.kind == AnimationSelection::kTrack) {
    for (std::int32_t i = 0; i < track->GetKeyCount(); ++i) {
      if (AnimationKey* key = track->EditKey(i)) apply(*key);
    }
  } else if (selection.key) {
    apply(*selection.key);
  }
}

// Finds the box around the keys and their handles, then centres the view on it. It goes through
// the tracks list and not the tree rows, so tracks hidden by the keyed-only filter don't matter
// and collapsed rows still count.
void WindowAnimation::FrameKeys(bool selectedOnly) {
  bool any = false;
  double minFrame = 0, maxFrame = 0, minValue = 0, maxValue = 0;
  auto take = [&](double frame, double value) {
    // A broken key or handle of a loaded scene would leave the view nowhere.
    if (!std::isfinite(frame) || !std::isfinite(value)) return;
    if (!any) {
      minFrame = maxFrame = frame;
      minValue = maxValue = value;
      any = true;
      return;
    }
    if (frame < minFrame) minFrame = frame;
    if (frame > maxFrame) maxFrame = frame;
    if (value < minValue) minValue = value;
    if (value > maxValue) maxValue = value;
  };
  for (std::int32_t t = 0; t < tracks.GetCount(); ++t) {
    const AnimationTrack* track = tracks[t].track;
    if (!track || track->GetKeyCount() == 0) continue;
    if (selectedOnly && (track->GetFlags() & AnimationTrack::kFlagSelected) == 0) continue;
    for (std::int32_t i = 0; i < track->GetKeyCount(); ++i) {
      const AnimationKey key = track->GetKey(i);
      take(key.frame, key.value);
      // The handles count with a quarter of their tangent offsets: a key at frame 10 with outDx 8
      // reaches frame 12.
      take(key.frame + 0.25 * key.inDx, key.value + 0.25 * key.inDy);
      take(key.frame + 0.25 * key.outDx, key.value + 0.25 * key.outDy);
    }
  }
  // With no usable key the view stays where it is. The size test also keeps the divisions below
  // away from a width or height of zero.
  if (!any || !view || view->GetWidth() < 8 || view->GetHeight() < 8) return;
  const Vector* oldScale = viewScale && viewScale->GetKind() == DataKindVector ? viewScale->GetVector() : nullptr;
  const Vector* oldCenter = viewCenter && viewCenter->GetKind() == DataKindVector ? viewCenter->GetVector() : nullptr;
  Vector scale = oldScale ? *oldScale : kDefaultScale;
  Vector center = oldCenter ? *oldCenter : kDefaultCenter;
  // The factor 1.25 leaves a margin. Frames 0 to 100 in a view 500 pixels wide give 0.25 frames
  // per pixel, so 125 frames show, from -12.5 to 112.5. A single key or a flat curve has no extent
  // on an axis, so that axis keeps its old scale and is only centred.
  if (maxFrame - minFrame > 1e-7) scale.x = (maxFrame - minFrame) / view->GetWidth() * 1.25;
  if (maxValue - minValue > 1e-7) scale.y = (maxValue - minValue) / view->GetHeight() * 1.25;
  center.x = (minFrame + maxFrame) * 0.5;
  center.y = (minValue + maxValue) * 0.5;
  StoreVector(viewCenter, center);
  StoreVector(viewScale, scale);
}

// Adds the tracks of one value to the flat list and goes down into containers and arrays. It
// covers the same kinds as AddDataRows, so a kind added to one belongs in the other too.
void WindowAnimation::CollectDataTracks(std::int32_t objectId, const Data* value) {
  if (!value) return;
  std::int32_t count = 0;
  switch (value->GetKind()) {
    case DataKindBool:
    case DataKindInt32:
    case DataKindInt64:
    case DataKindFloat32:
    case DataKindFloat64:
      count = 1;
      break;
    case DataKindVector:
      // A vector has four components, but only the first three are taken as tracks.
      count = 3;
      break;
    case DataKindColor:
      count = 4;
      break;
    case DataKindContainer:
      // External containers are not entered, and AddDataRows leaves them out as well.
      if (!value->IsExternal()) CollectContainerTracks(objectId, value->GetContainer());
      return;
    case DataKindArray:
      if (const ArrayPtr<Data>* items = value->GetArray()) {
        for (std::int32_t i = 0; i < items->GetCount(); ++i) CollectDataTracks(objectId, (*items)[i]);
      }
      return;
    default:
      return;
  }
  if (!value->IsAnimatable()) return;
  for (std::int32_t i = 0; i < count; ++i) {
    // Tracks that don't exist are skipped. The entries hold plain pointers into the scene, so the
    // list has to be collected again when its tracks may have changed.
    if (AnimationTrack* track = value->GetTrack(i)) tracks.Add(AnimationTrackEntry{objectId, track});
  }
}

// Calls CollectDataTracks, which comes back here for nested containers, so values at any depth are
// found under the same object id.
void WindowAnimation::CollectContainerTracks(std::int32_t objectId, const DataContainer* container) {
  if (!container) return;
  Array<Data*> values;
  if (!container->Collect(values)) return;
  for (std::int32_t i = 0; i < values.GetCount(); ++i) CollectDataTracks(objectId, values[i]);
}

// Starts from an empty list on each call, so without a document no pointers into an earlier one
// stay behind.
void WindowAnimation::CollectTracks() {
  tracks.Clear();
  Document* document = CurrentDocument();
  if (!document) return;
  // The id -1 marks tracks that belong to the document itself and not to one of its objects.
  CollectContainerTracks(-1, document->GetAttributes());
  ClassLibrary* objects = document->GetClassLibrary();
  for (std::int32_t i = 0; objects && i < objects->GetObjectCount(); ++i) {
    BaseClass* object = objects->GetObject(i);
    if (!object) continue;
    const std::int32_t classId = object->GetClassId();
    // Objects in these two ranges of class ids give no tracks.
    if ((classId >= 0x1F00 && classId <= 0x1FFF) || (classId >= 0x4000 && classId <= 0x4FFF)) continue;
    CollectContainerTracks(object->GetObjectId(), object->GetAttributeTree());
  }
}

// Goes through the whole document and not the tree rows, so objects that have no row at present
// are deselected too.
void WindowAnimation::ClearTreeSelection() {
  Document* document = CurrentDocument();
  if (!document) return;
  if (DataContainer* attributes = document->GetAttributes()) {
    attributes->SetBool(DocumentScene::kSelectedStateId, false);
    attributes->DeselectAll();
  }
  ClassLibrary* objects = document->GetClassLibrary();
  for (std::int32_t i = 0; objects && i < objects->GetObjectCount(); ++i) {
    if (BaseClass* object = objects->GetObject(i)) object->Deselect();
  }
}

// Clears the mark of the first selected item, which is kept apart from the selected state;
// ApplyTreeSelection clears both before it sets either.
void WindowAnimation::ClearTreePrimary() {
  Document* document = CurrentDocument();
  if (!document) return;
  if (DataContainer* attributes = document->GetAttributes()) {
    attributes->SetBool(DocumentScene::kThirdStateId, false);
    attributes->ClearState112Flags();
  }
  ClassLibrary* objects = document->GetClassLibrary();
  for (std::int32_t i = 0; objects && i < objects->GetObjectCount(); ++i) {
    if (BaseClass* object = objects->GetObject(i)) object->SetState112Off();
  }
}

// Lays out up to three top rows: the document's own values, the nodes and the textures. Without a
// document the last two still appear, but empty. The branch marks come last because they depend on
// the finished rows.
void WindowAnimation::BuildTreeRows() {
  if (!tree) return;
  TreeItem* root = tree->GetRoot();
  Document* document = CurrentDocument();
  if (document) {
    AnimationTreeItem* row = AddRow(root, new (std::nothrow) AnimationTreeItem(this, document));
    AddContainerRows(row, -1, document->GetAttributes());
  }
  AnimationTreeItem* objects = AddRow(root, new (std::nothrow) AnimationTreeItem(this, String(u"Objects")));
  // The root node gets no row of its own; its tags and children stand directly under "Objects".
  if (document) AddNodeRows(objects, Node::FromObject(document->GetRootNode()));
  AnimationTreeItem* textures = AddRow(root, new (std::nothrow) AnimationTreeItem(this, String(u"Textures")));
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  for (std::int32_t i = 0; textures && library && i < library->GetObjectCount(); ++i) {
    BaseClass* object = library->GetObject(i);
    if (object && IsClassIdOfKind(object->GetClassId(), ClassId::Texture, ClassIdMask::Family)) {
      AddObjectRow(textures, object);
    }
  }
  MarkSelectedBranches();
}

// If the row could not be added, AddContainerRows gets a null parent and does nothing, so no check
// is needed in between.
void WindowAnimation::AddObjectRow(TreeItem* parent, BaseClass* object) {
  if (!object) return;
  const std::int32_t id = object->GetObjectId();
  AnimationTreeItem* row = AddRow(parent, new (std::nothrow) AnimationTreeItem(this, id, object));
  AddContainerRows(row, id, object->GetAttributeTree());
}

void WindowAnimation::AddNodeRows(TreeItem* parent, Node* node) {
  if (!parent || !node) return;
  // A scene file may hold hierarchies of any depth, and a damaged one cycles: the walk keeps
  // its own stack and lists every node once.
  struct Pending {
    TreeItem* row;
    Node* node;
    // Counts through the tags first and then the children, in one run of numbers.
    std::int32_t next;
  };
  HashMap<Node> listed;
  // The starting node is listed too, so a damaged scene that leads back to it doesn't show it
  // again.
  if (node->GetObjectId() >= 0) listed.Insert(node->GetObjectId(), node);
  Array<Pending> pending;
  if (!pending.Add(Pending{parent, node, 0})) return;
  while (pending.GetCount() > 0) {
    const std::int32_t top = pending.GetCount() - 1;
    // The owner, its row and the index are copied out before the Add at the end of the loop, which
    // may move the array.
    Node* owner = pending[top].node;
    TreeItem* ownerRow = pending[top].row;
    const std::int32_t index = pending[top].next++;
    const std::int32_t tagCount = owner->GetTagCount();
    // With 2 tags and 3 children, indexes 0 and 1 are tags, 2 to 4 are children 0 to 2, and at 5
    // the node is finished and leaves the stack.
    if (index >= tagCount + owner->GetChildCount()) {
      pending.RemoveAt(top);
      continue;
    }
    const bool isTag = index < tagCount;
    const std::int32_t listIndex = isTag ? index : index - tagCount;
    const DataContainer* group = owner->GetNodeGroup();
    // The id is read from the list entry and not from the node, so an entry whose object cannot be
    // found still gets a row with its id.
    const std::int32_t id =
        group ? Node::ListItemId(group->GetArrayItem(isTag ? Node::kTagsId : Node::kChildrenId, listIndex)) : -1;
    Node* item = isTag ? owner->GetTag(listIndex) : owner->GetChild(listIndex);
    // Insert fails for an id that is already listed, which drops repeats and ends cycles.
    if (item && !listed.Insert(id, item)) continue;
    AnimationTreeItem* row = AddRow(ownerRow, new (std::nothrow) AnimationTreeItem(this, id, item));
    if (!row || !item) continue;
    AddContainerRows(row, id, item->GetAttributeTree());
    // Pushed last and so handled next: a node's own tags and children are all listed before its
    // next sibling. Its value rows were added just above and therefore come first.
    pending.Add(Pending{row, item, 0});
  }
}

void WindowAnimation::AddContainerRows(TreeItem* parent, std::int32_t objectId, DataContainer* container) {
  if (!parent || !container) return;
  Array<Data*> values;
  if (!container->Collect(values)) return;
  // Sorted by id, so the rows keep the same order however the container returns its values.
  QuickSort(values.GetItems(), values.GetCount(), [](const Data* a, const Data* b) { return a->GetId() < b->GetId(); });
  for (std::int32_t i = 0; i < values.GetCount(); ++i) {
    AddDataRows(parent, objectId, container->GetClassId(), values[i]);
  }
}

// A single number gets its track row directly under the parent. Vectors and colours get a row of
// their own with 3 or 4 track rows below it, and containers and arrays go deeper.
void WindowAnimation::AddDataRows(TreeItem* parent, std::int32_t objectId, std::int32_t stringClass, Data* value) {
  if (!parent || !value) return;
  std::int32_t trackCount = 0;
  switch (value->GetKind()) {
    case DataKindBool:
    case DataKindInt32:
    case DataKindInt64:
    case DataKindFloat32:
    case DataKindFloat64:
      if (value->IsAnimatable()) AddControllerRow(parent, objectId, value->GetTrack(0));
      return;
    case DataKindVector:
      trackCount = 3;
      break;
    case DataKindColor:
      trackCount = 4;
      break;
    case DataKindContainer: {
      if (value->IsExternal()) return;
      AnimationTreeItem* row = AddRow(parent, new (std::nothrow) AnimationTreeItem(this, objectId, value, stringClass));
      AddContainerRows(row, objectId, value->GetContainer());
      return;
    }
    case DataKindArray: {
      ArrayPtr<Data>* items = value->GetArray();
      // The first item decides for the whole array: if it is missing or not animatable, the array
      // gets no row.
      if (!items || items->GetCount() == 0 || !(*items)[0] || !(*items)[0]->IsAnimatable()) return;
      AnimationTreeItem* row = AddRow(parent, new (std::nothrow) AnimationTreeItem(this, objectId, value, stringClass));
      for (std::int32_t i = 0; row && i < items->GetCount(); ++i) AddDataRows(row, objectId, stringClass, (*items)[i]);
      return;
    }
    default:
      return;
  }
  if (!value->IsAnimatable()) return;
  AnimationTreeItem* row = AddRow(parent, new (std::nothrow) AnimationTreeItem(this, objectId, value, stringClass));
  for (std::int32_t i = 0; row && i < trackCount; ++i) AddControllerRow(row, objectId, value->GetTrack(i));
}

// The one place where the keyed-only filter applies. It hides track rows alone, so the rows above
// them stay even when nothing is left beneath.
void WindowAnimation::AddControllerRow(TreeItem* parent, std::int32_t objectId, AnimationTrack* track) {
  if (!track || (keyedOnly && track->GetKeyCount() == 0)) return;
  AddRow(parent, new (std::nothrow) AnimationTreeItem(this, objectId, track));
}

// Marks each row that is selected or has a selected row somewhere below it, so the selection can
// be traced from the top of the tree. A selected track thus marks its vector row, its node and the
// nodes above.
void WindowAnimation::MarkSelectedBranches() {
  if (!tree) return;
  // Backwards through the rows in tree order, every row comes after the rows below it.
  Array<TreeItem*> order;
  // An explicit stack, so a deep tree cannot exhaust the call stack. Children are pushed last to
  // first and so come off in tree order.
  Array<TreeItem*> pending;
  pending.Add(tree->GetRoot());
  while (pending.GetCount() > 0) {
    TreeItem* next = pending[pending.GetCount() - 1];
    pending.RemoveAt(pending.GetCount() - 1);
    if (!order.Add(next)) return;
    for (std::int32_t i = next->GetChildCount() - 1; i >= 0; --i) {
      if (TreeItem* child = next->GetChild(i)) pending.Add(child);
    }
  }
  for (std::int32_t i = order.GetCount() - 1; i >= 0; --i) {
    auto* row = dynamic_cast<AnimationTreeItem*>(order[i]);
    if (!row) continue;
    bool selected = row->IsSelected();
    // The children's marks are already settled, so looking one level down is enough.
    for (std::int32_t c = 0; !selected && c < row->GetChildCount(); ++c) {
      selected = row->GetChild(c) && row->GetChild(c)->HasSelection();
    }
    row->SetBranchSelected(selected);
  }
}

// The parameter hides the member of the same name. This method sets the flags in the scene and
// leaves the track being edited alone; SetCurrentTrackFromTree chooses that.
void WindowAnimation::ApplyTreeSelection(const TreeSelection& selection) {
  ClearTreeSelection();
  ClearTreePrimary();
  for (std::int32_t i = 0; i < selection.items.GetCount(); ++i) {
    auto* row = dynamic_cast<AnimationTreeItem*>(selection.items[i]);
    if (!row) continue;
    row->SetSelected(true);
    // The first item of the selection is also the primary one.
    if (i == 0) row->SetPrimary(true);
  }
  MarkSelectedBranches();
  // The curve editor and the timeline draw what the tracks' flags now say.
  if (view) view->Redraw();
  if (timeline) timeline->Redraw();
}

// Looks at the first item alone and needs it to be a selected track row. Other rows leave the
// current track as it is and just redraw.
void WindowAnimation::SetCurrentTrackFromTree(const TreeSelection& selection) {
  if (selection.items.GetCount() == 0 || !selection.items[0] || !selection.items[0]->IsSelected()) return;
  const auto* row = dynamic_cast<const AnimationTreeItem*>(selection.items[0]);
  if (row && row->GetKind() == AnimationTreeItem::kController && row->GetTrack()) {
    SetSelection(AnimationSelection::kTrack, row->GetObjectId(), row->GetTrack(), nullptr);
  }
  Redraw(u"WindowAnimation", kRedrawAll);
}

// The old rows are dropped before the new ones are made, then the control works out its visible
// rows from them. The scene isn't touched, so the selected flags survive.
void WindowAnimation::RefillTree() {
  if (!tree) return;
  tree->Clear();
  GetListRows(tree);
  tree->RebuildRows();
}

// For changes to what the tree shows, such as the filter: the tracks themselves are still there,
// so the selection is kept.
void WindowAnimation::RebuildTree() {
  RefillTree();
  if (tree) tree->ScrollToSelection();
  CollectTracks();
}

// For changes to the document, after which the old track and key pointers may lead nowhere; hence
// the selection is dropped.
void WindowAnimation::Rebuild() {
  RefillTree();
  CollectTracks();
  SetSelection(AnimationSelection::kNothing, -1, nullptr, nullptr);
}

bool WindowAnimation::GetListColumns(Control* control) {
  // The second test covers a null control while the tree is null, when the two would compare
  // equal.
  if (control != tree || !tree) return Window::GetListColumns(control);
  tree->AddColumn(new (std::nothrow) ColumnInfo(u"Animation Controllers List", treeWidth));
  return true;
}

bool WindowAnimation::GetListRows(Control* control) {
  if (control != tree || !tree) return Window::GetListRows(control);
  BuildTreeRows();
  return true;
}

// A rebuild message always rebuilds the rows and tracks. An update message only redraws, unless
// the document says that keys were added.
void WindowAnimation::OnMessage(std::int32_t id, std::int64_t parameter) {
  Window::OnMessage(id, parameter);
  switch (id) {
    case MESSAGE_UI_REBUILD:
    case MESSAGE_UI_WINDOW_ANIMATION_REBUILD:
      Rebuild();
      Redraw(u"WindowAnimation::MessageHandler", kRedrawAll);
      break;
    case MESSAGE_UI_UPDATE:
    case MESSAGE_UI_WINDOW_ANIMATION_UPDATE:
      if (Document* document = CurrentDocument(); document && document->GetKeysAdded()) {
        // The flag is cleared before rebuilding, so one addition causes one rebuild and later
        // updates go back to plain redraws.
        document->SetKeysAdded(false);
        Rebuild();
      }
      Redraw(u"WindowAnimation::MessageHandler", 16);
      break;
    default:
      break;
  }
}

// Delete, cut and copy need a selection, and pasting needs a filled clipboard as well. The range
// tests rely on the commands in each group having consecutive ids.
bool WindowAnimation::IsCommandEnabled(std::int32_t commandId) {
  const bool selected = selection.kind != AnimationSelection::kNothing;
  if (commandId >= kCommandDelete && commandId <= kCommandCopy) return selected;
  if (commandId >= kCommandPaste && commandId <= kCommandPasteAfter) return selected && keyClipboard;
  return Window::IsCommandEnabled(commandId);
}

bool WindowAnimation::IsCommandChecked(std::int32_t commandId) {
  switch (commandId) {
    case kCommandKeyedOnly:
      return keyedOnly;
    case kCommandSelectedOnly:
      return selectedOnly;
    case kCommandShowGrid:
      return showGrid;
    case kCommandShowValueLabels:
      return showValueLabels;
    case kCommandShowWaveform:
      return showWaveform;
    case kCommandToggleTitleBar:
      return HasTitleBar();
    default:
      break;
  }
  // The choice is the distance from the first id of its group, as OnWindowCommand stores it:
  // 0xE121 is checked while keyDisplay is 1.
  if (commandId >= 0xE120 && commandId <= 0xE122) return keyDisplay == commandId - 0xE120;
  if (commandId >= 0xE130 && commandId <= 0xE133) return tangentDisplay == commandId - 0xE130;
  if (commandId >= 0xE240 && commandId <= 0xE242) return curvePrecision == commandId - 0xE240;
  return CommandHandler::IsCommandChecked(commandId, false);
}

// Shared by the menu and the tool row buttons. Other ids fall through without effect, so callers
// pass on whatever they get, and they redraw afterwards.
void WindowAnimation::RunKeyCommand(std::int32_t commandId) {
  switch (commandId) {
    case kCommandTimeSnap:
    case kCommandTimeSnap + 1:
    case kCommandTimeSnap + 2:
      // The button's place in its group of three is the setting itself: 0 is off, 1 the grid step
      // and 2 its subdivisions.
      timeSnap = commandId - kCommandTimeSnap;
      break;
    case kCommandValueSnap:
    case kCommandValueSnap + 1:
    case kCommandValueSnap + 2:
      valueSnap = commandId - kCommandValueSnap;
      break;
    case kCommandInsertMode:
      insertMode = !insertMode;
      break;
    case kCommandBreak:
      SetUnified(false);
      break;
    case kCommandUnify:
      SetUnified(true);
      break;
    case kCommandSmooth:
      SetTangentMode(4);
      break;
    case kCommandLinear:
      SetTangentMode(2);
      break;
    case kCommandFlat:
      SetTangentMode(1);
      break;
    default:
      break;
  }
}

void WindowAnimation::OnWindowCommand(std::int32_t commandId) {
  // Each pair is a grid step and its number of subdivisions, indexed by the distance from the
  // first command of the group. The range tests below must match the table lengths, 5 and 4.
  static constexpr struct {
    double step;
    std::int32_t count;
  } kTimeGrids[] = {{1, 10}, {24, 4}, {24, 24}, {30, 6}, {30, 30}}, kValueGrids[] = {{1, 10}, {10, 10}, {30, 6}, {30, 30}};
  DataContainer* grid = GridAttributes();
  switch (commandId) {
    case kCommandDelete:
      EditDelete();
      break;
    case kCommandCut:
      EditCut();
      break;
    case kCommandCopy:
      EditCopy();
      break;
    case kCommandPaste:
      EditPaste(kPasteInPlace);
      break;
    case kCommandPasteBefore:
      EditPaste(kPasteBefore);
      break;
    case kCommandPasteAfter:
      EditPaste(kPasteAfter);
      break;
    case kCommandKeyedOnly:
      keyedOnly = !keyedOnly;
      // The filter changes the rows only, so the selection is kept by not calling Rebuild.
      RebuildTree();
      break;
    case kCommandSelectedOnly:
      selectedOnly = !selectedOnly;
      break;
    case kCommandScrollToSelected:
      if (tree) tree->ScrollToSelection();
      break;
    case kCommandFrameAll:
    case kCommandFrameSelected:
      FrameKeys(commandId == kCommandFrameSelected);
      break;
    case kCommandPreferences: {
      Library* library = GetProgramLibrary();
      ManagerWindow* windows = library ? library->windows : nullptr;
      if (windows && !windows->ActivateWindow(WindowPreferences::kClassId)) {
        auto* preferences = new (std::nothrow) WindowPreferences(WindowPreferences::kGridPage);
        if (preferences && (!preferences->GetNativeWindow() || !preferences->GetNativeWindow()->m_hWnd)) {
          windows->AddWindow(preferences);
        }
      }
      break;
    }
    case kCommandShowGrid:
      showGrid = !showGrid;
      break;
    case kCommandShowValueLabels:
      showValueLabels = !showValueLabels;
      break;
    case kCommandShowWaveform:
      showWaveform = !showWaveform;
      break;
    default:
      if (commandId >= 0xE120 && commandId <= 0xE122) keyDisplay = commandId - 0xE120;
      if (commandId >= 0xE130 && commandId <= 0xE133) tangentDisplay = commandId - 0xE130;
      if (commandId >= 0xE240 && commandId <= 0xE242) curvePrecision = commandId - 0xE240;
      // Written to the program's grid settings, which GetKeyTimeStep reads: the second entry
      // stores 24 and 4, giving steps of 6 frames with subdivision snapping.
      if (grid && commandId >= kCommandTimeGrid && commandId <= kCommandTimeGrid + 4) {
        grid->SetFloat64(PreferencesGrid::kCurveTimeStepId, kTimeGrids[commandId - kCommandTimeGrid].step);
        grid->SetInt32(PreferencesGrid::kCurveTimeSubdivisionsId, kTimeGrids[commandId - kCommandTimeGrid].count);
      }
      if (grid && commandId >= kCommandValueGrid && commandId <= kCommandValueGrid + 3) {
        grid->SetFloat64(PreferencesGrid::kCurveValueStepId, kValueGrids[commandId - kCommandValueGrid].step);
        grid->SetInt32(PreferencesGrid::kCurveValueSubdivisionsId, kValueGrids[commandId - kCommandValueGrid].count);
      }
      // Reached for the ids above as well; those have no case there and pass without effect.
      RunKeyCommand(commandId);
      break;
  }
  Redraw(u"WindowAnimation::OnWindowCommand", kRedrawAll);
  Window::OnWindowCommand(commandId);
}

// The two edits need a whole key: with a track or a single handle selected they stay disabled. The
// tangent buttons work on any selection.
bool WindowAnimation::IsControlEnabled(Control* control) {
  if (!control) return false;
  const std::int32_t id = control->GetId();
  if (id == kFrameEditId || id == kValueEditId) return selection.kind == AnimationSelection::kKey;
  if (id == kCommandBreak || id == kCommandUnify || (id >= kCommandSmooth && id <= kCommandFlat)) {
    return selection.kind != AnimationSelection::kNothing;
  }
  return true;
}

bool WindowAnimation::IsControlChecked(Control* control) {
  if (!control) return false;
  const std::int32_t id = control->GetId();
  if (id >= kCommandTimeSnap && id <= kCommandTimeSnap + 2) return timeSnap == id - kCommandTimeSnap;
  if (id >= kCommandValueSnap && id <= kCommandValueSnap + 2) return valueSnap == id - kCommandValueSnap;
  if (id == kCommandInsertMode) return !insertMode;
  return false;
}

// The tool row's route to the key commands. Controls whose id is no command, such as separators
// with id 0, change nothing here.
void WindowAnimation::ControlNotifyCommand(Control* control, std::int32_t argument) {
  if (!control) return;
  RunKeyCommand(control->GetId());
  Redraw(u"WindowAnimation::ControlNotifyCommand", kRedrawAll);
  Window::ControlNotifyCommand(control, argument);
}

// Writes the numbers typed in the frame and value edits into the selected key. Changes of other
// controls, or without a selected key, go to the base class.
void WindowAnimation::ControlNotifyChange(Control* control) {
  if (!control) return;
  const std::int32_t id = control->GetId();
  AnimationTrack* track = selection.track;
  if ((id != kFrameEditId && id != kValueEditId) || selection.kind != AnimationSelection::kKey || !selection.key ||
      !track) {
    Window::ControlNotifyChange(control);
    return;
  }
  RecordAnimationChange(selection.objectId, track, kLabelEditKey);
  const std::int32_t index = SelectedKeyIndex();
  std::int32_t frame = frameValue && frameValue->GetKind() == DataKindInt32 ? frameValue->GetInt32() : 0;
  // The frame is held between the neighbouring keys, so the keys stay in order and the key pointer
  // stays valid. With neighbours at 10 and 30, a typed 45 becomes 30 and a typed 5 becomes 10.
  if (index > 0 && frame < track->GetKey(index - 1).frame) frame = track->GetKey(index - 1).frame;
  if (index >= 0 && index + 1 < track->GetKeyCount() && frame > track->GetKey(index + 1).frame) {
    frame = track->GetKey(index + 1).frame;
  }
  selection.key->frame = frame;
  selection.key->value = keyValue && keyValue->GetKind() == DataKindFloat64 ? keyValue->GetFloat64() : 0.0;
  Redraw(u"WindowAnimation::ControlNotifyChange", kRedrawAll);
  Window::ControlNotifyChange(control);
}

void WindowAnimation::ControlNotifyAction(Control* control, const ListAction& action) {
  if (control && control == gripper) {
    // For the gripper the action's row field carries how far it was dragged sideways.
    treeWidth += action.row;
    if (treeWidth < kMinTreeWidth) treeWidth = kMinTreeWidth;
    if (treeWidth > kMaxTreeWidth) treeWidth = kMaxTreeWidth;
    const RectInt client = GetClientRect();
    // The window itself keeps its size, so the layout is run by hand with the new tree width.
    OnSize(client.right - client.left, client.bottom - client.top);
    return;
  }
  if (control && control == tree) {
    // The tree sends its selection as the action. The local name hides the member selection within
    // this block.
    const auto& selection = static_cast<const TreeSelection&>(action);
    if (selection.GetKind() == TreeSelection::kSelectionChanged) ApplyTreeSelection(selection);
    if (selection.GetKind() == TreeSelection::kDoubleClick) SetCurrentTrackFromTree(selection);
  }
  Window::ControlNotifyAction(control, action);
}

// Puts both position and zoom back, so it also recovers a view that was panned or zoomed far from
// the keys.
void WindowAnimation::OnWindowToolReset() {
  StoreVector(viewCenter, kDefaultCenter);
  StoreVector(viewScale, kDefaultScale);
  Redraw(u"WindowAnimation::OnWindowToolReset", kRedrawAll);
}

// The view changes the shared centre and scale, so both areas are redrawn afterwards, not just the
// view.
void WindowAnimation::OnWindowToolDrag(std::int32_t buttonId, const PointInt& sinceLast, const PointInt& sincePress) {
  if (!view) return;
  if (buttonId == kPanButton) view->NavigatePan(sinceLast, sincePress);
  if (buttonId == kZoomButton) view->NavigateZoom(sinceLast, sincePress);
  InvalidateViews();
}

// Lighter than a full window redraw: the tree and the tool row don't depend on centre or scale.
void WindowAnimation::InvalidateViews() {
  if (view) view->Redraw();
  if (timeline) timeline->Redraw();
}

// The tree stands on the left, the gripper beside it, and the tool row, view and timeline strip
// are stacked on the right. With a height of 440 and a header of 40, the view covers 62 to 406 and
// the strip 408 to 438, so changing one of these offsets means changing its neighbours too.
void WindowAnimation::OnSize(std::int32_t width, std::int32_t height) {
  const std::int32_t top = GetHeaderHeight();
  const std::int32_t c = height - top;
  const std::int32_t w = treeWidth;
  if (gripper) gripper->SetRect(w, top - 2, 4, c + 2);
  if (tree) tree->SetRect(0, top, w, c - 2);
  if (toolRow) toolRow->SetRect(w + 6, top, width - w - 8, 24);
  if (view) view->SetRect(w + 6, top + 22, width - w - 8, c - 56);
  if (timeline) timeline->SetRect(w + 6, height - 32, width - w - 8, 30);
  Window::OnSize(width, height);
}

}  // namespace QEL
