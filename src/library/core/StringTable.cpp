/*
 * Keeps user interface texts in an owned tree of groups, classes and entries, and stores that tree
 * as nested binary records. Loading a packed file or importing a legacy one first builds a
 * separate tree, whose children move under the root once the payload has been read. Lookups go
 * from class id to class, to a direct child entry, to a language slot. The class map and the last
 * class found are raw pointers into the tree. The constructor indexes after its own load; a later
 * Load, import, deletion or id change needs RebuildClassIndex before lookups reflect it.
 */
#include "library/core/StringTable.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "library/core/File.h"
#include "library/core/Folders.h"
#include "library/core/MemoryStream.h"

namespace QEL {

namespace {

constexpr std::int32_t kRecordVersion = 1;
constexpr std::int32_t kMagic = PackedMagic("vnts");
// The smallest child a record can hold: its kind, then version, id, flags, two empty
// Strings and a child count.
constexpr std::int64_t kMinChildBytes = 7 * 4;
// The smallest language slot: two empty Strings and the value.
constexpr std::int64_t kMinSlotBytes = 3 * 4;

// The legacy file: five int32 header fields, then the payload, at least 32 bytes in all.
constexpr std::int64_t kLegacyHeaderBytes = 5 * 4;
constexpr std::int64_t kLegacyMinFileBytes = 32;
// Deflate cannot pack more than about 1032 bytes into one; a larger raw size is a lie.
constexpr std::int64_t kMaxDeflateRatio = 1032;
constexpr std::int32_t kLegacyLanguages = 32;

// The position in this list is both the group's id and its place in the payload, which holds no
// group names, so the order must not change.
const char16_t* const kLegacyGroupNames[8] = {u"General", u"Nodes",          u"Global",   u"Tools",
                                              u"Editors Tools", u"Editors Curves", u"Textures", u"Materials"};

// Reads the parts of a legacy payload; every field must be present.
class LegacyReader {
 public:
  explicit LegacyReader(MemoryStream& stream) : stream(stream) {}

  bool Int(std::int32_t& value) { return stream.ReadInt32(value); }
  // Checks before moving, so a refused skip leaves the position alone. The count is not tested for
  // a negative value; Text rules that out before calling.
  bool Skip(std::int64_t bytes) {
    if (bytes > stream.GetRemaining()) return false;
    stream.SetPosition(stream.GetPosition() + bytes);
    return true;
  }
  // int32 n, n bytes of an 8-bit copy, then the n UTF-16 units.
  bool Text(String& text) {
    std::int32_t length = 0;
    // Each unit takes three bytes in all, one in the 8-bit copy and two in UTF-16, so this one
    // test covers both parts: with 30 bytes left, a length of 10 passes and 11 is refused.
    if (!Int(length) || length < 0 || length > stream.GetRemaining() / 3 || !Skip(length)) return false;
    std::int64_t bytes = static_cast<std::int64_t>(length) * 2;
    char16_t* copy = new (std::nothrow) char16_t[length + 1];
    if (!copy) return false;
    // After a copy of odd length the units can start at an odd address, so they are copied
    // bytewise and not read through a char16_t pointer.
    std::memcpy(copy, stream.GetData() + stream.GetPosition(), static_cast<std::size_t>(bytes));
    copy[length] = 0;
    text = String::FromWide(copy, length);
    delete[] copy;
    return Skip(bytes);
  }
  // id, name, an unused text, 12 unused bytes, value, then 32 language slots of which the
  // first is kept.
  StringEntry* Entry() {
    // Null means short data or no memory; otherwise the caller owns the entry. What follows it in
    // the payload, a sub-entry count or four spare bytes, is left to ReadLegacyGroup.
    std::int32_t id = 0;
    std::int32_t value = 0;
    String name;
    String unused;
    if (!Int(id) || !Text(name) || !Text(unused) || !Skip(12) || !Int(value)) return nullptr;
    String text;
    String tooltip;
    // The slots vary in length, so all 32 must be read to reach the next record even though 31 are
    // dropped.
    for (std::int32_t language = 0; language < kLegacyLanguages; ++language) {
      String slotText;
      String slotTooltip;
      if (!Text(slotText) || !Text(slotTooltip) || !Skip(4)) return nullptr;
      if (language == 0) {
        text = std::move(slotText);
        tooltip = std::move(slotTooltip);
      }
    }
    StringEntry* entry =
        new (std::nothrow) StringEntry(id, std::move(name), String(), std::move(text), std::move(tooltip));
    if (entry) entry->SetExtra2(value);
    return entry;
  }
  // Each counted item starts with an int32, so a count above a quarter of the remaining bytes
  // cannot be true: 40 bytes left allow at most 10.
  bool Count(std::int32_t& count) { return Int(count) && count >= 0 && count <= stream.GetRemaining() / 4; }
  bool AtEnd() const { return stream.GetRemaining() == 0; }

