#pragma once
// The animation editor: the controller tree on the left, a tool row, the curve editor and
// the timeline on the right. It owns what those share: the current selection, the list of
// every animatable track of the document, the view centre and scale, the view options and a
// one-track key clipboard. Every key command is one undo step that restores the owning
// object's whole attribute container; edits of the document's own tracks are not undoable.
#include <cstdint>

#include "library/core/Array.h"
#include "library/gui/Window.h"

namespace QEL {

class AnimationTrack;
class BaseClass;
class ControlAnimationTimeline;
class ControlAnimationView;
class ControlCollection;
class ControlGripper;
class ControlTree;
class Data;
class DataContainer;
class MenuData;
class Node;
class TreeItem;
struct AnimationKey;
struct TreeSelection;

struct AnimationSelection {
  static constexpr std::int32_t kNothing = 0;
  static constexpr std::int32_t kTrack = 1;
  static constexpr std::int32_t kKey = 2;
  static constexpr std::int32_t kInTangent = 3;
  static constexpr std::int32_t kOutTangent = 4;

  std::int32_t kind = kNothing;
  // -1: a track of the document's own attributes.
  std::int32_t objectId = -1;
  AnimationTrack* track = nullptr;
  AnimationKey* key = nullptr;
};

// The place of the key in the track's keys; -1 for a null key or one of another track. Keys
// move in memory when the track changes, so a kept key pointer is checked before it is used.
std::int32_t KeyIndexInTrack(const AnimationTrack& track, const AnimationKey* key);

struct AnimationTrackEntry {
  std::int32_t objectId = -1;
  AnimationTrack* track = nullptr;
};

class WindowAnimation : public Window {
 public:
  static constexpr std::int32_t kClassId = 0x300;
  static constexpr std::int32_t kContext = 18;
  static constexpr std::int32_t kTitleId = 0xF000;
  static constexpr std::int32_t kTreeId = 0x1000;
  static constexpr std::int32_t kViewId = 0x1010;
  static constexpr std::int32_t kTimelineId = 0x1020;
  static constexpr std::int32_t kGripperId = 0x1030;
  static constexpr std::int32_t kToolRowId = 0x1100;
  static constexpr std::int32_t kFrameEditId = 0x1400;
  static constexpr std::int32_t kValueEditId = 0x1410;
  static constexpr std::int32_t kMenuBarValue = 0x160;
  static constexpr std::int32_t kMinTreeWidth = 80;
  static constexpr std::int32_t kMaxTreeWidth = 0x1E0;
  // Labels of the undo steps.
  static constexpr std::int32_t kLabelDeleteAll = 0xA000;
  static constexpr std::int32_t kLabelCut = 0xA001;
  static constexpr std::int32_t kLabelPasteInPlace = 0xA002;
  static constexpr std::int32_t kLabelPasteBefore = 0xA003;
  static constexpr std::int32_t kLabelPasteAfter = 0xA004;
  static constexpr std::int32_t kLabelAddKey = 0xA010;
  static constexpr std::int32_t kLabelInsertKey = 0xA011;
  static constexpr std::int32_t kLabelDeleteKey = 0xA012;
  static constexpr std::int32_t kLabelEditKey = 0xA013;

  enum Command : std::int32_t {
    kCommandDelete = 0xE000,
    kCommandCut = 0xE001,
    kCommandCopy = 0xE002,
    kCommandPaste = 0xE003,
    kCommandPasteBefore = 0xE004,
    kCommandPasteAfter = 0xE005,
    kCommandKeyedOnly = 0xE100,
    kCommandSelectedOnly = 0xE101,
    kCommandScrollToSelected = 0xE102,
    kCommandFrameAll = 0xE110,
    kCommandFrameSelected = 0xE111,
    kCommandKeyDisplay = 0xE120,
    kCommandTangentDisplay = 0xE130,
    kCommandTimeSnap = 0xE140,
    kCommandValueSnap = 0xE150,
    kCommandPreferences = 0xE200,
    kCommandTimeGrid = 0xE210,
    kCommandValueGrid = 0xE220,
    kCommandShowGrid = 0xE230,
    kCommandShowValueLabels = 0xE231,
    kCommandShowWaveform = 0xE232,
    kCommandPrecision = 0xE240,
    kCommandInsertMode = 0xE300,
    kCommandBreak = 0xE310,
    kCommandUnify = 0xE311,
    kCommandSmooth = 0xE320,
    kCommandLinear = 0xE321,
    kCommandFlat = 0xE322,
  };
  // Paste placements.
  static constexpr std::int32_t kPasteInPlace = 0;
  static constexpr std::int32_t kPasteBefore = 1;
  static constexpr std::int32_t kPasteAfter = -1;
  // Key flags the editor sets.
  static constexpr std::int32_t kTangentModeMask = 0x7;
  static constexpr std::int32_t kFlagUnified = 0x8;
  static constexpr std::int32_t kNewKeyFlags = 12;

