/*
 * Turns a tree of records into binary FBX bytes, and parses binary or ASCII FBX text back into the
 * same kind of tree. Writing first deflates the large arrays on several threads, then lays out the
 * records depth first and fills in each header once its size is known. Reading chooses a parser by
 * the opening bytes, checks the version, and stops at the first error, whose message the parser
 * keeps. The writer and the binary reader share one layout, so a change of widths, header sizes or
 * the 7500 limit has to be made in both.
 */
#include "platform/fbx/FbxRecord.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <thread>
#include <unordered_map>

static_assert(std::endian::native == std::endian::little, "FBX files are little-endian");

namespace {

constexpr char kMagic[] = "Kaydara FBX Binary  ";  // followed by 0x00 0x1A 0x00
// 20 bytes of magic text, 3 fixed bytes and a 4-byte version.
constexpr std::size_t kHeaderSize = 27;
// Both readers call themselves for nested records, so this bounds their use of the stack.
constexpr int kMaxDepth = 64;
// An array's inflated bytes may not exceed this, nor what its deflated bytes can give.
constexpr std::size_t kMaxArrayBytes = 512u << 20;

// Writes the lowest byte first: 7500 is 0x1D4C and goes out as 4C 1D 00 00.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutBytes(std::vector<std::uint8_t>& out, const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}
// Overwrites bytes already in out, so at + 4 must not pass its end.
void Patch32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The array's values as the file stores them before deflation.
std::vector<std::uint8_t> RawArray(const FbxRecordProperty& p) {
  std::vector<std::uint8_t> raw;
  const std::size_t n = p.ArraySize();
  auto put = [&raw](const void* data, std::size_t bytes) {
    raw.resize(bytes);
    // The copy is skipped for an empty array, whose data pointer may be null.
    if (bytes) std::memcpy(raw.data(), data, bytes);
  };
  // In memory, reals are doubles and integers are 64-bit whatever the type code, so 'f' and 'i'
  // are narrowed to 4 bytes here before the copy.
  switch (p.type) {
    case 'd': put(p.reals.data(), n * 8); break;
    case 'l': put(p.integers.data(), n * 8); break;
    case 'f': {
      const std::vector<float> values(p.reals.begin(), p.reals.end());
      put(values.data(), n * 4);
      break;
    }
    case 'i': {
      std::vector<std::int32_t> values(n);
      for (std::size_t i = 0; i < n; ++i) values[i] = static_cast<std::int32_t>(p.integers[i]);
      put(values.data(), n * 4);
      break;
    }
    default:
      // Boolean arrays take one byte per value, and any nonzero value is written as 1.
      raw.resize(n);
      for (std::size_t i = 0; i < n; ++i) raw[i] = p.integers[i] ? 1 : 0;
  }
  return raw;
}

// Deflated bytes of every array above kFbxDeflateAbove bytes; empty when deflation failed.
using PackedArrays = std::unordered_map<const FbxRecordProperty*, std::vector<std::uint8_t>>;

// These widths must agree with what RawArray produces, since they decide which arrays are
// deflated.
std::size_t ElementBytes(char type) { return type == 'd' || type == 'l' ? 8 : type == 'f' || type == 'i' ? 4 : 1; }

// Deflation is most of a write and every array deflates alone: the arrays are deflated on
// several threads before the records are laid out, which gives the same bytes.
PackedArrays DeflateArrays(const FbxRecord& root) {
  // Arrays are known by the address of their property, so the tree must not change between this
  // call and the end of the writing. The walk uses its own stack, and its order does not matter
  // because WriteArray looks arrays up by address.
  std::vector<const FbxRecordProperty*> arrays;
  std::vector<const FbxRecord*> pending{&root};
  while (!pending.empty()) {
    const FbxRecord* r = pending.back();
    pending.pop_back();
    for (const FbxRecordProperty& p : r->properties) {
      if (p.IsArray() && p.ArraySize() * ElementBytes(p.type) > kFbxDeflateAbove) arrays.push_back(&p);
    }
    for (const FbxRecord& child : r->children) pending.push_back(&child);
  }
  PackedArrays packed;
  // All the entries are made before any thread starts. The workers then only find keys and assign
  // to different values, so the table does not rehash and needs no lock.
  for (const FbxRecordProperty* p : arrays) packed[p];
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // The shared counter hands out each index once, so a thread that finishes a small array simply
    // takes the next one.
    for (std::size_t i = next++; i < arrays.size(); i = next++) {
      const std::vector<std::uint8_t> raw = RawArray(*arrays[i]);
      // compressBound gives the largest size the deflated data can need; compress2 then lowers
      // size to what was used, and the buffer is cut to it.
      uLongf size = compressBound(static_cast<uLong>(raw.size()));
      std::vector<std::uint8_t> bytes(size);
      // On failure the entry stays empty, and WriteArray then stores that array undeflated.
      if (compress2(bytes.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_SPEED) != Z_OK) continue;
      bytes.resize(size);
      packed.find(arrays[i])->second = std::move(bytes);
    }
  };
  // hardware_concurrency may answer 0, hence the floor of 1. With 16 hardware threads and 3 arrays
  // this gives 3: two helpers and the calling thread. With no arrays it gives 0, no helper starts,
  // and work() ends at once.
  const std::size_t threads = std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), 8, arrays.size()});
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  // The helpers use locals by reference, so they must finish before this function returns.
  for (std::thread& helper : helpers) helper.join();
  return packed;
}

