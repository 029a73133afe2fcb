#pragma once
// An attribute set: the values of one object keyed by attribute id, with a name and a
// class id. Its record is the body of every attribute file; values are written in the
// post-order of the tree, so the insertion order decides the byte order.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"
#include "library/data/Data.h"
#include "library/data/IdTree.h"

namespace QEL {

class BaseClass;
class Bitmap;
class CustomData;
class DateTime;
class Link;
class MemoryStream;
struct Color;
struct Matrix;
struct Vector;

class DataContainer {
 public:
  static constexpr std::int32_t kFlagAnimationStale = 0x10;
  static constexpr std::int32_t kFlagAnimated = 0x20;
  static constexpr std::int32_t kDateTimeId = 0x4010;
  static constexpr std::int32_t kListStringId = 0x1800;
  static constexpr std::int32_t kMoveItemId = 0x2010;

  DataContainer(String name, std::int32_t classId);
  DataContainer(const DataContainer& source);
  // Reads a record into an empty container; the read's result is not kept.
  explicit DataContainer(MemoryStream& stream);
  DataContainer& operator=(const DataContainer&) = delete;
  ~DataContainer();

  bool CopyFrom(const DataContainer& source);
  // The same ids with the same kinds, nested containers included.
  bool HasSameShape(const DataContainer& other) const;
  // Restores the source's values keeping every value object, so that whatever points at
  // them stays valid; true when it could. A source of another shape is copied whole
  // (CopyFrom) and the answer is false: every pointer into this container is then stale.
  bool RestoreFrom(const DataContainer& source);
  // Null when it cannot be allocated or copied.
  DataContainer* Clone() const;

  // Record: int32 version 1, int32 count, count Data records, the name, int32 class id.
  bool Write(MemoryStream& stream) const;
  // False when a field or any value is short or unreadable; the container then holds the
  // values read before the fault.
  bool Read(MemoryStream& stream);

  String GetName() const { return name; }
  std::int32_t GetClassId() const { return classId; }
  void SetClassId(std::int32_t id) { classId = id; }
  std::int64_t GetMemorySize() const;
  // A Null value counts as absent.
  Data* Find(std::int32_t id) const;
  // The first value under the id whatever its kind (Null too), or null.
  Data* FindAny(std::int32_t id) const;
  // Inserts a value whose owner and id the caller has set; false for null or a value
  // already in the tree.
  bool Insert(Data* value);
  // Room in one allocation, as a read takes, for the values an empty container is about to
  // be given by its setters, so that a new object's values lie together however the heap
  // was left; values beyond the room are allocated one by one. Nothing for a container
  // that holds values already.
  void ReserveValues(std::int32_t count);
  // The values in post-order (borrowed); false when the array cannot be allocated.
  bool Collect(Array<Data*>& out) const;
  std::int32_t GetTreeCount() const { return entries.GetCount(); }
  const IdTree<Data>& GetEntries() const { return entries; }

  // Setters: change the value under the id in place (a Null one too), or insert a new one.
  // A negative id stores nothing and returns false.
  bool SetData(std::int32_t id, const Data& source);
  bool SetBool(std::int32_t id, bool value);
  bool SetInt32(std::int32_t id, std::int32_t value);
  bool SetFloat64(std::int32_t id, double value);
  bool SetVector(std::int32_t id, const Vector& value);
  bool SetColor(std::int32_t id, const Color& value);
  bool SetMatrix(std::int32_t id, const Matrix& value);
  bool SetString(std::int32_t id, const String& value);
  // These take the object, also when they fail.
  bool SetDateTime(DateTime* value);
  bool SetBitmap(std::int32_t id, Bitmap* value);
  bool SetLink(std::int32_t id, Link* value);
  bool SetContainer(std::int32_t id, DataContainer* value);
  bool SetArray(std::int32_t id, ArrayPtr<Data>* value);
  bool SetCustomData(std::int32_t id, CustomData* value);

