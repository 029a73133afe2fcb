#pragma once
// One open scene: the document's own attributes (name, file information, time ranges and
// playback, display switches, tool options, the 16 view records, render, audio and shadow
// settings), the object store with every object of the scene and the undo history. The
// user's documents and the private copies that previews, the renderer and the export work
// on are the same class, told apart by their kind.
#include <cstdint>

#include "library/core/String.h"
#include "library/core/Timer.h"
#include "library/core/Vector.h"
#include "library/data/DocumentInterface.h"
#include "library/data/ManagerHistory.h"
#include "library/tools/Tool.h"

namespace QEL {

class AttributeTemplate;
class BaseClass;
class Control;
class CustomDataView;
class Dialog;
class MemoryStream;

class DocumentScene : public Document {
 public:
  enum Kind : std::int32_t {
    kUser = 0,
    kTexturePreviewThread = 1,
    kTexturePreviewWindow = 2,
    kMaterialPreviewThread = 3,
    kMaterialPreviewWindow = 4,
    kEnvironmentPreviewThread = 5,
    kOfflineRenderer = 6,
    kHoloLensExport = 7,
  };

  static constexpr std::int32_t kClassId = 0xA00;
  static constexpr std::int32_t kViewCount = 16;
  static constexpr std::int32_t kDefaultFramesPerSecond = 30;

  // Attribute ids.
  static constexpr std::int32_t kRootNodeId = 0x1000;
  static constexpr std::int32_t kActiveEnvironmentId = 0x1010;
  static constexpr std::int32_t kDefaultMaterialId = 0x1020;
  static constexpr std::int32_t kExportValueId = 0x1030;
  static constexpr std::int32_t kViewsId = 0x1100;
  static constexpr std::int32_t kRenderSettingsId = 0x1110;
  static constexpr std::int32_t kNameId = 0x1200;
  static constexpr std::int32_t kFilePathId = 0x1210;
  static constexpr std::int32_t kProjectText1Id = 0x1220;
  static constexpr std::int32_t kProjectText2Id = 0x1230;
  static constexpr std::int32_t kProjectText3Id = 0x1240;
  static constexpr std::int32_t kContentVersionId = 0x1280;
  static constexpr std::int32_t kSavedById = 0x1290;
  static constexpr std::int32_t kSavedAtId = 0x12A0;
  static constexpr std::int32_t kCreateCommandId = 0x1300;
  static constexpr std::int32_t kElementEditingId = 0x1310;
  static constexpr std::int32_t kGridSizeId = 0x1320;
  static constexpr std::int32_t kSnapStepId = 0x1330;
  static constexpr std::int32_t kSelectedStateId = 0x1400;
  static constexpr std::int32_t kSecondStateId = 0x1410;
  static constexpr std::int32_t kThirdStateId = 0x1420;
  static constexpr std::int32_t kAxisModeId = 0x1500;
  static constexpr std::int32_t kSelectionModeId = 0x1510;
  static constexpr std::int32_t kToggleWId = 0x1520;
  static constexpr std::int32_t kPivotModeId = 0x1540;
  static constexpr std::int32_t kSelectionCenterId = 0x1550;
  static constexpr std::int32_t kMoveSnapId = 0x1580;
  static constexpr std::int32_t kRotateSnapId = 0x1590;
  static constexpr std::int32_t kScaleSnapId = 0x15A0;
  static constexpr std::int32_t kModifierDisplayId = 0x1600;
  static constexpr std::int32_t kSurfaceDisplayId = 0x1610;
  static constexpr std::int32_t kCurveDisplayId = 0x1620;
  static constexpr std::int32_t kLightDisplayId = 0x1630;
  static constexpr std::int32_t kCameraDisplayId = 0x1640;
  static constexpr std::int32_t kJointDisplayId = 0x1650;
  static constexpr std::int32_t kTimeFormatId = 0x1700;
  static constexpr std::int32_t kFrameRateChoiceId = 0x1710;
  static constexpr std::int32_t kFramesPerSecondId = 0x1720;
  static constexpr std::int32_t kLoopId = 0x1740;
  static constexpr std::int32_t kRealTimeId = 0x1750;
  static constexpr std::int32_t kPlaybackSpeedId = 0x1760;
  static constexpr std::int32_t kCurrentFrameId = 0x1800;
  static constexpr std::int32_t kSceneStartId = 0x1810;
  static constexpr std::int32_t kSceneEndId = 0x1820;
  static constexpr std::int32_t kPlayStartId = 0x1830;
  static constexpr std::int32_t kPlayEndId = 0x1840;
  static constexpr std::int32_t kPlayStateId = 0x1850;
  static constexpr std::int32_t kAutoKeyId = 0x1860;
  static constexpr std::int32_t kAudioFileId = 0x1880;
  static constexpr std::int32_t kAudioVolumeId = 0x1890;
  static constexpr std::int32_t kAudioBalanceId = 0x18A0;
  static constexpr std::int32_t kLayoutId = 0x1980;