// An array has a 12-byte header of value count, encoding and stored byte length, followed by the
// data. Encoding 1 means deflated and 0 means raw.
void WriteArray(std::vector<std::uint8_t>& out, const FbxRecordProperty& p, const PackedArrays& packed) {
  Put32(out, static_cast<std::uint32_t>(p.ArraySize()));
  const auto deflated = packed.find(&p);
  // Small arrays have no entry and failed ones an empty entry; both take the raw path below.
  if (deflated != packed.end() && !deflated->second.empty()) {
    Put32(out, 1);
    Put32(out, static_cast<std::uint32_t>(deflated->second.size()));
    PutBytes(out, deflated->second.data(), deflated->second.size());
    return;
  }
  const std::vector<std::uint8_t> raw = RawArray(p);
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>(raw.size()));
  PutBytes(out, raw.data(), raw.size());
}

void WriteProperty(std::vector<std::uint8_t>& out, const FbxRecordProperty& p, const PackedArrays& packed) {
  out.push_back(static_cast<std::uint8_t>(p.type));
  switch (p.type) {
    case 'C': out.push_back(p.integer ? 1 : 0); break;
    // Two bytes, low one first; the higher bits of integer are dropped.
    case 'Y': out.push_back(static_cast<std::uint8_t>(p.integer)); out.push_back(static_cast<std::uint8_t>(p.integer >> 8)); break;
    case 'I': Put32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(p.integer))); break;
    case 'L': Put64(out, static_cast<std::uint64_t>(p.integer)); break;
    case 'F': {
      const float f = static_cast<float>(p.real);
      std::uint32_t bits;
      // Copies the bits of the float unchanged; a cast would convert the value instead.
      std::memcpy(&bits, &f, 4);
      Put32(out, bits);
      break;
    }
    case 'D': {
      std::uint64_t bits;
      std::memcpy(&bits, &p.real, 8);
      Put64(out, bits);
      break;
    }
    case 'S':
    case 'R':
      Put32(out, static_cast<std::uint32_t>(p.bytes.size()));
      PutBytes(out, p.bytes.data(), p.bytes.size());
      break;
    // Every other code is treated as an array, so a property must have a valid type before it is
    // written.
    default: WriteArray(out, p, packed);
  }
}