 private:
  MemoryStream& stream;
};

// Fills the group in payload order: classes, their entries, and one level of sub-entries. Each
// node is attached as soon as it is made or read, so after a failure the partial tree belongs to
// the group and goes with it.
bool ReadLegacyGroup(LegacyReader& reader, StringGroup& group) {
  std::int32_t unused = 0;
  std::int32_t classCount = 0;
  if (!reader.Int(unused) || !reader.Count(classCount)) return false;
  for (std::int32_t c = 0; c < classCount; ++c) {
    std::int32_t classId = 0;
    String className;
    std::int32_t entryCount = 0;
    if (!reader.Int(classId) || !reader.Int(unused) || !reader.Text(className) || !reader.Count(entryCount)) {
      return false;
    }
    StringClass* stringClass = new (std::nothrow) StringClass(classId, std::move(className));
    // A false AddChild leaves the node with the caller, hence the delete; once attached, it must
    // not be deleted here.
    if (!stringClass || !group.AddChild(stringClass)) {
      delete stringClass;
      return false;
    }
    for (std::int32_t e = 0; e < entryCount; ++e) {
      StringEntry* entry = reader.Entry();
      if (!entry || !stringClass->AddChild(entry)) {
        delete entry;
        return false;
      }
      // Only a top-level entry is followed by a count. A sub-entry has four unused bytes in that
      // place, which ends the nesting.
      std::int32_t subCount = 0;
      if (!reader.Count(subCount)) return false;
      for (std::int32_t s = 0; s < subCount; ++s) {
        StringEntry* sub = reader.Entry();
        if (!sub || !entry->AddChild(sub)) {
          delete sub;
          return false;
        }
        if (!reader.Skip(4)) return false;
      }
    }
  }
  return true;
}

// The payload of a legacy file, or null with the user's words for the failure.
MemoryStream* LoadLegacyStringFile(String path, String& failureText) {
  if (path.IsEmpty()) {
    failureText = u"Filename missing.";
    return nullptr;
  }
  MemoryStream* file = ReadWholeFile(std::move(path));
  if (!file) {
    failureText = u"The file could not be open.";
    return nullptr;
  }
  std::int32_t magic = 0;
  std::int32_t version = 0;
  std::int32_t compression = 0;
  std::int32_t rawSize = 0;
  std::int32_t storedSize = 0;
  bool ok = file->GetSize() >= kLegacyMinFileBytes && file->ReadInt32(magic) && file->ReadInt32(version) &&
            file->ReadInt32(compression) && file->ReadInt32(rawSize) && file->ReadInt32(storedSize);
  const char16_t* failure = nullptr;
  // The order of the tests decides the message: a file under 32 bytes is reported as corrupted
  // whatever its magic, and sizes are judged only once type and version fit.
  if (!ok) {
    failure = u"Corrupted or incorrect file.";
  } else if (magic != StringTable::kLegacyMagic) {
    failure = u"Incorrect file type.";
  } else if (version > 0) {
    failure = u"Unsupported newer file version. Please download latest updates.";
  } else if (rawSize < 0 || storedSize < 0 ||
             (compression == 1 ? storedSize > file->GetRemaining() || rawSize > storedSize * kMaxDeflateRatio
                               : rawSize > file->GetRemaining())) {
    // Compression 1 means deflate; any other value means the payload is stored raw and rawSize
    // alone must fit the file. The ratio is 64-bit, so the product cannot overflow: 100 stored
    // bytes allow a raw size up to 103200.
    failure = u"Corrupted or incorrect file.";
  }
  if (failure) {
    file->Destroy();
    failureText = failure;
    return nullptr;
  }
  // At least one byte is requested because malloc(0) may return null, which would look like a
  // failure for an empty payload.
  std::uint8_t* raw = static_cast<std::uint8_t*>(std::malloc(rawSize > 0 ? static_cast<std::size_t>(rawSize) : 1));
  if (!raw) {
    file->Destroy();
    failureText = u"The file decompression failed.";
    return nullptr;
  }
  // Points into the file's buffer, so the file may be destroyed only after the payload has been
  // unpacked or copied.
  const std::uint8_t* payload = file->GetData() + kLegacyHeaderBytes;
  if (compression == 1) {
    // Holds the buffer size going in and the bytes produced coming out. Output shorter than
    // rawSize is refused, as the rest of the buffer would be uninitialised.
    uLongf inflated = static_cast<uLongf>(rawSize);
    ok = uncompress(raw, &inflated, payload, static_cast<uLong>(storedSize)) == Z_OK &&
         inflated == static_cast<uLongf>(rawSize);
  } else if (rawSize > 0) {
    std::memcpy(raw, payload, static_cast<std::size_t>(rawSize));
  }
  file->Destroy();
  MemoryStream* stream = ok ? MemoryStream::CreateOver(raw, rawSize) : nullptr;
  // Without a stream nobody has taken over the buffer, so it is freed here; on success the stream
  // holds it.
  if (!stream) {
    std::free(raw);
    failureText = u"The file decompression failed.";
  }
  return stream;
}

}  // namespace

StringNode::StringNode(std::int32_t id, String name, String comment)
    : id(id), name(std::move(name)), comment(std::move(comment)) {}

StringNode::~StringNode() = default;

// Goes on after a failed write and reports it at the end, so on false the stream's content is
// unusable. A node's kind is written by its parent, so the topmost record carries none and its
// reader must already know it is a group.
bool StringNode::Write(MemoryStream& stream) const {
  bool ok = stream.WriteInt32(kRecordVersion);
  ok &= stream.WriteInt32(id);
  ok &= stream.WriteInt32(static_cast<std::int32_t>(flags));
  ok &= name.Write(stream);
  ok &= comment.Write(stream);
  ok &= stream.WriteInt32(children.GetCount());
  for (std::int32_t i = 0; i < children.GetCount(); ++i) {
    ok &= stream.WriteInt32(children[i]->GetKind());
    ok &= children[i]->Write(stream);
  }
  return ok;
}

bool StringNode::Read(MemoryStream& stream) {
  std::int32_t version = 0;
  std::int32_t newId = 0;
  std::int32_t newFlags = 0;
  String newName;
  String newComment;
  std::int32_t childCount = 0;
  // The header goes into locals first, so a record cut short here leaves the node unchanged.
  if (!stream.ReadInt32(version) || !stream.ReadInt32(newId) || !stream.ReadInt32(newFlags) ||
      !newName.Read(stream) || !newComment.Read(stream) || !stream.ReadInt32(childCount)) {
    return false;
  }
  id = newId;
  flags = static_cast<std::uint32_t>(newFlags);
  name = std::move(newName);
  comment = std::move(newComment);
  // A child needs at least 28 bytes, so 280 remaining bytes allow no more than 10 children.
  if (childCount < 0 || childCount > stream.GetRemaining() / kMinChildBytes) return false;
  // Bounds the recursion: nodes down to depth 32 are accepted, but one at depth 32 may have no
  // children.
  if (childCount > 0 && readDepth >= kMaxReadDepth) return false;
  for (std::int32_t i = 0; i < childCount; ++i) {
    std::int32_t kind = 0;
    if (!stream.ReadInt32(kind)) return false;
    StringNode* child = CreateNode(kind);
    if (!child) return false;
    child->parent = this;
    // Must be set before the child reads itself, because its own depth test relies on it.
    child->readDepth = readDepth + 1;
    // The child is attached only after it has been read whole; a failed one is deleted while its
    // earlier siblings stay.
    if (!child->Read(stream) || !AddChild(child)) {
      delete child;
      return false;
    }
  }
  return true;
}

// Groups and classes have no data beyond the common fields, so there is nothing to copy.
bool StringNode::CopyFrom(const StringNode&) { return true; }

// Carries over only what CopyFrom handles. Id, flags, name, comment and children stay as
// CreateNode made them, and the copy has no parent; the caller owns it.
StringNode* StringNode::Clone() const {
  StringNode* copy = CreateNode(GetKind());
  if (copy && !copy->CopyFrom(*this)) {
    delete copy;
    return nullptr;
  }
  return copy;
}

// Null stands for an unknown kind as well as for failed memory. Ids and names start empty because
// Read fills them in.
StringNode* StringNode::CreateNode(std::int32_t kind) {
  switch (kind) {
    case StringNodeGroup:
      return new (std::nothrow) StringGroup(0, String());
    case StringNodeClass:
      return new (std::nothrow) StringClass(0, String());
    case StringNodeEntry:
      return new (std::nothrow) StringEntry();
    default:
      return nullptr;
  }
}

bool StringNode::AddChild(StringNode* child) {
  if (!child || !children.Add(child)) return false;
  child->parent = this;
  return true;
}

// The texts are copied but the children change owner, so the other node keeps its own id and name
// and loses its subtree.
bool StringNode::TakeRecord(StringNode& other) {
  id = other.id;
  flags = other.flags;
  name = other.name;
  comment = other.comment;
  return MoveChildren(other);
}

bool StringNode::MoveChildren(StringNode& other) {
  std::int32_t moved = 0;
  for (; moved < other.children.GetCount(); ++moved) {
    if (!children.Add(other.children[moved])) break;
    other.children[moved]->parent = this;
  }
  if (moved == other.children.GetCount()) {
    // Drops the array without deleting the nodes, which now belong to this node.
    other.children.ReleaseStorage();
    return true;
  }
  // Those moved belong to this node now: the other lets go of them without deleting.
  for (std::int32_t i = 0; i < moved; ++i) other.children[i] = nullptr;
  // Each call removes one null entry. With three of five children moved, the other holds null,
  // null, null, d, e and ends with d, e.
  for (std::int32_t i = 0; i < moved; ++i) other.children.DeleteItem(nullptr);
  return false;
}

// Searches direct children only; where ids repeat, the first in order wins.
StringNode* StringNode::FindChild(std::int32_t childId) const {
  for (std::int32_t i = 0; i < children.GetCount(); ++i) {
    if (children[i]->id == childId) return children[i];
  }
  return nullptr;
}

// Deleting a class or a group above it leaves the table's class pointers dangling until
// RebuildClassIndex runs.
bool StringNode::DeleteChild(StringNode* child) { return child && children.DeleteItem(child); }

void StringNode::ClearMarks() {
  mark = 0;
  for (std::int32_t i = 0; i < children.GetCount(); ++i) children[i]->ClearMarks();
}

StringEntry::StringEntry() : StringNode(0, String(), String()) {}

StringEntry::StringEntry(std::int32_t id, String name, String comment, String text, String tooltip)
    : StringNode(id, std::move(name), std::move(comment)) {
  languages.Add(StringPair{std::move(text), std::move(tooltip), 0});
  flags |= kFlagTextSet;
}

// The entry's own fields come after the complete node record, sub-entries included, and Read must
// follow the same order.
bool StringEntry::Write(MemoryStream& stream) const {
  bool ok = StringNode::Write(stream);
  ok &= stream.WriteInt32(extra1);
  ok &= stream.WriteInt32(extra2);
  ok &= stream.WriteInt32(languages.GetCapacity());
  ok &= stream.WriteInt32(languages.GetCount());
  for (std::int32_t i = 0; i < languages.GetCount(); ++i) {
    ok &= languages[i].first.Write(stream);
    ok &= languages[i].second.Write(stream);
    ok &= stream.WriteInt32(languages[i].value);
  }
  return ok;
}

bool StringEntry::Read(MemoryStream& stream) {
  std::int32_t capacity = 0;
  std::int32_t count = 0;
  if (!StringNode::Read(stream) || !stream.ReadInt32(extra1) || !stream.ReadInt32(extra2) ||
      !stream.ReadInt32(capacity) || !stream.ReadInt32(count)) {
    return false;
  }
  // Slots are replaced, whereas the children read above are appended.
  languages.Clear();
  if (count < 0 || count > capacity || count > stream.GetRemaining() / kMinSlotBytes) return false;
  // A capacity is kept as written while it is one the growth rule can have produced for
  // this many slots; a larger one would only ask for memory the record does not describe.
  std::int32_t storage = capacity;
  // With 9 slots a capacity of 16 is kept, since 8 is not above 9. With 3 slots a capacity of
  // 1000, if above kMinimum, is cut to 3.
  if (capacity > ArrayGrowth::kMinimum && capacity / 2 > count) storage = count;
  if (storage > 0 && !languages.Reserve(storage)) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    StringPair slot;
    if (!slot.first.Read(stream) || !slot.second.Read(stream) || !stream.ReadInt32(slot.value) ||
        !languages.Add(slot)) {
      return false;
    }
  }
  return true;
}

