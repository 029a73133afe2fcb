#pragma once
// One row of the animation window's controller tree. A row keeps no selection of its own:
// it reads and writes the selected, primary and expanded states where the document keeps
// them (on the document, the object, the attribute value or the track), so that the curve
// editor and the timeline read the selection from the tracks and a rebuilt tree shows the
// same rows selected and expanded. Only label rows hold their states themselves, until the
// next rebuild. A row refers to what it stands for without owning it; a row whose object,
// value or track is missing reads as "Missing class", "Missing data" or "Missing
// controller", without icon, unselected and expanded.
//
// The tree control's current row, the anchor of its Shift ranges drawn in its own font, is
// the primary row; its highlighted row is the one of the window's current track.
#include <cstdint>

#include "library/core/String.h"
#include "library/gui/TreeItem.h"

namespace QEL {

class AnimationTrack;
class BaseClass;
class Data;
class Document;
class WindowAnimation;

class AnimationTreeItem : public TreeItem {
 public:
  enum Kind : std::int32_t {
    kLabel = 1,
    kDocument = 2,
    kObject = 3,
    kValue = 4,
    kController = 5,
  };

  static constexpr std::int32_t kIconLabel = 1;
  static constexpr std::int32_t kIconDocument = 1;
  static constexpr std::int32_t kIconBoolTrack = 176;
  static constexpr std::int32_t kIconIntegerTrack = 177;
  static constexpr std::int32_t kIconFloatTrack = 179;
  static constexpr std::int32_t kIconColorValue = 180;
  static constexpr std::int32_t kIconVectorValue = 181;
  static constexpr std::int32_t kIconOtherValue = 182;

  // The text is taken over.
  AnimationTreeItem(WindowAnimation* owner, String text);
  AnimationTreeItem(WindowAnimation* owner, Document* document);
  AnimationTreeItem(WindowAnimation* owner, std::int32_t objectId, BaseClass* object);
  // The string class is the class id of the container holding the value, under which its
  // caption is looked up by its attribute id.
  AnimationTreeItem(WindowAnimation* owner, std::int32_t objectId, Data* value, std::int32_t stringClass);
  AnimationTreeItem(WindowAnimation* owner, std::int32_t objectId, AnimationTrack* track);

  std::int32_t GetKind() const { return kind; }
  // -1 for the document's own attributes and for labels.
  std::int32_t GetObjectId() const { return objectId; }
  std::int32_t GetStringClass() const { return stringClass; }
  Document* GetDocument() const { return document; }
  Data* GetValue() const { return value; }
  AnimationTrack* GetTrack() const { return track; }

  String GetText() const override;
  std::int32_t GetIcon() const override;
  // A controller row draws in its track's colour.
  Color GetColor(const Color& fallback) const override;
  bool IsSelected() const override;
  // Selecting the document, an object or a value selects every track below it; deselecting
  // clears them again.
  void SetSelected(bool selected) override;
  bool IsPrimary() const;
  // Clearing the primary state of the document, an object or a value clears it on every
  // value and track below it.
  void SetPrimary(bool primary);
  bool IsCurrent() const override { return IsPrimary(); }
  void SetCurrent(bool current) override { SetPrimary(current); }
  // A controller row of the window's current track, while the window has a selection.
  bool IsCurrentTrack() const;
  bool IsHighlighted() const override { return IsCurrentTrack(); }
  // Whether the row or one below it was selected when the window last marked the rows. A
  // paint asks every row it shows, and a walk below each would make a deep hierarchy's
  // paint take as long as the whole tree for every row.
  bool HasSelection() const override { return branchSelected; }
  void SetBranchSelected(bool selected) { branchSelected = selected; }
  // Controller rows are always expanded.
  bool IsExpanded() const override;
  void SetExpanded(bool expanded) override;

 private:
  WindowAnimation* owner;
  std::int32_t kind;
  std::int32_t objectId = -1;
  std::int32_t stringClass = -1;
  bool labelPrimary = false;
  bool branchSelected = false;
  Document* document = nullptr;
  Data* value = nullptr;
  AnimationTrack* track = nullptr;
};

}  // namespace QEL