void Patch64(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Versions from 7500 on hold 64-bit offsets and counts.
void WriteRecord(std::vector<std::uint8_t>& out, const FbxRecord& r, bool wide, const PackedArrays& packed) {
  // Offsets in the headers count from the start of out, so out must already hold the file header
  // when the first record is written.
  const std::size_t start = out.size();
  const std::size_t word = wide ? 8 : 4;
  // Space for end offset, property count and property list length, which are filled in at the
  // bottom once known. A narrow record starting at 27 with a one-letter name and one 'I' property
  // gets end 27 + 13 + 1 + 5 = 46, count 1 and list length 5.
  out.insert(out.end(), 3 * word, 0);
  // The length has a single byte, so a name may be at most 255 bytes long.
  out.push_back(static_cast<std::uint8_t>(r.name.size()));
  PutBytes(out, r.name.data(), r.name.size());
  const std::size_t propertiesStart = out.size();
  for (const FbxRecordProperty& p : r.properties) WriteProperty(out, p, packed);
  const std::size_t listLength = out.size() - propertiesStart;
  // Nested records end with an all-zero header of 13 or 25 bytes. It is also written for an empty
  // block and for a record with no properties, so that the reader marks these as blocks again.
  if (!r.children.empty() || r.block || r.properties.empty()) {
    for (const FbxRecord& child : r.children) WriteRecord(out, child, wide, packed);
    out.insert(out.end(), 1 + 3 * word, 0);
  }
  if (wide) {
    Patch64(out, start, out.size());
    Patch64(out, start + 8, r.properties.size());
    Patch64(out, start + 16, listLength);
  } else {
    Patch32(out, start, static_cast<std::uint32_t>(out.size()));
    Patch32(out, start + 4, static_cast<std::uint32_t>(r.properties.size()));
    Patch32(out, start + 8, static_cast<std::uint32_t>(listLength));
  }
}

// ---- binary reading

struct BinaryReader {
  // at in the methods below is an offset into data. It moves forward as parts are read, and the
  // end or limit passed along is the bound of the enclosing record.
  const std::uint8_t* data;
  std::size_t size;
  bool wide;
  std::string error;

  bool Fail(const char* what) {
    // The first message is kept, so outer calls that fail in turn do not hide the cause.
    if (error.empty()) error = what;
    return false;
  }
  // Testing at first keeps size - at from wrapping, and no sum is formed that could overflow for a
  // large n.
  bool Need(std::size_t at, std::size_t n) const { return at <= size && n <= size - at; }
  // Does no bounds check; call Need for the same range first.
  std::uint64_t U(std::size_t at, int bytes) const {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(data[at + i]) << (8 * i);
    return v;
  }

  bool ReadArray(std::size_t& at, std::size_t end, char type, FbxRecordProperty& p) {
    // Checked against both the buffer and the end of the property list, so an array cannot read
    // into the next record.
    if (!Need(at, 12) || at + 12 > end) return Fail("truncated array");
    const std::uint32_t count = static_cast<std::uint32_t>(U(at, 4));
    const std::uint32_t encoding = static_cast<std::uint32_t>(U(at + 4, 4));
    const std::uint32_t stored = static_cast<std::uint32_t>(U(at + 8, 4));
    at += 12;
    if (!Need(at, stored) || at + stored > end) return Fail("array runs past its record");
    const std::size_t element = type == 'b' ? 1 : (type == 'i' || type == 'f') ? 4 : 8;
    // Computed in 64 bits: a 32-bit count times 8 always fits, and the limit is tested before any
    // memory is taken for the values.
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * element;
    if (bytes > kMaxArrayBytes) return Fail("array too large");
    std::vector<std::uint8_t> inflated;
    const std::uint8_t* src = data + at;
    if (encoding == 1) {
      // Deflate cannot expand data beyond about 1032 times.
      if (bytes > static_cast<std::uint64_t>(stored) * 1032 + 64) return Fail("array larger than its deflated data");
      inflated.resize(bytes);
      uLongf outSize = static_cast<uLongf>(bytes);
      // An empty array skips the call. Otherwise the data must inflate to exactly the expected
      // size; fewer bytes are an error too.
      if (bytes > 0 && (uncompress(inflated.data(), &outSize, src, stored) != Z_OK || outSize != bytes)) {
        return Fail("bad deflated array");
      }
      src = inflated.data();
    } else if (encoding != 0 || bytes != stored) {
      // Raw data must have exactly the expected length: three 'i' values need a stored length of
      // 12.
      return Fail("bad array encoding");
    }
    p.type = type;
    // The file is little-endian, as the hosts this runs on.
    switch (type) {
      case 'd':
        p.reals.resize(count);
        if (count) std::memcpy(p.reals.data(), src, bytes);
        break;
      case 'f': {
        std::vector<float> values(count);
        if (count) std::memcpy(values.data(), src, bytes);
        p.reals.assign(values.begin(), values.end());
        break;
      }
      case 'l':
        p.integers.resize(count);
        if (count) std::memcpy(p.integers.data(), src, bytes);
        break;
      case 'i': {
        std::vector<std::int32_t> values(count);
        if (count) std::memcpy(values.data(), src, bytes);
        // Widened to 64 bits with the sign kept; 'f' values are likewise widened to double above.
        p.integers.assign(values.begin(), values.end());
        break;
      }
      default:
        p.integers.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) p.integers[i] = src[i] ? 1 : 0;
    }
    // Moves on by the stored length, which differs from the inflated size when the array was
    // deflated.
    at += stored;
    return true;
  }

  bool ReadProperty(std::size_t& at, std::size_t end, FbxRecordProperty& p) {
    if (at >= end || !Need(at, 1)) return Fail("truncated property");
    const char type = static_cast<char>(data[at++]);
    p.type = type;
    // Reads a fixed number of bytes, then gives them the meaning of the type code. The unsigned
    // value is first cast to a signed type of its own width, so 'Y' with bytes FF FF becomes -1
    // and not 65535.
    auto scalar = [&](int bytes) {
      if (!Need(at, bytes) || at + bytes > end) return Fail("truncated property");
      const std::uint64_t v = U(at, bytes);
      at += bytes;
      switch (type) {
        case 'C': p.integer = v ? 1 : 0; break;
        case 'Y': p.integer = static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); break;
        case 'I': p.integer = static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); break;
        case 'L': p.integer = static_cast<std::int64_t>(v); break;
        case 'F': {
          const std::uint32_t bits = static_cast<std::uint32_t>(v);
          float f;
          std::memcpy(&f, &bits, 4);
          p.real = f;
          break;
        }
        // Only 'D' gets here, as the switch below passes no other code with 8 real bytes.
        default: {
          double d;
          std::memcpy(&d, &v, 8);
          p.real = d;
        }
      }
      return true;
    };
    switch (type) {
      case 'C': return scalar(1);
      case 'Y': return scalar(2);
      case 'I':
      case 'F': return scalar(4);
      case 'L':
      case 'D': return scalar(8);
      case 'S':
      case 'R': {
        if (!Need(at, 4) || at + 4 > end) return Fail("truncated string");
        const std::uint32_t n = static_cast<std::uint32_t>(U(at, 4));
        at += 4;
        if (!Need(at, n) || at + n > end) return Fail("string runs past its record");
        // The length comes from the file and not from a terminator, so zero bytes inside the text
        // are kept.
        p.bytes.assign(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return true;
      }
      case 'b':
      case 'i':
      case 'l':
      case 'f':
      case 'd': return ReadArray(at, end, type, p);
      // A property's size follows from its type, so an unknown one cannot be skipped.
      default: return Fail("unknown property type");
    }
  }

  // One record at at; false at the closing (all-zero) record or on error (error set).
  bool ReadRecord(std::size_t& at, std::size_t limit, FbxRecord& r, int depth, bool& closing) {
    // False has two meanings for the caller: with closing set, the list of records ended normally;
    // without it, error holds the cause.
    closing = false;
    // Three words and the name length byte: 3 * 8 + 1 = 25 when wide, 3 * 4 + 1 = 13 otherwise.
    const std::size_t head = wide ? 25 : 13;
    if (!Need(at, head) || at + head > limit) return Fail("truncated record");
    const std::uint64_t end = U(at, wide ? 8 : 4);
    const std::uint64_t count = U(at + (wide ? 8 : 4), wide ? 8 : 4);
    const std::uint64_t listLength = U(at + (wide ? 16 : 8), wide ? 8 : 4);
    const std::size_t nameLength = data[at + head - 1];
    // A real record cannot end at offset 0, so a zero end marks the closing record, and the rest
    // of its header must be zero as well.
    if (end == 0) {
      if (count != 0 || listLength != 0 || nameLength != 0) return Fail("bad closing record");
      at += head;
      closing = true;
      return false;
    }
    if (depth > kMaxDepth) return Fail("records nested too deeply");
    // end is an offset from the start of the file. It must stay inside the parent and lie past
    // this record's header and name, which also guarantees that the reading moves forward.
    if (end > limit || end < at + head + nameLength) return Fail("record end out of range");
    at += head;
    r.name.assign(reinterpret_cast<const char*>(data + at), nameLength);
    at += nameLength;
    const std::size_t propertiesEnd = at + listLength;
    // Compared as a difference, since a large 64-bit listLength could wrap the sum above. The
    // check on end has already made sure that end - at is not negative.
    if (listLength > end - at) return Fail("property list runs past its record");
    // Every property takes at least two bytes.
    if (count > listLength) return Fail("too many properties");
    for (std::uint64_t i = 0; i < count; ++i) {
      FbxRecordProperty p;
      if (!ReadProperty(at, propertiesEnd, p)) return false;
      r.properties.push_back(std::move(p));
    }
    // The properties must use up their declared length exactly, or the nested records would be
    // read from the wrong place.
    if (at != propertiesEnd) return Fail("property list length mismatch");
    if (at < end) {
      // Bytes after the properties mean a block, even when they are only a closing record, so an
      // empty block is still told apart from a plain record.
      r.block = true;
      while (at < end) {
        FbxRecord child;
        bool childClosing = false;
        // Children get this record's end as their limit, so they cannot reach past it. The loop
        // ends at a closing record or when the children fill the space exactly.
        if (ReadRecord(at, end, child, depth + 1, childClosing)) {
          r.children.push_back(std::move(child));
        } else if (childClosing) {
          break;
        } else {
          return false;
        }
      }
      if (at != end) return Fail("nested records do not end with their record");
    }
    return true;
  }
};

