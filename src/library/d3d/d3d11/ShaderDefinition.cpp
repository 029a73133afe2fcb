/*
 * Stores the defines of a shader variant, compares them, turns them into the macro array
 * D3DCompile takes and reads or writes them as a record. Order matters throughout: Equals compares
 * position by position, so the same defines added in another order make another variant.
 */
#include "library/d3d/d3d11/ShaderDefinition.h"

#include <cstring>
#include <new>
#include <string>

#include "library/core/MemoryStream.h"
#include "platform/d3d11/D3DCompiler.h"

namespace QEL {

namespace {

// Reading refuses more defines than any effect declares, so that no record can ask for more.
constexpr std::int32_t kMaxDefines = 4096;

// Copies the terminating zero too, hence the + 1. The caller owns the array, which FreeMacros
// deletes.
char* CopyNarrow(const String& text) {
  std::string utf8 = text.ToUtf8();
  char* copy = new char[utf8.size() + 1];
  std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
  return copy;
}

}  // namespace

ShaderDefinition::ShaderDefinition(const ShaderDefinition& other) {
  defines.Reserve(other.defines.GetCount());
  for (std::int32_t i = 0; i < other.defines.GetCount(); ++i) defines.Add(other.defines[i]);
}

void ShaderDefinition::SetDefine(const String& name, bool value) { defines.Add(ShaderDefine{name, value}); }

void ShaderDefinition::SetValue(const String& name, bool value) {
  for (std::int32_t i = 0; i < defines.GetCount(); ++i)
    if (defines[i].name == name) defines[i].value = value;
}

// An index out of range gives a define with an empty name and the value false.
ShaderDefine ShaderDefinition::GetDefine(std::int32_t index) const {
  if (index < 0 || index >= defines.GetCount()) return {};
  return defines[index];
}

void ShaderDefinition::Append(const ShaderDefine& define) { defines.Add(define); }

bool ShaderDefinition::Equals(const ShaderDefinition& other) const {
  if (defines.GetCount() != other.defines.GetCount()) return false;
  for (std::int32_t i = 0; i < defines.GetCount(); ++i)
    if (defines[i].value != other.defines[i].value || !(defines[i].name == other.defines[i].name)) return false;
  return true;
}

void ShaderDefinition::Clear() { defines.Clear(); }

// A true and B false become {"A", "1"}, {"B", "0"}, {null, null}. The names are copies, so the
// array does not depend on this object afterwards.
D3D_SHADER_MACRO* ShaderDefinition::ToMacros() const {
  const std::int32_t count = defines.GetCount();
  if (count == 0) return nullptr;
  auto* macros = new D3D_SHADER_MACRO[count + 1];
  for (std::int32_t i = 0; i < count; ++i) {
    macros[i].Name = CopyNarrow(defines[i].name);
    macros[i].Definition = defines[i].value ? "1" : "0";
  }
  macros[count].Name = nullptr;
  macros[count].Definition = nullptr;
  return macros;
}

void ShaderDefinition::FreeMacros(D3D_SHADER_MACRO* macros) {
  if (!macros) return;
  // The null name of the last record ends the walk. Only names are deleted, since the values point
  // to string literals.
  for (D3D_SHADER_MACRO* macro = macros; macro->Name; ++macro) delete[] macro->Name;
  delete[] macros;
}

bool ShaderDefinition::Write(MemoryStream& stream) const {
  bool written = stream.WriteInt32(defines.GetCapacity()) && stream.WriteInt32(defines.GetCount());
  for (std::int32_t i = 0; i < defines.GetCount(); ++i)
    written = defines[i].name.Write(stream) && stream.WriteUInt8(defines[i].value ? 1 : 0) && written;
  return written;
}

// Replaces the present content. After a failure the defines read so far remain, so the caller
// should discard the object, as the shader cache does.
bool ShaderDefinition::Read(MemoryStream& stream) {
  Clear();
  std::int32_t capacity = 0, count = 0;
  if (!stream.ReadInt32(capacity) || !stream.ReadInt32(count)) return false;
  // The capacity serves only as a check on the count; no room is reserved from it.
  if (count < 0 || count > capacity || count > kMaxDefines) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    ShaderDefine define;
    std::uint8_t value = 0;
    if (!define.name.Read(stream) || !stream.ReadUInt8(value)) return false;
    define.value = value != 0;
    defines.Add(define);
  }
  return true;
}

}  // namespace QEL
