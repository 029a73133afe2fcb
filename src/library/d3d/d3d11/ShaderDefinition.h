#pragma once
// The preprocessor defines one variant of an effect is compiled with: an ordered list of names with
// true or false values, every one of them passed to the compiler ("1" or "0").
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"

struct D3D_SHADER_MACRO;

namespace QEL {

class MemoryStream;

struct ShaderDefine {
  String name;
  bool value = false;
};

class ShaderDefinition {
 public:
  ShaderDefinition() = default;
  ShaderDefinition(const ShaderDefinition& other);
  ShaderDefinition& operator=(const ShaderDefinition&) = delete;

  // Appends without looking for the name: a name may occur twice.
  void SetDefine(const String& name, bool value);
  // Sets every define of exactly that name; appends nothing.
  void SetValue(const String& name, bool value);
  ShaderDefine GetDefine(std::int32_t index) const;
  void Append(const ShaderDefine& define);
  // The same defines in the same order, names and values alike, so that a variant compiled for
  // other names is never taken for this one.
  bool Equals(const ShaderDefinition& other) const;
  void Clear();
  std::int32_t GetCount() const { return defines.GetCount(); }

  // Null for an empty definition; otherwise count + 1 records ending with two nulls. Release with
  // FreeMacros.
  D3D_SHADER_MACRO* ToMacros() const;
  static void FreeMacros(D3D_SHADER_MACRO* macros);

  // Record: int32 capacity, int32 count, then per define its name record and a uint8 value.
  bool Write(MemoryStream& stream) const;
  // False on a short stream, a negative count or one above the capacity.
  bool Read(MemoryStream& stream);

 private:
  Array<ShaderDefine> defines;
};

}  // namespace QEL