  // A child of the frame, or a floating window without one (redrawn at once when asked).
  WindowAnimation(Frame* parentFrame, bool show);
  ~WindowAnimation() override;

  String GetClassName() const override { return u"WindowAnimation"; }
  std::int32_t GetClassId() const override { return kClassId; }
  Window* CreateCopy(Frame* parentFrame) override;

  // With a key, the frame and value fields show its frame and its value to three decimals;
  // without, 0.
  void SetSelection(std::int32_t kind, std::int32_t objectId, AnimationTrack* track, AnimationKey* key);
  const AnimationSelection& GetSelection() const { return selection; }
  // The undo step of a key change of the object's track; none for the document's own tracks.
  void RecordAnimationChange(std::int32_t objectId, const AnimationTrack* track, std::int32_t labelId);
  // One undo step over several objects, each restored whole; an id listed twice is saved
  // once. The label names the first object that can be saved and the track.
  void RecordAnimationChange(const Array<std::int32_t>& objectIds, const AnimationTrack* track,
                             std::int32_t labelId);
  // The point is (frame, value) in curve coordinates.
  void AddInsertKey(const double (&point)[2]);
  // The steps key frames and values snap to under the snap options: at least one frame; a
  // value step of 1 for tracks of whole numbers; grid settings that are not finite snap
  // finely.
  double GetKeyTimeStep() const;
  double GetKeyValueStep(const AnimationTrack& track) const;
  void EditDelete();
  void EditCut();
  void EditCopy();
  void EditPaste(std::int32_t placement);
  // Mode 1 flat, 2 linear, 4 smooth.
  void SetTangentMode(std::int32_t mode);
  void SetUnified(bool unified);
  void FrameKeys(bool selectedOnly);
  void CollectTracks();
  // Clear the selected (the primary) state of the document, of every object and of every
  // value and track below them; label rows keep theirs.
  void ClearTreeSelection();
  void ClearTreePrimary();
  // Refills the tree, scrolled to its first selected row, and collects the tracks anew.
  void RebuildTree();
  // The rows of the controller tree: the document, the scene's nodes under "Objects" with
  // each node's tags before its children, and the textures under "Textures", each down to
  // its tracks. A damaged hierarchy builds too: a child or tag naming no node gives one
  // "Missing class" row, and each object gets one row at most, so cycles end.
  void BuildTreeRows();
  // Only the listed rows end up selected, the first of them primary.
  void ApplyTreeSelection(const TreeSelection& selection);
  // A double-clicked controller row that is selected makes its track the one the key
  // commands edit.
  void SetCurrentTrackFromTree(const TreeSelection& selection);
  MenuData* BuildMenuBar();

  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  bool IsCommandEnabled(std::int32_t commandId) override;
  bool IsCommandChecked(std::int32_t commandId) override;
  void OnWindowCommand(std::int32_t commandId) override;
  bool IsControlEnabled(Control* control) override;
  bool IsControlChecked(Control* control) override;
  bool GetListColumns(Control* control) override;
  bool GetListRows(Control* control) override;
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  void ControlNotifyChange(Control* control) override;
  void ControlNotifyAction(Control* control, const ListAction& action) override;
  void OnWindowToolReset() override;
  void OnWindowToolDrag(std::int32_t buttonId, const PointInt& sinceLast, const PointInt& sincePress) override;
  void OnSize(std::int32_t width, std::int32_t height) override;
  // Repaints the curve editor and the timeline, which show the shared centre and scale.
  void InvalidateViews();
  void RefreshViews() override { InvalidateViews(); }