bool StringEntry::CopyFrom(const StringNode& other) {
  if (other.GetKind() != StringNodeEntry) return false;
  const StringEntry& entry = static_cast<const StringEntry&>(other);
  // Copying onto itself would clear the very slots it is about to read.
  if (&entry == this) return true;
  extra1 = entry.extra1;
  extra2 = entry.extra2;
  languages.Clear();
  if (entry.languages.GetCapacity() > 0 && !languages.Reserve(entry.languages.GetCapacity())) return false;
  for (std::int32_t i = 0; i < entry.languages.GetCount(); ++i) {
    if (!languages.Add(entry.languages[i])) return false;
  }
  return true;
}

String StringEntry::GetText(std::int32_t index) const {
  if (index < 0 || index >= languages.GetCount()) return String();
  return languages[index].first;
}

String StringEntry::GetTooltip(std::int32_t index) const {
  if (index < 0 || index >= languages.GetCount()) return String();
  return languages[index].second;
}

// An entry made by CreateNode has no slot until one is read or set. Slot 0 is the one the setters
// write, whatever language the table has selected.
bool StringEntry::EnsureFirstSlot() { return languages.GetCount() > 0 || languages.Add(StringPair{}); }

bool StringEntry::SetText(String text) {
  if (!EnsureFirstSlot()) return false;
  languages[0].first = std::move(text);
  flags |= kFlagTextSet;
  return true;
}

