/*
 * Implements a value whose kind is chosen at run time: scalars sit in the payload itself, while
 * records, bitmaps, links, containers, arrays and custom data are reached through a pointer. The
 * kind decides how the payload is read and freed, so a change first clears the old payload, then
 * stores the new one and its kind. Animation tracks hold addresses inside that storage and are
 * rebound when it moves. Containers and arrays nest further values, so key, selection and link
 * calls recurse through them, while stale animation marks travel upwards through the owners. A
 * payload marked external belongs to someone else and is not freed here.
 */
#include "library/data/Data.h"

#include <new>

#include "library/core/Color.h"
#include "library/core/DateTime.h"
#include "library/core/Matrix.h"
#include "library/core/MemoryStream.h"
#include "library/core/Poly.h"
#include "library/core/QuickSort.h"
#include "library/core/Rect.h"
#include "library/core/Vector.h"
#include "library/data/AnimationTrack.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/CustomData.h"
#include "library/data/DataContainer.h"
#include "library/data/DataStorage.h"
#include "library/data/Link.h"
#include "library/data/LinkRegistry.h"
#include "library/image/Bitmap.h"

namespace QEL {

using DataStorage::DisposeRecord;
using DataStorage::HasOwnTracks;
using DataStorage::IsScalarKind;
using DataStorage::MakeRecord;
using DataStorage::MayHoldNoObject;

namespace {

// The cast is unchecked: the caller must have matched T to the kind, and source must not be null.
template <typename T>
T* CopyOf(const void* source, void* storage) {
  return MakeRecord<T>(storage, *static_cast<const T*>(source));
}

// The object arrives as an untyped pointer, so the kind must be the one it was stored under; a
// different kind would run the wrong destructor. Clear therefore calls this before it resets the
// kind.
void DeleteObject(std::int32_t kind, void* object) {
  if (!object) return;
  switch (kind) {
    case DataKindPointInt: DisposeRecord<PointInt>(object); break;
    case DataKindSizeInt: DisposeRecord<SizeInt>(object); break;
    case DataKindRectInt: DisposeRecord<RectInt>(object); break;
    case DataKindPointFloat: DisposeRecord<PointFloat>(object); break;
    case DataKindSizeFloat: DisposeRecord<SizeFloat>(object); break;
    case DataKindRectFloat: DisposeRecord<RectFloat>(object); break;
    case DataKindPoly: DisposeRecord<Poly>(object); break;
    case DataKindVector: DisposeRecord<Vector>(object); break;
    case DataKindColor: DisposeRecord<Color>(object); break;
    case DataKindMatrix: DisposeRecord<Matrix>(object); break;
    case DataKindDateTime: DisposeRecord<DateTime>(object); break;
    case DataKindString: DisposeRecord<String>(object); break;
    case DataKindBitmap: DisposeRecord<Bitmap>(object); break;
    case DataKindLink: DisposeRecord<Link>(object); break;
    case DataKindContainer: DisposeRecord<DataContainer>(object); break;
    case DataKindArray: DisposeRecord<ArrayPtr<Data>>(object); break;
    case DataKindCustom: DisposeRecord<CustomData>(object); break;
    default: break;
  }
}

}  // namespace

// A default value is an empty String, not Null. It starts with the stale flag set, so the first
// IsAnimated call works out its answer instead of trusting the cached bit.
Data::Data() {
  kind = DataKindString;
  payload.object = MakeRecord<String>(record);
  flags = kFlagAnimationStale;
}

// A constructor cannot hand back CopyFrom's result, so a payload that could not be copied shows
// only as kind Null. CreateCopy is the way to see the failure.
Data::Data(const Data& source) : CoreClass() { CopyFrom(source); }

Data::Data(bool value) { SetBool(value); }
Data::Data(std::int32_t value) { SetInt32(value); }
Data::Data(double value) { SetFloat64(value); }
Data::Data(const Vector& value) { SetVector(value); }
Data::Data(const Color& value) { SetColor(value); }
Data::Data(const Matrix& value) { SetMatrix(value); }
Data::Data(const String& value) { SetString(value); }
// The pointer constructors from here on adopt the object rather than copy it: Clear, and so the
// destructor, deletes it later. The caller must not delete it as well.
Data::Data(Bitmap* value) { SetBitmap(value); }
Data::Data(ArrayPtr<Data>* value) { SetArray(value); }
Data::Data(DataContainer* value) { SetContainer(value); }
Data::Data(CustomData* value) { SetCustomData(value); }

Data::~Data() { Clear(); }

// All or nothing: when the payload cannot be copied, the half-made value is deleted and null is
// returned. The caller owns the result.
Data* Data::CreateCopy(const Data& source) {
  Data* copy = CreateNull();
  if (!copy) return nullptr;
  if (!copy->CopyFrom(source)) {
    delete copy;
    return nullptr;
  }
  return copy;
}

// Built through the bool constructor because the default one would create a String record that
// setting the kind to Null would then strand. A bool payload owns nothing, so the kind can simply
// be overwritten.
Data* Data::CreateNull() {
  Data* value = new (std::nothrow) Data(false);
  if (value) value->kind = DataKindNull;
  return value;
}

// Constructs into memory the caller provides, which must be large enough and aligned for a Data.
// Such a value must be ended by an explicit destructor call, not by delete.
Data* Data::CreateNullAt(void* storage) {
  Data* value = new (storage) Data(false);
  value->kind = DataKindNull;
  return value;
}

String Data::GetClassName() const { return u"Data"; }

// Replaces the whole value, including id, flags, tracks and the external and persistent marks;
// AssignValue replaces the value alone. The owner is not copied, since the copy may live in
// another container.
bool Data::CopyFrom(const Data& source) {
  if (&source == this) return true;
  // Must come before Clear, which resets the kind that NoteLinkKind compares with the new one.
  NoteLinkKind(source.kind);
  Clear();
  kind = source.kind;
  id = source.id;
  external = source.external;
  persistent = source.persistent;
  CopyTracks(tracks, source.tracks);
  flags = source.flags;
  // Drops the bare pointer before CopyPayload runs, so that a failed copy does not leave an old
  // object behind under the new kind.
  payload.object = nullptr;
  if (external == 1) {
    // The copy has no payload: its tracks must not keep driving the source's.
    for (std::int32_t i = 0; i < tracks.GetCount(); ++i) {
      if (tracks[i]) tracks[i]->SetTarget(nullptr);
    }
    return true;
  }
  const bool copied = CopyPayload(source);
  // The copied tracks have to drive this value's payload and not the source's. This also runs
  // after a failed copy, where kind Null makes it unbind every track.
  BindTracks();
  return copied;
}

namespace {

template <typename T>
bool AssignRecord(void* to, const void* from) {
  *static_cast<T*>(to) = *static_cast<const T*>(from);
  return true;
}

// False where the kind has no record that can simply be overwritten.
bool AssignSameKind(std::int32_t kind, void* to, const void* from) {
  // Kinds missing here, such as Poly, DateTime, Bitmap and the nesting ones, make AssignValue take
  // the long way through Clear and CopyPayload.
  switch (kind) {
    case DataKindPointInt: return AssignRecord<PointInt>(to, from);
    case DataKindSizeInt: return AssignRecord<SizeInt>(to, from);
    case DataKindRectInt: return AssignRecord<RectInt>(to, from);
    case DataKindPointFloat: return AssignRecord<PointFloat>(to, from);
    case DataKindSizeFloat: return AssignRecord<SizeFloat>(to, from);
    case DataKindRectFloat: return AssignRecord<RectFloat>(to, from);
    case DataKindVector: return AssignRecord<Vector>(to, from);
    case DataKindColor: return AssignRecord<Color>(to, from);
    case DataKindMatrix: return AssignRecord<Matrix>(to, from);
    case DataKindString: return AssignRecord<String>(to, from);
    default: return false;
  }
}

}  // namespace

// Takes over the source's kind and payload but keeps this value's id, flags, persistent mark and
// tracks. It tries the cheapest way first: copy a scalar, then overwrite a record in place, then
// clear and rebuild.
bool Data::AssignValue(const Data& source) {
  if (&source == this) return true;
  MarkAnimationStale();
  if (source.kind == kind && IsScalarKind(kind)) {
    payload = source.payload;
    return true;
  }
  void* object = Object();
  const void* from = source.Object();
  // Overwriting in place keeps the record at its address, so tracks bound to a vector's x, y and z
  // stay valid and BindTracks is not needed on this path.
  if (source.kind == kind && object && from && AssignSameKind(kind, object, from)) return true;
  NoteLinkKind(source.kind);
  Clear();
  // The copy is this value's own; left external, nothing would ever free it.
  external = 0;
  kind = source.kind;
  payload.object = nullptr;
  const bool copied = CopyPayload(source);
  BindTracks();
  return copied;
}

// Expects kind to be the source's already and payload.object to be null, as both callers arrange.
// On failure it sets the kind to Null, so a caller never sees a kind that promises an object it
// could not get.
bool Data::CopyPayload(const Data& source) {
  if (IsScalarKind(kind)) {
    payload = source.payload;
    return true;
  }
  const void* from = source.Object();
  // Kinds outside the object range, such as Null, have nothing more to copy, and that counts as
  // success.
  if (kind < DataKindPointInt || kind > DataKindCustom) return true;
  if (!from) {
    // An absent object is a valid result for kinds that may be empty, and for any source not
    // marked persistent: the copy keeps the kind with a null payload. Only a persistent source of
    // another kind fails here.
    if (MayHoldNoObject(kind) || source.persistent == 0) return true;
    kind = DataKindNull;
    return false;
  }
  void* copy = nullptr;
  switch (kind) {
    case DataKindPointInt: copy = CopyOf<PointInt>(from, record); break;
    case DataKindSizeInt: copy = CopyOf<SizeInt>(from, record); break;
    case DataKindRectInt: copy = CopyOf<RectInt>(from, record); break;
    case DataKindPointFloat: copy = CopyOf<PointFloat>(from, record); break;
    case DataKindSizeFloat: copy = CopyOf<SizeFloat>(from, record); break;
    case DataKindRectFloat: copy = CopyOf<RectFloat>(from, record); break;
    case DataKindPoly: copy = CopyOf<Poly>(from, record); break;
    case DataKindVector: copy = CopyOf<Vector>(from, record); break;
    case DataKindColor: copy = CopyOf<Color>(from, record); break;
    case DataKindMatrix: copy = CopyOf<Matrix>(from, record); break;
    case DataKindDateTime: copy = CopyOf<DateTime>(from, record); break;
    case DataKindString: copy = CopyOf<String>(from, record); break;
    case DataKindBitmap: copy = CopyOf<Bitmap>(from, record); break;
    case DataKindLink: copy = static_cast<const Link*>(from)->Clone(); break;
    case DataKindContainer: {
      DataContainer* container = static_cast<const DataContainer*>(from)->Clone();
      // The clone must point back to this value, because MarkAnimationStale climbs from a
      // container to its holder through that owner.
      if (container) container->SetOwner(this);
      copy = container;
      break;
    }
    case DataKindArray: {
      auto* items = new (std::nothrow) ArrayPtr<Data>;
      // CopyDataArray empties its target when it fails, so only the array object itself is left to
      // delete.
      if (items && !CopyDataArray(*items, *static_cast<const ArrayPtr<Data>*>(from))) {
        delete items;
        items = nullptr;
      }
      copy = items;
      break;
    }
    case DataKindCustom: copy = static_cast<const CustomData*>(from)->Clone(); break;
    default: break;
  }
  if (!copy) {
    kind = DataKindNull;
    return false;
  }
  payload.object = copy;
  return true;
}

// Frees the payload and leaves the value Null, while id, flags and tracks stay. Tracks may still
// hold addresses in the freed storage, so a caller that stores something new has to rebind them.
void Data::Clear() {
  // An external payload is left entirely alone: kind and pointer keep their values too, so after
  // this return the value is not necessarily Null.
  if (external == 1) return;
  if (kind >= DataKindPointInt && kind <= DataKindCustom) {
    void* object = payload.object;
    // Detached before deletion, so nothing that runs during the destructor can reach the dying
    // object through this value.
    payload.object = nullptr;
    DeleteObject(kind, object);
  }
  kind = DataKindNull;
}

void Data::SetBool(bool value) {
  Clear();
  kind = DataKindBool;
  // Clears the full eight bytes before writing the narrower member, so no remains of the previous
  // payload stay beside it. SetInt32(-1) on a little-endian machine thus leaves int64Value at
  // 4294967295, not at a mix with older bits.
  payload.int64Value = 0;
  payload.boolValue = value;
  BindTracks();
}

void Data::SetInt32(std::int32_t value) {
  Clear();
  kind = DataKindInt32;
  payload.int64Value = 0;
  payload.int32Value = value;
  BindTracks();
}

void Data::SetInt64(std::int64_t value) {
  Clear();
  kind = DataKindInt64;
  payload.int64Value = value;
  BindTracks();
}

void Data::SetFloat32(float value) {
  Clear();
  kind = DataKindFloat32;
  payload.int64Value = 0;
  payload.float32Value = value;
  BindTracks();
}

void Data::SetFloat64(double value) {
  Clear();
  kind = DataKindFloat64;
  payload.float64Value = value;
  BindTracks();
}

namespace {

// Overwrites the record of a value that already has the kind, or makes a new one.
template <typename T>
bool StoreRecord(Data& data, std::int32_t wanted, std::int32_t kind, void*& object, void* storage, const T& value) {
  // The kind is a copy taken at the call, while object refers to the payload pointer itself.
  // Reusing the record avoids an allocation and keeps its address, which tracks may hold.
  if (kind == wanted && object) {
    *static_cast<T*>(object) = value;
    return true;
  }
  data.Clear();
  // A value whose payload was another's (an external one, as records may mark it) owns
  // the record made for it: left external, nothing would ever free it.
  data.SetExternal(false);
  object = MakeRecord<T>(storage, value);
  return object != nullptr;
}

}  // namespace

// Clear inside StoreRecord sets the member kind to Null, so the macro writes the kind only
// afterwards, and only if a record exists. BindTracks runs either way: it aims vector and colour
// tracks at the new record, or unbinds them after a failure.
#define QEL_DATA_RECORD_SETTER(Name, Type, Kind)                                  \
  bool Data::Name(const Type& value) {                                            \
    const bool stored = StoreRecord<Type>(*this, Kind, kind, payload.object, record, value); \
    kind = stored ? Kind : DataKindNull;                                          \
    BindTracks();                                                                 \
    return stored;                                                                \
  }

QEL_DATA_RECORD_SETTER(SetPointInt, PointInt, DataKindPointInt)
QEL_DATA_RECORD_SETTER(SetSizeInt, SizeInt, DataKindSizeInt)
QEL_DATA_RECORD_SETTER(SetRectInt, RectInt, DataKindRectInt)
QEL_DATA_RECORD_SETTER(SetPointFloat, PointFloat, DataKindPointFloat)
QEL_DATA_RECORD_SETTER(SetSizeFloat, SizeFloat, DataKindSizeFloat)
QEL_DATA_RECORD_SETTER(SetRectFloat, RectFloat, DataKindRectFloat)
QEL_DATA_RECORD_SETTER(SetVector, Vector, DataKindVector)
QEL_DATA_RECORD_SETTER(SetColor, Color, DataKindColor)
QEL_DATA_RECORD_SETTER(SetMatrix, Matrix, DataKindMatrix)
QEL_DATA_RECORD_SETTER(SetString, String, DataKindString)

#undef QEL_DATA_RECORD_SETTER

bool Data::SetPoly(const Poly& value) {
  // Copied before Clear because value may be the very polygon this value holds, which Clear would
  // delete.
  Poly* copy = new (std::nothrow) Poly(value);
  Clear();
  external = 0;  // the copy is this value's own, as the records are
  payload.object = copy;
  kind = copy ? DataKindPoly : DataKindNull;
  return copy != nullptr;
}

void Data::SetDateTime(DateTime* value) {
  // Storing the pointer already held must do nothing; otherwise Clear would delete the object that
  // is about to be kept. The other pointer setters below start with the same test.
  if (kind == DataKindDateTime && payload.object == value) return;
  Clear();
  kind = DataKindDateTime;
  payload.object = value;
  MarkAnimationStale();
}

// Takes ownership of the bitmap. Null is accepted and gives a value of kind Bitmap without an
// object.
void Data::SetBitmap(Bitmap* value) {
  if (kind == DataKindBitmap && payload.object == value) return;
  Clear();
  kind = DataKindBitmap;
  payload.object = value;
  MarkAnimationStale();
}

// Stores a new bitmap and hands the old one to the caller, who then has to delete it. Null comes
// back when there was no bitmap or when the payload is external and so not this value's to give
// away.
Bitmap* Data::ExchangeBitmap(Bitmap* value) {
  Bitmap* previous = nullptr;
  if (kind == DataKindBitmap && external != 1) {
    previous = static_cast<Bitmap*>(payload.object);
    // With the pointer taken out, the Clear inside SetBitmap finds nothing to delete and the old
    // bitmap survives.
    payload.object = nullptr;
  }
  SetBitmap(value);
  // When the same bitmap is passed in again it is still held here, so returning it would give it
  // two owners.
  return previous == value ? nullptr : previous;
}

void Data::SetLink(Link* value) {
  if (kind == DataKindLink && payload.object == value) return;
  NoteLinkKind(DataKindLink);
  Clear();
  kind = DataKindLink;
  payload.object = value;
  MarkAnimationStale();
}

void Data::SetContainer(DataContainer* value) {
  if (kind == DataKindContainer && payload.object == value) return;
  NoteLinkKind(DataKindContainer);
  Clear();
  kind = DataKindContainer;
  payload.object = value;
  // The back pointer lets a change inside the container reach this value and the ones above it.
  if (value) value->SetOwner(this);
  MarkAnimationStale();
}

void Data::SetArray(ArrayPtr<Data>* value) {
  if (kind == DataKindArray && payload.object == value) return;
  NoteLinkKind(DataKindArray);
  Clear();
  kind = DataKindArray;
  payload.object = value;
  MarkAnimationStale();
}

void Data::SetCustomData(CustomData* value) {
  if (kind == DataKindCustom && payload.object == value) return;
  NoteLinkKind(DataKindCustom);
  Clear();
  kind = DataKindCustom;
  payload.object = value;
  MarkAnimationStale();
}

// The scalar getters do not convert: a value holding Int32 5 answers 0.0 to GetFloat64. A zero can
// therefore mean the wrong kind, and callers who care must check the kind.
bool Data::GetBool() const { return kind == DataKindBool && payload.boolValue; }
std::int32_t Data::GetInt32() const { return kind == DataKindInt32 ? payload.int32Value : 0; }
std::int64_t Data::GetInt64() const { return kind == DataKindInt64 ? payload.int64Value : 0; }
float Data::GetFloat32() const { return kind == DataKindFloat32 ? payload.float32Value : 0.0f; }
double Data::GetFloat64() const { return kind == DataKindFloat64 ? payload.float64Value : 0.0; }

// The pointer returned still belongs to this value and dies with the next Clear. Null means
// another kind or an empty payload.
#define QEL_DATA_OBJECT_GETTER(Name, Type, Kind) \
  Type* Data::Name() const { return kind == Kind ? static_cast<Type*>(payload.object) : nullptr; }

QEL_DATA_OBJECT_GETTER(GetPointInt, PointInt, DataKindPointInt)
QEL_DATA_OBJECT_GETTER(GetSizeInt, SizeInt, DataKindSizeInt)
QEL_DATA_OBJECT_GETTER(GetRectInt, RectInt, DataKindRectInt)
QEL_DATA_OBJECT_GETTER(GetPointFloat, PointFloat, DataKindPointFloat)
QEL_DATA_OBJECT_GETTER(GetSizeFloat, SizeFloat, DataKindSizeFloat)
QEL_DATA_OBJECT_GETTER(GetRectFloat, RectFloat, DataKindRectFloat)
QEL_DATA_OBJECT_GETTER(GetPoly, Poly, DataKindPoly)
QEL_DATA_OBJECT_GETTER(GetVector, Vector, DataKindVector)
QEL_DATA_OBJECT_GETTER(GetColor, Color, DataKindColor)
QEL_DATA_OBJECT_GETTER(GetMatrix, Matrix, DataKindMatrix)
QEL_DATA_OBJECT_GETTER(GetDateTime, DateTime, DataKindDateTime)
QEL_DATA_OBJECT_GETTER(GetString, String, DataKindString)
QEL_DATA_OBJECT_GETTER(GetBitmap, Bitmap, DataKindBitmap)
QEL_DATA_OBJECT_GETTER(GetLink, Link, DataKindLink)
QEL_DATA_OBJECT_GETTER(GetContainer, DataContainer, DataKindContainer)
QEL_DATA_OBJECT_GETTER(GetArray, ArrayPtr<Data>, DataKindArray)
QEL_DATA_OBJECT_GETTER(GetCustomData, CustomData, DataKindCustom)

#undef QEL_DATA_OBJECT_GETTER

String Data::GetKindName(std::int32_t kind) {
  // Indexed directly by kind, so the order must match the kind constants; a kind inserted in the
  // middle needs its name at the same place.
  static const char16_t* const kNames[] = {
      u"Null",     u"Bool",       u"Int32",     u"Int64",     u"Float32", u"Float64", u"PointInt", u"SizeInt",
      u"RectInt",  u"PointFloat", u"SizeFloat", u"RectFloat", u"Poly",    u"Vector",  u"Color",    u"Matrix",
      u"DateTime", u"String",     u"Bitmap",    u"Link",      u"Container", u"Array", u"Custom"};
  if (kind < 0 || kind > DataKindCustom) return u"Unknown";
  return kNames[kind];
}

// Adds what the payload holds to the size of the value itself. Simple records count with fixed
// sizes, while containers, arrays and link attributes are followed into their contents.
std::int64_t Data::GetMemorySize() const {
  std::int64_t size = sizeof(Data);
  const void* object = Object();
  switch (kind) {
    case DataKindPointInt:
    case DataKindSizeInt:
      return size + 8;
    case DataKindRectInt:
    case DataKindPointFloat:
    case DataKindSizeFloat:
      return size + 16;
    case DataKindRectFloat:
    case DataKindVector:
    case DataKindColor:
      return size + 32;
    case DataKindMatrix:
      return size + 128;
    case DataKindDateTime:
      return size + static_cast<std::int64_t>(sizeof(DateTime));
    case DataKindString: {
      const String* text = static_cast<const String*>(object);
      if (!text || text->GetCapacity() == 0) return size;
      // Characters take two bytes, so a capacity of 10 adds 20 bytes plus the String object. A
      // string without capacity adds nothing.
      return size + static_cast<std::int64_t>(sizeof(String)) + 2 * static_cast<std::int64_t>(text->GetCapacity());
    }
    case DataKindBitmap:
      return object ? size + static_cast<const Bitmap*>(object)->GetMemorySize() : size;
    case DataKindContainer:
      return object ? size + static_cast<const DataContainer*>(object)->GetMemorySize() : size;
    case DataKindLink: {
      const DataContainer* attributes = object ? static_cast<const Link*>(object)->GetAttributes() : nullptr;
      return attributes ? size + attributes->GetMemorySize() : size;
    }
    case DataKindArray: {
      const auto* items = static_cast<const ArrayPtr<Data>*>(object);
      for (std::int32_t i = 0; items && i < items->GetCount(); ++i) {
        if ((*items)[i]) size += (*items)[i]->GetMemorySize();
      }
      return size;
    }
    case DataKindCustom:
      return object ? size + static_cast<const CustomData*>(object)->GetMemorySize() : size;
    default:
      return size;
  }
}

// Visits the direct children only; depth comes from the visitor calling the same method on each
// node. A visitor gets a DataContainer pointer for links and containers but a Data pointer for
// array items, hence the auto parameters. Null items are skipped. Custom data is not visited, so
// methods that cover it test for that kind themselves.
template <typename Visit>
void Data::ForEachNested(Visit visit) const {
  const void* object = Object();
  if (!object) return;
  if (kind == DataKindLink) {
    if (DataContainer* attributes = static_cast<const Link*>(object)->GetAttributes()) visit(attributes);
  } else if (kind == DataKindContainer) {
    visit(static_cast<DataContainer*>(payload.object));
  } else if (kind == DataKindArray) {
    const auto* items = static_cast<const ArrayPtr<Data>*>(object);
    for (std::int32_t i = 0; i < items->GetCount(); ++i) {
      if ((*items)[i]) visit((*items)[i]);
    }
  }
}

// Asks whether keys could be set, not whether there are some: having a track is enough, even
// without keys.
bool Data::IsAnimatable() const {
  if (HasOwnTracks(kind)) return tracks.GetCount() > 0;
  if (kind == DataKindDateTime) return true;
  if (kind == DataKindCustom) return Object() && static_cast<const CustomData*>(Object())->IsAnimatable();
  bool animatable = false;
  ForEachNested([&](auto* node) {
    // ForEachNested cannot stop early, so the test spares the remaining nodes the recursion once
    // one has answered yes.
    if (!animatable) animatable = node->IsAnimatable();
  });
  return animatable;
}

// Answers from the cached bit until something marks it stale, so code that changes keys must call
// MarkAnimationStale or the old answer stays.
bool Data::IsAnimated() {
  if (!(flags & kFlagAnimationStale)) return (flags & kFlagAnimated) != 0;
  bool animated = false;
  if (HasOwnTracks(kind)) {
    for (std::int32_t i = 0; i < tracks.GetCount() && !animated; ++i) {
      animated = tracks[i] && tracks[i]->GetKeyCount() > 0;
    }
  } else if (kind == DataKindDateTime) {
    animated = Object() && static_cast<const DateTime*>(Object())->GetKeyCount() > 0;
  } else if (kind == DataKindCustom) {
    animated = Object() && static_cast<CustomData*>(payload.object)->IsAnimated();
  } else {
    // Every nested value refreshes its own cache, so none is skipped.
    ForEachNested([&](auto* node) { animated = node->IsAnimated() || animated; });
  }
  // Both bits are dropped together, so an earlier yes cannot outlive a recount that finds no keys.
  flags &= ~(kFlagAnimationStale | kFlagAnimated);
  if (animated) flags |= kFlagAnimated;
  return animated;
}

// Searches the keys on each call and does not touch the cached animation bits.
bool Data::HasKeyAt(std::int32_t frame) const {
  if (HasOwnTracks(kind)) {
    for (std::int32_t i = 0; i < tracks.GetCount(); ++i) {
      if (tracks[i] && tracks[i]->FindKey(frame, nullptr)) return true;
    }
    return false;
  }
  if (kind == DataKindDateTime) return Object() && static_cast<const DateTime*>(Object())->HasKeyAt(frame);
  if (kind == DataKindCustom) return Object() && static_cast<const CustomData*>(Object())->HasKeyAt(frame);
  bool found = false;
  ForEachNested([&](auto* node) {
    if (!found) found = node->HasKeyAt(frame);
  });
  return found;
}

void Data::ClearKeys() {
  for (std::int32_t i = 0; i < tracks.GetCount(); ++i) {
    if (tracks[i]) tracks[i]->ClearKeys();
  }
  if (kind == DataKindDateTime && Object()) static_cast<DateTime*>(payload.object)->ClearKeys();
  ForEachNested([](auto* node) { node->ClearKeys(); });
  MarkAnimationStale();
}

// Tracks write to the targets BindTracks gave them, so they must be bound to the present storage
// before this runs.
void Data::Evaluate(double frame) {
  for (std::int32_t i = 0; i < tracks.GetCount(); ++i) {
    if (tracks[i]) tracks[i]->Apply(frame);
  }
  if (kind == DataKindDateTime && Object()) static_cast<DateTime*>(payload.object)->Evaluate(frame);
  ForEachNested([frame](auto* node) { node->Evaluate(frame); });
}

// Records the current value as a key at the frame, on this value's tracks and on everything nested
// in it. A DateTime keeps its own keys and takes no append choice.
void Data::AddKey(std::int32_t frame, bool append) {
  for (std::int32_t i = 0; i < tracks.GetCount(); ++i) {
    if (tracks[i]) tracks[i]->AddKeyFromTarget(nullptr, frame, append);
  }
  if (kind == DataKindDateTime && Object()) static_cast<DateTime*>(payload.object)->AddKey(frame);
  ForEachNested([frame, append](auto* node) { node->AddKey(frame, append); });
  MarkAnimationStale();
}

void Data::DeleteKey(std::int32_t frame) {
  for (std::int32_t i = 0; i < tracks.GetCount(); ++i) {
    AnimationTrack* track = tracks[i];
    if (!track || track->GetKeyCount() == 0) continue;
    const AnimationKey* keys = track->GetKeys();
    // Relies on keys being sorted by frame. With keys at 10, 20 and 30, frame 5 is dismissed here,
    // while 25 passes and the scan below finds no match.
    if (frame < keys[0].frame || frame > keys[track->GetKeyCount() - 1].frame) continue;
    // Counts down so that a removal does not shift keys still to be checked, and goes on after a
    // match so that several keys on one frame all go. The key array is fetched again each time
    // because RemoveKey may change it.
    for (std::int32_t k = track->GetKeyCount() - 1; k >= 0; --k) {
      if (track->GetKeys()[k].frame == frame) track->RemoveKey(k);
    }
  }
  if (kind == DataKindDateTime && Object()) static_cast<DateTime*>(payload.object)->DeleteKey(frame);
  ForEachNested([frame](auto* node) { node->DeleteKey(frame); });
  MarkAnimationStale();
}

// The nearest earlier key is the largest candidate: tracks answering 10 and 24 give 24. The
// starting value has to lie below any real frame, and it is what the caller gets when there is no
// key.
std::int32_t Data::GetPreviousKeyFrame(std::int32_t frame) const {
  std::int32_t result = kNoPreviousKey;
  auto take = [&result](std::int32_t candidate) {
    if (candidate > result) result = candidate;
  };
  if (HasOwnTracks(kind)) {
    for (std::int32_t i = 0; i < tracks.GetCount(); ++i) {
      if (tracks[i]) take(tracks[i]->GetPreviousKeyFrame(frame));
    }
  } else if (kind == DataKindDateTime && Object()) {
    take(static_cast<const DateTime*>(Object())->GetPreviousKeyFrame(frame));
  }
  ForEachNested([&](auto* node) { take(node->GetPreviousKeyFrame(frame)); });
  return result;
}

// Mirror of GetPreviousKeyFrame: the smallest candidate wins, so 40 and 32 give 32, and kNoNextKey
// must lie above any real frame.
std::int32_t Data::GetNextKeyFrame(std::int32_t frame) const {
  std::int32_t result = kNoNextKey;
  auto take = [&result](std::int32_t candidate) {
    if (candidate < result) result = candidate;
  };
  if (HasOwnTracks(kind)) {
    for (std::int32_t i = 0; i < tracks.GetCount(); ++i) {
      if (tracks[i]) take(tracks[i]->GetNextKeyFrame(frame));
    }
  } else if (kind == DataKindDateTime && Object()) {
    take(static_cast<const DateTime*>(Object())->GetNextKeyFrame(frame));
  }
  ForEachNested([&](auto* node) { take(node->GetNextKeyFrame(frame)); });
  return result;
}

// Tells the owner to forget its link values only when a kind that cannot hold links turns into one
// that may. It reads the present kind, so it has to run before the change.
void Data::NoteLinkKind(std::int32_t newKind) const {
  if (owner && MayHoldLinks(newKind) && !MayHoldLinks(kind)) owner->ForgetLinkValues();
}

// Ancestors must be marked too, because their IsAnimated answers from its cache without looking
// down. The climb alternates between a container and the value holding it, and ends at a container
// without a holder.
void Data::MarkAnimationStale() {
  flags |= kFlagAnimationStale;
  // Bounded like the reader, so that a container chain that loops cannot hang.
  std::int32_t steps = 0;
  for (DataContainer* container = owner; container && steps < 4 * kMaxReadDepth; ++steps) {
    container->SetFlags(container->GetFlags() | DataContainer::kFlagAnimationStale);
    Data* holder = container->GetOwner();
    if (!holder) break;
    holder->flags |= kFlagAnimationStale;
    container = holder->owner;
  }
}

AnimationTrack* Data::GetTrack(std::int32_t index) const {
  if (index < 0 || index >= tracks.GetCount()) return nullptr;
  return tracks[index];
}

// Replaces all tracks, and their keys with them. A scalar gets one track named after the
// descriptor, a vector three and a colour four; other kinds end up with none. All components share
// the descriptor's minimum and maximum.
void Data::CreateTracks(const AttributeDescriptor& descriptor) {
  tracks.DeleteAll();
  const double minimum = descriptor.GetMinimum();
  const double maximum = descriptor.GetMaximum();
  struct Component {
    const char16_t* name;
    Color colour;
  };
  static const Component kVector[] = {
      {u"X Component", {1, 0, 0, 1}}, {u"Y Component", {0, 1, 0, 1}}, {u"Z Component", {0, 0, 1, 1}}};
  static const Component kColor[] = {{u"Red Component", {1, 0, 0, 1}},
                                     {u"Green Component", {0, 1, 0, 1}},
                                     {u"Blue Component", {0, 0, 1, 1}},
                                     {u"Alpha Component", {0, 0, 0, 1}}};
  if (IsScalarKind(kind)) {
    auto* track = new (std::nothrow)
        AnimationTrack(descriptor.GetName(), kind, &payload, Color{0, 0, 0, 1}, minimum, maximum);
    // A track the array did not accept has no other owner, so it is deleted here.
    if (track && !tracks.Add(track)) delete track;
  } else if (kind == DataKindVector || kind == DataKindColor) {
    const Component* components = kind == DataKindVector ? kVector : kColor;
    const std::int32_t count = kind == DataKindVector ? 3 : 4;
    for (std::int32_t i = 0; i < count; ++i) {
      // Created without a target; the BindTracks call at the end supplies it by index, so the
      // component order here must match the order there.
      auto* track = new (std::nothrow) AnimationTrack(components[i].name, AnimationTrack::ValueFloat64, nullptr,
                                                      components[i].colour, minimum, maximum);
      if (track && !tracks.Add(track)) delete track;
    }
  }
  BindTracks();
}

// Aims each track at the storage it drives and must follow any change of kind or record address.
// The index alone picks the component: a vector with three tracks that becomes a colour has them
// drive red, green and blue, and alpha has no track.
void Data::BindTracks() {
  void* object = Object();
  for (std::int32_t i = 0; i < tracks.GetCount(); ++i) {
    AnimationTrack* track = tracks[i];
    if (!track) continue;
    void* target = nullptr;
    if (IsScalarKind(kind) && i == 0) {
      target = &payload;
    } else if (kind == DataKindVector && object && i < 3) {
      Vector* vector = static_cast<Vector*>(object);
      double* components[] = {&vector->x, &vector->y, &vector->z};
      target = components[i];
    } else if (kind == DataKindColor && object && i < 4) {
      Color* colour = static_cast<Color*>(object);
      double* components[] = {&colour->red, &colour->green, &colour->blue, &colour->alpha};
      target = components[i];
    }
    // A track with nothing of its own to drive is unbound rather than left pointing at
    // storage this value no longer holds.
    track->SetTarget(target);
  }
}

// Selection spreads to the tracks and everything nested, not just to this value.
void Data::Select() {
  flags |= kFlagSelected;
  if (HasOwnTracks(kind) || kind == DataKindMatrix || kind == DataKindString) {
    for (std::int32_t i = 0; i < tracks.GetCount(); ++i) {
      if (tracks[i]) tracks[i]->SetFlags(tracks[i]->GetFlags() | AnimationTrack::kFlagSelected);
    }
  }
  ForEachNested([](auto* node) {
    // Containers name this call differently from values, so the branch is chosen at compile time;
    // an ordinary if would not compile for either node type.
    if constexpr (std::is_same_v<decltype(node), DataContainer*>) {
      node->SelectAll();
    } else {
      node->Select();
    }
  });
}

void Data::Deselect() {
  flags &= ~kFlagSelected;
  if (HasOwnTracks(kind) || kind == DataKindMatrix || kind == DataKindString) {
    for (std::int32_t i = 0; i < tracks.GetCount(); ++i) {
      if (tracks[i]) tracks[i]->SetFlags(tracks[i]->GetFlags() & ~AnimationTrack::kFlagSelected);
    }
  }
  ForEachNested([](auto* node) {
    if constexpr (std::is_same_v<decltype(node), DataContainer*>) {
      node->DeselectAll();
    } else {
      node->Deselect();
    }
  });
}

// Walks the same tree as Deselect, but on tracks it clears the current mark and leaves their
// selection alone.
void Data::ClearState112Flag() {
  flags &= ~kFlagState112;
  if (HasOwnTracks(kind) || kind == DataKindMatrix || kind == DataKindString) {
    for (std::int32_t i = 0; i < tracks.GetCount(); ++i) {
      if (tracks[i]) tracks[i]->SetFlags(tracks[i]->GetFlags() & ~AnimationTrack::kFlagCurrent);
    }
  }
  ForEachNested([](auto* node) {
    if constexpr (std::is_same_v<decltype(node), DataContainer*>) {
      node->ClearState112Flags();
    } else {
      node->ClearState112Flag();
    }
  });
}

// Walks two parallel structures and does nothing unless id and kind agree. Only containers do work
// of their own; arrays just pass the call on, and other kinds are left unchanged.
void Data::ConformTo(const Data* reference) {
  if (!reference || reference->id != id || reference->kind != kind) return;
  if (kind == DataKindContainer) {
    DataContainer* container = GetContainer();
    if (container) container->ConformTo(reference->GetContainer());
    return;
  }
  if (kind != DataKindArray) return;
  ArrayPtr<Data>* items = GetArray();
  const ArrayPtr<Data>* referenceItems = reference->GetArray();
  // Items are paired by index, which makes sense only when both arrays have the same length. A
  // null reference item is harmless, as the nested call returns at once.
  if (!items || !referenceItems || items->GetCount() < 1 || items->GetCount() != referenceItems->GetCount()) return;
  for (std::int32_t i = 0; i < items->GetCount(); ++i) {
    if ((*items)[i]) (*items)[i]->ConformTo((*referenceItems)[i]);
  }
}

void Data::UpdateLinks(BaseClass* ownerObject, const MergeOptions* merge) {
  // An external payload belongs to another value, so its links are not rewritten through this one.
  if (external == 1 || !Object()) return;
  switch (kind) {
    case DataKindLink:
      // The link is given the id of the value that directly holds it; for a link inside an array
      // that is the item's id, not the array's.
      static_cast<Link*>(payload.object)->UpdateForOwner(ownerObject, id, merge);
      break;
    case DataKindContainer:
      static_cast<DataContainer*>(payload.object)->UpdateLinks(ownerObject, merge);
      break;
    case DataKindArray: {
      auto* items = static_cast<ArrayPtr<Data>*>(payload.object);
      for (std::int32_t i = 0; i < items->GetCount(); ++i) {
        if ((*items)[i]) (*items)[i]->UpdateLinks(ownerObject, merge);
      }
      break;
    }
    case DataKindCustom:
      static_cast<CustomData*>(payload.object)->RemapObjectIds(ownerObject, merge);
      break;
    default:
      break;
  }
}

bool CopyTracks(ArrayPtr<AnimationTrack>& tracks, const ArrayPtr<AnimationTrack>& source) {
  if (&tracks == &source) return true;
  return tracks.CopyFrom(source);
}

// Makes a deep copy that keeps null slots, so indexes match the source: A, null, B gives copies of
// A and B with null between them. Any failure empties the target and returns false, so a partial
// copy is never left.
bool CopyDataArray(ArrayPtr<Data>& items, const ArrayPtr<Data>& source) {
  if (&items == &source) return true;
  items.DeleteAll();
  for (std::int32_t i = 0; i < source.GetCount(); ++i) {
    Data* copy = source[i] ? Data::CreateCopy(*source[i]) : nullptr;
    if ((source[i] && !copy) || !items.Add(copy)) {
      // Needed when Add fails, since the array has not taken the copy. When CreateCopy failed, the
      // pointer is null and delete does nothing.
      delete copy;
      items.DeleteAll();
      return false;
    }
  }
  return true;
}

// Removes the slot and deletes its value. An index out of range returns false and leaves the array
// as it was.
bool RemoveDataArrayItem(ArrayPtr<Data>& items, std::int32_t index) {
  if (index < 0 || index >= items.GetCount()) return false;
  Data* item = items[index];
  if (!item) {
    // DeleteItem finds its item by pointer, so a null slot first gets a value of its own.
    item = Data::CreateNull();
    if (!item) return false;
    items[index] = item;
  }
  return items.DeleteItem(item);
}

// Orders by id with null slots last: ids 7, null, 3 become 3, 7, null. Two nulls compare as equal,
// which keeps the ordering consistent for the sort.
void SortDataById(ArrayPtr<Data>& items) {
  QuickSort(items.GetItems(), items.GetCount(), [](const Data* a, const Data* b) {
    if (!a) return false;
    if (!b) return true;
    return a->GetId() < b->GetId();
  });
}

}  // namespace QEL
