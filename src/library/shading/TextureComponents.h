#pragma once
// The editable component list of the checker and waves textures: an array of component
// containers in the texture's group 0x200 under the collection's ids (the array, the list
// control, the selected index and the current component, a reference neither owned nor
// saved). Every rebuilt attribute tree (load, duplicate, undo, redo, preset) binds the
// collection again and points the reference at the selected component.
#include <cstdint>
#include <memory>

namespace QEL {

class AttributeTemplate;
class Collection;
class Control;
class ControlList;
class DataContainer;
class Texture;
struct ListAction;

class TextureComponents {
 public:
  static constexpr std::int32_t kArrayId = 0x3000;
  static constexpr std::int32_t kListId = 0x3010;
  static constexpr std::int32_t kSelectedIndexId = 0x3020;
  static constexpr std::int32_t kCurrentId = 0x3030;

  TextureComponents();
  TextureComponents(const TextureComponents&) = delete;
  TextureComponents& operator=(const TextureComponents&) = delete;
  ~TextureComponents();

  // Component i of the texture's group, or null.
  static DataContainer* At(const DataContainer* group, std::int32_t index);
  static std::int32_t Count(const DataContainer* group);
  // The component at the selected index, or null.
  static DataContainer* Selected(const DataContainer* group);

  // A new collection over the texture's group with the item template (taken).
  void Bind(Texture& texture, DataContainer* itemTemplate);
  // The first state of a new texture's list: nothing selected, no current component.
  static void Clear(DataContainer* group);
  // The current-component reference to the selected component, none when out of range.
  void PointAtSelected(Texture& texture);
  // An appended copy of the item template, selected and current; null when none is made.
  DataContainer* Add();
  // Hands a list action on; true when the collection handled it.
  bool OnListAction(std::int32_t attributeId, const ListAction& action);
  // An editor in a row cell, bound to the component's value and the template's descriptor.
  static void BindListCell(DataContainer* component, Control* editor, ControlList* list, std::int32_t cell,
                           std::int32_t attributeId, const AttributeTemplate* model, std::int32_t flags);

  Collection* GetCollection() const { return collection.get(); }

 private:
  std::unique_ptr<Collection> collection;
};

}  // namespace QEL
