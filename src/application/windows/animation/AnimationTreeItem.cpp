/*
 * Maps the rows of the controller tree onto the data they stand for: each method switches on the
 * row's kind and goes to the base class, the document's attributes, the object, the value or the
 * track. Captions, icons and colours are worked out at each call, so they follow changes in the
 * data without a rebuild. The setters write to the same places the getters read, and selecting or
 * clearing a parent can also change what lies below it. A missing target is tolerated throughout:
 * getters return a fallback and setters do nothing.
 */
#include "application/windows/animation/AnimationTreeItem.h"

#include "application/DocumentScene.h"
#include "application/windows/animation/WindowAnimation.h"
#include "library/core/ProgramServices.h"
#include "library/core/StringTable.h"
#include "library/data/AnimationTrack.h"
#include "library/data/BaseClass.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"

namespace QEL {

namespace {

// Only the given bit changes: flags 5 with flag 2 become 7 when on, and 7 goes back to 5 when off.
void SetFlag(Data& value, std::int32_t flag, bool on) {
  value.SetFlags(on ? value.GetFlags() | flag : value.GetFlags() & ~flag);
}

void SetFlag(AnimationTrack& track, std::int32_t flag, bool on) {
  track.SetFlags(on ? track.GetFlags() | flag : track.GetFlags() & ~flag);
}

// A missing document and a document without attributes both give null, so callers need a single
// check.
DataContainer* AttributesOf(Document* document) { return document ? document->GetAttributes() : nullptr; }

}  // namespace

// Only a label passes its text and icon to the base class; the other kinds pass an empty text and
// -1 because GetText and GetIcon work theirs out.
AnimationTreeItem::AnimationTreeItem(WindowAnimation* owner, String text)
    : TreeItem(static_cast<String&&>(text), kIconLabel, false, true), owner(owner), kind(kLabel) {}

AnimationTreeItem::AnimationTreeItem(WindowAnimation* owner, Document* document)
    : TreeItem(String(), -1, false, true), owner(owner), kind(kDocument), document(document) {}

AnimationTreeItem::AnimationTreeItem(WindowAnimation* owner, std::int32_t objectId, BaseClass* object)
    : TreeItem(String(), -1, false, true), owner(owner), kind(kObject), objectId(objectId) {
  // The object is kept by the base class and read back through GetObject, while the document,
  // value and track have fields here.
  SetObject(object);
}

AnimationTreeItem::AnimationTreeItem(WindowAnimation* owner, std::int32_t objectId, Data* value,
                                     std::int32_t stringClass)
    : TreeItem(String(), -1, false, true),
      owner(owner),
      kind(kValue),
      objectId(objectId),
      stringClass(stringClass),
      value(value) {}

AnimationTreeItem::AnimationTreeItem(WindowAnimation* owner, std::int32_t objectId, AnimationTrack* track)
    : TreeItem(String(), -1, false, true), owner(owner), kind(kController), objectId(objectId), track(track) {}

String AnimationTreeItem::GetText() const {
  switch (kind) {
    case kLabel:
      return TreeItem::GetText();
    case kDocument:
      return u"Document";
    case kObject:
      return GetObject() ? GetObject()->GetName() : String(u"Missing class");
    case kValue: {
      if (!value) return u"Missing data";
      // A container with a name of its own shows that name; anything else is looked up in the
      // string table by class and attribute id. The suffix comes last, so a container named Light
      // reads "Light Properties" and an array captioned Point reads "Point(s)". Without a string
      // table only the suffix, if there is one, remains.
      const DataContainer* nested = value->GetKind() == DataKindContainer ? value->GetContainer() : nullptr;
      String text;
      if (nested && !nested->GetName().IsEmpty()) {
        text = nested->GetName();
      } else if (StringTable* table = Services().GetStringTable()) {
        text = table->GetText(stringClass, value->GetId());
      }
      if (value->GetKind() == DataKindArray) text = text + u"(s)";
      if (value->GetKind() == DataKindContainer) text = text + u" Properties";
      return text;
    }
    case kController:
      return track ? track->GetName() : String(u"Missing controller");
    default:
      return String();
  }
}

std::int32_t AnimationTreeItem::GetIcon() const {
  switch (kind) {
    case kLabel:
      return TreeItem::GetIcon();
    case kDocument:
      return document ? kIconDocument : -1;
    case kObject:
      return GetObject() ? GetObject()->GetIconId() : -1;
    case kValue:
      if (!value) return -1;
      if (value->GetKind() == DataKindVector) return kIconVectorValue;
      if (value->GetKind() == DataKindColor) return kIconColorValue;
      return kIconOtherValue;
    case kController:
      if (!track) return -1;
      // The icon tells the kind of number and not its width, so the 32-bit and 64-bit types share
      // one. Other track types have no icon.
      switch (track->GetType()) {
        case AnimationTrack::ValueBool:
          return kIconBoolTrack;
        case AnimationTrack::ValueInt32:
        case AnimationTrack::ValueInt64:
          return kIconIntegerTrack;
        case AnimationTrack::ValueFloat32:
        case AnimationTrack::ValueFloat64:
          return kIconFloatTrack;
        default:
          return -1;
      }
    default:
      return -1;
  }
}

Color AnimationTreeItem::GetColor(const Color& fallback) const {
  return kind == kController && track ? track->GetColour() : fallback;
}

bool AnimationTreeItem::IsSelected() const {
  switch (kind) {
    case kLabel:
      return TreeItem::IsSelected();
    case kDocument: {
      // The document's row keeps its states as bools in the attributes: kSelectedStateId here,
      // kThirdStateId for primary and kSecondStateId for expanded.
      const DataContainer* attributes = AttributesOf(document);
      return attributes && attributes->GetBool(DocumentScene::kSelectedStateId);
    }
    case kObject:
      return GetObject() && GetObject()->GetSelectedState();
    case kValue:
      return value && (value->GetFlags() & Data::kFlagSelected) != 0;
    case kController:
      return track && (track->GetFlags() & AnimationTrack::kFlagSelected) != 0;
    default:
      return false;
  }
}

void AnimationTreeItem::SetSelected(bool selected) {
  switch (kind) {
    case kLabel:
      TreeItem::SetSelected(selected);
      break;
    case kDocument:
      if (DataContainer* attributes = AttributesOf(document)) {
        // The bool is what IsSelected reads for this row, while SelectAll and DeselectAll carry
        // the change to what lies below, so both are needed.
        attributes->SetBool(DocumentScene::kSelectedStateId, selected);
        if (selected) {
          attributes->SelectAll();
        } else {
          attributes->DeselectAll();
        }
      }
      break;
    case kObject:
      if (BaseClass* object = GetObject(); object && selected) {
        object->Select();
      } else if (object) {
        object->Deselect();
      }
      break;
    case kValue:
      // Select and Deselect are called instead of setting the flag alone, because the change has
      // to reach the tracks below the value. A track has nothing below it, so its flag is enough.
      if (value && selected) {
        value->Select();
      } else if (value) {
        value->Deselect();
      }
      break;
    case kController:
      if (track) SetFlag(*track, AnimationTrack::kFlagSelected, selected);
      break;
    default:
      break;
  }
}

bool AnimationTreeItem::IsPrimary() const {
  switch (kind) {
    case kLabel:
      return labelPrimary;
    case kDocument: {
      const DataContainer* attributes = AttributesOf(document);
      return attributes && attributes->GetBool(DocumentScene::kThirdStateId);
    }
    case kObject:
      return GetObject() && GetObject()->GetState112();
    case kValue:
      return value && (value->GetFlags() & Data::kFlagState112) != 0;
    case kController:
      return track && (track->GetFlags() & AnimationTrack::kFlagCurrent) != 0;
    default:
      return false;
  }
}

void AnimationTreeItem::SetPrimary(bool primary) {
  switch (kind) {
    case kLabel:
      labelPrimary = primary;
      break;
    case kDocument:
      if (DataContainer* attributes = AttributesOf(document)) {
        attributes->SetBool(DocumentScene::kThirdStateId, primary);
        // Making the document primary marks this row only, but clearing it also clears the values
        // and tracks below, so no old primary row stays behind there.
        if (!primary) attributes->ClearState112Flags();
      }
      break;
    case kObject:
      if (BaseClass* object = GetObject(); object && primary) {
        object->SetState112On();
      } else if (object) {
        object->SetState112Off();
      }
      break;
    case kValue:
      // Setting changes this value's own flag only; clearing goes through ClearState112Flag, which
      // also reaches what lies below.
      if (value && primary) {
        SetFlag(*value, Data::kFlagState112, true);
      } else if (value) {
        value->ClearState112Flag();
      }
      break;
    case kController:
      // In spite of its name, kFlagCurrent holds the primary state. The window's current track is
      // a separate matter, answered by IsCurrentTrack.
      if (track) SetFlag(*track, AnimationTrack::kFlagCurrent, primary);
      break;
    default:
      break;
  }
}

bool AnimationTreeItem::IsCurrentTrack() const {
  if (kind != kController || !track || !owner) return false;
  const AnimationSelection& selection = owner->GetSelection();
  // The kind is tested too, so a selection of kind kNothing highlights no row, whatever track it
  // holds.
  return selection.kind != AnimationSelection::kNothing && selection.track == track;
}

bool AnimationTreeItem::IsExpanded() const {
  switch (kind) {
    case kLabel:
      return TreeItem::IsExpanded();
    case kDocument: {
      const DataContainer* attributes = AttributesOf(document);
      // Missing attributes count as expanded, as a missing object or value does below, so the row
      // does not hide its children.
      return !attributes || attributes->GetBool(DocumentScene::kSecondStateId);
    }
    case kObject:
      return !GetObject() || GetObject()->GetState96();
    case kValue:
      return !value || (value->GetFlags() & Data::kFlagState96) != 0;
    // Controller rows end up here and always read as expanded; SetExpanded ignores them in its
    // default case.
    default:
      return true;
  }
}

void AnimationTreeItem::SetExpanded(bool expanded) {
  switch (kind) {
    case kLabel:
      TreeItem::SetExpanded(expanded);
      break;
    case kDocument:
      if (DataContainer* attributes = AttributesOf(document)) {
        // Only the expanded state is written, so unlike SetSelected this case makes no further
        // call for what lies below.
        attributes->SetBool(DocumentScene::kSecondStateId, expanded);
      }
      break;
    case kObject:
      if (BaseClass* object = GetObject()) object->SetState96(expanded);
      break;
    case kValue:
      if (value) SetFlag(*value, Data::kFlagState96, expanded);
      break;
    default:
      break;
  }
}

}  // namespace QEL