// ---- ASCII reading

struct AsciiReader {
  // p only moves forward, and each read leaves it just behind what it consumed.
  const char* p;
  const char* end;
  std::string error;
  std::size_t budget;  // values and records a text of this size can hold

  bool Fail(const char* what) {
    if (error.empty()) error = what;
    return false;
  }
  // Passes over blanks, line ends and comments, which run from ';' to the end of the line. Since
  // it crosses lines, the property loop in ReadRecords skips blanks by itself.
  void Skip() {
    while (p < end) {
      if (*p == ';') {
        while (p < end && *p != '\n') ++p;
      } else if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
        ++p;
      } else {
        break;
      }
    }
  }
  // Digits, '-' and '.' count as name characters because ReadValue uses this same test for
  // unquoted values, adding only '+'.
  static bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '|' ||
           c == '-' || c == '.';
  }
  bool ReadValue(FbxRecordProperty& out) {
    if (p >= end) return Fail("value expected");
    // budget starts at the text size and drops by one for each value and record, which bounds the
    // memory a short text can make the reader take.
    if (budget-- == 0) return Fail("too many values");
    if (*p == '"') {
      // The text runs to the next quote; a backslash has no special meaning.
      const char* start = ++p;
      while (p < end && *p != '"') ++p;
      if (p >= end) return Fail("unterminated string");
      out = FbxRecordProperty::String(std::string(start, p));
      ++p;
      return true;
    }
    const char* start = p;
    while (p < end && (IsNameChar(*p) || *p == '+')) ++p;
    if (p == start) return Fail("value expected");
    const std::string token(start, p);
    char* stop = nullptr;
    // A token made only of number characters is real when it has a point or an exponent: 1.5 and
    // 1e5 become doubles, while -12 goes on to the integer test.
    const bool real = token.find_first_of(".eE") != std::string::npos && token.find_first_not_of("0123456789+-.eE") == std::string::npos;
    if (real) {
      out = FbxRecordProperty::Double(std::strtod(token.c_str(), &stop));
      return true;
    }
    // At least one digit is needed, so a lone '-' stays text.
    if (token.find_first_not_of("0123456789+-") == std::string::npos && token.find_first_of("0123456789") != std::string::npos) {
      // Base 10 keeps leading zeros from meaning octal, and values beyond 64 bits are held at the
      // nearest limit.
      out = FbxRecordProperty::Long(std::strtoll(token.c_str(), &stop, 10));
      return true;
    }
    // A bare word such as T or Y becomes a text property, not a boolean one.
    out = FbxRecordProperty::String(token);
    return true;
  }
  // "*N { a: v, v, ... }"
  bool ReadArray(FbxRecordProperty& out) {
    // The count after '*' is passed over; the array's size comes from the values found.
    ++p;
    while (p < end && *p >= '0' && *p <= '9') ++p;
    Skip();
    if (p >= end || *p != '{') return Fail("array block expected");
    ++p;
    Skip();
    std::vector<double> reals;
    std::vector<std::int64_t> integers;
    bool anyReal = false;
    // A block without an 'a' list gives an empty integer array.
    if (p < end && *p == 'a') {
      ++p;
      Skip();
      if (p >= end || *p != ':') return Fail("array values expected");
      ++p;
      for (;;) {
        // Commas are optional, and one before the closing brace is accepted. At the end of the
        // text ReadValue reports the error, so the loop cannot run on.
        Skip();
        if (p < end && *p == '}') break;
        FbxRecordProperty v;
        if (!ReadValue(v)) return false;
        if (v.type == 'S') return Fail("text in a number array");
        // Both forms are collected because the array's kind is known only at its end: 1, 2.5, 3
        // gives a double array, while 1, 2, 3 stays integer and keeps large values exact.
        anyReal = anyReal || v.type == 'D';
        reals.push_back(v.AsDouble());
        integers.push_back(v.AsLong());
        Skip();
        if (p < end && *p == ',') ++p;
      }
    }
    Skip();
    if (p >= end || *p != '}') return Fail("unterminated array");
    ++p;
    out = anyReal ? FbxRecordProperty::DoubleArray(std::move(reals)) : FbxRecordProperty::LongArray(std::move(integers));
    return true;
  }
  bool ReadRecords(FbxRecord& parent, int depth) {
    // Depth 0 is the file level, which ends with the text; deeper levels must end with '}', which
    // is consumed here.
    if (depth > kMaxDepth) return Fail("records nested too deeply");
    for (;;) {
      Skip();
      if (p >= end) return depth == 0 ? true : Fail("unterminated block");
      if (*p == '}') {
        if (depth == 0) return Fail("unexpected '}'");
        ++p;
        return true;
      }
      const char* start = p;
      while (p < end && IsNameChar(*p)) ++p;
      if (p == start || p >= end || *p != ':') return Fail("record name expected");
      if (budget-- == 0) return Fail("too many records");
      // r points into parent's children. It stays good through the nested call because that call
      // adds to r; parent grows only on the next pass.
      FbxRecord& r = parent.Add(std::string(start, p));
      ++p;
      for (;;) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
        // A line end closes the property list, unless a comma came just before it, in which case
        // the list goes on below. A closing brace ends it too, so a whole block may stand on one
        // line.
        if (p >= end || *p == '\n' || *p == '{' || *p == '}' || *p == ';') break;
        FbxRecordProperty v;
        if (*p == '*') {
          if (!ReadArray(v)) return false;
        } else if (!ReadValue(v)) {
          return false;
        }
        r.properties.push_back(std::move(v));
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
        if (p < end && *p == ',') {
          ++p;
          Skip();  // a list may go on on the next line
        }
      }
      // Crossing lines here allows the opening brace to stand on a line after the record's name.
      Skip();
      if (p < end && *p == '{') {
        ++p;
        r.block = true;
        if (!ReadRecords(r, depth + 1)) return false;
      }
    }
  }
};

}  // namespace