  explicit DocumentScene(std::int32_t kind);
  ~DocumentScene() override;

  // Builds and registers the "Document" template; true.
  static bool RegisterTemplate();
  // The template registered under the class id, or null.
  static AttributeTemplate* GetAttributeTemplate();

  String GetClassName() const override;
  ClassLibrary* GetClassLibrary() override { return objects; }
  ManagerHistory* GetHistory() override { return &history; }
  DataContainer* GetAttributes() override { return attributes; }
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  // One undo step holding the value before the edit, with the values the edit adjusts
  // along with it (the other frame-range ends, the frame rate).
  void RecordAttributesChange(std::int32_t attributeId, String label) override;
  void OnAttributesChanged(std::int32_t attributeId) override;
  // Private documents live on worker threads: they send nothing to the program's listeners.
  void SendMessage(std::int32_t id, std::int64_t parameter) override;
  void SendTextMessage(String text, std::int32_t value) override;

  // Node operations of the document.
  void FinishSceneEdit() override;
  void RedrawViews() override;
  bool UpdateSelectionCenter(bool force) override;
  bool IsPrivate() const override { return kind != kUser; }

  // The user interface redraws the last active 3D view through this; it answers false when
  // there is no such view or its updates are suspended. Without it nothing is redrawn.
  using ViewRedrawer = bool (*)();
  static void SetViewRedrawer(ViewRedrawer redrawer);

  std::int32_t GetKind() const { return kind; }

  // A new attribute container with the new-document defaults; false when a view record
  // cannot get its attributes (the views made before stay).
  bool InitDefaults();
  // The scene payload: the object records, then the attribute container.
  bool Write(MemoryStream& stream) const;
  bool Read(MemoryStream& stream);
  // A private copy for a worker; the caller owns it. Null when it cannot be made.
  DocumentScene* CreateCopy(std::int32_t copyKind, bool environmentOnly) const override;
  DocumentScene* CreateEmpty(std::int32_t emptyKind) const override;
  void CreateDefaultCamera();
  // The project-settings panel; the caller owns the builder. Null when out of memory.
  Dialog* BuildDialog(Window* window, Control* parent) override;

  // The document's own animated attributes take part in the animation editor like an
  // object's, through the same twelve state operations.
  void SetSelectedState(bool value);
  bool GetSelectedState() const;
  void Select();
  void Deselect();
  void SetSecondState(bool value);
  bool GetSecondState() const;
  void SetSecondStateOff();
  void SetSecondStateOn();
  void SetThirdState(bool value);
  bool GetThirdState() const;
  void SetThirdStateOn();
  void SetThirdStateOff();

  // The scene commands of the objects manager, on the node selection (list 0). Each is one
  // undo step labelled with the edit and ends with the scene evaluated and a structure
  // change; those that stop early push nothing. Objects with a selected ancestor go with
  // that ancestor; the root is never touched.
  void CopySelectedObjects() override;
  void DeleteSelectedObjects();
  void SelectAll();
  void DeselectAll();
  void InvertSelection();
  // Baking moves the transform of surfaces and curves into their geometry; otherwise the
  // options window chooses which parts of every selected node's transform go back.
  void ResetXFormSelected(bool bake);
  // Exactly one node, not in pivot mode: else only the views are redrawn.
  void ResetPivotSelected();
  void CenterPivotSelected();
  void FoldTreeSelected();
  void UnfoldTreeSelected();
  void NewGroup();
  void ExpandGroup();
  void GroupObjects();
  void ExpandSelected();
  // The objects manager's window commands 0x4000-0x4141 that run the operations above;
  // false for any other id.
  bool RunSceneCommand(std::int32_t commandId);

  // The node selection, tags left out of the first two.
  std::int32_t CountSelectedObjects() const;
  BaseClass* GetSelectedObject(std::int32_t n) const;
  std::int32_t CountSelectedOfClass(std::int32_t classId, std::int32_t mask) const;
  BaseClass* GetSelectedObjectOfClass(std::int32_t classId, std::int32_t mask, std::int32_t n) const;