bool StringEntry::SetTooltip(String tooltip) {
  if (!EnsureFirstSlot()) return false;
  languages[0].second = std::move(tooltip);
  flags |= kFlagTextSet;
  return true;
}

StringTable::StringTable() : StringTable(GetProgramFolder() + kFileName) {}

// The root may be null when memory runs out, so the methods that use it test for that. After a
// failed load the table is still usable with an empty root, and GetLoadError tells why.
StringTable::StringTable(String path) : root(new (std::nothrow) StringGroup(0, u"Root")) {
  Load(std::move(path));
  IndexClasses(root);
}

StringTable::~StringTable() { delete root; }

bool StringTable::Load(String path) {
  if (!root) {
    loadError = File::ErrorMemory;
    return false;
  }
  std::int32_t error = File::ErrorNone;
  MemoryStream* stream = ReadPackedFile(std::move(path), kMagic, &error);
  if (!stream) {
    // A null stream without an error code must not pass for success, so it becomes ErrorOther.
    loadError = error != File::ErrorNone ? error : File::ErrorOther;
    return false;
  }
  // Read aside so that a damaged file adds nothing to the table.
  StringGroup loaded(0, String());
  // Bytes left over after the root record count as damage too.
  bool ok = loaded.Read(*stream) && stream->GetRemaining() == 0;
  stream->Destroy();
  if (!ok) {
    loadError = kLoadDamaged;
    return false;
  }
  // The root also takes the file's id, flags, name and comment, so its initial name "Root" is
  // replaced.
  if (!root->TakeRecord(loaded)) {
    loadError = File::ErrorMemory;
    return false;
  }
  loadError = File::ErrorNone;
  return true;
}

