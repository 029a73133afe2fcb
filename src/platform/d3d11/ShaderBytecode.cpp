/*
 * Converts a ShaderBytecode to and from a flat byte blob. Serialize writes the magic bytes,
 * version, stage, five counted tables and the GLSL text through Writer, then appends a checksum of
 * all that precedes it. Parse checks the magic and checksum first, then walks the same fields
 * through Reader, testing slots, bindings, sizes and offsets against the limits below. Both
 * functions must keep the same field order, since the blob carries no field tags.
 */
#include "platform/d3d11/ShaderBytecode.h"

#include <cstring>
#include <new>

namespace D3D11Layer {

namespace {

constexpr BYTE Magic[4] = {'V', 'S', 'B', 'C'};
// Applies to each table separately, and to the copies of each storage entry.
constexpr UINT MaxTableEntries = 1024;
constexpr UINT MaxSemanticLength = 256;
constexpr UINT MaxGlslLength = 16u << 20;
// The register files of shader model 5; bindings past them cannot come from this compiler.
constexpr UINT MaxConstantSlots = 14;
constexpr UINT MaxResourceSlots = 128;
constexpr UINT MaxSamplerSlots = 16;
constexpr UINT MaxUnorderedSlots = 8;
constexpr UINT MaxRegisters = 4096;
// Bounds GL bindings, texture and image units, and input locations alike.
constexpr UINT MaxGlBinding = 256;
constexpr UINT MaxStride = 2048;  // D3D's largest structure stride

// 32-bit FNV-1a: xor the byte in, then multiply, with unsigned wraparound. Serialize and Parse
// must compute it identically.
UINT Checksum(const BYTE* data, std::size_t size) {
  UINT hash = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return hash;
}

class Writer {
 public:
  void Word(UINT value) {
    // Low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
  }
  void Text(const std::string& text) {
    Word(static_cast<UINT>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  std::vector<BYTE> bytes;
};

// Keeps position_ <= size_, so size_ - position_ is the bytes left and cannot wrap.
class Reader {
 public:
  Reader(const BYTE* data, std::size_t size) : data_(data), size_(size) {}
  bool Word(UINT* value) {
    if (size_ - position_ < 4) return false;
    *value = 0;
    for (int i = 0; i < 4; ++i) *value |= static_cast<UINT>(data_[position_ + i]) << (8 * i);
    position_ += 4;
    return true;
  }
  bool Text(std::string* text, UINT limit) {
    UINT length = 0;
    if (!Word(&length) || length > limit || size_ - position_ < length) return false;
    text->assign(reinterpret_cast<const char*>(data_ + position_), length);
    position_ += length;
    // An embedded NUL would cut the text short wherever it is used as a C string.
    return text->find('\0') == std::string::npos;
  }
  // entryBytes is the smallest encoding of one entry. Checking it against the bytes left keeps a
  // short blob from causing a large resize: a count of 100 at 12 bytes needs 1200 bytes remaining.
  bool Count(UINT* count, std::size_t entryBytes) {
    return Word(count) && *count <= MaxTableEntries && static_cast<std::size_t>(*count) * entryBytes <= size_ - position_;
  }
  bool AtEnd() const { return position_ == size_; }

 private:
  const BYTE* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace

std::vector<BYTE> ShaderBytecode::Serialize() const {
  Writer w;
  w.bytes.assign(Magic, Magic + 4);
  w.Word(Version);
  w.Word(static_cast<UINT>(stage));
  w.Word(static_cast<UINT>(constants.size()));
  for (const Constants& c : constants) {
    w.Word(c.slot);
    w.Word(c.glBinding);
    w.Word(c.registers);
  }
  w.Word(static_cast<UINT>(textures.size()));
  for (const Texture& t : textures) {
    w.Word(t.glUnit);
    w.Word(t.textureSlot);
    // -1 is stored as 0xFFFFFFFF; Parse casts it back.
    w.Word(static_cast<UINT>(t.samplerSlot));
  }
  w.Word(static_cast<UINT>(storage.size()));
  for (const Storage& s : storage) {
    w.Word(s.registerClass);
    w.Word(s.slot);
    w.Word(s.glBinding);
    w.Word(s.hlslStride);
    w.Word(s.glStride);
    w.Word(static_cast<UINT>(s.copies.size()));
    for (const Copy& c : s.copies) {
      w.Word(c.hlslOffset);
      w.Word(c.glOffset);
      w.Word(c.size);
    }
  }
  w.Word(static_cast<UINT>(images.size()));
  for (const Image& i : images) {
    w.Word(i.slot);
    w.Word(i.glUnit);
  }
  w.Word(static_cast<UINT>(inputs.size()));
  for (const Input& i : inputs) {
    w.Text(i.semantic);
    w.Word(i.location);
  }
  w.Text(glsl);
  w.Word(Checksum(w.bytes.data(), w.bytes.size()));
  // bytes is a member of a local, so without the move it would be copied.
  return std::move(w.bytes);
}

// Tables are sized from counts the blob gives: memory running out fails the read.
bool ShaderBytecode::Parse(const void* data, std::size_t size, ShaderBytecode* out) try {
  const BYTE* bytes = static_cast<const BYTE*>(data);
  if (!data || size < 12 || std::memcmp(bytes, Magic, 4) != 0) return false;
  UINT stored = 0;
  for (int i = 0; i < 4; ++i) stored |= static_cast<UINT>(bytes[size - 4 + i]) << (8 * i);
  if (stored != Checksum(bytes, size - 4)) return false;

  // Leaves out the 4 magic bytes in front and the 4 checksum bytes behind.
  Reader r(bytes + 4, size - 8);
  // Filled in privately and moved to *out last, so a failed parse leaves *out as it was.
  ShaderBytecode b;
  UINT version = 0, stage = 0, count = 0;
  if (!r.Word(&version) || version != Version || !r.Word(&stage) || stage > static_cast<UINT>(ShaderStage::Compute))
    return false;
  b.stage = static_cast<ShaderStage>(stage);
  if (!r.Count(&count, 12)) return false;
  b.constants.resize(count);
  for (Constants& c : b.constants)
    if (!r.Word(&c.slot) || !r.Word(&c.glBinding) || !r.Word(&c.registers) || c.slot >= MaxConstantSlots ||
        c.glBinding >= MaxGlBinding || c.registers == 0 || c.registers > MaxRegisters)
      return false;
  if (!r.Count(&count, 12)) return false;
  b.textures.resize(count);
  for (Texture& t : b.textures) {
    UINT sampler = 0;
    if (!r.Word(&t.glUnit) || !r.Word(&t.textureSlot) || !r.Word(&sampler) || t.glUnit >= MaxGlBinding ||
        t.textureSlot >= MaxResourceSlots)
      return false;
    t.samplerSlot = static_cast<INT>(sampler);
    if (t.samplerSlot < -1 || t.samplerSlot >= static_cast<INT>(MaxSamplerSlots)) return false;
  }
  // Six words: an entry with no copies.
  if (!r.Count(&count, 24)) return false;
  b.storage.resize(count);
  for (Storage& s : b.storage) {
    UINT registerClass = 0;
    if (!r.Word(&registerClass) || (registerClass != 't' && registerClass != 'u') || !r.Word(&s.slot) ||
        !r.Word(&s.glBinding) || s.glBinding >= MaxGlBinding ||
        s.slot >= (registerClass == 't' ? MaxResourceSlots : MaxUnorderedSlots))
      return false;
    // Narrowed only after the check; 0x174 would otherwise pass as 't' (0x74).
    s.registerClass = static_cast<BYTE>(registerClass);
    UINT copies = 0;
    if (!r.Word(&s.hlslStride) || !r.Word(&s.glStride) || !r.Count(&copies, 12)) return false;
    // Strides matter only when there are copies; without them, zero is accepted.
    if (copies && (s.hlslStride == 0 || s.glStride == 0 || s.hlslStride > MaxStride || s.glStride > MaxStride))
      return false;
    s.copies.resize(copies);
    for (Copy& c : s.copies) {
      // Size is compared with the stride before subtracting, so nothing wraps. With stride 16 and
      // size 12, offsets up to 4 pass.
      if (!r.Word(&c.hlslOffset) || !r.Word(&c.glOffset) || !r.Word(&c.size) || c.size == 0 ||
          c.size > s.hlslStride || c.hlslOffset > s.hlslStride - c.size || c.size > s.glStride ||
          c.glOffset > s.glStride - c.size)
        return false;
    }
  }
  if (!r.Count(&count, 8)) return false;
  b.images.resize(count);
  for (Image& i : b.images)
    if (!r.Word(&i.slot) || !r.Word(&i.glUnit) || i.slot >= MaxUnorderedSlots || i.glUnit >= MaxGlBinding)
      return false;
  // Two words: an empty semantic's length and the location.
  if (!r.Count(&count, 8)) return false;
  b.inputs.resize(count);
  for (Input& i : b.inputs)
    if (!r.Text(&i.semantic, MaxSemanticLength) || !r.Word(&i.location) || i.location >= MaxGlBinding) return false;
  // Bytes left over after the GLSL also fail the parse.
  if (!r.Text(&b.glsl, MaxGlslLength) || b.glsl.empty() || !r.AtEnd()) return false;
  *out = std::move(b);
  return true;
} catch (const std::bad_alloc&) {
  return false;
}

}  // namespace D3D11Layer
