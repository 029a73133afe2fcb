/*
 * Checks how a resource package copes with payloads that are cut short, carry absurd header
 * numbers or hold damaged slots, and whether byte pointers it gave out outlast its entries.
 * ValidResources and ValidManifest build sound payloads, which the tests shorten, patch or pack
 * into files, while other cases are built by hand. The looping stream tests reuse one stream and
 * one package, so a read has to replace what the previous read left behind. The damaged-file test
 * works the other way round: it writes the files first and then constructs a package to look at.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../ResourceFiles.h"
#include "application/ResourcePackage.h"
#include "library/data/DataContainer.h"

namespace QEL {
namespace {

class ResourceReaders : public ResourceFolder {};

// Upper limit the tests accept for an array's capacity after a read. The floor of 16 applies to
// short input: 0 or 9 bytes give 16, while 68 bytes give 68. The result is 64-bit so that a large
// byte count is not narrowed before the comparison.
std::int64_t Bound(std::size_t payloadBytes) {
  return std::max<std::int64_t>(16, static_cast<std::int64_t>(payloadBytes));
}

// The header is capacity 16, then count 3. The middle slot is a lone zero byte, an empty slot that
// still counts, so a reader has to step over it to reach "second".
std::vector<std::uint8_t> ValidResources() {
  return Bytes().Int(16).Int(3).Entry(u"first", "12345678").Byte(0).Entry(u"second", "abc").data;
}

// Serialises one container and places the same record in slots 0 and 2, with an empty slot between
// them. The two present slots therefore share a name, and both are expected to survive a full
// read.
std::vector<std::uint8_t> ValidManifest() {
  DataContainer entry(String(), -1);
  entry.SetString(ResourcePackage::kEntryNameId, u"Scenes/Room");
  entry.SetString(ResourcePackage::kSourcePathId, u"/source/room.vnt");
  MemoryStream record;
  entry.Write(record);
  Bytes bytes;
  bytes.Int(16).Int(3).Byte(1);
  bytes.data.insert(bytes.data.end(), record.GetData(), record.GetData() + record.GetSize());
  bytes.Byte(0).Byte(1);
  bytes.data.insert(bytes.data.end(), record.GetData(), record.GetData() + record.GetSize());
  return bytes.data;
}

// A cut anywhere keeps the entries that lie wholly before it and nothing else.
TEST_F(ResourceReaders, EveryTruncationOfTheResourcesKeepsTheWholeEntriesBeforeIt) {
  const std::vector<std::uint8_t> payload = ValidResources();
  // Offset just past the first entry, 39: 8 header bytes, 1 present byte, 4 for the name length,
  // 10 for five UTF-16 units, 8 for the data capacity and size, and 8 data bytes. Changing the
  // name or data in ValidResources means changing this sum.
  const std::size_t firstEnds = 8 + 1 + 4 + 10 + 8 + 8;
  ResourcePackage package(Folder());
  MemoryStream stream;
  for (std::size_t length = 0; length <= payload.size(); ++length) {
    Fill(stream, payload, length);
    package.ReadResources(stream);
    const ResourceEntry* first = package.FindEntry(u"first");
    EXPECT_EQ(first != nullptr, length >= firstEnds) << length;
    // The second entry's data ends the payload, so losing even the last byte must drop the whole
    // entry.
    EXPECT_EQ(package.FindEntry(u"second") != nullptr, length == payload.size()) << length;
    if (first) {
      EXPECT_EQ(std::string(first->data.GetItems(), first->data.GetItems() + 8), "12345678");
    }
    EXPECT_LE(package.GetResources().GetCount(), 3) << length;
    EXPECT_LE(package.GetResources().GetCapacity(), Bound(length)) << length;
  }
}

TEST_F(ResourceReaders, AbsurdCountsAndSizesAllocateNoMoreThanTheStreamHolds) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> payload;
    bool firstFound;
  };
  // Header order is capacity, then count; within an entry the data capacity precedes the data
  // size. A wrong capacity alone must not cost the entry, since its bytes are all there, whereas a
  // wrong data size or name length leaves no whole entry to keep.
  const Case cases[] = {
      {"huge count", Bytes().Int(16).Int(0x7FFFFFFF).Entry(u"first", "x").data, true},
      {"huge capacity", Bytes().Int(0x7FFFFFFF).Int(1).Entry(u"first", "x").data, true},
      {"negative count", Bytes().Int(16).Int(-5).Entry(u"first", "x").data, false},
      {"negative capacity", Bytes().Int(-1).Int(1).Entry(u"first", "x").data, true},
      {"huge data size", Bytes().Int(16).Int(1).Byte(1).Text(u"first").Int(4).Int(0x7FFFFFFF).Raw("abcd").data, false},
      {"negative data size", Bytes().Int(16).Int(1).Byte(1).Text(u"first").Int(4).Int(-4).Raw("abcd").data, false},
      {"huge data capacity", Bytes().Int(16).Int(1).Byte(1).Text(u"first").Int(0x7FFFFFFF).Int(1).Raw("x").data, true},
      {"huge name length", Bytes().Int(16).Int(1).Byte(1).Int(0x7FFFFFFF).Raw("first").data, false},
      {"header only", Bytes().Int(0x7FFFFFFF).Int(0x7FFFFFFF).data, false},
  };
  ResourcePackage package(Folder());
  MemoryStream stream;
  for (const Case& c : cases) {
    Fill(stream, c.payload, c.payload.size());
    package.ReadResources(stream);
    // The negative count case follows cases that found "first", so this also fails if a read
    // leaves old entries in place.
    EXPECT_EQ(package.FindEntry(u"first") != nullptr, c.firstFound) << c.what;
    EXPECT_LE(package.GetResources().GetCapacity(), Bound(c.payload.size())) << c.what;
    EXPECT_LE(package.GetResources().GetCount(), static_cast<std::int32_t>(c.payload.size())) << c.what;
    if (const ResourceEntry* entry = package.FindEntry(u"first")) {
      // Wherever "first" is found its data is the single byte "x", so a declared data capacity of
      // 0x7FFFFFFF has to shrink to 1.
      EXPECT_LE(entry->data.GetCapacity(), 1) << c.what;
    }
  }
}

// A slot marked neither present nor empty means the bytes are damaged from there on.
TEST_F(ResourceReaders, ASlotOfNeitherMarkEndsTheEntries) {
  const std::vector<std::uint8_t> payload =
      Bytes().Int(16).Int(4).Entry(u"first", "x").Byte(7).Entry(u"third", "y").Byte(0).data;
  ResourcePackage package(Folder());
  MemoryStream stream;
  Fill(stream, payload, payload.size());
  package.ReadResources(stream);
  EXPECT_NE(package.FindEntry(u"first"), nullptr);
  EXPECT_EQ(package.FindEntry(u"third"), nullptr);
  // Reading stops at the mark 7, yet the array keeps its declared length of 4; the slots from
  // there on stay without entries.
  EXPECT_EQ(package.GetResources().GetCount(), 4);
}

TEST_F(ResourceReaders, TruncatedAndAbsurdManifestsKeepWholeEntriesOnly) {
  const std::vector<std::uint8_t> payload = ValidManifest();
  ResourcePackage package(Folder());
  MemoryStream stream;
  // The size of a serialised record is not spelled out here, so the loop checks that a longer
  // prefix never holds fewer entries instead of computing where each one ends.
  std::int32_t lastPresent = 0;
  for (std::size_t length = 0; length <= payload.size(); ++length) {
    Fill(stream, payload, length);
    package.ReadManifest(stream);
    const ArrayPtr<DataContainerHolder>& manifest = package.GetManifest();
    std::int32_t present = 0;
    for (std::int32_t i = 0; i < manifest.GetCount(); ++i) {
      // Empty slots, and slots whose record was cut off, are null and still included in the count.
      if (!manifest[i]) continue;
      ++present;
      EXPECT_EQ(manifest[i]->container->GetString(ResourcePackage::kEntryNameId).ToUtf8(), "Scenes/Room") << length;
      EXPECT_EQ(manifest[i]->container->GetString(ResourcePackage::kSourcePathId).ToUtf8(), "/source/room.vnt");
    }
    EXPECT_GE(present, lastPresent) << length;
    lastPresent = present;
    // A count beyond the bytes left is cut to them: each slot takes at least its present byte.
    EXPECT_EQ(manifest.GetCount(), length >= 8 ? std::min<std::int32_t>(3, static_cast<std::int32_t>(length - 8)) : 0)
        << length;
    EXPECT_LE(manifest.GetCapacity(), Bound(length)) << length;
  }
  // At full length both records are present and the empty slot is not counted.
  EXPECT_EQ(lastPresent, 2);

  for (std::int32_t count : {0x7FFFFFFF, -1}) {
    std::vector<std::uint8_t> absurd = payload;
    // Overwrites the count in bytes 4 to 7, low byte first: 0x7FFFFFFF becomes FF FF FF 7F and -1
    // becomes four FF bytes.
    absurd[4] = static_cast<std::uint8_t>(count);
    absurd[5] = static_cast<std::uint8_t>(count >> 8);
    absurd[6] = static_cast<std::uint8_t>(count >> 16);
    absurd[7] = static_cast<std::uint8_t>(count >> 24);
    // Bytes 0 to 3 become capacity 0x7FFFFFFF, so both header numbers are absurd at once while the
    // slots after them stay intact.
    absurd[0] = absurd[1] = absurd[2] = 0xFF;
    absurd[3] = 0x7F;
    Fill(stream, absurd, absurd.size());
    package.ReadManifest(stream);
    EXPECT_LE(package.GetManifest().GetCapacity(), Bound(absurd.size())) << count;
    EXPECT_LE(package.GetManifest().GetCount(), static_cast<std::int32_t>(absurd.size())) << count;
  }
}

TEST_F(ResourceReaders, DamagedPackageFilesLeaveTheArraysEmpty) {
  ASSERT_TRUE(WritePacked(PathOf("Vantor.resources"), ValidResources(), "vntr"));
  ASSERT_TRUE(WritePacked(PathOf("Vantor.manifest"), ValidManifest(), "vntm"));
  // The whole packed files are read back before the loop, because it overwrites them on disk with
  // shortened copies.
  const std::vector<std::uint8_t> resources = ReadFile("Vantor.resources");
  const std::vector<std::uint8_t> manifest = ReadFile("Vantor.manifest");
  for (std::size_t cut : {std::size_t{0}, std::size_t{19}, resources.size() / 2, resources.size() - 1}) {
    WriteFile("Vantor.resources", std::vector<std::uint8_t>(resources.begin(), resources.begin() + cut));
    // The cuts are derived from the resources file, so the clamp keeps the end iterator inside the
    // manifest when that one is shorter.
    const std::size_t manifestCut = std::min(cut, manifest.size());
    WriteFile("Vantor.manifest", std::vector<std::uint8_t>(manifest.begin(), manifest.begin() + manifestCut));
    ResourcePackage package(Folder());
    EXPECT_EQ(package.GetResources().GetCount(), 0) << cut;
    EXPECT_EQ(package.GetManifest().GetCount(), 0) << cut;
    EXPECT_EQ(package.FindEntry(u"first"), nullptr) << cut;
  }
  // Tagged as the other file, neither is read.
  ASSERT_TRUE(WritePacked(PathOf("Vantor.resources"), ValidResources(), "vntm"));
  ResourcePackage swapped(Folder());
  EXPECT_EQ(swapped.GetResources().GetCount(), 0);
}

// Bytes handed out stay readable through rebuilds, clears and re-reads while the package
// lives; the sanitizers see any read of freed bytes.
TEST_F(ResourceReaders, HandedOutBytesOutliveRebuildsAndClears) {
  WriteFile("source.txt", {'o', 'n', 'e'});
  ResourcePackage package(Folder());
  DataContainerHolder* entry = CreateManifestEntry();
  ASSERT_NE(entry, nullptr);
  entry->container->SetString(ResourcePackage::kEntryNameId, u"Entry");
  entry->container->SetString(ResourcePackage::kSourcePathId, PathOf("source.txt"));
  ASSERT_TRUE(package.GetManifest().Add(entry));
  ASSERT_TRUE(package.BuildResources());
  const std::uint8_t* first = nullptr;
  std::int64_t size = 0;
  ASSERT_TRUE(package.FindEntry(u"Entry", &first, &size));

  // The new text has the same length as the old, so a rebuild that reused the buffer in place
  // would turn the first pointer's bytes into "two".
  WriteFile("source.txt", {'t', 'w', 'o'});
  ASSERT_TRUE(package.BuildResources());
  const std::uint8_t* second = nullptr;
  ASSERT_TRUE(package.FindEntry(u"Entry", &second, &size));
  MemoryStream stream;
  const std::vector<std::uint8_t> payload = ValidResources();
  Fill(stream, payload, payload.size());
  package.ReadResources(stream);
  package.ClearResources();
  // The entry is gone by now, so the two pointers are checked when no lookup leads to their bytes
  // any more.
  EXPECT_EQ(package.FindEntry(u"Entry"), nullptr);
  EXPECT_EQ(std::string(first, first + 3), "one");
  EXPECT_EQ(std::string(second, second + 3), "two");
}

}  // namespace
}  // namespace QEL
