#include "library/data/DataContainer.h"

#include <cstdint>
#include <new>

#include "library/core/Assert.h"
#include "library/core/Color.h"
#include "library/core/DateTime.h"
#include "library/core/Matrix.h"
#include "library/core/MemoryStream.h"
#include "library/core/Vector.h"
#include "library/data/CustomData.h"
#include "library/data/Link.h"
#include "library/image/Bitmap.h"

namespace QEL {

namespace {

// The smallest Data record: version, kind, id, external, persistent, an empty track
// array and flags.
constexpr std::int64_t kMinDataBytes = 4 + 4 + 4 + 1 + 1 + 4 + 4 + 4;
// Ids below this are tracked while a record is read.
constexpr std::int32_t kSeenIds = 1024;

// Value blocks that this thread's containers gave up, kept for its next reads: a block
// handed back to the C library returns to the system at once and is faulted in again
// by the next read, which would make reading many small records slow.
//
// Containers may be destroyed on the thread after its thread-local objects (thread-local
// and static objects destroyed late): the cache itself is never destroyed, so that it can
// still be asked, and the thread's exit hook frees its blocks and closes it.
class ReadBlockCache {
 public:
  constexpr ReadBlockCache() = default;
  ReadBlockCache(const ReadBlockCache&) = delete;
  ReadBlockCache& operator=(const ReadBlockCache&) = delete;

  // A block for at least `values` values and at most twice that many, or a new one; null
  // when it cannot be allocated.
  void* Take(std::int32_t values, std::int32_t& capacity) {
    for (std::int32_t i = count - 1; i >= 0; --i) {
      if (blocks[i].capacity < values || blocks[i].capacity / 2 > values) continue;
      void* memory = blocks[i].memory;
      capacity = blocks[i].capacity;
      bytes -= Bytes(capacity);
      blocks[i] = blocks[--count];
      return memory;
    }
    capacity = values;
    return ::operator new(Bytes(values), std::nothrow);
  }

  void Give(void* memory, std::int32_t capacity);

  // From the exit hook: every block is freed, and those given back later are freed at once.
  void Close() {
    for (std::int32_t i = 0; i < count; ++i) ::operator delete(blocks[i].memory);
    count = 0;
    bytes = 0;
    closed = true;
  }

 private:
  static constexpr std::int32_t kMaxBlocks = 2048;
  static constexpr std::size_t kMaxBytes = std::size_t{16} << 20;
  static std::size_t Bytes(std::int32_t values) { return sizeof(Data) * static_cast<std::size_t>(values); }

