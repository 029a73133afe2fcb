/*
 * Shows the objects of the current document in lists and a tree, with the details of one chosen
 * attribute. A click on an object row stores that object's id, and the dependency list and the
 * attribute tree are then filled from it. Selecting a single attribute row looks its value up in
 * the object and copies the description into a separate value container, on which the detail
 * fields are built. Rows hold ids and paths instead of pointers into the document, so each use
 * starts from the current document again. The value container has to exist before the controls are
 * built and has to outlast them.
 */
#include "application/windows/debug/WindowDebugClasses.h"

#include <new>

#include "library/core/HashMap.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/core/QuickSort.h"
#include "library/core/StringTable.h"
#include "library/core/Vector.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlList.h"
#include "library/gui/ControlTree.h"
#include "library/gui/Dialog.h"
#include "library/gui/ListRow.h"
#include "library/gui/TreeItem.h"
#include "library/gui/TreeSelection.h"

namespace QEL {

namespace {

constexpr std::int32_t kTitleString = 0x10F0;
constexpr std::int32_t kDetailsRowId = 0x1A00;
constexpr std::int32_t kLimitsSectionId = 0x1A10;
// ShowAttribute writes its seven descriptor numbers by position, the first to 0x1200 and the last
// to 0x1260, so a change of order or length here must be matched there.
constexpr std::int32_t kNumberIds[] = {0x1200, 0x1210, 0x1220, 0x1230, 0x1240, 0x1250, 0x1260};
constexpr std::int32_t kTextIds[] = {0x1100, 0x1110, 0x1120, 0x1130, 0x1140};
// Stands in the text fields while no attribute is shown, and in the dependency list for a null
// entry.
constexpr const char16_t* kNone = u" --- ";
constexpr std::int32_t kIconBool = 176;
constexpr std::int32_t kIconInteger = 177;
constexpr std::int32_t kIconFloat = 179;
constexpr std::int32_t kIconColor = 180;
constexpr std::int32_t kIconVector = 181;
constexpr std::int32_t kIconOther = 182;

// The details section is given the address of this flag, so it lives at namespace scope, where it
// outlasts a single window; every window of this kind shares it.
std::uint8_t limitsCollapsed = 0;

// One step from a container to a value: a member by id, or an element of an array.
struct PathStep {
  std::int32_t id = 0;
  // -1 makes this a step by id; from 0 up it is an array index and the id is ignored.
  std::int32_t element = -1;
};
using Path = Array<PathStep>;

// An attribute row: where its value lies in the object's attributes.
class AttributeItem final : public TreeItem {
 public:
  // Copies the path, because the caller's one is a local that is gone once the tree has been
  // filled.
  AttributeItem(String text, std::int32_t icon, std::int32_t classId, const Path& where)
      : TreeItem(static_cast<String&&>(text), icon, false, true), classId(classId) {
    for (std::int32_t i = 0; i < where.GetCount(); ++i) path.Add(where[i]);
  }
  // The class whose string table entries and template describe the value. For an array element it
  // is the class passed down with the array.
  std::int32_t classId;
  Path path;
  // Container and array rows stand for no value.
  bool standsForValue = false;
};

// Maps parts of 0 to 255 to the range 0 to 1, so 64 becomes about 0.25. The divisor is a double,
// as an integer division would turn every part below 255 into 0.
Color Tint(std::int32_t red, std::int32_t green, std::int32_t blue) {
  return Color{red / 255.0, green / 255.0, blue / 255.0, 1.0};
}

// Null without a current document, which callers must test for.
ClassLibrary* CurrentObjects() {
  Document* document = Services().GetCurrentDocument();
  return document ? document->GetClassLibrary() : nullptr;
}

bool IsTool(const BaseClass* object) {
  const std::int32_t id = object->GetClassId();
  return id >= 0x4000 && id <= 0x4FFF;
}

String Hex(std::int32_t id) { return String::FromInt(id, 1, true); }

// Keeps only the low 32 bits of the value.
String Decimal(std::int64_t value) { return String::FromIntDefault(static_cast<std::int32_t>(value)); }

String TableText(std::int32_t classId, std::int32_t id, bool tooltip) {
  StringTable* table = Services().GetStringTable();
  if (!table) return String();
  return tooltip ? table->GetTooltip(classId, id) : table->GetText(classId, id);
}

String Components(double a, double b, double c, double d) {
  return String::FromVector(Vector{a, b, c, d}, 2);
}

// Texts go to the cells from left to right, so their order must be that of the columns set in
// GetListColumns. Texts beyond the last cell are dropped, and without a row nothing is added.
void AddTextRow(ControlList* list, const Color& tint, std::initializer_list<String> texts) {
  ListRow* row = list->NewRow();
  if (!row) return;
  row->rowColor = tint;
  std::int32_t column = 0;
  for (const String& text : texts) {
    if (column < row->cells.GetCount()) row->cells[column].text = text;
    ++column;
  }
}

// Follows one step of a path and gives null when the value is null, is not of the kind the step
// needs, or has no such element. A path can therefore be followed even after the attributes have
// changed since the tree was filled.
const Data* Step(const Data* value, const PathStep& step) {
  if (!value) return nullptr;
  if (step.element >= 0) {
    const ArrayPtr<Data>* items = value->GetKind() == DataKindArray ? value->GetArray() : nullptr;
    return items && step.element < items->GetCount() ? (*items)[step.element] : nullptr;
  }
  const DataContainer* container = value->GetKind() == DataKindContainer ? value->GetContainer() : nullptr;
  return container ? container->FindAny(step.id) : nullptr;
}

}  // namespace

// Ids from 0x1000 to 0x1FFF are coloured by their upper byte: 0x1534 masked with 0xFF00 is 0x1500
// and gets (64, 90, 96). Other groups in that range share the default of the switch. A null object
// gets the same grey as an id outside both known ranges.
Color WindowDebugClasses::GetClassColor(const BaseClass* object) {
  if (!object) return Tint(74, 74, 74);
  const std::int32_t id = object->GetClassId();
  if (id < 0x1000 || id > 0x1FFF) return id >= 0x4000 && id <= 0x4FFF ? Tint(64, 64, 64) : Tint(74, 74, 74);
  switch (id & 0xFF00) {
    case 0x1500: return Tint(64, 90, 96);
    case 0x1700: return Tint(64, 96, 90);
    case 0x1800: return Tint(96, 80, 64);
    case 0x1900: return Tint(64, 96, 80);
    case 0x1B00: return Tint(96, 64, 64);
    default: return Tint(96, 96, 64);
  }
}

// Joins the attribute's name, its id and its value. The result stays empty for an external
// container and for a container, vector or colour whose pointer is null; AddAttributeItem relies
// on this to leave out such containers. The icon is optional and is set even when the text is
// empty.
String WindowDebugClasses::GetValueText(std::int32_t classId, const Data& value, std::int32_t* icon) {
  String base = TableText(classId, value.GetId(), false) + String(u" - ") + Hex(value.GetId());
  if (value.GetKind() == DataKindArray) base = base + String(u" (ARRAY)");
  std::int32_t shown = kIconOther;
  String text;
  switch (value.GetKind()) {
    case DataKindBool:
      shown = kIconBool;
      text = base + String(value.GetBool() ? u" (True)" : u" (False)");
      break;
    case DataKindInt32:
      shown = kIconInteger;
      text = base + String(u" (") + Decimal(value.GetInt32()) + String(u")");
      break;
    case DataKindInt64:
      shown = kIconInteger;
      // An Int64 shows its low 32 bits read as a signed number: 4294967301, which is 2^32 + 5,
      // shows as 5.
      text = base + String(u" (") +
             Decimal(static_cast<std::int32_t>(static_cast<std::uint32_t>(value.GetInt64()))) + String(u")");
      break;
    case DataKindFloat32:
    case DataKindFloat64:
      shown = kIconFloat;
      text = base + String(u" (") +
             String::FromDouble(value.GetKind() == DataKindFloat32 ? value.GetFloat32() : value.GetFloat64(), 1, 2) +
             String(u")");
      break;
    case DataKindVector:
      shown = kIconVector;
      if (const Vector* v = value.GetVector()) text = base + Components(v->x, v->y, v->z, v->w);
      break;
    case DataKindColor:
      shown = kIconColor;
      if (const Color* c = value.GetColor()) text = base + Components(c->red, c->green, c->blue, c->alpha);
      break;
    case DataKindString: {
      const String* s = value.GetString();
      text = base + String(u" (") + (s ? *s : String()) + String(u")");
      break;
    }
    case DataKindContainer:
      // Leaves the text empty, which also keeps the tree from descending into a container held
      // elsewhere.
      if (value.IsExternal()) break;
      if (const DataContainer* inner = value.GetContainer())
        text = inner->GetName() + String(u" (") + Decimal(inner->GetMemorySize()) + String(u")");
      break;
    case DataKindArray:
      text = base;
      break;
    default:
      text = base + String(u" (") + value.GetKindName() + String(u")");
      break;
  }
  if (icon) *icon = shown;
  return text;
}

// The attributes come first because BuildDetailsPanel adds no fields when there is no value
// container.
WindowDebugClasses::WindowDebugClasses() : WindowDeveloper(kTitleString, 640, 540, -1, -1) {
  BuildAttributes();
  BuildControls();
  Open(1260, 800);
}

WindowDebugClasses::~WindowDebugClasses() {
  // The detail fields were built on the values and the template, so the controls go before either
  // is deleted.
  RemoveControls(true);
  delete values;
  delete attributes;
}

// If the template cannot be allocated, no value container is made; the methods that use it test
// for null and do nothing or give empty results. The wide bounds of the number fields leave room
// for the limits of other attributes, which are what these fields hold.
void WindowDebugClasses::BuildAttributes() {
  attributes = new (std::nothrow) AttributeTemplate(u"Undefined", -1);
  if (!attributes) return;
  for (std::int32_t id : kTextIds) attributes->AddString(id, kNone);
  for (std::int32_t id : kNumberIds) attributes->AddFloat(id, 0.0, -1e30, 1e30, 0.0, 0.0);
  values = attributes->CreateContainer();
}

// The dialog is only a local helper for adding fields; the controls themselves go below the
// details group. Fields appear in the order of the two id arrays.
void WindowDebugClasses::BuildDetailsPanel() {
  if (!values) return;
  Dialog dialog(this);
  dialog.SetData(values, attributes, kClassId);
  Control* texts = dialog.AddGroup(details, kDetailsRowId, 0);
  for (std::int32_t id : kTextIds) dialog.AddEdit(texts, id, 0, 0, true, true);
  Control* numbers = dialog.AddSection(details, kLimitsSectionId, &limitsCollapsed);
  for (std::int32_t id : kNumberIds) dialog.AddEdit(numbers, id, Dialog::kEditNumeric, 4, true, true);
}

void WindowDebugClasses::BuildControls() {
  objectsFrame = AddFrame(kObjectsFrameId);
  objectsList = AddList(objectsFrame, kObjectsListId, true);
  dependenciesFrame = AddFrame(kDependenciesFrameId);
  dependenciesList = AddList(dependenciesFrame, kDependenciesListId, true);
  attributesFrame = AddFrame(kAttributesFrameId);
  attributesTree = AddTree(attributesFrame, kAttributesTreeId);
  // The group has to exist before BuildDetailsPanel adds to it. Unlike the lists and the tree it
  // has no frame, so OnSize sets its rectangle directly.
  details = new ControlGroup(this);
  details->SetGroupKind(ControlGroup::kKindRoot);
  Place(details, kDetailsId, 100, 100, 0);
  BuildDetailsPanel();
  orderFrame = AddFrame(kOrderFrameId);
  orderList = AddList(orderFrame, kOrderListId, true);
}

// Looks the id up on each call instead of keeping a pointer, which would dangle once the object is
// deleted. The id is searched in whichever document is current now; a negative one means that no
// object is shown.
BaseClass* WindowDebugClasses::GetShownObject() const {
  ClassLibrary* objects = CurrentObjects();
  return objects && shownObject >= 0 ? objects->FindObject(shownObject) : nullptr;
}

// Reads back what ShowAttribute stored, not the document. Gives an empty string if the field is
// absent or holds no text.
String WindowDebugClasses::GetDetailText(std::int32_t id) const {
  const Data* value = values ? values->Find(id) : nullptr;
  const String* text = value ? value->GetString() : nullptr;
  return text ? *text : String();
}

// The counterpart for number fields, with 0 for an absent one.
double WindowDebugClasses::GetDetailNumber(std::int32_t id) const {
  const Data* value = values ? values->Find(id) : nullptr;
  return value ? value->GetFloat64() : 0.0;
}

void WindowDebugClasses::ShowObject(BaseClass* object) {
  // Must be set before the refills, since FillDependencies and FillAttributes find their object
  // through it.
  shownObject = object ? object->GetObjectId() : -1;
  Refill(dependenciesList);
  Refill(attributesTree);
  // The attribute shown so far belonged to the former object, so the detail fields are reset.
  ShowAttribute(-1, nullptr);
}

// A null value resets every field. Otherwise the texts come from the value and the string table,
// while the numbers come from the descriptor that the template of the class holds for this
// attribute id.
void WindowDebugClasses::ShowAttribute(std::int32_t classId, const Data* value) {
  if (!values) return;
  if (!value) {
    for (std::int32_t id : kTextIds) values->SetString(id, kNone);
    for (std::int32_t id : kNumberIds) values->SetFloat64(id, 0.0);
  } else {
    const std::int32_t attributeId = value->GetId();
    values->SetString(kAttributeIdText, Hex(attributeId));
    values->SetString(kAttributeText, TableText(classId, attributeId, false));
    values->SetString(kAttributeTooltip, TableText(classId, attributeId, true));
    values->SetString(kKindText, value->GetKindName());
    values->SetString(kSizeText, Decimal(value->GetMemorySize()));
    HashMap<AttributeTemplate>* templates = Services().GetTemplateRegistry();
    const AttributeTemplate* found = templates ? templates->Find(classId) : nullptr;
    if (const AttributeDescriptor* descriptor = found ? found->FindDescriptor(attributeId) : nullptr) {
      const double numbers[] = {descriptor->GetMinimum(),  descriptor->GetMaximum(),  descriptor->GetDragStep(),
                                descriptor->GetWheelStep(), descriptor->GetFloat4880(), descriptor->GetFloat4896(),
                                descriptor->GetFloat4912()};
      for (std::int32_t i = 0; i < 7; ++i) values->SetFloat64(kNumberIds[i], numbers[i]);
    }
  }
  Redraw(u"WindowDebugClasses::ShowAttribute", kRedrawAll);
}

// Existing columns are removed first, so that a repeated request does not add them twice. Controls
// not known here are left to the base class.
bool WindowDebugClasses::GetListColumns(Control* control) {
  if (control == objectsList) {
    objectsList->RemoveAllColumns();
    AddListColumn(objectsList, u"ID", 30);
    AddListColumn(objectsList, u"Class Name", 160);
    AddListColumn(objectsList, u"Class GUID", 160);
    AddListColumn(objectsList, u"Class Size", 80);
  } else if (control == dependenciesList) {
    dependenciesList->RemoveAllColumns();
    AddListColumn(dependenciesList, u"Class Name", 320);
    AddListColumn(dependenciesList, u"Weak Flag", 100);
  } else if (control == orderList) {
    orderList->RemoveAllColumns();
    AddListColumn(orderList, u"Class Name", 268);
  } else if (control == attributesTree) {
    attributesTree->DeleteColumns();
    AddTreeColumn(attributesTree, u"Class Data ", 420);
  } else {
    return Window::GetListColumns(control);
  }
  return true;
}

// Fills either the object list, in library order, or the evaluation order list, which shows names
// only. Null entries and tools are left out of both.
void WindowDebugClasses::FillObjects(ControlList* list, bool evaluationOrder) {
  // Emptied before the test for a document, so that without one a click finds no old id.
  if (!evaluationOrder) objectRows.Clear();
  ClassLibrary* objects = CurrentObjects();
  if (!objects) return;
  const ArrayPtr<BaseClass>& order = objects->GetEvaluationOrder();
  const std::int32_t count = evaluationOrder ? order.GetCount() : objects->GetObjectCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const BaseClass* object = evaluationOrder ? order[i] : objects->GetObject(i);
    if (!object || IsTool(object)) continue;
    if (evaluationOrder) {
      AddTextRow(list, GetClassColor(object), {object->GetName()});
      continue;
    }
    const DataContainer* container = object->GetAttributes();
    // Row numbers differ from library indexes because some objects are skipped: with ids 5, 6 and
    // 7, where 6 is a tool, row 1 stands for 7. This array turns the clicked row back into an id,
    // so it must grow in step with the rows.
    objectRows.Add(object->GetObjectId());
    AddTextRow(list, GetClassColor(object),
               {Decimal(object->GetObjectId()), object->GetName(), object->GetClassName(),
                Decimal(container ? container->GetMemorySize() : 0)});
  }
}