// These functions pair each type code with the field that holds its data; a property built by hand
// must keep the same pairing, as the writer picks the field by type.
FbxRecordProperty FbxRecordProperty::Bool(bool v) {
  FbxRecordProperty p;
  p.type = 'C';
  p.integer = v ? 1 : 0;
  return p;
}
FbxRecordProperty FbxRecordProperty::Int(std::int32_t v) {
  FbxRecordProperty p;
  p.type = 'I';
  p.integer = v;
  return p;
}
FbxRecordProperty FbxRecordProperty::Long(std::int64_t v) {
  FbxRecordProperty p;
  p.type = 'L';
  p.integer = v;
  return p;
}
FbxRecordProperty FbxRecordProperty::Double(double v) {
  FbxRecordProperty p;
  p.type = 'D';
  p.real = v;
  return p;
}
FbxRecordProperty FbxRecordProperty::String(std::string v) {
  FbxRecordProperty p;
  p.type = 'S';
  p.bytes = std::move(v);
  return p;
}
FbxRecordProperty FbxRecordProperty::Raw(std::string v) {
  FbxRecordProperty p;
  p.type = 'R';
  p.bytes = std::move(v);
  return p;
}
// Values stay 64-bit in memory and are narrowed to 32 bits when written.
FbxRecordProperty FbxRecordProperty::IntArray(std::vector<std::int64_t> v) {
  FbxRecordProperty p;
  p.type = 'i';
  p.integers = std::move(v);
  return p;
}
FbxRecordProperty FbxRecordProperty::LongArray(std::vector<std::int64_t> v) {
  FbxRecordProperty p;
  p.type = 'l';
  p.integers = std::move(v);
  return p;
}
FbxRecordProperty FbxRecordProperty::FloatArray(std::vector<double> v) {
  FbxRecordProperty p;
  p.type = 'f';
  p.reals = std::move(v);
  return p;
}
FbxRecordProperty FbxRecordProperty::DoubleArray(std::vector<double> v) {
  FbxRecordProperty p;
  p.type = 'd';
  p.reals = std::move(v);
  return p;
}

