/*
 * Lets a composite control set up, place and paint the child fields inside it, and keeps its
 * expanded state in its own value 0. AddInnerField prepares a child, PlaceInnerField moves it
 * relative to the owner and PaintInnerField draws it under its own clip. FlipExpandedValue writes
 * the flag that IsExpandedValue reads, while PaintToggleArrow draws whatever state its caller
 * passes in.
 */
#include "library/gui/InnerFields.h"

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/Control.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"

namespace QEL {

void AddInnerField(Control& owner, Window* window, Control* child, std::int32_t width, std::int32_t id,
                   std::int32_t classId, DataContainer* fields) {
  if (!child) return;
  // The parent, the inner flag and the class id are in place before the window and Create see the
  // child.
  child->SetParent(&owner);
  child->SetInner(true);
  child->SetTemplateClassId(classId);
  if (window) window->AddControl(child);
  child->Create(owner.GetX(), owner.GetY(), width, kInnerFieldHeight, owner.GetLayer() + 1);
  const AttributeTemplate* fieldsTemplate = FindTemplate(classId);
  // Templates hand out read-only descriptors; controls only read them.
  auto* descriptor = const_cast<AttributeDescriptor*>(fieldsTemplate ? fieldsTemplate->FindDescriptor(id) : nullptr);
  child->Bind(descriptor, fields ? fields->Find(id) : nullptr, id, -1, classId);
}

void PlaceInnerField(const Control& owner, Control* child, std::int32_t x, std::int32_t y) {
  if (child) child->SetRect(owner.GetX() + x, owner.GetY() + y, -1, -1);
}

void PaintInnerField(DrawContext& context, Control* child) {
  if (!child) return;
  context.PushClip(child->GetRect());
  child->Paint(context);
  context.PopClip();
}

void PaintToggleArrow(DrawContext& context, Control& owner, bool expanded) {
  // An owner at 100, 50 gets the box 104, 58, 112, 68.
  const RectInt box{owner.GetX() + kToggleBox.left, owner.GetY() + kToggleBox.top, owner.GetX() + kToggleBox.right,
                    owner.GetY() + kToggleBox.bottom};
  const std::uint32_t color = context.GetSchemeColorRef(owner.IsEnabled(false) ? 0x1110 : 0x1120);
  if (expanded) {
    context.DrawArrowDown(box, color);
  } else {
    context.DrawArrowRight(box, color);
  }
}

bool IsExpandedValue(const Control& owner) {
  const Data* value = owner.GetData(0);
  return value && value->GetKind() == DataKindBool && value->GetBool();
}

bool FlipExpandedValue(Control& owner) {
  Data* value = owner.GetData(0);
  if (!value) return false;
  // A value of another kind reads as collapsed, so its first flip stores true.
  value->SetBool(!IsExpandedValue(owner));
  return true;
}

}  // namespace QEL