// Walks the dependencies and their flags side by side. If the flags run out first, the remaining
// dependencies count as not weak. A null dependency still gets a row, so the gap stays visible.
void WindowDebugClasses::FillDependencies() {
  const BaseClass* object = GetShownObject();
  if (!object) return;
  auto* flag = object->GetDependencyFlags().GetHead();
  for (auto* node = object->GetDependencies().GetHead(); node; node = node->next) {
    const bool weak = flag && flag->value != 0;
    if (flag) flag = flag->next;
    AddTextRow(dependenciesList, GetClassColor(node->item),
               {node->item ? node->item->GetName() : String(kNone), weak ? String(u"WEAK") : String()});
  }
}

// Adds the row of one value and, for containers and arrays, the rows below it. The last parameter
// must point to a Path, whose type is local to this source and so is passed untyped; it leads to
// the holder of the value, not to the value itself.
void WindowDebugClasses::AddAttributeItem(TreeItem* parent, std::int32_t classId, const Data& value,
                                          const void* where) {
  const Path& path = *static_cast<const Path*>(where);
  std::int32_t icon = kIconOther;
  String text = GetValueText(classId, value, &icon);
  // A container without text is external or empty of data, so neither it nor its members get rows.
  // Other kinds keep their row even when the text is empty.
  if (text.IsEmpty() && value.GetKind() == DataKindContainer) return;
  Path own;
  for (std::int32_t i = 0; i < path.GetCount(); ++i) own.Add(path[i]);
  // For member 0x2000 inside container member 0x1000 the path becomes {0x1000, -1}, {0x2000, -1}.
  own.Add(PathStep{value.GetId(), -1});
  auto* item = new (std::nothrow) AttributeItem(static_cast<String&&>(text), icon, classId, own);
  if (!item) return;
  // The tree takes the item over only when it is added; a refused one is still owned here and must
  // be deleted.
  if (!parent->AddChild(item)) {
    delete item;
    return;
  }
  if (value.GetKind() == DataKindContainer) {
    if (const DataContainer* inner = value.GetContainer()) AddContainerItems(item, *inner, &own);
    return;
  }
  if (value.GetKind() == DataKindArray) {
    const ArrayPtr<Data>* elements = value.GetArray();
    for (std::int32_t i = 0; elements && i < elements->GetCount(); ++i) {
      const Data* element = (*elements)[i];
      // Null elements get no row, yet the index still counts them, so i stays the true place in
      // the array.
      if (!element || element->GetKind() == DataKindNull) continue;
      own.Add(PathStep{0, i});
      AddAttributeItem(item, classId, *element, &own);
      own.RemoveAt(own.GetCount() - 1);
    }
    return;
  }
  // Reached only by values that are neither container nor array. FindItemValue refuses rows
  // without this mark, so selecting a container or array row resets the detail fields.
  item->standsForValue = true;
  item->SetTag(classId);
}