  // Getters: zero defaults for a missing value and for one of another kind.
  bool GetBool(std::int32_t id) const;
  std::int32_t GetInt32(std::int32_t id) const;
  double GetFloat64(std::int32_t id) const;
  const Vector& GetVector(std::int32_t id) const;
  const Color& GetColor(std::int32_t id) const;
  const Matrix& GetMatrix(std::int32_t id) const;
  const String& GetString(std::int32_t id) const;
  DateTime* GetDateTime() const;
  Bitmap* GetBitmap(std::int32_t id) const;
  Link* GetLink(std::int32_t id) const;
  DataContainer* GetContainer(std::int32_t id) const;
  ArrayPtr<Data>* GetArray(std::int32_t id) const;
  CustomData* GetCustomData(std::int32_t id) const;
  std::int32_t GetArrayCount(std::int32_t id) const;
  Data* GetArrayItem(std::int32_t id, std::int32_t index) const;
  Link* GetArrayItemLink(std::int32_t id, std::int32_t index) const;
  String GetListString(std::int32_t index) const;

  // Array editing.
  Data* GetOrAddArrayItem(std::int32_t id, std::int32_t index);
  bool SetArrayItemContainer(std::int32_t id, std::int32_t index, DataContainer* value);
  void SwapArrayItems(std::int32_t id, std::int32_t i, std::int32_t j);
  void MoveItem2010(std::int32_t from, std::int32_t to);

  // Flags of every value.
  void SelectAll();
  void DeselectAll();
  void SetState96Flags();
  void ClearState96Flags();
  void ClearState112Flags();

  // External and persistent bytes; a missing id gets a Null value carrying the byte.
  bool SetExternal(std::int32_t id);
  bool SetPersistent(std::int32_t id, bool value);

  // Animation over all values.
  bool IsAnimatable() const;
  bool IsAnimated();
  bool HasKeyAt(std::int32_t frame) const;
  void Evaluate(double frame);
  void ClearKeys();
  void AddKey(std::int32_t frame, bool append);
  void DeleteKey(std::int32_t frame);
  std::int32_t GetPreviousKeyFrame(std::int32_t frame) const;
  std::int32_t GetNextKeyFrame(std::int32_t frame) const;
  void MarkAnimationStale();

  // Makes this container match the reference: missing ids are added, ids the reference
  // lacks or holds with another kind become Null, nested containers conform recursively.
  void ConformTo(const DataContainer* reference);
  void UpdateLinks(BaseClass* owner, const MergeOptions* merge);
  // The values UpdateLinks visits are remembered until the tree changes; a value that takes
  // a kind that can hold links makes its container forget them.
  void ForgetLinkValues() { linkValueCount = kLinkValuesUnknown; }

  Data* GetOwner() const { return owner; }
  void SetOwner(Data* value) { owner = value; }
  std::int32_t GetFlags() const { return flags; }
  void SetFlags(std::int32_t value) { flags = value; }

 private:
  // The value to change under the id: the first found (a Null one is reused) or a new one
  // inserted; null for a negative id or when allocation fails.
  Data* Slot(std::int32_t id);
  template <typename Visit>
  void ForEachValue(Visit visit) const;
  // A new Null value for Read, in the read's block while it has room.
  Data* CreateReadValue();
  // Destroys a value of this container: in place when it lives in the read's block.
  void DisposeValue(Data* value);
  // Deletes every value and frees the read's block.
  void DeleteValues();
  void NoteLinkValue(Data* value);
  bool ConformSorted(const DataContainer& reference);
  // A copy of a reference's value under its id, for the conform steps.
  void InsertCopy(const Data& source, std::int32_t id);

  // Every object walks its attribute tree on every re-sort and almost every value is a
  // plain one, so the few values of the kinds that can hold links are kept in post-order;
  // a container with more of them walks all its values.
  static constexpr std::int32_t kLinkSlots = 6;
  static constexpr std::int8_t kLinkValuesUnknown = -1;
  static constexpr std::int8_t kLinkValuesMany = kLinkSlots + 1;

  Data* owner = nullptr;
  IdTree<Data> entries;
  // The values of the last Read (or those ReserveValues made room for) in one allocation,
  // sized by the record's count, so that the cost of reading does not grow with the state
  // of the heap.
  void* readBlock = nullptr;
  std::int32_t readBlockCapacity = 0;
  std::int32_t readBlockUsed = 0;
  String name;
  std::int32_t classId = -1;
  std::int32_t flags = kFlagAnimationStale;
  std::int8_t linkValueCount = kLinkValuesUnknown;
  Data* linkValues[kLinkSlots] = {};
};

}  // namespace QEL