  const Array<AnimationTrackEntry>& GetTracks() const { return tracks; }
  bool IsKeyedOnly() const { return keyedOnly; }
  std::int32_t GetTreeWidth() const { return treeWidth; }
  bool IsInsertMode() const { return insertMode; }
  std::int32_t GetTimeSnap() const { return timeSnap; }
  std::int32_t GetValueSnap() const { return valueSnap; }
  std::int32_t GetKeyDisplay() const { return keyDisplay; }
  std::int32_t GetTangentDisplay() const { return tangentDisplay; }
  std::int32_t GetCurvePrecision() const { return curvePrecision; }
  bool IsSelectedOnly() const { return selectedOnly; }
  bool IsGridShown() const { return showGrid; }
  bool AreValueLabelsShown() const { return showValueLabels; }
  bool IsWaveformShown() const { return showWaveform; }
  const AnimationTrack* GetKeyClipboard() const { return keyClipboard; }
  Data* GetViewCenter() const { return viewCenter; }
  Data* GetViewScale() const { return viewScale; }
  Data* GetFrameValue() const { return frameValue; }
  Data* GetKeyValue() const { return keyValue; }
  ControlTree* GetTree() const { return tree; }
  ControlAnimationView* GetCurveView() const { return view; }
  ControlAnimationTimeline* GetTimeline() const { return timeline; }
  ControlCollection* GetToolRow() const { return toolRow; }

 private:
  void CreateControls();
  void AddToolRowControl(Control* control, std::int32_t width, std::int32_t height, std::int32_t offsetX,
                         std::int32_t offsetY, Data* value, std::int32_t id, std::int32_t stringClassId);
  // After a document change: the tree refilled without scrolling, the tracks collected anew
  // and the selection cleared, since its track may be gone.
  void Rebuild();
  void RefillTree();
  // Without a parent row nothing is added: the descendants of a row that could not be
  // stored are left out.
  void AddObjectRow(TreeItem* parent, BaseClass* object);
  void AddNodeRows(TreeItem* parent, Node* node);
  void AddContainerRows(TreeItem* parent, std::int32_t objectId, DataContainer* container);
  void AddDataRows(TreeItem* parent, std::int32_t objectId, std::int32_t stringClass, Data* value);
  void AddControllerRow(TreeItem* parent, std::int32_t objectId, AnimationTrack* track);
  // After the rows are built and after every selection: which rows have a selected row at
  // or below them.
  void MarkSelectedBranches();
  void CollectContainerTracks(std::int32_t objectId, const DataContainer* container);
  void CollectDataTracks(std::int32_t objectId, const Data* value);
  std::int32_t SelectedKeyIndex() const;
  void KeysChanged(const char16_t* source);
  void RunKeyCommand(std::int32_t commandId);

  std::int32_t keyDisplay = 0;
  std::int32_t tangentDisplay = 2;
  std::int32_t timeSnap = 1;
  std::int32_t valueSnap = 2;
  std::int32_t curvePrecision = 1;
  bool insertMode = false;
  bool keyedOnly = false;
  bool selectedOnly = true;
  bool showGrid = true;
  bool showValueLabels = true;
  bool showWaveform = true;
  Data* viewCenter = nullptr;
  Data* viewScale = nullptr;
  Data* frameValue = nullptr;
  Data* keyValue = nullptr;
  AnimationSelection selection;
  Array<AnimationTrackEntry> tracks;
  std::int32_t treeWidth = 320;
  AnimationTrack* keyClipboard = nullptr;
  ControlGripper* gripper = nullptr;
  ControlTree* tree = nullptr;
  ControlAnimationView* view = nullptr;
  ControlAnimationTimeline* timeline = nullptr;
  ControlCollection* toolRow = nullptr;
};

}  // namespace QEL