bool StringTable::Save(String path) const {
  if (!root) return false;
  MemoryStream stream;
  // The file is written only if the whole tree went into the stream, so a failed serialisation
  // does not reach the disk.
  return root->Write(stream) && WritePackedFile(std::move(path), &stream, kMagic);
}

bool StringTable::ImportLegacyFile(String path, String& failureText) {
  failureText = String();
  if (!root) return false;
  MemoryStream* stream = LoadLegacyStringFile(std::move(path), failureText);
  if (!stream) return false;
  // Built aside, so that a damaged file adds nothing.
  StringGroup imported(0, String());
  LegacyReader reader(*stream);
  bool ok = true;
  for (std::int32_t g = 0; ok && g < 8; ++g) {
    StringGroup* group = new (std::nothrow) StringGroup(g, kLegacyGroupNames[g]);
    ok = group && imported.AddChild(group);
    if (!ok) {
      delete group;
      break;
    }
    // Groups follow one another without markers, so each must be read to its exact end before the
    // next begins.
    ok = ReadLegacyGroup(reader, *group);
  }
  stream->Destroy();
  if (!ok) {
    failureText = u"Corrupted or incorrect file.";
    return false;
  }
  // Only the children move, so unlike after Load the root keeps its own id and name.
  return root->MoveChildren(imported);
}

