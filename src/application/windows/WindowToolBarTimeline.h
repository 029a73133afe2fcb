#pragma once
// The timeline tool bar: in its first row the frame ruler of the play range with the
// current-frame field at its right; in its second the scene-start field, the range bar of the
// scene range with the play range, the scene-end field and eleven buttons that go to the ends
// of the play range, step frames, jump between keys, play either way, switch the automatic
// key mode, key the selected transforms and load an audio file. Unlike the other tool bars it
// may take the keyboard focus: frames are typed into its fields. The checked looks are asked
// of the document at every paint, and the icons that show a state follow it after every
// command and rebuild.
#include <cstdint>

#include "application/windows/WindowToolBar.h"

namespace QEL {

class AttributeDescriptor;
class ControlButton;
class ControlEdit;
class Data;

class WindowToolBarTimeline : public WindowToolBar {
 public:
  static constexpr std::int32_t kClassId = 0x930;
  static constexpr std::int32_t kContext = 0x34;
  static constexpr std::int32_t kHeight = 54;
  static constexpr std::int32_t kMinWidth = 800;
  static constexpr std::int32_t kRulerId = 0x1000;
  static constexpr std::int32_t kRangeBarId = 0x1010;
  // The string class of the fields: the document's.
  static constexpr std::int32_t kFieldStrings = 0xA00;

  // The commands, which are also the ids of their buttons.
  static constexpr std::int32_t kGoToStart = 0xD000;
  static constexpr std::int32_t kPreviousKey = 0xD001;
  static constexpr std::int32_t kPreviousFrame = 0xD002;
  static constexpr std::int32_t kPlayBackwards = 0xD003;
  static constexpr std::int32_t kPlayForwards = 0xD010;
  static constexpr std::int32_t kNextFrame = 0xD011;
  static constexpr std::int32_t kNextKey = 0xD012;
  static constexpr std::int32_t kGoToEnd = 0xD013;
  static constexpr std::int32_t kAutoKey = 0xD020;
  static constexpr std::int32_t kRecordKeys = 0xD030;
  static constexpr std::int32_t kLoadAudio = 0xD040;
  static constexpr std::int32_t kDeleteSelected = 0xD0F0;
  static constexpr std::int32_t kButtonCount = 11;
  // In the order they are made and placed from left to right.
  static constexpr std::int32_t kButtonIds[kButtonCount] = {kGoToStart, kPreviousKey, kPreviousFrame, kPlayBackwards,
                                                            kPlayForwards, kNextFrame, kNextKey, kGoToEnd,
                                                            kRecordKeys, kAutoKey, kLoadAudio};
  // Scene start, scene end and current frame, in the order they are made.
  static constexpr std::int32_t kFieldIds[3] = {0x1810, 0x1820, 0x1800};

  // The icons beside those of the buttons' shortcut records.
  static constexpr std::int32_t kIconPlaying = 0x218;
  static constexpr std::int32_t kIconAutoKeyOn = 0x21C;
  static constexpr std::int32_t kIconAudioLoaded = 0x21D;

  // Key searches visit the frames from 0 to this one that lie in the play range: a frame range
  // read from a file may span two billion frames, each asked of every selected object.
  static constexpr std::int32_t kKeySearchLimit = 36000;

  static constexpr const char16_t* kAudioFilter =
      u"Audio Files (*.wav;*.mp3;*.mka;*.m3u;*.au;*.snd;*.wma;*.wax;*.aif;*.aife;*.aiff)|"
      u"*.wav;*.mp3;*.mka;*.m3u;*.au;*.snd;*.wma;*.wax;*.aif;*.aife;*.aiff|All Files (*.*)|*.*||";
  static constexpr const char16_t* kAudioTitle = u"Load audio file";

  // Floating without a frame.
  explicit WindowToolBarTimeline(Frame* parentFrame);

  String GetClassName() const override { return u"WindowToolBarTimeline"; }
  std::int32_t GetClassId() const override { return kClassId; }
  Window* CreateCopy(Frame* parentFrame) override;
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  // The timeline commands above on the current document, for buttons and shortcuts alike;
  // every id then goes on to the base.
  void OnWindowCommand(std::int32_t commandId) override;
  bool IsControlEnabled(Control* control) override;
  // Play backwards while the play state is -1, play forwards while it is 1, the automatic
  // key mode while it is on.
  bool IsControlChecked(Control* control) override;
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  // The ruler, the range bar and the fields after they changed the document's time: the
  // ranges are put in order and the current frame into the play range.
  void ControlNotifyChange(Control* control) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  // Binds, places at the origin with that size above the ruler and range bar, and adds the
  // control; answers it.
  Control* AddBoundControl(Control* control, std::int32_t width, std::int32_t height, AttributeDescriptor* descriptor,
                           Data* value, std::int32_t attributeId, std::int32_t stringClass);
  // Makes every control anew, the fields bound to the current document's values.
  void BuildControls();
  // The current frame of the current document, with the audio sought to it.
  void GoToFrame(std::int32_t frame);
  // A selected node, material or texture of the current document has a key at the frame.
  bool HasKeyAt(std::int32_t frame) const;

  // Null until built, or when the control could not be made.
  Control* GetRuler() const { return ruler; }
  Control* GetRangeBar() const { return rangeBar; }
  ControlButton* GetButton(std::int32_t commandId) const;
  ControlEdit* GetField(std::int32_t attributeId) const;

 private:
  void StepFrame(bool forwards);
  void JumpToKey(bool forwards);
  void PlayBackwards();
  void PlayForwards();
  void LoadAudio();
  void UpdateIcons();
  void SetButtonIcon(std::int32_t commandId, std::int32_t iconId);

  Control* ruler = nullptr;
  Control* rangeBar = nullptr;
  ControlButton* buttons[kButtonCount] = {};
  ControlEdit* fields[3] = {};
};

}  // namespace QEL