// Text and arrays read as 0, so callers need not check the kind first.
double FbxRecordProperty::AsDouble() const {
  if (IsReal()) return real;
  if (IsText() || IsArray()) return 0.0;
  return static_cast<double>(integer);
}

std::int64_t FbxRecordProperty::AsLong() const {
  if (IsReal()) {
    // The limit lies just below 2^63, about 9.22e18, beyond which the cast is undefined. Written
    // with a negation, the test also catches NaN, which compares false. Values in range lose their
    // fraction: -2.7 gives -2.
    if (!(std::fabs(real) < 9.2e18)) return 0;
    return static_cast<std::int64_t>(real);
  }
  if (IsText() || IsArray()) return 0;
  return integer;
}

std::size_t FbxRecordProperty::ArraySize() const {
  if (!IsArray()) return 0;
  return type == 'f' || type == 'd' ? reals.size() : integers.size();
}

// Reads either kind of array as doubles and gives 0 past the end.
double FbxRecordProperty::ArrayDouble(std::size_t i) const {
  if (type == 'f' || type == 'd') return i < reals.size() ? reals[i] : 0.0;
  return i < integers.size() ? static_cast<double>(integers[i]) : 0.0;
}

std::int64_t FbxRecordProperty::ArrayLong(std::size_t i) const {
  if (type == 'f' || type == 'd') {
    // The same range and NaN rule as in AsLong, applied to one element.
    if (i >= reals.size() || !(std::fabs(reals[i]) < 9.2e18)) return 0;
    return static_cast<std::int64_t>(reals[i]);
  }
  return i < integers.size() ? integers[i] : 0;
}

