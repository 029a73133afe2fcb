#pragma once
// The node records of an FBX file: a name, typed properties and nested records, written as
// binary FBX 7.4 and read from binary FBX 7.x (32- and 64-bit offsets) and ASCII FBX.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FbxRecordProperty {
  // 'C' bool, 'Y' int16, 'I' int32, 'L' int64, 'F' float, 'D' double, 'S' string, 'R' raw,
  // 'b' 'i' 'l' 'f' 'd' arrays.
  char type = 'I';
  std::int64_t integer = 0;
  double real = 0;
  std::string bytes;
  std::vector<std::int64_t> integers;
  std::vector<double> reals;

  static FbxRecordProperty Bool(bool v);
  static FbxRecordProperty Int(std::int32_t v);
  static FbxRecordProperty Long(std::int64_t v);
  static FbxRecordProperty Double(double v);
  static FbxRecordProperty String(std::string v);
  static FbxRecordProperty Raw(std::string v);
  static FbxRecordProperty IntArray(std::vector<std::int64_t> v);
  static FbxRecordProperty LongArray(std::vector<std::int64_t> v);
  static FbxRecordProperty FloatArray(std::vector<double> v);
  static FbxRecordProperty DoubleArray(std::vector<double> v);

  bool IsArray() const { return type == 'b' || type == 'i' || type == 'l' || type == 'f' || type == 'd'; }
  bool IsText() const { return type == 'S' || type == 'R'; }
  bool IsReal() const { return type == 'F' || type == 'D'; }
  double AsDouble() const;
  std::int64_t AsLong() const;
  std::size_t ArraySize() const;
  double ArrayDouble(std::size_t i) const;
  std::int64_t ArrayLong(std::size_t i) const;
};

struct FbxRecord {
  std::string name;
  std::vector<FbxRecordProperty> properties;
  std::vector<FbxRecord> children;
  // Written with a nested block (and its closing record) even when it has no children.
  bool block = false;

  FbxRecord& Add(const std::string& childName);
  FbxRecord& Block(const std::string& childName);
  FbxRecord& Prop(FbxRecordProperty p) {
    properties.push_back(std::move(p));
    return *this;
  }
  const FbxRecord* Find(const std::string& childName) const;
  // Property i as a number or text; 0 or empty when missing or of another kind.
  double Double(std::size_t i) const;
  std::int64_t Long(std::size_t i) const;
  std::string Text(std::size_t i) const;
  const FbxRecordProperty* Array(std::size_t i) const;
};

// Arrays of more bytes than this are deflated.
constexpr std::size_t kFbxDeflateAbove = 128;

// The top-level records (root's children) as a binary FBX file of the version; from 7500
// on with 64-bit offsets.
std::vector<std::uint8_t> WriteFbxBinary(const FbxRecord& root, std::uint32_t version = 7400);

enum class FbxReadResult { kOk, kNotFbx, kBadVersion, kCorrupt };

// Reads a whole file, binary or ASCII, into root's children. version is the file's number
// (7400 for 7.4); error names what was wrong.
FbxReadResult ReadFbxRecords(const std::uint8_t* data, std::size_t size, FbxRecord& root, std::uint32_t& version,
                             std::string& error);