// Descends through groups only; a class below another class or an entry is not indexed. It adds to
// the map and removes nothing.
void StringTable::IndexClasses(StringNode* node) {
  if (!node) return;
  for (std::int32_t i = 0; i < node->GetChildCount(); ++i) {
    StringNode* child = node->GetChild(i);
    if (child->GetKind() == StringNodeClass) {
      classes.Insert(child->GetId(), static_cast<StringClass*>(child));
    } else if (child->GetKind() == StringNodeGroup) {
      IndexClasses(child);
    }
  }
}

void StringTable::RebuildClassIndex() {
  for (std::int32_t i = 0; i < classes.GetSize(); ++i) {
    const HashMap<StringClass>::Slot& slot = classes.GetSlot(i);
    if (slot.state == HashMap<StringClass>::InUse) classes.Remove(slot.key);
  }
  // The remembered class may have been deleted, and FindClass would read its id on the next call.
  lastClass = nullptr;
  IndexClasses(root);
}

// Repeated lookups in one class skip the map. A miss leaves the remembered class in place.
StringClass* StringTable::FindClass(std::int32_t classId) {
  if (lastClass && lastClass->GetId() == classId) return lastClass;
  StringClass* found = classes.Find(classId);
  if (found) lastClass = found;
  return found;
}

StringEntry* StringTable::FindEntry(std::int32_t classId, std::int32_t stringId) {
  StringClass* stringClass = FindClass(classId);
  if (!stringClass) return nullptr;
  StringNode* node = stringClass->FindChild(stringId);
  // A child may be of any kind, so the kind is checked before the cast. Entries nested below
  // another entry are not reached.
  return node && node->GetKind() == StringNodeEntry ? static_cast<StringEntry*>(node) : nullptr;
}

namespace {

// Both ids appear in hexadecimal with at least four digits: class 5392 and string 32 give "Not
// found - Class: 0x1510 ID: 0x0020".
String MissText(std::int32_t classId, std::int32_t stringId) {
  return String(u"Not found - Class: ") + String::FromInt(classId, 4, true) + u" ID: " +
         String::FromInt(stringId, 4, true);
}

}  // namespace

// The miss text appears only when the class or entry is absent. An entry without a slot for the
// current language gives an empty String, as imported legacy entries do for any language but 0.
String StringTable::GetText(std::int32_t classId, std::int32_t stringId) {
  StringEntry* entry = FindEntry(classId, stringId);
  return entry ? entry->GetText(language) : MissText(classId, stringId);
}

String StringTable::GetTooltip(std::int32_t classId, std::int32_t stringId) {
  StringEntry* entry = FindEntry(classId, stringId);
  return entry ? entry->GetTooltip(language) : MissText(classId, stringId);
}

// Accepts the codes of GetLoadError. A truncated file and a damaged tree share one message, and
// codes not listed, ErrorOther among them, get the default.
String StringTable::GetLoadErrorText(std::int32_t error) {
  switch (error) {
    case File::ErrorNone:
      return String();
    case File::ErrorEmptyPath:
      return u"Filename missing.";
    case File::ErrorTruncated:
    case kLoadDamaged:
      return u"Corrupted or incorrect file.";
    case File::ErrorMagic:
      return u"Incorrect file type.";
    case File::ErrorVersion:
      return u"Unsupported newer file version. Please download latest updates.";
    case File::ErrorMemory:
      return u"The file decompression failed.";
    default:
      return u"The file could not be open.";
  }
}

}  // namespace QEL