// Members are sorted by id, so the rows do not depend on the order in which the container hands
// them out.
void WindowDebugClasses::AddContainerItems(TreeItem* parent, const DataContainer& container, const void* where) {
  Array<Data*> members;
  if (!container.Collect(members)) return;
  QuickSort(members.GetItems(), members.GetCount(), [](const Data* a, const Data* b) { return a->GetId() < b->GetId(); });
  for (std::int32_t i = 0; i < members.GetCount(); ++i) {
    // The class id is that of the container directly holding the member, so members of a nested
    // container are named by their own class and not by the object's.
    if (members[i]) AddAttributeItem(parent, container.GetClassId(), *members[i], where);
  }
}

void WindowDebugClasses::FillAttributes() {
  BaseClass* object = GetShownObject();
  if (!object) return;
  // A plain tree item and not an AttributeItem, so FindItemValue gives null for it and selecting
  // it shows no attribute.
  auto* root = new (std::nothrow) TreeItem(object->GetName(), object->GetIconId(), false, true);
  if (!root) return;
  if (!attributesTree->GetRoot()->AddChild(root)) {
    delete root;
    return;
  }
  const Path top;
  if (const DataContainer* container = object->GetAttributes()) AddContainerItems(root, *container, &top);
}

// Follows the stored path through the object's present attributes. Gives null for a row that
// stands for no value, when the object is gone, or when a step no longer fits. The result points
// into the live object, so use it at once and do not keep it.
const Data* WindowDebugClasses::FindItemValue(const TreeItem* item) const {
  const auto* attribute = dynamic_cast<const AttributeItem*>(item);
  const BaseClass* object = GetShownObject();
  const DataContainer* container = object ? object->GetAttributes() : nullptr;
  if (!attribute || !attribute->standsForValue || !container || attribute->path.GetCount() == 0) return nullptr;
  // The first step is taken on the attribute container itself, because Step expects a Data; the
  // loop therefore starts at 1.
  const Data* value = container->FindAny(attribute->path[0].id);
  for (std::int32_t i = 1; value && i < attribute->path.GetCount(); ++i) value = Step(value, attribute->path[i]);
  return value;
}

