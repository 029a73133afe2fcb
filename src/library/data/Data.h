#pragma once
// One attribute value: a tagged variant of 23 kinds with an attribute id, an owner
// container, state flags and, for the animatable kinds, one track per scalar component.
// A value owns its payload unless it is external, and owns its tracks always. The Data
// record is the unit of every attribute file.
#include <cstddef>
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/CoreClass.h"
#include "library/core/String.h"
#include "library/data/IdTree.h"

namespace QEL {

class AnimationTrack;
class AttributeDescriptor;
class BaseClass;
class Bitmap;
struct Color;
class CustomData;
class DataContainer;
class DateTime;
class Link;
class MemoryStream;
struct MergeOptions;
class Poly;
struct Matrix;
struct PointFloat;
struct PointInt;
struct RectFloat;
struct RectInt;
struct SizeFloat;
struct SizeInt;
struct Vector;

enum DataKind : std::int32_t {
  DataKindNull = 0,
  DataKindBool = 1,
  DataKindInt32 = 2,
  DataKindInt64 = 3,
  DataKindFloat32 = 4,
  DataKindFloat64 = 5,
  DataKindPointInt = 6,
  DataKindSizeInt = 7,
  DataKindRectInt = 8,
  DataKindPointFloat = 9,
  DataKindSizeFloat = 10,
  DataKindRectFloat = 11,
  DataKindPoly = 12,
  DataKindVector = 13,
  DataKindColor = 14,
  DataKindMatrix = 15,
  DataKindDateTime = 16,
  DataKindString = 17,
  DataKindBitmap = 18,
  DataKindLink = 19,
  DataKindContainer = 20,
  DataKindArray = 21,
  DataKindCustom = 22,
};

class Data : public CoreClass {
 public:
  static constexpr std::int32_t kFlagSelected = 0x01;
  static constexpr std::int32_t kFlagState96 = 0x02;
  static constexpr std::int32_t kFlagState112 = 0x04;
  static constexpr std::int32_t kFlagAnimationStale = 0x10;
  static constexpr std::int32_t kFlagAnimated = 0x20;
  // Key-frame queries without a previous or next key.
  static constexpr std::int32_t kNoPreviousKey = -100000000;
  static constexpr std::int32_t kNoNextKey = 100000000;
  // Values nested deeper than this (containers, arrays, links, custom data) are refused by
  // the reader, so that a crafted record cannot exhaust the stack.
  static constexpr std::int32_t kMaxReadDepth = 64;
  // Records up to this size (points, sizes, rectangles, vectors, colours, the text
  // object) are kept in the value rather than allocated.
  static constexpr std::size_t kRecordBytes = 32;

  // A String value holding the empty text, animation state stale.
  Data();
  Data(const Data& source);
  explicit Data(bool value);
  explicit Data(std::int32_t value);
  explicit Data(double value);
  explicit Data(const Vector& value);
  explicit Data(const Color& value);
  explicit Data(const Matrix& value);
  explicit Data(const String& value);
  // These take the object (null allowed for a Bitmap or Custom value).
  explicit Data(Bitmap* value);
  explicit Data(ArrayPtr<Data>* value);
  explicit Data(DataContainer* value);
  explicit Data(CustomData* value);
  Data& operator=(const Data&) = delete;
  ~Data() override;

  // Null when the copy fails.
  static Data* CreateCopy(const Data& source);
  // A new value of kind Null, id -1; null when it cannot be allocated.
  static Data* CreateNull();
  // The same, made in the caller's storage of sizeof(Data) bytes, which the caller frees
  // after destroying the value in place.
  static Data* CreateNullAt(void* storage);

  String GetClassName() const override;

