/*
 * Checks that StringGroup::Read accepts complete records and refuses damaged ones, and that
 * StringTable survives a save, a load and a failed load. Record builds the bytes, Fill puts them
 * in a stream and rewinds it, and ReadGroup returns the reader's verdict. The file tests pack the
 * same bytes behind a four-character magic and go through StringTable instead. They must take
 * their file names from Path, because TearDown deletes just the files recorded there.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "library/core/File.h"
#include "library/core/MemoryStream.h"
#include "library/core/StringTable.h"

namespace QEL {
namespace {

// Builds records byte by byte, so that each damaged form is written down as what it is.
class Record {
 public:
  // Lowest byte first: 0x1000 becomes 00 10 00 00. The cast to unsigned comes before the shift, so
  // -1 gives FF FF FF FF without depending on how a negative value shifts.
  Record& Int(std::int32_t value) {
    for (int i = 0; i < 4; ++i) {
      bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
    }
    return *this;
  }
  // The length counts UTF-16 units, not bytes, and no terminator follows: u"Name" takes 4 + 4 * 2
  // = 12 bytes, an empty text just the four zero bytes of its length.
  Record& Text(const std::u16string& text) {
    Int(static_cast<std::int32_t>(text.size()));
    for (char16_t unit : text) {
      bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return *this;
  }
  // version, id, flags, name, comment, child count
  Record& Node(std::int32_t id, const std::u16string& name, std::int32_t childCount) {
    // The kind is not written here: the caller puts it in front of every node but the root. The
    // child count is only a promise, which the damaged cases break by appending fewer children.
    return Int(1).Int(id).Int(0).Text(name).Text(u"").Int(childCount);
  }
  // extra1, extra2, slot capacity and count; the slots follow
  Record& EntryTail(std::int32_t capacity, std::int32_t count) { return Int(-1).Int(-1).Int(capacity).Int(count); }
  Record& Slot(const std::u16string& text, const std::u16string& tooltip) { return Text(text).Text(tooltip).Int(0); }

  std::vector<std::uint8_t> bytes;
};

void Fill(MemoryStream& stream, const std::vector<std::uint8_t>& bytes) {
  // The truncation test passes an empty prefix, for which data() may be null, so the write is
  // skipped.
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
}

bool ReadGroup(const std::vector<std::uint8_t>& bytes, StringGroup& group) {
  MemoryStream stream;
  Fill(stream, bytes);
  return group.Read(stream);
}

// A root holding one class 0x1000 with one entry 0x20 in front of whatever the case adds.
Record ValidRoot() {
  Record r;
  r.Node(0, u"Root", 1).Int(StringNodeClass).Node(0x1000, u"Node", 1);
  r.Int(StringNodeEntry).Node(0x20, u"Name", 0).EntryTail(16, 1).Slot(u"Name", u"The node's name");
  return r;
}

// Apart from the readable records, each case has one fault and is otherwise well formed, so that a
// refusal can be traced to the rule its label names.
TEST(StringTableReader, RefusesDamagedRecords) {
  struct Case {
    const char* what;
    Record record;
    bool accepted;
  };
  std::vector<Case> cases;
  cases.push_back({"valid", ValidRoot(), true});
  {
    Record r;
    r.Node(0, u"Root", -1);
    cases.push_back({"negative child count", r, false});
  }
  {
    Record r;
    // Promises 1000 children and supplies one.
    r.Node(0, u"Root", 1000).Int(StringNodeGroup).Node(1, u"General", 0);
    cases.push_back({"more children than bytes", r, false});
  }
  {
    Record r;
    // The largest 32-bit count with no child behind it: a reader that reserved room for the count
    // before comparing it with the bytes left would ask for a huge block.
    r.Node(0, u"Root", 0x7FFFFFFF);
    cases.push_back({"huge child count", r, false});
  }
  {
    Record r;
    r.Node(0, u"Root", 1);
    cases.push_back({"missing kind", r, false});
  }
  {
    Record r;
    // The node after the kind is complete, so the kind alone must cause the refusal.
    r.Node(0, u"Root", 1).Int(3).Node(1, u"General", 0);
    cases.push_back({"unknown kind", r, false});
  }
  {
    Record r;
    // Both slots are present in full; only the count of 2 against the capacity of 1 is wrong.
    r.Node(0, u"Root", 1).Int(StringNodeEntry).Node(0x20, u"Name", 0).EntryTail(1, 2).Slot(u"a", u"b").Slot(u"c", u"d");
    cases.push_back({"slot count above capacity", r, false});
  }
  {
    Record r;
    r.Node(0, u"Root", 1).Int(StringNodeEntry).Node(0x20, u"Name", 0).EntryTail(16, -1);
    cases.push_back({"negative slot count", r, false});
  }
  {
    Record r;
    // Count and capacity agree here, so the refusal has to come from the bytes running out after
    // the first slot.
    r.Node(0, u"Root", 1).Int(StringNodeEntry).Node(0x20, u"Name", 0).EntryTail(1000, 1000).Slot(u"a", u"b");
    cases.push_back({"more slots than bytes", r, false});
  }
  {
    Record r;
    // Expected to succeed: with a count of 0 there is nothing to read, and the capacity must not
    // be taken as an amount of data or memory.
    r.Node(0, u"Root", 1).Int(StringNodeEntry).Node(0x20, u"Name", 0).EntryTail(0x7FFFFFFF, 0);
    cases.push_back({"huge capacity without slots", r, true});
  }
  {
    Record r;
    r.Node(0, u"Root", 1).Int(StringNodeEntry).Node(0x20, u"Name", 0).Int(-1);
    cases.push_back({"entry without its extra fields", r, false});
  }
  {
    Record r;
    // Version, id and flags, then a name length of 0x40000000 units. In bytes that is 0x80000000,
    // one more than a signed 32-bit integer holds, so a size check done in that type would
    // overflow.
    r.Int(1).Int(0).Int(0).Int(0x40000000);
    cases.push_back({"name longer than the record", r, false});
  }
  for (const Case& c : cases) {
    StringGroup group(0, String());
    EXPECT_EQ(ReadGroup(c.record.bytes, group), c.accepted) << c.what;
  }
}

TEST(StringTableReader, RefusesEveryTruncation) {
  Record r = ValidRoot();
  // A second class with an entry holding a sub-entry and two languages.
  r.bytes.clear();
  r.Node(0, u"Root", 2).Int(StringNodeClass).Node(0x1000, u"Node", 1);
  r.Int(StringNodeEntry).Node(0x20, u"Name", 0).EntryTail(16, 1).Slot(u"Name", u"tip");
  r.Int(StringNodeGroup).Node(1, u"Windows", 1).Int(StringNodeClass).Node(0x640, u"WindowWelcome", 1);
  r.Int(StringNodeEntry).Node(0x1030, u"Close", 1);
  // An entry's children stand between its node fields and its tail, so this sub-entry with its own
  // empty tail comes before the tail of entry 0x1030.
  r.Int(StringNodeEntry).Node(0x1031, u"Sub", 0).EntryTail(0, 0);
  r.EntryTail(16, 2).Slot(u"Close", u"").Slot(u"Schliessen", u"");
  StringGroup whole(0, String());
  // The uncut record must be readable first, otherwise the refusals below would prove nothing.
  ASSERT_TRUE(ReadGroup(r.bytes, whole));
  // Runs from no bytes at all to one byte short. No prefix may pass, since the counts already read
  // promise whatever was cut off.
  for (std::size_t length = 0; length < r.bytes.size(); ++length) {
    std::vector<std::uint8_t> prefix(r.bytes.begin(), r.bytes.begin() + static_cast<std::ptrdiff_t>(length));
    StringGroup group(0, String());
    EXPECT_FALSE(ReadGroup(prefix, group)) << "cut at " << length;
  }
}

TEST(StringTableReader, BoundsNesting) {
  auto chain = [](std::int32_t depth) {
    Record r;
    // Each group holds the next one, and the leaf ends the chain. depth counts the levels below
    // the root: chain(2) is group 0, group 1, leaf 2.
    for (std::int32_t level = 0; level < depth; ++level) r.Int(StringNodeGroup).Node(level, u"g", 1);
    r.Int(StringNodeGroup).Node(depth, u"leaf", 0);
    // The root's own kind is not part of the record.
    r.bytes.erase(r.bytes.begin(), r.bytes.begin() + 4);
    return r;
  };
  StringGroup deepest(0, String());
  // The limit is tested from both sides: a leaf exactly kMaxReadDepth levels below the root is
  // read, one level more is refused.
  EXPECT_TRUE(ReadGroup(chain(StringNode::kMaxReadDepth).bytes, deepest));
  StringGroup tooDeep(0, String());
  EXPECT_FALSE(ReadGroup(chain(StringNode::kMaxReadDepth + 1).bytes, tooDeep));
}

class StringTableFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vantor-strings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    // The files go first because a folder can only be removed when empty. Names that were handed
    // out but never created fail to be removed, which is ignored.
    for (const std::string& file : files) std::remove(file.c_str());
    std::remove(folder.c_str());
  }
  String Path(const char* name) {
    files.push_back(folder + "/" + name);
    return String::FromUtf8(files.back().c_str());
  }
  // The array reference admits only a literal of four characters and its terminator. The write is
  // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
  String WritePayload(const char* name, const std::vector<std::uint8_t>& bytes, const char (&magic)[5] = "vnts") {
    String path = Path(name);
    MemoryStream stream;
    Fill(stream, bytes);
    EXPECT_TRUE(WritePackedFile(path, &stream, PackedMagic(magic)));
    return path;
  }

  std::string folder;
  std::vector<std::string> files;
};

TEST_F(StringTableFile, SavedTableLoadsBackUnchanged) {
  String path = Path("Vantor.strings");
  {
    // A table whose file is missing starts with an empty root, which is filled by hand here.
    StringTable table(Path("missing.strings"));
    StringGroup* general = new StringGroup(1, u"General");
    table.GetRoot()->AddChild(general);
    StringClass* node = new StringClass(0x1000, u"Node");
    general->AddChild(node);
    StringEntry* name = new StringEntry(0x20, u"Name", u"caption of the name row", u"Name", u"The node's name");
    // Both values differ from the -1 of an untouched entry and from each other, so a lost or
    // swapped field shows up.
    name->SetExtra1(7);
    name->SetExtra2(-3);
    node->AddChild(name);
    // Unlike the constructor with texts, CreateNode gives an entry without any language; after
    // loading it must still have none, and flags 0 instead of 1.
    StringEntry* bare = static_cast<StringEntry*>(StringNode::CreateNode(StringNodeEntry));
    bare->SetId(0x21);
    node->AddChild(bare);
    name->AddChild(new StringEntry(0x22, u"Sub", u"", u"Sub text", u""));
    StringGroup* windows = new StringGroup(2, u"Windows");
    general->AddChild(windows);
    windows->AddChild(new StringClass(0x640, u"WindowWelcome"));
    ASSERT_TRUE(table.Save(path));
  }

  StringTable loaded(path);
  EXPECT_EQ(loaded.GetLoadError(), 0);
  StringGroup* root = loaded.GetRoot();
  EXPECT_EQ(root->GetName(), String(u"Root"));
  ASSERT_EQ(root->GetChildCount(), 1);
  StringNode* general = root->GetChild(0);
  EXPECT_EQ(general->GetKind(), StringNodeGroup);
  EXPECT_EQ(general->GetId(), 1);
  EXPECT_EQ(general->GetName(), String(u"General"));
  EXPECT_EQ(general->GetParent(), root);
  ASSERT_EQ(general->GetChildCount(), 2);
  StringNode* node = general->GetChild(0);
  EXPECT_EQ(node->GetKind(), StringNodeClass);
  ASSERT_EQ(node->GetChildCount(), 2);
  auto* name = static_cast<StringEntry*>(node->GetChild(0));
  // The static_cast above checks nothing, so the kind must be confirmed before any StringEntry
  // member is used.
  ASSERT_EQ(name->GetKind(), StringNodeEntry);
  EXPECT_EQ(name->GetId(), 0x20);
  EXPECT_EQ(name->GetFlags(), 1u);
  EXPECT_EQ(name->GetComment(), String(u"caption of the name row"));
  EXPECT_EQ(name->GetExtra1(), 7);
  EXPECT_EQ(name->GetExtra2(), -3);
  ASSERT_EQ(name->GetLanguageCount(), 1);
  EXPECT_EQ(name->GetText(0), String(u"Name"));
  EXPECT_EQ(name->GetTooltip(0), String(u"The node's name"));
  ASSERT_EQ(name->GetChildCount(), 1);
  EXPECT_EQ(static_cast<StringEntry*>(name->GetChild(0))->GetText(0), String(u"Sub text"));
  auto* bare = static_cast<StringEntry*>(node->GetChild(1));
  EXPECT_EQ(bare->GetId(), 0x21);
  EXPECT_EQ(bare->GetFlags(), 0u);
  EXPECT_EQ(bare->GetLanguageCount(), 0);
  EXPECT_EQ(bare->GetExtra1(), -1);

  // Lookup takes only class and entry id; the groups around the class, two of them for 0x640, play
  // no part.
  EXPECT_EQ(loaded.GetText(0x1000, 0x20), String(u"Name"));
  EXPECT_EQ(loaded.GetTooltip(0x1000, 0x20), String(u"The node's name"));
  EXPECT_NE(loaded.FindClass(0x640), nullptr);
}

TEST_F(StringTableFile, FailedLoadLeavesTheTableAsItWasAndSaysWhy) {
  Record good = ValidRoot();
  String goodPath = WritePayload("good.strings", good.bytes);
  Record damaged = ValidRoot();
  // Cuts into the last integer of the slot, while the packed file around the payload stays intact.
  damaged.bytes.pop_back();
  Record trailing = ValidRoot();
  // The tree is complete, but Load must also refuse a payload that is not used up.
  trailing.Int(0);

  String truncatedFile = Path("short.strings");
  {
    std::FILE* file = std::fopen(truncatedFile.ToUtf8().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite("vnts", 1, 4, file);
    std::fclose(file);
  }

  struct Case {
    const char* what;
    String path;
    const char16_t* text;
  };
  const Case cases[] = {
      {"missing file", Path("absent.strings"), u"The file could not be open."},
      {"empty path", String(), u"Filename missing."},
      {"wrong magic", WritePayload("config.strings", good.bytes, "vntc"), u"Incorrect file type."},
      {"shorter than a header", truncatedFile, u"Corrupted or incorrect file."},
      {"damaged payload", WritePayload("damaged.strings", damaged.bytes), u"Corrupted or incorrect file."},
      {"bytes after the tree", WritePayload("trailing.strings", trailing.bytes), u"Corrupted or incorrect file."},
  };
  for (const Case& c : cases) {
    StringTable table(goodPath);
    // Without a loaded child to begin with, the checks after the failed load would not show that
    // the old tree was kept.
    ASSERT_EQ(table.GetRoot()->GetChildCount(), 1);
    EXPECT_FALSE(table.Load(c.path)) << c.what;
    EXPECT_EQ(StringTable::GetLoadErrorText(table.GetLoadError()), String(c.text)) << c.what;
    EXPECT_EQ(table.GetRoot()->GetChildCount(), 1) << c.what;
    EXPECT_EQ(table.GetText(0x1000, 0x20), String(u"Name")) << c.what;

    // The same path given to the constructor has no earlier tree to keep: the root is empty, and a
    // lookup returns a message with the ids padded to four hex digits.
    StringTable fresh(c.path);
    EXPECT_NE(fresh.GetLoadError(), 0) << c.what;
    EXPECT_EQ(fresh.GetRoot()->GetChildCount(), 0) << c.what;
    EXPECT_EQ(fresh.GetText(0x1000, 0x20), String(u"Not found - Class: 0x1000 ID: 0x0020")) << c.what;
  }
}

}  // namespace
}  // namespace QEL