bool WindowDebugClasses::GetListRows(Control* control) {
  if (control == objectsList) {
    FillObjects(objectsList, false);
  } else if (control == orderList) {
    FillObjects(orderList, true);
  } else if (control == dependenciesList) {
    FillDependencies();
  } else if (control == attributesTree) {
    FillAttributes();
  } else {
    return Window::GetListRows(control);
  }
  // The row count may have changed, so the control is laid out again after each fill.
  control->Relayout();
  return true;
}

void WindowDebugClasses::ControlNotifyAction(Control* control, const ListAction& action) {
  if (control == objectsList && action.code == ListNotification::kClick) {
    ClassLibrary* objects = CurrentObjects();
    const std::int32_t row = action.row;
    // A row outside the stored ids, or a missing document, leaves the object null, and ShowObject
    // then clears the dependent views.
    BaseClass* object = objects && row >= 0 && row < objectRows.GetCount() ? objects->FindObject(objectRows[row]) : nullptr;
    ShowObject(object);
    return;
  }
  if (control == attributesTree && action.code == TreeSelection::kSelectionChanged) {
    std::int32_t count = 0;
    const TreeItem* only = nullptr;
    // A lambda cannot call itself by name, so it receives itself as the first argument. It goes
    // below selected rows too, so that selections at any depth are counted.
    auto walk = [&](auto& self, const TreeItem* item) -> void {
      for (std::int32_t i = 0; i < item->GetChildCount(); ++i) {
        const TreeItem* child = item->GetChild(i);
        if (!child) continue;
        if (child->IsSelected()) {
          ++count;
          only = child;
        }
        self(self, child);
      }
    };
    walk(walk, attributesTree->GetRoot());
    // Details are shown for exactly one selected row. With two selected, the pointer holds the
    // last one found, but the count of 2 rules it out and the fields are reset.
    const auto* attribute = count == 1 ? dynamic_cast<const AttributeItem*>(only) : nullptr;
    const Data* value = attribute ? FindItemValue(attribute) : nullptr;
    ShowAttribute(value ? attribute->classId : -1, value);
  }
}

