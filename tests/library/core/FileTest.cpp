/*
 * Checks reading and writing of files, both as they are and in the packed format, which puts a
 * 20-byte header before a block that may be compressed. The fixture gives each test its own folder
 * and raw access to the bytes, so a test can build damaged files by hand and compare saved ones
 * exactly. A save goes to a temporary file beside the target, which is synced and renamed over it;
 * the later tests make saves fail, record the syncs and plant leftover temporaries to check each
 * step. Errors are compared by code throughout.
 */
#include "library/core/File.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "library/core/MemoryStream.h"
#include "support/SyncRecorder.h"

namespace QEL {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The tag becomes one 32-bit number whose bytes in the file read as the four characters in order.
constexpr std::int32_t kConfig = PackedMagic("vntc");

// Copies bytes because an offset such as 12 need not be aligned for a 64-bit number. The vector
// must already be large enough: nothing is checked here.
template <typename T>
void Put(Bytes& bytes, std::size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

template <typename T>
T Get(const Bytes& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Lays out magic, version, compression and total at offsets 0, 4, 8 and 12. The total is meant to
// count the header as well as the payload, but callers may pass a wrong one to build a damaged
// file.
Bytes Header(std::int32_t magic, std::uint32_t version, std::uint32_t compression, std::uint64_t total) {
  Bytes header(20);
  Put(header, 0, magic);
  Put(header, 4, version);
  Put(header, 8, compression);
  Put(header, 12, total);
  return header;
}

// The folder name holds the process id and the test name, so tests running at the same time in
// several processes don't touch each other's files.
class PackedFile : public testing::Test {
 protected:
  void SetUp() override {
    folder = fs::path(testing::TempDir()) / ("vantor_file_" + std::to_string(::getpid()) + "_" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come back, so a folder left by an earlier run is removed first.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  String PathOf(const char* name) const { return String::FromUtf8((folder / name).c_str()); }

  // The name may lead into a subfolder, but that folder must exist already.
  void Store(const char* name, const Bytes& bytes) const {
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  Bytes Load(const char* name) const {
    std::ifstream in(folder / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    // Subfolders appear by name only.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder;
};

TEST_F(PackedFile, HeaderAndBlockAreWrittenByteForByte) {
  Bytes content;
  for (int i = 0; i < 5000; ++i) content.push_back(static_cast<std::uint8_t>(i * 7 % 13));
  MemoryStream stream;
  stream.Write(content.data(), static_cast<std::int64_t>(content.size()));
  ASSERT_TRUE(WritePackedFile(PathOf("a.config"), &stream, kConfig));

  MemoryStream block;
  // Compressing the same content again gives the block to expect behind the header.
  ASSERT_TRUE(block.Compress(stream));
  Bytes file = Load("a.config");
  ASSERT_EQ(file.size(), 20 + static_cast<std::size_t>(block.GetSize()));
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "vntc");
  EXPECT_EQ(Get<std::uint32_t>(file, 4), 1u);
  EXPECT_EQ(Get<std::uint32_t>(file, 8), 1u);
  EXPECT_EQ(Get<std::uint64_t>(file, 12), file.size());
  EXPECT_EQ(std::memcmp(file.data() + 20, block.GetData(), static_cast<std::size_t>(block.GetSize())), 0);
  // No temporary may remain beside the finished file.
  EXPECT_EQ(Entries(), std::vector<std::string>{"a.config"});

  File reader;
  MemoryStream* back = reader.ReadPacked(PathOf("a.config"), kConfig);
  ASSERT_NE(back, nullptr);
  // A successful read leaves the file open until Close, and the stream belongs to the caller, who
  // ends it with Destroy.
  EXPECT_TRUE(reader.IsOpen());
  EXPECT_EQ(reader.GetMode(), File::ModeRead);
  EXPECT_EQ(reader.GetError(), File::ErrorNone);
  ASSERT_EQ(back->GetSize(), static_cast<std::int64_t>(content.size()));
  EXPECT_EQ(back->GetPosition(), 0);
  EXPECT_EQ(std::memcmp(back->GetData(), content.data(), content.size()), 0);
  back->Destroy();
  reader.Close();
  EXPECT_FALSE(reader.IsOpen());
}

TEST_F(PackedFile, AnEmptyStreamGivesThirtySixBytesThatDoNotReadBack) {
  MemoryStream empty;
  ASSERT_TRUE(WritePackedFile(PathOf("empty"), &empty, kConfig));
  // An empty content still makes a block of 16 bytes, and with the header that is 36.
  Bytes expected = Header(kConfig, 1, 1, 36);
  const std::uint8_t block[] = {0, 0, 0, 0, 0, 0, 0, 0, 0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
  expected.insert(expected.end(), std::begin(block), std::end(block));
  EXPECT_EQ(Load("empty"), expected);

  std::int32_t error = 0;
  EXPECT_EQ(ReadPackedFile(PathOf("empty"), kConfig, &error), nullptr);
  // Reading back reports ErrorMemory, so an empty content can be saved but not told from a failed
  // unpacking.
  EXPECT_EQ(error, File::ErrorMemory);
}

TEST_F(PackedFile, ReadingRefusesDamagedHeadersWithTheirCodes) {
  MemoryStream sample;
  sample.Write("payload bytes", 13);
  MemoryStream block;
  block.Compress(sample);
  Bytes good(block.GetData(), block.GetData() + block.GetSize());
  const std::uint64_t total = 20 + good.size();
  // Twelve bytes behind the header make 32, the shortest total that is accepted; 31 is refused
  // even though the claim matches the file.
  Bytes twelve(12, 0x5A);

  // Each row changes one thing. The claimed total must equal the real length, so one byte more or
  // less is refused. Version 0 passes like version 1, but 2 does not. The twelve bytes marked as
  // compressed pass the header checks and fail only when they are unpacked.
  struct Case {
    const char* name;
    Bytes header;
    Bytes payload;
    std::int32_t expectedMagic;
    std::int32_t error;
  } cases[] = {
      {"valid", Header(kConfig, 1, 1, total), good, kConfig, File::ErrorNone},
      {"31 bytes", Header(kConfig, 1, 0, 31), Bytes(11, 0), kConfig, File::ErrorTruncated},
      {"32 bytes raw", Header(kConfig, 1, 0, 32), twelve, kConfig, File::ErrorNone},
      {"32 bytes compressed", Header(kConfig, 1, 1, 32), twelve, kConfig, File::ErrorMemory},
      {"other tag", Header(PackedMagic("vntc"), 1, 1, total), good, PackedMagic("vntp"), File::ErrorMagic},
      {"version 0", Header(kConfig, 0, 1, total), good, kConfig, File::ErrorNone},
      {"version 2", Header(kConfig, 2, 1, total), good, kConfig, File::ErrorVersion},
      {"size + 1", Header(kConfig, 1, 1, total + 1), good, kConfig, File::ErrorTruncated},
      {"size - 1", Header(kConfig, 1, 1, total - 1), good, kConfig, File::ErrorTruncated},
      {"compression 0", Header(kConfig, 1, 0, total), good, kConfig, File::ErrorNone},
      {"compression 7", Header(kConfig, 1, 7, total), good, kConfig, File::ErrorNone},
  };
  for (const Case& c : cases) {
    Bytes bytes = c.header;
    bytes.insert(bytes.end(), c.payload.begin(), c.payload.end());
    Store("case", bytes);
    File file;
    MemoryStream* stream = file.ReadPacked(PathOf("case"), c.expectedMagic);
    EXPECT_EQ(file.GetError(), c.error) << c.name;
    EXPECT_EQ(stream != nullptr, c.error == File::ErrorNone) << c.name;
    if (!stream) {
      // After a failure the file has closed itself, so the caller has nothing to clean up.
      EXPECT_FALSE(file.IsOpen()) << c.name;
      continue;
    }
    std::uint32_t compression = Get<std::uint32_t>(c.header, 8);
    Bytes read(stream->GetData(), stream->GetData() + stream->GetSize());
    // Only compression 1 is unpacked. With 0, or an unknown value such as 7, the caller gets the
    // stored bytes as they are.
    EXPECT_EQ(read, compression == 1 ? Bytes(sample.GetData(), sample.GetData() + 13) : c.payload) << c.name;
    stream->Destroy();
  }
}

TEST_F(PackedFile, OpenFailuresMapToTheirCodes) {
  struct Case {
    String path;
    std::int32_t error;
  } cases[] = {
      {String(), File::ErrorEmptyPath},
      {PathOf("missing"), File::ErrorNotFound},
      {PathOf("no/such/folder/file"), File::ErrorNotFound},
      {String::FromUtf8(folder.c_str()), File::ErrorAccessDenied},
  };
  for (const Case& c : cases) {
    // Starts at a value that no case expects, so a reader that leaves the code unset is noticed.
    std::int32_t error = -1;
    EXPECT_EQ(ReadPackedFile(c.path, kConfig, &error), nullptr) << c.path.ToUtf8();
    EXPECT_EQ(error, c.error) << c.path.ToUtf8();
    // The whole-file reader shares the codes for failures on opening. A folder counts as access
    // denied here, while writing onto one has a code of its own.
    EXPECT_EQ(ReadWholeFile(c.path, &error), nullptr) << c.path.ToUtf8();
    EXPECT_EQ(error, c.error) << c.path.ToUtf8();
  }
}

TEST_F(PackedFile, WriteFailuresReportTheirCodesAndLeaveNothingBehind) {
  MemoryStream stream;
  stream.WriteInt32(5);
  std::int32_t error = 0;
  EXPECT_FALSE(WritePackedFile(PathOf("x"), nullptr, kConfig, &error));
  EXPECT_EQ(error, File::ErrorInvalidArgument);
  EXPECT_FALSE(WritePackedFile(String(), &stream, kConfig, &error));
  EXPECT_EQ(error, File::ErrorEmptyPath);
  EXPECT_FALSE(WritePackedFile(PathOf("missing/x"), &stream, kConfig, &error));
  EXPECT_EQ(error, File::ErrorNotFound);

  // A folder with something in it stands where the file should go: the save must fail, keep the
  // folder's content and take its own temporary away.
  fs::create_directory(folder / "sub");
  Store("sub/keep", Bytes{1, 2, 3});
  EXPECT_FALSE(WritePackedFile(PathOf("sub"), &stream, kConfig, &error));
  EXPECT_EQ(error, File::ErrorIsFolder);
  EXPECT_EQ(Load("sub/keep"), (Bytes{1, 2, 3}));
  EXPECT_EQ(Entries(), std::vector<std::string>{"sub"});
}

// The file-size limit makes the write itself fail part-way, as a full disk would.
TEST_F(PackedFile, AFailedSaveKeepsThePreviousFile) {
  Bytes old{'o', 'l', 'd'};
  Store("scene.vnt", old);
  // Random bytes hardly compress, so the block stays far above the 4096 bytes allowed below. The
  // fixed seed keeps every run the same.
  Bytes noise(200000);
  std::mt19937 random(1);
  for (std::uint8_t& byte : noise) byte = static_cast<std::uint8_t>(random());
  MemoryStream stream;
  stream.Write(noise.data(), static_cast<std::int64_t>(noise.size()));

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal ends the process when the limit is passed. Ignored, it lets the write
  // call return an error instead.
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit goes down; with the hard limit untouched, the process may raise it again.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::int32_t error = 0;
  bool written = WritePackedFile(PathOf("scene.vnt"), &stream, PackedMagic("vntf"), &error);
  // The limit holds for the whole process, so it is lifted before any check that could print or
  // leave the test.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(error, File::ErrorOther);
  EXPECT_EQ(Load("scene.vnt"), old);
  EXPECT_EQ(Entries(), std::vector<std::string>{"scene.vnt"});

  // The same save now succeeds, which shows that the limit alone caused the failure and that
  // nothing was left in its way.
  ASSERT_TRUE(WritePackedFile(PathOf("scene.vnt"), &stream, PackedMagic("vntf"), &error));
  EXPECT_EQ(error, File::ErrorNone);
  MemoryStream* back = ReadPackedFile(PathOf("scene.vnt"), PackedMagic("vntf"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Bytes(back->GetData(), back->GetData() + back->GetSize()), noise);
  back->Destroy();
  EXPECT_EQ(Entries(), std::vector<std::string>{"scene.vnt"});
}

// A rename reaches the disk with its folder: every save syncs the new file before the rename and
// the folder after it, when the folder already names the new file and no temporary.
TEST_F(PackedFile, ASaveSyncsTheFileAndThenItsFolderAfterTheRename) {
  Store("scene.vnt", Bytes{'o', 'l', 'd'});
  MemoryStream stream;
  stream.WriteInt32(5);
  // The recorded paths are compared with the resolved folder, since the temporary directory may be
  // reached through a symbolic link.
  const std::string canonical = fs::canonical(folder).string();
  for (const bool packed : {true, false}) {
    SCOPED_TRACE(packed ? "packed" : "whole");
    // A new recorder in each round keeps the syncs of the packed save out of the count for the
    // whole-file save.
    test::SyncRecorder syncs;
    ASSERT_TRUE(packed ? WritePackedFile(PathOf("scene.vnt"), &stream, kConfig)
                       : WriteWholeFile(PathOf("scene.vnt"), stream));
    const std::vector<test::SyncRecord> records = syncs.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FALSE(records[0].folder);
    // Searching backwards from position 0 tests for a prefix: the temporary is the target's full
    // name plus a dot and a suffix. Lying in the same folder, it can be renamed without crossing
    // file systems.
    EXPECT_EQ(records[0].path.rfind(canonical + "/scene.vnt.", 0), 0u) << records[0].path;
    EXPECT_TRUE(records[1].folder);
    EXPECT_EQ(records[1].path, canonical);
    // This listing belongs to the moment of the folder's sync. Had the rename come later, the
    // temporary would still be in it.
    EXPECT_EQ(records[1].entries, std::vector<std::string>{"scene.vnt"});
  }
}

// A process that has ended; its id is free again only once the system reuses it.
pid_t EndedProcess() {
  const pid_t child = fork();
  // The child leaves through _exit, so it neither flushes the buffers copied from the parent nor
  // runs its exit handlers.
  if (child == 0) _exit(0);
  // Without the wait the child would stay as a zombie, and its id would still count as an existing
  // process.
  waitpid(child, nullptr, 0);
  return child;
}

// Saves killed mid-write leave "<file>.<pid>-<tid>.tmp" behind: the next save that succeeds
// removes those of ended processes, and nothing a running writer may still be using.
TEST_F(PackedFile, ASuccessfulSaveRemovesTheTemporariesOfEndedWriters) {
  const std::string ended = std::to_string(EndedProcess());
  const std::string parent = std::to_string(getppid()), self = std::to_string(getpid());
  // Besides the temporaries of running processes and of another file, these are near misses of the
  // name pattern: a letter before the process id, no thread id, an empty one, a dash for the first
  // dot, and text after the ending. Each must survive.
  const std::vector<std::string> kept = {
      "scene.vnt." + parent + "-7.tmp",  // a writer that still runs
      "scene.vnt." + self + "-1.tmp",    // another thread of this process
      "other.vnt." + ended + "-3.tmp",   // another file's
      "scene.vnt.x" + ended + "-3.tmp",  "scene.vnt." + ended + ".tmp", "scene.vnt." + ended + "-.tmp",
      "scene.vnt-" + ended + "-3.tmp",   "scene.vnt." + ended + "-3.tmp.old"};
  const std::string stale = "scene.vnt." + ended + "-3.tmp";
  const std::string staleOfFolder = "blocked." + ended + "-3.tmp";
  for (const std::string& name : kept) Store(name.c_str(), Bytes{1});
  Store(stale.c_str(), Bytes(4096, 2));
  Store(staleOfFolder.c_str(), Bytes{3});
  // A folder with content makes the save to this name fail, so the stale temporary beside it has
  // to stay.
  fs::create_directory(folder / "blocked");
  Store("blocked/inside", Bytes{4});

  MemoryStream stream;
  stream.WriteInt32(5);
  // A save that fails removes nothing.
  EXPECT_FALSE(WritePackedFile(PathOf("blocked"), &stream, kConfig));
  EXPECT_TRUE(fs::exists(folder / staleOfFolder));

  ASSERT_TRUE(WritePackedFile(PathOf("scene.vnt"), &stream, kConfig));
  EXPECT_FALSE(fs::exists(folder / stale));
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(folder / name)) << name;
  // A save clears leftovers of its own target only, so those of the blocked name are still there.
  EXPECT_TRUE(fs::exists(folder / staleOfFolder));

  // Through the whole-file writer as well.
  Store(stale.c_str(), Bytes{5});
  ASSERT_TRUE(WriteWholeFile(PathOf("scene.vnt"), stream));
  EXPECT_FALSE(fs::exists(folder / stale));
}

// Lengths are 64-bit: a file past 4 GiB must not pass for the small file its low bits show.
TEST_F(PackedFile, LengthsBeyondThirtyTwoBitsAreSeen) {
  // The low 32 bits of this length are 32. A length cut to 32 bits would therefore agree with the
  // first claim and let the file pass.
  const std::uint64_t huge = (std::uint64_t{1} << 32) + 32;
  struct Case {
    std::uint64_t claimed;
    std::int32_t error;
  } cases[] = {{32, File::ErrorTruncated}, {huge, File::ErrorMemory}};
  // A claim of 32 is refused because it differs from the real length. The full length agrees, so
  // that case gets past the header and fails with the memory code instead.
  for (const Case& c : cases) {
    Bytes header = Header(kConfig, 1, 0, c.claimed);
    header.resize(32, 0);
    Store("big", header);
    std::error_code failed;
    // Extending the file this way writes no data, so it takes little disk space where sparse files
    // are supported. Elsewhere it may fail, and the test is skipped.
    fs::resize_file(folder / "big", huge, failed);
    if (failed) GTEST_SKIP() << "no sparse files here";
    std::int32_t error = 0;
    EXPECT_EQ(ReadPackedFile(PathOf("big"), kConfig, &error), nullptr);
    EXPECT_EQ(error, c.error) << c.claimed;
  }
}

TEST_F(PackedFile, WholeFilesAndTextLines) {
  File writer;
  EXPECT_FALSE(writer.WriteTextLine(String(u"abc")));
  EXPECT_EQ(writer.GetError(), File::ErrorNotOpen);
  ASSERT_TRUE(writer.Open(PathOf("lines.txt"), File::ModeWrite));
  EXPECT_EQ(writer.GetMode(), File::ModeWrite);
  ASSERT_TRUE(writer.WriteTextLine(String(u"abc")));
  // The cast is needed because 0xE9 doesn't fit a signed char, and braces forbid narrowing.
  const char accented[] = {static_cast<char>(0xE9), 0};
  ASSERT_TRUE(writer.WriteTextLine(String::FromAnsi(accented)));
  ASSERT_TRUE(writer.WriteTextLine(String()));
  writer.Close();
  // Each line ends in CR and LF, an empty one included, and the accented letter takes a single
  // byte, not the two of UTF-8: 5 + 3 + 2 = 10 bytes.
  EXPECT_EQ(Load("lines.txt"), (Bytes{0x61, 0x62, 0x63, 0x0D, 0x0A, 0xE9, 0x0D, 0x0A, 0x0D, 0x0A}));

  MemoryStream* whole = ReadWholeFile(PathOf("lines.txt"));
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(Bytes(whole->GetData(), whole->GetData() + whole->GetSize()), Load("lines.txt"));
  EXPECT_EQ(whole->GetPosition(), 0);
  whole->Destroy();

  Store("nothing", Bytes{});
  MemoryStream* empty = ReadWholeFile(PathOf("nothing"));
  // An empty file gives an empty stream here, not null, so null always means failure.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetSize(), 0);
  empty->Destroy();
}

TEST_F(PackedFile, FileExists) {
  Store("here", Bytes{1});
  EXPECT_TRUE(FileExists(PathOf("here")));
  EXPECT_FALSE(FileExists(PathOf("gone")));
  // A folder exists but is not a file, so the answer is no.
  EXPECT_FALSE(FileExists(String::FromUtf8(folder.c_str())));
  EXPECT_FALSE(FileExists(String()));
}

TEST(FileErrors, RuntimeNumbersMapToCodes) {
  struct Case {
    int number;
    std::int32_t code;
  } cases[] = {{0, 0},  {38, 4}, {1, 6},  {13, 6},  {2, 7},  {17, 8}, {5, 9},
               {21, 10}, {23, 11}, {24, 11}, {30, 12}, {22, 16}, {28, 1}, {1000, 1}};
  // Several numbers may share a code, as 1 and 13 both give 6. One without an entry, such as 1000,
  // falls back to 1. The call returns true for 0 alone.
  for (const Case& c : cases) {
    File file;
    EXPECT_EQ(file.SetErrorFromErrno(c.number), c.code == 0) << c.number;
    EXPECT_EQ(file.GetError(), c.code) << c.number;
  }
}

}  // namespace
}  // namespace QEL