  struct Block {
    void* memory;
    std::int32_t capacity;
  };
  Block blocks[kMaxBlocks] = {};
  std::int32_t count = 0;
  std::size_t bytes = 0;
  bool hooked = false;
  bool closed = false;
};

constinit thread_local ReadBlockCache readBlocks;

// Made on the thread with the first block the cache keeps, so that its destructor runs
// when the thread ends.
struct ReadBlockCacheExitHook {
  ReadBlockCacheExitHook(const ReadBlockCacheExitHook&) = delete;
  ReadBlockCacheExitHook& operator=(const ReadBlockCacheExitHook&) = delete;
  ReadBlockCacheExitHook() = default;
  ~ReadBlockCacheExitHook() { readBlocks.Close(); }
  bool armed = false;
};

thread_local ReadBlockCacheExitHook readBlocksExitHook;

void ReadBlockCache::Give(void* memory, std::int32_t capacity) {
  if (!memory) return;
  if (closed || count == kMaxBlocks || bytes + Bytes(capacity) > kMaxBytes) {
    ::operator delete(memory);
    return;
  }
  if (!hooked) {
    readBlocksExitHook.armed = true;
    hooked = true;
  }
  blocks[count++] = {memory, capacity};
  bytes += Bytes(capacity);
}

Data* CopyValue(const Data& source) {
  Data* copy = Data::CreateCopy(source);
  if (!copy) ShouldNotHappen();
  return copy;
}

}  // namespace

DataContainer::DataContainer(String containerName, std::int32_t id)
    : entries(Data::CreateNull()), name(static_cast<String&&>(containerName)), classId(id) {}

DataContainer::DataContainer(const DataContainer& source) : entries(Data::CreateNull()) { CopyFrom(source); }

DataContainer::DataContainer(MemoryStream& stream) : entries(Data::CreateNull()) { Read(stream); }

DataContainer::~DataContainer() { DeleteValues(); }

Data* DataContainer::CreateReadValue() {
  if (readBlockUsed == readBlockCapacity) return Data::CreateNull();
  void* slot = static_cast<unsigned char*>(readBlock) + sizeof(Data) * static_cast<std::size_t>(readBlockUsed++);
  return Data::CreateNullAt(slot);
}

void DataContainer::DisposeValue(Data* value) {
  const auto* at = reinterpret_cast<const unsigned char*>(value);
  const auto* block = static_cast<const unsigned char*>(readBlock);
  if (block && at >= block && at < block + sizeof(Data) * static_cast<std::size_t>(readBlockCapacity)) {
    value->~Data();
  } else {
    delete value;
  }
}

void DataContainer::DeleteValues() {
  entries.DeleteAll([this](Data* value) { DisposeValue(value); });
  ForgetLinkValues();
  readBlocks.Give(readBlock, readBlockCapacity);
  readBlock = nullptr;
  readBlockCapacity = 0;
  readBlockUsed = 0;
}

bool DataContainer::CopyFrom(const DataContainer& source) {
  if (&source == this) return true;
  DeleteValues();
  entries.CloneFrom(source.entries, CopyValue);
  name = source.name;
  classId = source.classId;
  // The copy has the source's tree shape, so its link values are found on this walk.
  linkValueCount = 0;
  entries.ForEach([this](Data* value) {
    if (!value) return;
    value->SetOwner(this);
    if (Data::MayHoldLinks(value->GetKind())) NoteLinkValue(value);
  });
  return true;
}

bool DataContainer::HasSameShape(const DataContainer& other) const {
  if (entries.GetCount() != other.entries.GetCount()) return false;
  bool same = true;
  entries.ForEach([&](Data* value) {
    if (!same || !value) return;
    const Data* match = other.FindAny(value->GetId());
    if (!match || match->GetKind() != value->GetKind()) {
      same = false;
      return;
    }
    if (value->GetKind() != DataKindContainer) return;
    const DataContainer* nested = value->GetContainer();
    const DataContainer* otherNested = match->GetContainer();
    if ((nested == nullptr) != (otherNested == nullptr) || (nested && !nested->HasSameShape(*otherNested))) {
      same = false;
    }
  });
  return same;
}

bool DataContainer::RestoreFrom(const DataContainer& source) {
  if (&source == this) return true;
  if (!HasSameShape(source)) {
    CopyFrom(source);
    return false;
  }
  bool restored = true;
  entries.ForEach([&](Data* value) {
    if (!value) return;
    const Data* from = source.FindAny(value->GetId());
    if (!from) return;
    DataContainer* nested = value->GetKind() == DataKindContainer ? value->GetContainer() : nullptr;
    if (nested) {
      restored = nested->RestoreFrom(*from->GetContainer()) && restored;
    } else if (!value->CopyFrom(*from)) {
      restored = false;
    }
  });
  name = source.name;
  classId = source.classId;
  return restored;
}

DataContainer* DataContainer::Clone() const {
  auto* copy = new (std::nothrow) DataContainer(String(), -1);
  if (!copy) return nullptr;
  if (!copy->entries.IsValid()) {
    delete copy;
    return nullptr;
  }
  copy->CopyFrom(*this);
  return copy;
}

bool DataContainer::Write(MemoryStream& stream) const {
  Array<Data*> values;
  bool ok = Collect(values);
  ok = stream.WriteInt32(1) && ok;
  ok = stream.WriteInt32(values.GetCount()) && ok;
  for (std::int32_t i = 0; i < values.GetCount(); ++i) ok = values[i]->Write(stream) && ok;
  ok = name.Write(stream) && ok;
  ok = stream.WriteInt32(classId) && ok;
  return ok;
}

bool DataContainer::Read(MemoryStream& stream) {
  DeleteValues();
  flags |= kFlagAnimationStale;
  std::int32_t version = 0;
  std::int32_t count = 0;
  if (!stream.ReadInt32(version) || !stream.ReadInt32(count)) return false;
  // Every record takes bytes, so a count the rest of the stream cannot hold is refused
  // before anything is made.
  if (count < 0 || count > stream.GetRemaining() / kMinDataBytes) return false;
  // Without room for the block the values are allocated one by one.
  readBlock = count > 0 ? readBlocks.Take(count, readBlockCapacity) : nullptr;
  if (!readBlock) readBlockCapacity = 0;
  // The small ids read so far: a value whose id is not marked repeats none, which spares
  // nearly every value the lookup.
  std::uint64_t seen[kSeenIds / 64] = {};
  for (std::int32_t i = 0; i < count; ++i) {
    Data* value = CreateReadValue();
    if (!value) return false;
    if (!value->Read(stream)) {
      DisposeValue(value);
      return false;
    }
    value->SetOwner(this);
    // Older records may repeat an id: a value wins over a Null one, else the later one.
    const std::int32_t id = value->GetId();
    const bool small = id >= 0 && id < kSeenIds;
    const std::uint64_t bit = small ? std::uint64_t{1} << (id & 63) : 0;
    Data* present = !small || (seen[id >> 6] & bit) ? entries.Find(id) : nullptr;
    if (present) {
      const bool replace = !value->IsNull() || present->IsNull();
      const std::int32_t presentId = present->GetId();
      const bool copied = !replace || present->CopyFrom(*value);
      present->SetId(presentId);
      DisposeValue(value);
      if (!copied) return false;
      continue;
    }
    if (!entries.Insert(value)) {
      DisposeValue(value);
      return false;
    }
    if (small) seen[id >> 6] |= bit;
  }
  if (!name.Read(stream)) return false;
  return stream.ReadInt32(classId);
}

std::int64_t DataContainer::GetMemorySize() const {
  std::int64_t size = sizeof(DataContainer);
  entries.ForEach([&size](Data* value) {
    if (value) size += value->GetMemorySize();
  });
  return size;
}

Data* DataContainer::Find(std::int32_t id) const {
  Data* value = entries.Find(id);
  return value && !value->IsNull() ? value : nullptr;
}

Data* DataContainer::FindAny(std::int32_t id) const { return entries.Find(id); }

bool DataContainer::Insert(Data* value) {
  ForgetLinkValues();
  return entries.Insert(value);
}

bool DataContainer::Collect(Array<Data*>& out) const { return entries.Collect(out); }

void DataContainer::ReserveValues(std::int32_t count) {
  if (count <= 0 || readBlock || entries.GetRoot()) return;
  readBlock = readBlocks.Take(count, readBlockCapacity);
  if (!readBlock) readBlockCapacity = 0;
  readBlockUsed = 0;
}

template <typename Visit>
void DataContainer::ForEachValue(Visit visit) const {
  Array<Data*> values;
  Collect(values);
  for (std::int32_t i = 0; i < values.GetCount(); ++i) visit(values[i]);
}

Data* DataContainer::Slot(std::int32_t id) {
  if (id < 0) return nullptr;
  // A Null value under the id is reused: a second value inserted below it would stay
  // hidden from every lookup.
  if (Data* present = entries.Find(id)) return present;
  Data* value = CreateReadValue();
  if (!value) return nullptr;
  value->SetOwner(this);
  value->SetId(id);
  ForgetLinkValues();
  if (!entries.Insert(value)) {
    DisposeValue(value);
    return nullptr;
  }
  return value;
}

bool DataContainer::SetData(std::int32_t id, const Data& source) {
  Data* value = Slot(id);
  if (!value) return false;
  if (value == &source) return true;
  const bool copied = value->CopyFrom(source);
  value->SetId(id);
  return copied;
}

bool DataContainer::SetBool(std::int32_t id, bool value) {
  Data* slot = Slot(id);
  if (!slot) return false;
  slot->SetBool(value);
  return true;
}

bool DataContainer::SetInt32(std::int32_t id, std::int32_t value) {
  Data* slot = Slot(id);
  if (!slot) return false;
  slot->SetInt32(value);
  return true;
}

bool DataContainer::SetFloat64(std::int32_t id, double value) {
  Data* slot = Slot(id);
  if (!slot) return false;
  slot->SetFloat64(value);
  return true;
}

bool DataContainer::SetVector(std::int32_t id, const Vector& value) {
  Data* slot = Slot(id);
  return slot && slot->SetVector(value);
}

bool DataContainer::SetColor(std::int32_t id, const Color& value) {
  Data* slot = Slot(id);
  return slot && slot->SetColor(value);
}

bool DataContainer::SetMatrix(std::int32_t id, const Matrix& value) {
  Data* slot = Slot(id);
  return slot && slot->SetMatrix(value);
}

bool DataContainer::SetString(std::int32_t id, const String& value) {
  Data* slot = Slot(id);
  return slot && slot->SetString(value);
}

bool DataContainer::SetDateTime(DateTime* value) {
  Data* slot = Slot(kDateTimeId);
  if (!slot) {
    delete value;
    return false;
  }
  slot->SetDateTime(value);
  return true;
}

bool DataContainer::SetBitmap(std::int32_t id, Bitmap* value) {
  Data* slot = Slot(id);
  if (!slot) {
    delete value;
    return false;
  }
  slot->SetBitmap(value);
  return true;
}

bool DataContainer::SetLink(std::int32_t id, Link* value) {
  Data* slot = Slot(id);
  if (!slot) {
    delete value;
    return false;
  }
  slot->SetLink(value);
  return true;
}

bool DataContainer::SetContainer(std::int32_t id, DataContainer* value) {
  Data* slot = Slot(id);
  if (!slot) {
    delete value;
    return false;
  }
  slot->SetContainer(value);
  return true;
}

bool DataContainer::SetArray(std::int32_t id, ArrayPtr<Data>* value) {
  Data* slot = Slot(id);
  if (!slot) {
    delete value;
    return false;
  }
  slot->SetArray(value);
  return true;
}

bool DataContainer::SetCustomData(std::int32_t id, CustomData* value) {
  Data* slot = Slot(id);
  if (!slot) {
    delete value;
    return false;
  }
  slot->SetCustomData(value);
  return true;
}

bool DataContainer::GetBool(std::int32_t id) const {
  const Data* value = Find(id);
  return value && value->GetBool();
}

std::int32_t DataContainer::GetInt32(std::int32_t id) const {
  const Data* value = Find(id);
  return value ? value->GetInt32() : 0;
}

double DataContainer::GetFloat64(std::int32_t id) const {
  const Data* value = Find(id);
  return value ? value->GetFloat64() : 0.0;
}

namespace {

// Missing values and values of another kind answer with separate shared zeros, so that a
// caller that writes through one cannot change what the other case reads.
template <typename T, typename Get>
const T& RecordOrDefault(const Data* value, Get get) {
  static const T missing{};
  static const T otherKind{};
  if (!value) return missing;
  const T* record = get(value);
  return record ? *record : otherKind;
}

}  // namespace

const Vector& DataContainer::GetVector(std::int32_t id) const {
  return RecordOrDefault<Vector>(Find(id), [](const Data* v) { return v->GetVector(); });
}

const Color& DataContainer::GetColor(std::int32_t id) const {
  return RecordOrDefault<Color>(Find(id), [](const Data* v) { return v->GetColor(); });
}

const Matrix& DataContainer::GetMatrix(std::int32_t id) const {
  return RecordOrDefault<Matrix>(Find(id), [](const Data* v) { return v->GetMatrix(); });
}

const String& DataContainer::GetString(std::int32_t id) const {
  return RecordOrDefault<String>(Find(id), [](const Data* v) { return v->GetString(); });
}

DateTime* DataContainer::GetDateTime() const {
  const Data* value = Find(kDateTimeId);
  return value ? value->GetDateTime() : nullptr;
}

Bitmap* DataContainer::GetBitmap(std::int32_t id) const {
  const Data* value = Find(id);
  return value ? value->GetBitmap() : nullptr;
}

Link* DataContainer::GetLink(std::int32_t id) const {
  const Data* value = Find(id);
  return value ? value->GetLink() : nullptr;
}

DataContainer* DataContainer::GetContainer(std::int32_t id) const {
  const Data* value = Find(id);
  return value ? value->GetContainer() : nullptr;
}

ArrayPtr<Data>* DataContainer::GetArray(std::int32_t id) const {
  const Data* value = Find(id);
  return value ? value->GetArray() : nullptr;
}

CustomData* DataContainer::GetCustomData(std::int32_t id) const {
  const Data* value = Find(id);
  return value ? value->GetCustomData() : nullptr;
}

std::int32_t DataContainer::GetArrayCount(std::int32_t id) const {
  const ArrayPtr<Data>* items = GetArray(id);
  return items ? items->GetCount() : 0;
}

Data* DataContainer::GetArrayItem(std::int32_t id, std::int32_t index) const {
  const ArrayPtr<Data>* items = GetArray(id);
  if (!items || index < 0 || index >= items->GetCount()) return nullptr;
  return (*items)[index];
}

Link* DataContainer::GetArrayItemLink(std::int32_t id, std::int32_t index) const {
  const Data* item = GetArrayItem(id, index);
  return item ? item->GetLink() : nullptr;
}

String DataContainer::GetListString(std::int32_t index) const {
  const Data* item = GetArrayItem(kListStringId, index);
  if (!item) return String();
  const String* text = item->GetString();
  return text ? *text : String::CreateEmpty();
}

Data* DataContainer::GetOrAddArrayItem(std::int32_t id, std::int32_t index) {
  if (index < 0) return nullptr;
  Data* value = Slot(id);
  if (!value) return nullptr;
  if (!value->GetArray()) {
    auto* items = new (std::nothrow) ArrayPtr<Data>;
    if (!items) return nullptr;
    value->Clear();
    value->SetArray(items);
  }
  ArrayPtr<Data>& items = *value->GetArray();
  while (items.GetCount() <= index) {
    if (!items.Add(nullptr)) return nullptr;
  }
  if (!items[index]) items[index] = Data::CreateNull();
  return items[index];
}

bool DataContainer::SetArrayItemContainer(std::int32_t id, std::int32_t index, DataContainer* value) {
  Data* item = GetOrAddArrayItem(id, index);
  if (!item) {
    delete value;
    return false;
  }
  item->SetContainer(value);
  return true;
}

void DataContainer::SwapArrayItems(std::int32_t id, std::int32_t i, std::int32_t j) {
  ArrayPtr<Data>* items = GetArray(id);
  if (!items || i < 0 || j < 0 || i >= items->GetCount() || j >= items->GetCount()) return;
  Data* held = (*items)[i];
  (*items)[i] = (*items)[j];
  (*items)[j] = held;
}

void DataContainer::MoveItem2010(std::int32_t from, std::int32_t to) {
  ArrayPtr<Data>* items = GetArray(kMoveItemId);
  if (!items || from < 0 || to < 0 || from >= items->GetCount() || to >= items->GetCount()) return;
  Data* moving = (*items)[from];
  for (std::int32_t i = from; i < to; ++i) (*items)[i] = (*items)[i + 1];
  for (std::int32_t i = from; i > to; --i) (*items)[i] = (*items)[i - 1];
  (*items)[to] = moving;
}

void DataContainer::SelectAll() {
  ForEachValue([](Data* value) { value->Select(); });
}

void DataContainer::DeselectAll() {
  ForEachValue([](Data* value) { value->Deselect(); });
}

void DataContainer::SetState96Flags() {
  ForEachValue([](Data* value) { value->SetFlags(value->GetFlags() | Data::kFlagState96); });
}

void DataContainer::ClearState96Flags() {
  ForEachValue([](Data* value) { value->SetFlags(value->GetFlags() & ~Data::kFlagState96); });
}

void DataContainer::ClearState112Flags() {
  ForEachValue([](Data* value) { value->ClearState112Flag(); });
}

bool DataContainer::SetExternal(std::int32_t id) {
  Data* value = Slot(id);
  if (!value) return false;
  value->SetExternal(true);
  return true;
}

bool DataContainer::SetPersistent(std::int32_t id, bool persistent) {
  Data* value = Slot(id);
  if (!value) return false;
  value->SetPersistent(persistent);
  return true;
}

bool DataContainer::IsAnimatable() const {
  bool animatable = false;
  ForEachValue([&animatable](Data* value) { animatable = animatable || value->IsAnimatable(); });
  return animatable;
}

bool DataContainer::IsAnimated() {
  if (!(flags & kFlagAnimationStale)) return (flags & kFlagAnimated) != 0;
  // Asked of every container of every object when the time changes, a private copy's
  // first of all: the values are visited in place.
  bool animated = false;
  entries.ForEach([&animated](Data* value) {
    if (value) animated = value->IsAnimated() || animated;
  });
  flags &= ~(kFlagAnimationStale | kFlagAnimated);
  if (animated) flags |= kFlagAnimated;
  return animated;
}

bool DataContainer::HasKeyAt(std::int32_t frame) const {
  bool found = false;
  ForEachValue([&found, frame](Data* value) { found = found || value->HasKeyAt(frame); });
  return found;
}

void DataContainer::Evaluate(double frame) {
  ForEachValue([frame](Data* value) { value->Evaluate(frame); });
}

void DataContainer::ClearKeys() {
  ForEachValue([](Data* value) { value->ClearKeys(); });
  MarkAnimationStale();
}

void DataContainer::AddKey(std::int32_t frame, bool append) {
  ForEachValue([frame, append](Data* value) { value->AddKey(frame, append); });
  MarkAnimationStale();
}

void DataContainer::DeleteKey(std::int32_t frame) {
  ForEachValue([frame](Data* value) { value->DeleteKey(frame); });
  MarkAnimationStale();
}

std::int32_t DataContainer::GetPreviousKeyFrame(std::int32_t frame) const {
  std::int32_t result = Data::kNoPreviousKey;
  ForEachValue([&result, frame](Data* value) {
    const std::int32_t candidate = value->GetPreviousKeyFrame(frame);
    if (candidate > result) result = candidate;
  });
  return result;
}

std::int32_t DataContainer::GetNextKeyFrame(std::int32_t frame) const {
  std::int32_t result = Data::kNoNextKey;
  ForEachValue([&result, frame](Data* value) {
    const std::int32_t candidate = value->GetNextKeyFrame(frame);
    if (candidate < result) result = candidate;
  });
  return result;
}

void DataContainer::MarkAnimationStale() {
  flags |= kFlagAnimationStale;
  if (owner) owner->MarkAnimationStale();
}

// Both trees in id order, walked side by side: every scene record conforms to its class's
// defaults on open, and a lookup per value in each tree was most of the open's object creation.
// False, with nothing changed, unless the ids of both rise strictly: a repeated id is decided
// by the lookups.
bool DataContainer::ConformSorted(const DataContainer& reference) {
  Array<Data*> values;
  Array<Data*> referenceValues;
  if (!entries.CollectInOrder(values) || !reference.entries.CollectInOrder(referenceValues)) return false;
  const auto rising = [](const Array<Data*>& sorted) {
    for (std::int32_t i = 1; i < sorted.GetCount(); ++i) {
      if (sorted[i]->GetId() <= sorted[i - 1]->GetId()) return false;
    }
    return true;
  };
  if (!rising(values) || !rising(referenceValues)) return false;
  std::int32_t i = 0, j = 0;
  while (i < values.GetCount() || j < referenceValues.GetCount()) {
    const std::int64_t own = i < values.GetCount() ? values[i]->GetId() : INT64_MAX;
    const std::int64_t other = j < referenceValues.GetCount() ? referenceValues[j]->GetId() : INT64_MAX;
    if (own < other) {
      values[i++]->Clear();
      continue;
    }
    const Data& source = *referenceValues[j++];
    const std::int32_t id = source.GetId();
    const bool usable = id >= 0 && !source.IsNull();
    if (other < own) {
      if (usable) InsertCopy(source, id);
      continue;
    }
    Data* value = values[i++];
    if (!usable || source.GetKind() != value->GetKind()) value->Clear();
    if (usable && value->IsNull()) {
      value->CopyFrom(source);
      value->SetId(id);
    } else if (usable && (value->GetKind() == DataKindContainer || value->GetKind() == DataKindArray)) {
      value->ConformTo(&source);
    }
  }
  return true;
}

void DataContainer::InsertCopy(const Data& source, std::int32_t id) {
  Data* copy = Data::CreateCopy(source);
  if (!copy) return;
  copy->SetOwner(this);
  copy->SetId(id);
  ForgetLinkValues();
  if (!entries.Insert(copy)) delete copy;
}

void DataContainer::ConformTo(const DataContainer* reference) {
  if (!reference || ConformSorted(*reference)) return;
  Array<Data*> values;
  Array<Data*> referenceValues;
  Collect(values);
  reference->Collect(referenceValues);
  for (std::int32_t i = 0; i < values.GetCount(); ++i) {
    const std::int32_t id = values[i]->GetId();
    const Data* match = reference->Find(id);
    if (id >= 0 && match && match->GetKind() == values[i]->GetKind()) continue;
    values[i]->Clear();
  }
  for (std::int32_t i = 0; i < referenceValues.GetCount(); ++i) {
    const Data& source = *referenceValues[i];
    const std::int32_t id = source.GetId();
    if (id < 0 || source.IsNull() || Find(id)) continue;
    // A Null value left under the id takes the reference's value; otherwise the
    // reference's default would be inserted below it and stay hidden.
    if (Data* present = FindAny(id)) {
      present->CopyFrom(source);
      present->SetId(id);
      continue;
    }
    InsertCopy(source, id);
  }
  // Only containers and arrays conform further, and only the values this tree had: a value
  // just copied from the reference is its equal already.
  for (std::int32_t i = 0; i < values.GetCount(); ++i) {
    const std::int32_t kind = values[i]->GetKind();
    if (kind == DataKindContainer || kind == DataKindArray) values[i]->ConformTo(reference->Find(values[i]->GetId()));
  }
}

void DataContainer::NoteLinkValue(Data* value) {
  if (linkValueCount < kLinkSlots) {
    linkValues[linkValueCount++] = value;
  } else {
    linkValueCount = kLinkValuesMany;
  }
}

void DataContainer::UpdateLinks(BaseClass* ownerObject, const MergeOptions* merge) {
  if (linkValueCount == kLinkValuesUnknown) {
    linkValueCount = 0;
    entries.ForEach([this](Data* value) {
      if (value && Data::MayHoldLinks(value->GetKind())) NoteLinkValue(value);
    });
  }
  if (linkValueCount == kLinkValuesMany) {
    ForEachValue([=](Data* value) { value->UpdateLinks(ownerObject, merge); });
    return;
  }
  // Taken first, as the whole walk takes its values first: a link may change the tree.
  Data* values[kLinkSlots];
  const std::int32_t count = linkValueCount;
  for (std::int32_t i = 0; i < count; ++i) values[i] = linkValues[i];
  for (std::int32_t i = 0; i < count; ++i) values[i]->UpdateLinks(ownerObject, merge);
}

}  // namespace QEL