// The reference points into children; use it before adding another child to the same record.
FbxRecord& FbxRecord::Add(const std::string& childName) {
  children.emplace_back();
  children.back().name = childName;
  return children.back();
}

FbxRecord& FbxRecord::Block(const std::string& childName) {
  FbxRecord& r = Add(childName);
  // Makes the writer emit a closing record even when no child is added.
  r.block = true;
  return r;
}

// Returns the first child of that name, or null. The pointer is into this tree and must not
// outlive it.
const FbxRecord* FbxRecord::Find(const std::string& childName) const {
  for (const FbxRecord& c : children) {
    if (c.name == childName) return &c;
  }
  return nullptr;
}

// These accessors answer 0, empty text or null for a missing property or one of another kind, so
// short records can be read without checking their length.
double FbxRecord::Double(std::size_t i) const { return i < properties.size() ? properties[i].AsDouble() : 0.0; }
std::int64_t FbxRecord::Long(std::size_t i) const { return i < properties.size() ? properties[i].AsLong() : 0; }
std::string FbxRecord::Text(std::size_t i) const {
  return i < properties.size() && properties[i].IsText() ? properties[i].bytes : std::string();
}
const FbxRecordProperty* FbxRecord::Array(std::size_t i) const {
  return i < properties.size() && properties[i].IsArray() ? &properties[i] : nullptr;
}

