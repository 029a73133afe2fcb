// Reading and writing a value's record: the head, the animation tracks and the payload of
// each kind.
#include <cstring>
#include <new>

#include "library/core/Color.h"
#include "library/core/DateTime.h"
#include "library/core/Matrix.h"
#include "library/core/MemoryStream.h"
#include "library/core/Poly.h"
#include "library/core/Rect.h"
#include "library/core/Vector.h"
#include "library/data/AnimationTrack.h"
#include "library/data/CustomData.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DataStorage.h"
#include "library/data/Link.h"
#include "library/data/LinkRegistry.h"
#include "library/image/Bitmap.h"

namespace QEL {

using DataStorage::IsScalarKind;
using DataStorage::MakeRecord;
using DataStorage::MayHoldNoObject;

namespace {

// Nesting of values being read on this thread, through containers, arrays, links and
// custom data alike.
thread_local std::int32_t readDepth = 0;

// Holds one level of nesting for as long as it lives, so every return from Data::Read gives the
// level back. It is not copyable because a copy would count down a second time without having
// counted up.
struct ReadDepthScope {
  ReadDepthScope() { ++readDepth; }
  ~ReadDepthScope() { --readDepth; }
  ReadDepthScope(const ReadDepthScope&) = delete;
  ReadDepthScope& operator=(const ReadDepthScope&) = delete;
};

// Smallest records: a track (type, empty name, colour, limits, flags, key capacity and
// count) and a value header (version to flags with an empty track array).
constexpr std::int64_t kMinTrackBytes = 4 + 4 + 32 + 8 + 8 + 4 + 4 + 4;

// The Bitmap record starts with version 1; a value without bitmap writes 0 there.
constexpr std::int32_t kNoBitmapMarker = 0;
// No custom-data kind has class id 0; a value without object writes it as its class id.
constexpr std::int32_t kNoCustomDataMarker = 0;

// Makes the record in the value's storage or on the heap, as MakeRecord decides for T, and lets
// the type's own reader fill it. The object is handed out before the read, so a record that fails
// halfway is already in the payload when Data::Read calls Clear.
template <typename T>
bool ReadRecord(MemoryStream& stream, void*& object, void* storage) {
  T* record = MakeRecord<T>(storage);
  if (!record) return false;
  object = record;
  return record->Read(stream);
}

// N bytes in one bounds check, or nothing when fewer remain.
template <std::size_t N>
bool ReadFixed(MemoryStream& stream, void* to) {
  // A short stream is left where it was, with nothing copied, so callers can fall back to a slower
  // reader that starts at the same byte.
  if (stream.GetRemaining() < static_cast<std::int64_t>(N)) return false;
  std::memcpy(to, stream.GetData() + stream.GetPosition(), N);
  return stream.Skip(N);
}

// Records of four doubles, whole in one piece; a short one goes to the record's own
// reader, which takes what it can.
template <typename T>
bool ReadFourDoubles(MemoryStream& stream, void*& object, void* storage, double T::*const (&fields)[4]) {
  // No null check is needed for Vector and Color: both are stored in place, so MakeRecord
  // constructs them in the given storage and cannot fail. A type that is allocated would need the
  // check that ReadMatrix has.
  T* target = MakeRecord<T>(storage);
  object = target;
  double values[4];
  if (!ReadFixed<sizeof values>(stream, values)) return target->Read(stream);
  for (int i = 0; i < 4; ++i) target->*fields[i] = values[i];
  return true;
}

// The order of the members here is the order of the doubles in the stream: bytes 0 to 7 go to x, 8
// to 15 to y, and so on. Reordering an entry would change how existing records are read.
constexpr double Vector::*const kVectorFields[4] = {&Vector::x, &Vector::y, &Vector::z, &Vector::w};
constexpr double Color::*const kColorFields[4] = {&Color::red, &Color::green, &Color::blue, &Color::alpha};

bool ReadMatrix(MemoryStream& stream, void*& object, void* storage) {
  Matrix* matrix = MakeRecord<Matrix>(storage);
  if (!matrix) return false;
  object = matrix;
  // The whole array is taken with one bounds check. If too few bytes remain, the position has not
  // moved and the matrix's own reader starts from the beginning of the record.
  return ReadFixed<sizeof matrix->m>(stream, matrix->m) || matrix->Read(stream);
}

// A value without bitmap is marked by 0 where the record's version 1 stands. An empty
// bitmap is written as a bare header that Bitmap::Read refuses; it is taken back here as
// an empty bitmap. Anything else goes to the bitmap's own reader.
bool ReadBitmap(MemoryStream& stream, void*& object, void* storage) {
  // The start is kept because version and header are only looked at here. A bitmap with content is
  // rewound to this position, since its own reader expects to see the version again.
  const std::int64_t start = stream.GetPosition();
  std::int32_t version = 0;
  if (!stream.ReadInt32(version)) return false;
  // Succeeds with the object still null, which is a legal state for this kind: MayHoldNoObject
  // lets Write put the same marker back.
  if (version == kNoBitmapMarker) return true;
  std::int32_t header[3] = {};
  if (!stream.Read(header, sizeof header)) return false;
  const std::int32_t type = header[0];
  const bool dds = type == RGBA8DDS || type == RGBAFloatDDS;
  // One zero among the two fields after the type is enough to make the bitmap empty. The two DDS
  // types are exempt and go to the bitmap's reader whatever those fields hold.
  if (!dds && (header[1] == 0 || header[2] == 0)) {
    Bitmap* empty = new (std::nothrow) Bitmap;
    object = empty;
    return empty != nullptr;
  }
  stream.SetPosition(start);
  return ReadRecord<Bitmap>(stream, object, storage);
}

}  // namespace

bool Data::Write(MemoryStream& stream) const {
  // Data::Read decides by the same external and persistent tests whether a payload follows the
  // head. The two must change together, or the reader would take the next record's bytes for a
  // payload.
  const bool carriesPayload = external != 1 && persistent != 0 && kind >= DataKindBool && kind <= DataKindCustom;
  // A value that lost its object writes as Null, so the stream stays readable.
  const bool lost = carriesPayload && !IsScalarKind(kind) && !Object() && !MayHoldNoObject(kind);
  bool ok = stream.WriteInt32(1);
  // The write stands left of && so that it runs even after an earlier one failed; swapping the
  // operands would skip fields. A lost value gets a complete head of kind Null, yet the function
  // still returns false to report the loss.
  ok = stream.WriteInt32(lost ? DataKindNull : kind) && ok;
  ok = stream.WriteInt32(id) && ok;
  ok = stream.WriteUInt8(external) && ok;
  ok = stream.WriteUInt8(persistent) && ok;
  WriteTracks(tracks, stream);
  ok = stream.WriteInt32(flags) && ok;
  if (lost) return false;
  if (!carriesPayload) return ok;
  return WritePayload(stream) && ok;
}

// Expects the checks of Write to have passed: apart from Bitmap and Custom, the object kinds are
// dereferenced without a null test.
bool Data::WritePayload(MemoryStream& stream) const {
  const void* object = Object();
  switch (kind) {
    case DataKindBool: return stream.WriteUInt8(payload.boolValue ? 1 : 0);
    case DataKindInt32: return stream.WriteInt32(payload.int32Value);
    case DataKindInt64: return stream.WriteInt64(payload.int64Value);
    case DataKindFloat32: return stream.WriteFloat32(payload.float32Value);
    case DataKindFloat64: return stream.WriteFloat64(payload.float64Value);
    case DataKindPointInt: return static_cast<const PointInt*>(object)->Write(stream);
    case DataKindSizeInt: return static_cast<const SizeInt*>(object)->Write(stream);
    case DataKindRectInt: return static_cast<const RectInt*>(object)->Write(stream);
    case DataKindPointFloat: return static_cast<const PointFloat*>(object)->Write(stream);
    case DataKindSizeFloat: return static_cast<const SizeFloat*>(object)->Write(stream);
    case DataKindRectFloat: return static_cast<const RectFloat*>(object)->Write(stream);
    case DataKindPoly: return static_cast<const Poly*>(object)->Write(stream);
    case DataKindVector: return static_cast<const Vector*>(object)->Write(stream);
    case DataKindColor: return static_cast<const Color*>(object)->Write(stream);
    case DataKindMatrix: return static_cast<const Matrix*>(object)->Write(stream);
    case DataKindDateTime: return static_cast<const DateTime*>(object)->Write(stream);
    case DataKindString: return static_cast<const String*>(object)->Write(stream);
    case DataKindBitmap:
      if (!object) return stream.WriteInt32(kNoBitmapMarker);
      return static_cast<const Bitmap*>(object)->Write(stream);
    // The class id goes ahead of the link's own record because ReadPayload needs it to create the
    // right link before that link can read itself. Custom data follows the same pattern.
    case DataKindLink: {
      const Link* link = static_cast<const Link*>(object);
      const bool ok = stream.WriteInt32(link->GetClassId());
      return link->Write(stream) && ok;
    }
    case DataKindContainer: return static_cast<const DataContainer*>(object)->Write(stream);
    case DataKindArray: return WriteDataArray(*static_cast<const ArrayPtr<Data>*>(object), stream);
    case DataKindCustom: {
      if (!object) return stream.WriteInt32(kNoCustomDataMarker);
      const CustomData* custom = static_cast<const CustomData*>(object);
      const bool ok = stream.WriteInt32(custom->GetClassId());
      return custom->Write(stream) && ok;
    }
    default: return true;
  }
}

// Replaces the whole value: old payload dropped, head read by the fast or the general path, then
// the payload if the head says one follows. On a failed head or payload the caller gets false.
bool Data::Read(MemoryStream& stream) {
  Clear();
  // The new kind may be one that can hold links, so the container's remembered list of such values
  // can no longer be relied on.
  if (owner) owner->ForgetLinkValues();
  // Branches of ReadPayload that succeed without creating an object, such as a bitmap written as
  // absent, rely on the payload starting at zero.
  payload.int64Value = 0;
  bool ok;
  if (ReadPlainHead(stream)) {
    ok = true;
  } else {
    // Version (ignored), kind, id, external and persistent, taken in one piece.
    std::uint8_t head[14];
    ok = stream.Read(head, sizeof head);
    if (ok) {
      std::memcpy(&kind, head + 4, 4);
      std::memcpy(&id, head + 8, 4);
      external = head[12];
      persistent = head[13];
    }
    ok = ok && ReadTracks(tracks, stream);
    ok = ok && stream.ReadInt32(flags);
  }
  // Set whatever the record stored, so a value that was just read starts out marked stale.
  flags |= kFlagAnimationStale;
  if (!ok) {
    kind = DataKindNull;
    external = 0;
    return false;
  }
  // No payload bytes follow in these cases. The value keeps the kind from its head with an empty
  // payload, and the read counts as a success.
  if (external == 1 || persistent == 0) return true;
  // Bounds the recursion, so deeply nested input fails instead of exhausting the stack. The test
  // comes before the count goes up: the outermost value sees 0, an item of its array sees 1, and
  // at most kMaxReadDepth payloads are open at once.
  if (readDepth >= kMaxReadDepth) {
    kind = DataKindNull;
    return false;
  }
  ReadDepthScope depth;
  const bool read = ReadPayload(stream);
  // Drops whatever part of the payload was built, including nested values already read. BindTracks
  // comes after this, when the payload is final.
  if (!read) Clear();
  BindTracks();
  return read;
}

// Fast path for a head without tracks. Offsets: version 0, kind 4, id 8, external 12, persistent
// 13, track capacity 14, track count 18, flags 22. False means nothing was consumed or changed, so
// Read can start over with the general path.
bool Data::ReadPlainHead(MemoryStream& stream) {
  if (stream.GetRemaining() < kPlainHeadBytes) return false;
  const std::uint8_t* at = stream.GetData() + stream.GetPosition();
  std::int32_t trackSizes[2];
  std::memcpy(trackSizes, at + 14, sizeof trackSizes);
  // A negative capacity is left to ReadTracks, which refuses it: with capacity -1 and count 0, the
  // count exceeds the capacity.
  if (trackSizes[1] != 0 || trackSizes[0] < 0) return false;
  // ReadTracks, which otherwise empties the array, is not called on this path, so tracks of the
  // previous value have to go here.
  tracks.DeleteAll();
  std::memcpy(&kind, at + 4, 4);
  std::memcpy(&id, at + 8, 4);
  external = at[12];
  persistent = at[13];
  std::memcpy(&flags, at + 22, 4);
  return stream.Skip(kPlainHeadBytes);
}

bool Data::ReadPayload(MemoryStream& stream) {
  // A reference, so the helpers that receive it store their object straight into the payload,
  // where Clear can find it after a failure.
  void*& object = payload.object;
  switch (kind) {
    case DataKindBool: {
      std::uint8_t value = 0;
      if (!ReadFixed<1>(stream, &value)) return false;
      payload.boolValue = value != 0;
      return true;
    }
    case DataKindInt32: return ReadFixed<4>(stream, &payload.int32Value);
    case DataKindInt64: return ReadFixed<8>(stream, &payload.int64Value);
    case DataKindFloat32: return ReadFixed<4>(stream, &payload.float32Value);
    case DataKindFloat64: return ReadFixed<8>(stream, &payload.float64Value);
    case DataKindPointInt: return ReadRecord<PointInt>(stream, object, record);
    case DataKindSizeInt: return ReadRecord<SizeInt>(stream, object, record);
    case DataKindRectInt: return ReadRecord<RectInt>(stream, object, record);
    case DataKindPointFloat: return ReadRecord<PointFloat>(stream, object, record);
    case DataKindSizeFloat: return ReadRecord<SizeFloat>(stream, object, record);
    case DataKindRectFloat: return ReadRecord<RectFloat>(stream, object, record);
    case DataKindPoly: return ReadRecord<Poly>(stream, object, record);
    case DataKindVector: return ReadFourDoubles(stream, object, record, kVectorFields);
    case DataKindColor: return ReadFourDoubles(stream, object, record, kColorFields);
    case DataKindMatrix: return ReadMatrix(stream, object, record);
    case DataKindDateTime: return ReadRecord<DateTime>(stream, object, record);
    case DataKindString: return ReadRecord<String>(stream, object, record);
    case DataKindBitmap: return ReadBitmap(stream, object, record);
    case DataKindLink: {
      std::int32_t classId = 0;
      if (!stream.ReadInt32(classId)) return false;
      Link* link = CreateLink(nullptr, -1, classId);
      if (!link) return false;
      object = link;
      return link->Read(stream);
    }
    case DataKindContainer: {
      DataContainer* container = new (std::nothrow) DataContainer(String(), -1);
      if (!container) return false;
      // The owner is set before the read, so the container already knows its value while its own
      // entries are being read. The empty name and class id -1 only stand until the record
      // supplies them.
      container->SetOwner(this);
      object = container;
      return container->Read(stream);
    }
    case DataKindArray: {
      auto* items = new (std::nothrow) ArrayPtr<Data>;
      if (!items) return false;
      object = items;
      return ReadDataArray(*items, stream);
    }
    case DataKindCustom: {
      std::int32_t classId = 0;
      if (!stream.ReadInt32(classId)) return false;
      // A null object is a valid result here, unlike a class id for which CreateCustomData returns
      // nothing, which fails the read.
      if (classId == kNoCustomDataMarker) return true;
      CustomData* custom = CreateCustomData(classId);
      if (!custom) return false;
      object = custom;
      return custom->Read(stream);
    }
    // Null and kinds outside the known range take no bytes, matching Write, which adds no payload
    // for them.
    default: return true;
  }
}

// Layout: capacity, count, then for each slot a presence byte and, if it is 1, the track's record.
// Empty slots are kept so that the other tracks retain their indices.
bool WriteTracks(const ArrayPtr<AnimationTrack>& tracks, MemoryStream& stream) {
  bool ok = stream.WriteInt32(tracks.GetCapacity());
  ok = stream.WriteInt32(tracks.GetCount()) && ok;
  for (std::int32_t i = 0; i < tracks.GetCount(); ++i) {
    ok = stream.WriteUInt8(tracks[i] ? 1 : 0) && ok;
    if (tracks[i]) ok = tracks[i]->Write(stream) && ok;
  }
  return ok;
}

bool ReadTracks(ArrayPtr<AnimationTrack>& tracks, MemoryStream& stream) {
  tracks.DeleteAll();
  std::int32_t sizes[2] = {};
  if (!stream.Read(sizes, sizeof sizes)) return false;
  const std::int32_t capacity = sizes[0];
  const std::int32_t count = sizes[1];
  // Each slot takes at least its presence byte, so a count above the remaining bytes cannot be
  // genuine: a count of 1000 with 10 bytes left is refused before anything is allocated. The
  // capacity is only compared, not reserved.
  if (count < 0 || count > capacity || count > stream.GetRemaining()) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint8_t present = 0;
    if (!stream.ReadUInt8(present) || present > 1) return false;
    AnimationTrack* track = nullptr;
    if (present == 1) {
      // The minimum adds up to 68 bytes; with 67 left the track could not be complete, and the
      // allocation is spared.
      if (stream.GetRemaining() < kMinTrackBytes) return false;
      // Named empty: the record gives the name, and a million default names cost their allocations.
      track = new (std::nothrow) AnimationTrack(String(), 0, nullptr, Color{}, 0.0, 0.0);
      if (!track) return false;
      if (!track->Read(stream)) {
        // The track is not in the array yet, so it must be deleted here. Tracks added earlier stay
        // in the array, which owns them.
        delete track;
        return false;
      }
    }
    if (!tracks.Add(track)) {
      delete track;
      return false;
    }
  }
  return true;
}

