/*
 * Builds string files in the legacy layout byte by byte and imports them into a StringTable.
 * Payload makes the content, FileOf puts the header in front and compresses on request, and the
 * fixture writes the result to a temporary file whose path goes to the import. One test checks the
 * resulting tree, the other that a refused file gives the right message and leaves the table
 * empty.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "library/core/StringTable.h"

namespace QEL {
namespace {

// Appends fields in file order; every method returns the object itself, so a chain of calls reads
// like the layout of the record.
class Bytes {
 public:
  Bytes& Int(std::int32_t value) {
    // Writes the low byte first, whatever the host's byte order: 0x1521 becomes 21 15 00 00. The
    // unsigned cast makes the shift well defined for negative values.
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
    return *this;
  }
  Bytes& Zeros(std::size_t count) {
    data.insert(data.end(), count, 0);
    return *this;
  }
  // int32 n, n bytes of an 8-bit copy, n UTF-16 units
  Bytes& Text(const std::u16string& text) {
    Int(static_cast<std::int32_t>(text.size()));
    for (char16_t unit : text) data.push_back(static_cast<std::uint8_t>(unit));
    for (char16_t unit : text) {
      data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
      data.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return *this;
  }
  Bytes& Entry(std::int32_t id, const std::u16string& name, const std::u16string& text, const std::u16string& tooltip,
               std::int32_t value) {
    Int(id).Text(name).Text(u"unused").Zeros(12).Int(value);
    Text(text).Text(tooltip).Zeros(4);
    // The entry's own text counts as language 0, and 31 others follow. They carry different text
    // so that an import taking the wrong language would be noticed.
    for (int language = 1; language < 32; ++language) Text(u"other language").Text(u"").Zeros(4);
    return *this;
  }

  std::vector<std::uint8_t> data;
};

// Group 1 holds class 0x1521 with one entry and its sub-entry; the other groups are empty.
std::vector<std::uint8_t> Payload() {
  Bytes b;
  for (std::int32_t group = 0; group < 8; ++group) {
    b.Int(0);
    if (group != 1) {
      b.Int(0);
      continue;
    }
    b.Int(1).Int(0x1521).Int(0).Text(u"Cube").Int(1);
    // The integer after an entry is the number of its sub-entries: 1 here, and the four zero bytes
    // after the next entry say that it has none.
    b.Entry(0x20, u"Size", u"Size", u"Edge length", 77).Int(1);
    b.Entry(0x21, u"SizeX", u"X", u"", 5).Zeros(4);
  }
  return b.data;
}

// The header is 20 bytes: magic, version, compression flag, raw size and stored size. The tests
// below damage fields by these offsets, so they have to change together with the layout.
std::vector<std::uint8_t> FileOf(const std::vector<std::uint8_t>& payload, bool compress, std::int32_t magic,
                                 std::int32_t version) {
  std::vector<std::uint8_t> stored = payload;
  if (compress) {
    // compress takes the buffer's capacity in length and leaves the bytes used there, hence the
    // second resize.
    uLongf length = compressBound(static_cast<uLong>(payload.size()));
    stored.resize(length);
    EXPECT_EQ(::compress(stored.data(), &length, payload.data(), static_cast<uLong>(payload.size())), Z_OK);
    stored.resize(length);
  }
  Bytes b;
  b.Int(magic).Int(version).Int(compress ? 1 : 0).Int(static_cast<std::int32_t>(payload.size()));
  b.Int(static_cast<std::int32_t>(stored.size()));
  b.data.insert(b.data.end(), stored.begin(), stored.end());
  return b.data;
}

class LegacyStringFile : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& file : files) std::remove(file.c_str());
  }
  String Write(const std::vector<std::uint8_t>& bytes) {
    // The process id keeps parallel runs apart, and the running index keeps the files of one test
    // apart. The name is recorded before the file is opened, so TearDown knows about it in any
    // case.
    files.push_back("/tmp/vantor-legacy-" + std::to_string(getpid()) + "-" + std::to_string(files.size()));
    std::FILE* file = std::fopen(files.back().c_str(), "wb");
    if (file) {
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    }
    return String::FromUtf8(files.back().c_str());
  }

  std::vector<std::string> files;
};

TEST_F(LegacyStringFile, ImportsEightGroupsAndTheFirstLanguage) {
  // Raw and compressed storage must lead to the same tree.
  for (bool compress : {false, true}) {
    StringTable table{String()};
    String failure;
    ASSERT_TRUE(table.ImportLegacyFile(Write(FileOf(Payload(), compress, StringTable::kLegacyMagic, 0)), failure));
    EXPECT_TRUE(failure.IsEmpty());
    StringGroup* root = table.GetRoot();
    ASSERT_EQ(root->GetChildCount(), 8);
    const char16_t* names[] = {u"General",       u"Nodes",          u"Global",   u"Tools",
                               u"Editors Tools", u"Editors Curves", u"Textures", u"Materials"};
    for (std::int32_t g = 0; g < 8; ++g) {
      EXPECT_EQ(root->GetChild(g)->GetId(), g);
      EXPECT_EQ(root->GetChild(g)->GetName(), String(names[g]));
    }
    StringNode* cube = root->GetChild(1)->FindChild(0x1521);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetName(), String(u"Cube"));
    auto* size = static_cast<StringEntry*>(cube->FindChild(0x20));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->GetName(), String(u"Size"));
    // The file holds 32 languages for the entry, but only the first is kept.
    EXPECT_EQ(size->GetLanguageCount(), 1);
    EXPECT_EQ(size->GetText(0), String(u"Size"));
    EXPECT_EQ(size->GetTooltip(0), String(u"Edge length"));
    EXPECT_EQ(size->GetExtra2(), 77);
    auto* sub = static_cast<StringEntry*>(size->FindChild(0x21));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetText(0), String(u"X"));
    EXPECT_EQ(sub->GetExtra2(), 5);
    // The import does not index; an explicit call does.
    EXPECT_EQ(table.FindClass(0x1521), nullptr);
    table.IndexClasses(root->GetChild(1));
    EXPECT_EQ(table.GetText(0x1521, 0x20), String(u"Size"));
  }
}

TEST_F(LegacyStringFile, RefusesBadFilesWithoutAddingAnything) {
  const std::int32_t magic = StringTable::kLegacyMagic;
  std::vector<std::uint8_t> truncated = FileOf(Payload(), false, magic, 0);
  // Shortened after the header was made, so the sizes in it claim one byte more than the file has.
  truncated.pop_back();
  std::vector<std::uint8_t> shortRaw = Payload();
  // Shortened before the header is made, so the sizes agree and only parsing the content can find
  // the cut.
  shortRaw.pop_back();
  std::vector<std::uint8_t> badZlib = FileOf(Payload(), true, magic, 0);
  // A zlib stream ends with a checksum of the raw data, so changing the last byte damages the
  // check and not the content.
  badZlib[badZlib.size() - 1] ^= 0xFF;
  std::vector<std::uint8_t> inflated = FileOf(Payload(), true, magic, 0);
  // Bytes 12 to 15 are the raw size, which becomes 0x7FFFFFFF, far more than a block this small
  // can expand to.
  inflated[12] = 0xFF;
  inflated[13] = 0xFF;
  inflated[14] = 0xFF;
  inflated[15] = 0x7F;
  std::vector<std::uint8_t> longName = FileOf(Payload(), false, magic, 0);
  // The first class name claims 2^30 units.
  longName[20 + 4 * 4 + 8 + 3] = 0x40;

  struct Case {
    const char* what;
    String path;
    const char16_t* failure;
  };
  const Case cases[] = {
      {"empty path", String(), u"Filename missing."},
      {"missing file", u"/tmp/vantor-legacy-absent", u"The file could not be open."},
      {"shorter than 32 bytes", Write(std::vector<std::uint8_t>(31, 0)), u"Corrupted or incorrect file."},
      {"other magic", Write(FileOf(Payload(), false, magic + 1, 0)), u"Incorrect file type."},
      {"newer version", Write(FileOf(Payload(), false, magic, 1)),
       u"Unsupported newer file version. Please download latest updates."},
      {"raw size past the end", Write(truncated), u"Corrupted or incorrect file."},
      {"payload cut short", Write(FileOf(shortRaw, false, magic, 0)), u"Corrupted or incorrect file."},
      {"damaged zlib stream", Write(badZlib), u"The file decompression failed."},
      {"raw size beyond what deflate packs", Write(inflated), u"Corrupted or incorrect file."},
      {"name longer than the payload", Write(longName), u"Corrupted or incorrect file."},
  };
  for (const Case& c : cases) {
    StringTable table{String()};
    String failure;
    EXPECT_FALSE(table.ImportLegacyFile(c.path, failure)) << c.what;
    EXPECT_EQ(failure, String(c.failure)) << c.what << ": " << failure.ToUtf8();
    // The groups must not stay behind either, even when the error turns up only in the middle of
    // the payload.
    EXPECT_EQ(table.GetRoot()->GetChildCount(), 0) << c.what;
  }
}

}  // namespace
}  // namespace QEL