std::vector<std::uint8_t> WriteFbxBinary(const FbxRecord& root, std::uint32_t version) {
  std::vector<std::uint8_t> out;
  PutBytes(out, kMagic, 20);
  out.push_back(0x00);
  out.push_back(0x1A);
  out.push_back(0x00);
  Put32(out, version);
  // The reader applies the same limit to choose its header width, so the two must change together.
  const bool wide = version >= 7500;
  // Only the children of root are written as records; root is just a holder for the top level.
  const PackedArrays packed = DeflateArrays(root);
  for (const FbxRecord& r : root.children) WriteRecord(out, r, wide, packed);
  // The all-zero record that closes the top-level list; reading stops there and ignores the
  // footer.
  out.insert(out.end(), wide ? 25 : 13, 0);
  static const std::uint8_t kFooterId[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                             0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
  static const std::uint8_t kFooterMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                                0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};
  PutBytes(out, kFooterId, 16);
  // Four zero bytes, then padding to a multiple of 16: a size of 1001 after them gets 7 more zeros
  // to reach 1008, and an even multiple gets none.
  Put32(out, 0);
  while (out.size() % 16 != 0) out.push_back(0);
  Put32(out, version);
  out.insert(out.end(), 120, 0);
  PutBytes(out, kFooterMagic, 16);
  return out;
}

FbxReadResult ReadFbxRecords(const std::uint8_t* data, std::size_t size, FbxRecord& root, std::uint32_t& version,
                             std::string& error) {
  // The outputs are reset first. After a failure root may hold the records read so far, so use it
  // only on kOk; error is written only on failure.
  root = FbxRecord();
  version = 0;
  // The size is tested before the comparison, so short input is not read past its end. Data
  // without the magic text is tried as ASCII.
  if (size >= kHeaderSize && std::memcmp(data, kMagic, 20) == 0) {
    // The version follows the 23 fixed bytes, low byte first: E8 1C 00 00 is 0x1CE8, or 7400.
    version = static_cast<std::uint32_t>(data[23]) | (static_cast<std::uint32_t>(data[24]) << 8) |
              (static_cast<std::uint32_t>(data[25]) << 16) | (static_cast<std::uint32_t>(data[26]) << 24);
    if (version < 7000 || version >= 8000) {
      error = "File version not supported";
      return FbxReadResult::kBadVersion;
    }
    BinaryReader reader{data, size, version >= 7500, {}};
    std::size_t at = kHeaderSize;
    // Top-level records have no parent to bound them, so the list must end with a closing record;
    // running out of data is reported as corrupt.
    for (;;) {
      FbxRecord r;
      bool closing = false;
      if (reader.ReadRecord(at, size, r, 0, closing)) {
        root.children.push_back(std::move(r));
      } else if (closing) {
        break;
      } else {
        error = "Corrupt file: " + reader.error;
        return FbxReadResult::kCorrupt;
      }
    }
    return FbxReadResult::kOk;
  }
  const char* text = reinterpret_cast<const char*>(data);
  // Only the first 4096 bytes are searched for the text markers, so a large foreign file is turned
  // away quickly.
  const std::string head(text, size < 4096 ? size : 4096);
  if (head.find("FBXHeaderExtension") == std::string::npos && head.find("; FBX") == std::string::npos) {
    error = "Not an FBX file";
    return FbxReadResult::kNotFbx;
  }
  AsciiReader reader{text, text + size, {}, size};
  if (!reader.ReadRecords(root, 0)) {
    error = "Corrupt file: " + reader.error;
    return FbxReadResult::kCorrupt;
  }
  // Taken when the header has no version record. In ASCII the version is itself a record, so its
  // range can be checked only after the whole text is parsed.
  version = 7400;
  if (const FbxRecord* header = root.Find("FBXHeaderExtension")) {
    if (const FbxRecord* v = header->Find("FBXVersion")) version = static_cast<std::uint32_t>(v->Long(0));
  }
  if (version < 7000 || version >= 8000) {
    error = "File version not supported";
    return FbxReadResult::kBadVersion;
  }
  return FbxReadResult::kOk;
}