  // Value operations.
  bool CopyFrom(const Data& source);
  // Takes only the source's kind and payload: id, flags, owner and above all the tracks
  // stay, so an animated value keeps its keys. A record of the same kind is overwritten
  // where it is (an external one too); anything else becomes this value's own copy.
  bool AssignValue(const Data& source);
  // Nothing for an external value; else frees the payload and leaves kind Null.
  void Clear();
  // The setters clear the value first unless it already has the kind (record kinds are
  // then overwritten in place); false, with kind Null, when allocation fails. The pointer
  // setters take the object.
  void SetBool(bool value);
  void SetInt32(std::int32_t value);
  void SetInt64(std::int64_t value);
  void SetFloat32(float value);
  void SetFloat64(double value);
  bool SetPointInt(const PointInt& value);
  bool SetSizeInt(const SizeInt& value);
  bool SetRectInt(const RectInt& value);
  bool SetPointFloat(const PointFloat& value);
  bool SetSizeFloat(const SizeFloat& value);
  bool SetRectFloat(const RectFloat& value);
  bool SetPoly(const Poly& value);
  bool SetVector(const Vector& value);
  bool SetColor(const Color& value);
  bool SetMatrix(const Matrix& value);
  bool SetString(const String& value);
  void SetDateTime(DateTime* value);
  void SetBitmap(Bitmap* value);
  // Takes the bitmap and hands back the one this value owned (null when it held another
  // kind or an external one), so that a large image is freed wherever the caller likes.
  Bitmap* ExchangeBitmap(Bitmap* value);
  void SetLink(Link* value);
  // The container's owner becomes this value; nothing when it already holds it.
  void SetContainer(DataContainer* value);
  void SetArray(ArrayPtr<Data>* value);
  // Nothing when it already holds this very object.
  void SetCustomData(CustomData* value);

  // Typed reads: false, 0, 0.0 or null for a value of another kind.
  bool GetBool() const;
  std::int32_t GetInt32() const;
  std::int64_t GetInt64() const;
  float GetFloat32() const;
  double GetFloat64() const;
  PointInt* GetPointInt() const;
  SizeInt* GetSizeInt() const;
  RectInt* GetRectInt() const;
  PointFloat* GetPointFloat() const;
  SizeFloat* GetSizeFloat() const;
  RectFloat* GetRectFloat() const;
  Poly* GetPoly() const;
  Vector* GetVector() const;
  Color* GetColor() const;
  Matrix* GetMatrix() const;
  DateTime* GetDateTime() const;
  String* GetString() const;
  Bitmap* GetBitmap() const;
  Link* GetLink() const;
  DataContainer* GetContainer() const;
  ArrayPtr<Data>* GetArray() const;
  CustomData* GetCustomData() const;

  static String GetKindName(std::int32_t kind);
  String GetKindName() const { return GetKindName(kind); }
  // The value object and what it owns, in bytes.
  std::int64_t GetMemorySize() const;

  // Records. A Bitmap or Custom value without object writes a marker (0 in place of the
  // bitmap version or the class id) that reads back as a value without object; any other
  // kind that lost its object is written as Null, and Write returns false.
  bool Write(MemoryStream& stream) const;
  bool Read(MemoryStream& stream);

  // Animation; recursive through Link, Container and Array values.
  bool IsAnimatable() const;
  bool IsAnimated();
  bool HasKeyAt(std::int32_t frame) const;
  void ClearKeys();
  void Evaluate(double frame);
  void AddKey(std::int32_t frame, bool append);
  void DeleteKey(std::int32_t frame);
  std::int32_t GetPreviousKeyFrame(std::int32_t frame) const;
  std::int32_t GetNextKeyFrame(std::int32_t frame) const;
  void MarkAnimationStale();
  AnimationTrack* GetTrack(std::int32_t index) const;
  std::int32_t GetTrackCount() const { return tracks.GetCount(); }
  ArrayPtr<AnimationTrack>& GetTracks() { return tracks; }
  void CreateTracks(const AttributeDescriptor& descriptor);
  void BindTracks();

  // Animation-editor flags.
  void Select();
  void Deselect();
  void ClearState112Flag();

