/*
 * Reads and edits a component array inside a texture's attribute group. The static readers work on
 * any group, while Add and OnListAction need the collection that Bind creates and do nothing
 * without it. After a bind, PointAtSelected restores the current component from the stored index.
 */
#include "library/shading/TextureComponents.h"

#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/Collection.h"
#include "library/gui/ControlList.h"
#include "library/gui/ListRow.h"
#include "library/shading/Texture.h"

namespace QEL {

// Defined here, where Collection is a complete type, because the unique_ptr must be able to delete
// it.
TextureComponents::TextureComponents() = default;
TextureComponents::~TextureComponents() = default;

DataContainer* TextureComponents::At(const DataContainer* group, std::int32_t index) {
  const Data* item = group ? group->GetArrayItem(kArrayId, index) : nullptr;
  return item && item->GetKind() == DataKindContainer ? item->GetContainer() : nullptr;
}

std::int32_t TextureComponents::Count(const DataContainer* group) { return group ? group->GetArrayCount(kArrayId) : 0; }

DataContainer* TextureComponents::Selected(const DataContainer* group) {
  // Looks the index up with Find so that a group without one, or with another kind of value there,
  // selects nothing.
  const Data* index = group ? group->Find(kSelectedIndexId) : nullptr;
  return index && index->GetKind() == DataKindInt32 ? At(group, index->GetInt32()) : nullptr;
}

void TextureComponents::Bind(Texture& texture, DataContainer* itemTemplate) {
  collection.reset(new (std::nothrow) Collection(texture.GetLevel2Attributes(), itemTemplate, &texture, kArrayId));
  // No collection was made to take the item template, so it is freed here.
  if (!collection) delete itemTemplate;
}

// Resets the selection and the reference only; components already in the array stay.
void TextureComponents::Clear(DataContainer* group) {
  if (!group) return;
  group->SetInt32(kSelectedIndexId, -1);
  group->SetContainer(kCurrentId, nullptr);
  group->SetExternal(kCurrentId);
}

void TextureComponents::PointAtSelected(Texture& texture) {
  DataContainer* group = texture.GetLevel2Attributes();
  if (!group) return;
  const Data* index = group->Find(kSelectedIndexId);
  if (!collection || !Selected(group)) {
    group->SetContainer(kCurrentId, nullptr);
    group->SetExternal(kCurrentId);
    return;
  }
  // Replays a click on the stored row, so the collection sets the reference the same way as for a
  // user's selection. The index pointer is valid here because Selected returned a component.
  ListNotification select;
  select.code = ListNotification::kClick;
  select.row = index->GetInt32();
  collection->OnListAction(kListId, select);
}

DataContainer* TextureComponents::Add() { return collection ? collection->AddItem() : nullptr; }

bool TextureComponents::OnListAction(std::int32_t attributeId, const ListAction& action) {
  if (!collection || attributeId != kListId) return false;
  ListNotification notification;
  notification.code = action.code;
  notification.row = action.row;
  return collection->OnListAction(attributeId, notification);
}

// Takes the editor: it goes to the cell or is deleted when there is no row, component or such
// cell. A row of four cells accepts 0 to 3. The target is the last row, so call this right after
// NewRow.
void TextureComponents::BindListCell(DataContainer* component, Control* editor, ControlList* list, std::int32_t cell,
                                     std::int32_t attributeId, const AttributeTemplate* model, std::int32_t flags) {
  ListRow* row = list ? list->GetRow(list->GetRowCount() - 1) : nullptr;
  if (!row || !component || cell < 0 || cell >= row->cells.GetCount()) {
    delete editor;
    return;
  }
  const AttributeDescriptor* descriptor = model ? model->FindDescriptor(attributeId) : nullptr;
  row->cells[cell].AttachControl(const_cast<AttributeDescriptor*>(descriptor), component->Find(attributeId), editor,
                                 list, flags, attributeId);
}

}  // namespace QEL
