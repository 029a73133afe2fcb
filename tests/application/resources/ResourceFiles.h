/*
 * Gives each test an empty folder and the means to put files into it, either as plain bytes or
 * packed under a four-character magic. Bytes assembles a payload field by field through chained
 * calls, Fill loads it into a stream ready for reading, and Content takes a stream's bytes back
 * out for comparison. WritePacked joins these steps to produce a file for a test to open.
 */
#pragma once
// A fresh folder per test for package files and their sources, and payload bytes built by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "library/core/File.h"
#include "library/core/MemoryStream.h"
#include "library/core/String.h"

namespace QEL {

class ResourceFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Test name and process id keep tests running in parallel out of each other's folders. The
    // trailing slash lets a leaf name simply be appended.
    path = ::testing::TempDir() + "resources_" + test->name() + "_" + std::to_string(getpid()) + "/";
    // A folder left by an earlier run is removed first, so the test starts empty.
    std::system(("rm -rf '" + path + "' && mkdir -p '" + path + "'").c_str());
  }
  void TearDown() override { std::system(("rm -rf '" + path + "'").c_str()); }

  String Folder() const { return String::FromUtf8(path.c_str()); }
  String PathOf(const std::string& leaf) const { return String::FromUtf8((path + leaf).c_str()); }

  void WriteFile(const std::string& leaf, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(path + leaf, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<std::uint8_t> ReadFile(const std::string& leaf) const {
    std::ifstream in(path + leaf, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string path;
};

class Bytes {
 public:
  Bytes& Int(std::int32_t value) {
    // Lowest byte first whatever the machine's own order: 16 becomes 10 00 00 00. The cast to
    // unsigned keeps the shift well defined for negative values.
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
    return *this;
  }
  Bytes& Byte(std::uint8_t value) {
    data.push_back(value);
    return *this;
  }
  Bytes& Text(const std::u16string& text) {
    // The count is in UTF-16 units, not bytes: "one" writes a 3 and then six bytes, ten in all.
    Int(static_cast<std::int32_t>(text.size()));
    for (char16_t unit : text) {
      data.push_back(static_cast<std::uint8_t>(unit));
      data.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return *this;
  }
  Bytes& Raw(const std::string& text) {
    data.insert(data.end(), text.begin(), text.end());
    return *this;
  }
  // One present resource slot: name, data capacity, data size and the data.
  Bytes& Entry(const std::u16string& name, const std::string& content) {
    // Capacity and size are written equal. An entry "one" holding "xy" takes 1 + 10 + 4 + 4 + 2 =
    // 21 bytes.
    Byte(1).Text(name).Int(static_cast<std::int32_t>(content.size())).Int(static_cast<std::int32_t>(content.size()));
    return Raw(content);
  }

  std::vector<std::uint8_t> data;
};

// length may be smaller than the vector, which gives a truncated payload. The position ends at 0
// so that the next read starts at the beginning.
inline void Fill(MemoryStream& stream, const std::vector<std::uint8_t>& bytes, std::size_t length) {
  stream.Clear();
  if (length > 0) stream.Write(bytes.data(), static_cast<std::int64_t>(length));
  stream.SetPosition(0);
}

inline std::vector<std::uint8_t> Content(const MemoryStream& stream) {
  return {stream.GetData(), stream.GetData() + stream.GetSize()};
}

// The array type admits a literal of exactly four characters plus the terminator; another length
// does not compile.
inline bool WritePacked(const String& path, const std::vector<std::uint8_t>& payload, const char (&magic)[5]) {
  MemoryStream stream;
  Fill(stream, payload, payload.size());
  return WritePackedFile(path, &stream, PackedMagic(magic));
}

}  // namespace QEL