  // Structure and links. A merge's id table translates old object ids; ids outside it
  // become -1. Without a merge objects keep their ids.
  void ConformTo(const Data* reference);
  void UpdateLinks(BaseClass* owner, const MergeOptions* merge);
  // The kinds UpdateLinks does anything for: links, and the kinds that can hold them or
  // object ids.
  static bool MayHoldLinks(std::int32_t kind) {
    return kind == DataKindLink || kind == DataKindContainer || kind == DataKindArray || kind == DataKindCustom;
  }

  std::int32_t GetKind() const { return kind; }
  std::int32_t GetId() const { return id; }
  void SetId(std::int32_t newId) { id = newId; }
  DataContainer* GetOwner() const { return owner; }
  void SetOwner(DataContainer* container) { owner = container; }
  bool IsExternal() const { return external == 1; }
  void SetExternal(bool value) { external = value ? 1 : 0; }
  bool IsPersistent() const { return persistent != 0; }
  void SetPersistent(bool value) { persistent = value ? 1 : 0; }
  std::int32_t GetFlags() const { return flags; }
  void SetFlags(std::int32_t value) { flags = value; }
  bool IsNull() const { return kind == DataKindNull; }
  // The node that links this value into a container's tree; only the tree touches it.
  IdTreeNode<Data>* GetTreeNode() { return &treeNode; }

 private:
  union Payload {
    bool boolValue;
    std::int32_t int32Value;
    std::int64_t int64Value;
    float float32Value;
    double float64Value;
    void* object;
  };

  // Version to flags of a value without tracks, the common case, in one bounds check;
  // false, with nothing read, for any other value.
  static constexpr std::int64_t kPlainHeadBytes = 4 + 4 + 4 + 1 + 1 + 4 + 4 + 4;
  bool ReadPlainHead(MemoryStream& stream);
  bool ReadPayload(MemoryStream& stream);
  bool WritePayload(MemoryStream& stream) const;
  bool CopyPayload(const Data& source);
  void* Object() const { return kind >= DataKindPointInt && kind <= DataKindCustom ? payload.object : nullptr; }
  template <typename Visit>
  void ForEachNested(Visit visit) const;
  // Before the value takes the kind: its container keeps its values of the kinds that can
  // hold links, so one that newly takes such a kind makes it look again.
  void NoteLinkKind(std::int32_t newKind) const;

  // Ordered so that the value fits the allocator's smallest-chunk lists: kind takes the
  // base's tail padding, the two bytes the node's.
  std::int32_t kind = DataKindNull;
  std::int32_t id = -1;
  std::int32_t flags = 0;
  DataContainer* owner = nullptr;
  ArrayPtr<AnimationTrack> tracks;
  Payload payload{};
  alignas(8) unsigned char record[kRecordBytes];
  [[no_unique_address]] IdTreeNode<Data> treeNode;
  std::uint8_t external = 0;
  std::uint8_t persistent = 1;
};

// Track array record: int32 capacity, int32 count, per slot uint8 1 and a track record or
// uint8 0.
bool WriteTracks(const ArrayPtr<AnimationTrack>& tracks, MemoryStream& stream);
bool ReadTracks(ArrayPtr<AnimationTrack>& tracks, MemoryStream& stream);
bool CopyTracks(ArrayPtr<AnimationTrack>& tracks, const ArrayPtr<AnimationTrack>& source);
// Array payload record: int32 capacity, int32 count, per slot uint8 1 and a Data record or
// uint8 0.
bool WriteDataArray(const ArrayPtr<Data>& items, MemoryStream& stream);
bool ReadDataArray(ArrayPtr<Data>& items, MemoryStream& stream);
bool CopyDataArray(ArrayPtr<Data>& items, const ArrayPtr<Data>& source);
// Deletes the item and closes the gap; false outside 0..count-1.
bool RemoveDataArrayItem(ArrayPtr<Data>& items, std::int32_t index);
// Ascending ids, null items last; the order of equal ids is not fixed.
void SortDataById(ArrayPtr<Data>& items);

}  // namespace QEL