void WindowDebugClasses::OnMessage(std::int32_t id, std::int64_t parameter) {
  // The base class handles each message before this window lays out or repaints.
  Window::OnMessage(id, parameter);
  if (id == MESSAGE_UI_REBUILD) Relayout();
  if (id == MESSAGE_UI_UPDATE) Redraw(u"WindowDebugClasses::MessageHandler", 16);
}

void WindowDebugClasses::OnSize(std::int32_t width, std::int32_t height) {
  // The order list takes a fixed strip on the right and two equal columns share the rest. At a
  // width of 1260 a column is 470 wide: objects start at 0, attributes at 472 and the order list
  // at 944.
  const std::int32_t column = (width - 320) / 2;
  // PlaceFrame is given only a position and a width, so the height is set on the list itself. At a
  // height of 800 this list gets 500 and the dependencies frame starts at 530.
  if (objectsList) objectsList->SetHeight(height - 300);
  PlaceFrame(objectsFrame, 0, 0, column);
  if (dependenciesList) dependenciesList->SetHeight(240);
  PlaceFrame(dependenciesFrame, 0, height - 270, column);
  if (attributesTree) attributesTree->SetHeight(height - 300);
  PlaceFrame(attributesFrame, column + 2, 0, column);
  if (details) details->SetRect(column + 2, height - 264, column, 256);
  if (orderList) orderList->SetHeight(height - 30);
  PlaceFrame(orderFrame, width - 316, 0, 312);
  Window::OnSize(width, height);
}

}  // namespace QEL