bool WriteDataArray(const ArrayPtr<Data>& items, MemoryStream& stream) {
  bool ok = stream.WriteInt32(items.GetCapacity());
  ok = stream.WriteInt32(items.GetCount()) && ok;
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    ok = stream.WriteUInt8(items[i] ? 1 : 0) && ok;
    if (items[i]) ok = items[i]->Write(stream) && ok;
  }
  return ok;
}

// Each item is read through Data::Read, so arrays within arrays count towards the nesting limit.
// One bad item fails the whole array; items already added stay in it until the caller disposes of
// it.
bool ReadDataArray(ArrayPtr<Data>& items, MemoryStream& stream) {
  items.DeleteAll();
  std::int32_t capacity = 0;
  std::int32_t count = 0;
  if (!stream.ReadInt32(capacity) || !stream.ReadInt32(count)) return false;
  if (count < 0 || count > capacity || count > stream.GetRemaining()) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint8_t present = 0;
    if (!stream.ReadUInt8(present) || present > 1) return false;
    Data* item = nullptr;
    if (present == 1) {
      item = Data::CreateNull();
      if (!item) return false;
      if (!item->Read(stream)) {
        delete item;
        return false;
      }
    }
    if (!items.Add(item)) {
      // Ownership passes only when Add succeeds. For an empty slot the item is null and the delete
      // does nothing.
      delete item;
      return false;
    }
  }
  return true;
}

}  // namespace QEL