  void CacheClassValues() override;
  void PrepareClassData() override;

  // Time. Evaluation sets every object to the (fractional) frame and answers the object
  // store's update; a private copy evaluates without touching the program's audio.
  bool EvaluateAtTime(double frame);
  bool SetCurrentFrame(std::int32_t frame, bool seekAudio);
  // True when the document is playing and moved; called on every idle pass.
  bool StepPlayback();
  // The first step after a start does not count the time spent stopped.
  void RestartPlaybackTimer();
  // Keeps scene start <= play start < play end <= scene end and the current frame inside
  // the play range after one of them changed.
  void ApplyTimeRangeChange(std::int32_t attributeId);
  // A key at the current frame on the four X-Form values of every selected node but the
  // root; no undo step and no message.
  void KeySelectedTransforms();
  // The same keys as one undo step with that label, pushed before the first key, holding
  // each keyed node as it was; nothing is pushed when no node takes keys.
  void RecordTransformKeys(String label);
  ManagerTool* GetToolManager() override { return &tools; }
  // The general preference 0x1140 and the current tool's consent.
  bool IsHoverHighlightActive() override;
  // A selection change of the current document reaches every window.
  void AnnounceSelectionChange() override;

  void SetMergeSourcePath(String path);
  // Ends an open or merge: opened, and the document's own path again.
  void FinishMergeSource();
  String GetFilePath() const override;
  bool IsOpened() const { return opened; }
  bool IsModified() const { return modified; }
  void SetModified(bool value) { modified = value; }
  double GetFrameRemainder() const { return frameRemainder; }
  void SetFrameRemainder(double value) { frameRemainder = value; }
  ElapsedTimer& GetPlaybackTimer() { return playbackTimer; }

  // Accessors: the zero defaults of the container's getters for a missing attribute. The
  // root node and the current frame are read through the base's operations.
  std::int32_t GetActiveEnvironmentId() const override;
  BaseClass* GetActiveEnvironment() const override;
  BaseClass* GetDefaultMaterial() const override;
  std::int32_t GetViewCount() const;
  CustomDataView* GetView(std::int32_t index) const override;
  DataContainer* GetRenderSettings() const;
  String GetName() const;
  String GetProjectText1() const;
  String GetProjectText3() const;
  std::int32_t GetCreateCommand() const;
  double GetGridSize() const;
  double GetSnapStep() const;
  std::int32_t GetAxisMode() const;
  std::int32_t GetSelectionMode() const;
  std::int32_t GetToggleW() const;
  bool IsPivotModeOn() const;
  Vector GetSelectionCenter() const;
  std::int32_t GetMoveSnapMode() const;
  std::int32_t GetRotateSnapMode() const;
  std::int32_t GetScaleSnapMode() const;
  bool IsModifierDisplayOn() const;
  bool IsSurfaceDisplayOn() const;
  bool IsCurveDisplayOn() const;
  bool IsLightDisplayOn() const;
  bool IsCameraDisplayOn() const;
  bool IsJointDisplayOn() const;
  std::int32_t GetTimeFormat() const;
  // At least 1: the rate divides playback and audio times, and a file may hold 0.
  std::int32_t GetFramesPerSecond() const;
  bool IsLoopOn() const;
  bool IsRealTimeOn() const;
  double GetPlaybackSpeed() const;
  std::int32_t GetSceneStartFrame() const;
  std::int32_t GetSceneEndFrame() const;
  std::int32_t GetPlayStartFrame() const;
  std::int32_t GetPlayEndFrame() const;
  std::int32_t GetPlayState() const;
  bool IsAutoKeyOn() const override;
  String GetAudioFile() const;
  std::int32_t GetLayout() const;

 private:
  BaseClass* FindObjectOfAttribute(std::int32_t attributeId) const;
  // Play state 0 at the end of the range without loop.
  void StopPlayback();

  std::int32_t kind;
  ElapsedTimer playbackTimer;
  double frameRemainder = 0.0;
  bool opened = false;
  bool mergePathActive = false;
  String mergeSourcePath;
  bool modified = false;
  DataContainer* attributes = nullptr;
  ClassLibrary* objects;
  ManagerHistory history;
  ManagerTool tools;
};

// The current document when it is a scene, else null.
DocumentScene* CurrentScene();

}  // namespace QEL
