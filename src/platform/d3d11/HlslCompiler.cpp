/*
 * Compiles HLSL into GLSL 4.50 plus tables that say which GL binding each register got.
 * D3DCompileFromFile reads a file and hands it to D3DCompile, which fills a Request and calls
 * Compile. That runs ToSpirv (glslang) once, then ToGlsl (SPIRV-Cross) with flattened constant
 * buffers and, if this fails, again without. Finish turns the result into blobs. The two halves
 * meet in the binding numbers: ToSpirv shifts each register class into its own range and ToGlsl
 * reads class and slot back from it, so both must use the same Shift constants.
 */
#include "platform/d3d11/HlslCompiler.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross_c.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/d3d11/Blob.h"
#include "platform/d3d11/D3D11.h"
#include "platform/win32/Text.h"

namespace D3D11Layer {

namespace HlslCompiler {
namespace {

// glslang puts each register class into its own binding range so the class survives into SPIR-V.
constexpr UINT ShiftConstant = 0;
// Register t5 travels as binding 1005, s5 as 2005, u5 as 3005, while b5 stays 5. The gaps bound
// the register numbers: t1000 would look like s0.
constexpr UINT ShiftTexture = 1000;
constexpr UINT ShiftSampler = 2000;
constexpr UINT ShiftUnordered = 3000;
// Varying locations run from 0 to 31; VaryingLocation fits its hashed names below this limit.
constexpr UINT MaxVaryingLocations = 32;

// Taken by Compile around the glslang half alone; ToGlsl works on a context of its own and runs
// outside it.
std::mutex& CompilerLock() {
  static std::mutex lock;
  return lock;
}

// glslang must be initialised before the first TShader exists. Threads that arrive during the
// first call wait until it is done.
void InitialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] { glslang::InitializeProcess(); });
}

// Brings spellings of one semantic together: "texcoord" and "TEXCOORD0" both give "TEXCOORD0". The
// cast to unsigned char matters, as toupper and isdigit are undefined for negative values.
std::string NormalisedSemantic(const char* semantic) {
  std::string s;
  for (const char* p = semantic; *p; ++p) s += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  if (s.empty() || !std::isdigit(static_cast<unsigned char>(s.back()))) s += '0';
  return s;
}

// The output is written on success alone, so a caller's text survives a file that does not open.
bool ReadWholeFile(const std::string& path, std::string* text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream s;
  s << file.rdbuf();
  *text = s.str();
  return true;
}

// Keeps the trailing separator so a header name can be appended directly: "fx/a.hlsl" gives "fx/",
// and a bare "a.hlsl" gives an empty string.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Serves glslang's include callbacks from disk or from the caller's ID3DInclude. Each result
// carries an Opened as user data, which owns the file text or remembers the interface's pointer,
// and releaseInclude frees both objects.
class Includer : public glslang::TShader::Includer {
 public:
  Includer(const Request& request) : request_(request) {}

  IncludeResult* includeLocal(const char* header, const char* includer, std::size_t) override {
    return Open(D3D_INCLUDE_LOCAL, header, includer);
  }
  IncludeResult* includeSystem(const char* header, const char* includer, std::size_t) override {
    return Open(D3D_INCLUDE_SYSTEM, header, includer);
  }
  void releaseInclude(IncludeResult* result) override {
    if (!result) return;
    auto* opened = static_cast<Opened*>(result->userData);
    // Data from the caller's interface goes back through its Close; text read from disk is owned
    // by the Opened and dies with it.
    if (opened->fromInterface) request_.include->Close(opened->data);
    delete opened;
    delete result;
  }

 private:
  struct Opened {
    bool fromInterface = false;
    const void* data = nullptr;
    std::string text;
  };

  // A null return tells glslang that the header was not found, and the compilation then fails with
  // its message. On those paths the Opened is deleted here, since no releaseInclude follows.
  IncludeResult* Open(D3D_INCLUDE_TYPE type, const char* header, const char* includer) {
    if (!request_.include) return nullptr;
    auto* opened = new Opened;
    std::string name;
    // This constant is a marker and not an object, so it must be recognised before anything is
    // called through the pointer.
    if (request_.include == D3D_COMPILE_STANDARD_FILE_INCLUDE) {
      // Nested headers resolve against the folder of the file that names them. With the source in
      // "fx/", "lib/a.h" opens "fx/lib/a.h", and "b.h" inside that opens "fx/lib/b.h".
      const std::string base = includer && *includer && request_.sourceName != includer
                                   ? FolderOf(includer)
                                   : request_.includeFolder;
      name = header[0] == '/' ? std::string(header) : base + header;
      if (!ReadWholeFile(name, &opened->text)) {
        delete opened;
        return nullptr;
      }
      opened->data = opened->text.data();
      // The resolved path becomes the header's name, which glslang passes back as the includer of
      // nested headers. The result points into the Opened's text, so that must live until
      // releaseInclude.
      return new IncludeResult(name, opened->text.data(), opened->text.size(), opened);
    }
    const void* parent = nullptr;
    // The interface expects the parent's data pointer where glslang gives a name. The main source
    // is not in the map, so its includes get a null parent.
    if (includer) {
      auto it = parents_.find(includer);
      if (it != parents_.end()) parent = it->second;
    }
    const void* data = nullptr;
    UINT bytes = 0;
    // Success with a null pointer counts as not found as well.
    if (FAILED(request_.include->Open(type, header, parent, &data, &bytes)) || !data) {
      delete opened;
      return nullptr;
    }
    opened->fromInterface = true;
    opened->data = data;
    name = header;
    // Recorded for headers nested in this one. A repeated name replaces the older pointer.
    parents_[name] = data;
    return new IncludeResult(name, static_cast<const char*>(data), bytes, opened);
  }

  const Request& request_;
  std::map<std::string, const void*> parents_;
};

// glslang: "ERROR: name:12: 'x' : message" -> "name(12): error: 'x' : message".
std::string FormatLog(const std::string& log, const std::string& sourceName) {
  std::istringstream in(log);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::string kind;
    std::string rest;
    if (line.rfind("ERROR: ", 0) == 0) {
      kind = "error";
      rest = line.substr(7);
    } else if (line.rfind("WARNING: ", 0) == 0) {
      kind = "warning";
      rest = line.substr(9);
    } else {
      // Lines without a known prefix pass through as they are.
      out += line + "\n";
      continue;
    }
    // The location ends at the first ": " after a run of digits preceded by ':'.
    std::size_t pos = 0;
    bool formatted = false;
    // For "a.hlsl:12: 'x' : bad" the first ": " is at 9 and the colon before it at 6, leaving "12"
    // between them; the result is "a.hlsl(12): error: 'x' : bad". If the text between is not a
    // number, the search moves on to the next ": ".
    while ((pos = rest.find(": ", pos)) != std::string::npos) {
      std::size_t colon = rest.rfind(':', pos - 1);
      if (colon != std::string::npos && colon + 1 < pos) {
        const std::string digits = rest.substr(colon + 1, pos - colon - 1);
        if (digits.find_first_not_of("0123456789") == std::string::npos) {
          std::string file = rest.substr(0, colon);
          // glslang may give a string number in place of a name; the source's own name is used
          // then.
          if (file.empty() || file == "0") file = sourceName;
          out += file + "(" + digits + "): " + kind + ": " + rest.substr(pos + 2) + "\n";
          formatted = true;
          break;
        }
      }
      pos += 2;
    }
    // Messages without a location keep the source name in front; glslang's closing summary lines
    // are dropped.
    if (!formatted && rest.find("compilation errors") == std::string::npos &&
        rest.find("compilation terminated") == std::string::npos)
      out += sourceName + ": " + kind + ": " + rest + "\n";
  }
  return out;
}

EShLanguage LanguageOf(ShaderStage stage) {
  switch (stage) {
    case ShaderStage::Vertex: return EShLangVertex;
    case ShaderStage::Geometry: return EShLangGeometry;
    case ShaderStage::Pixel: return EShLangFragment;
    case ShaderStage::Compute: return EShLangCompute;
  }
  return EShLangVertex;
}

// One #define per macro, up to the entry with a null name; a null list gives empty text. A macro
// without a definition becomes 1, as in "#define A 1".
std::string Preamble(const D3D_SHADER_MACRO* defines) {
  std::string preamble;
  for (const D3D_SHADER_MACRO* d = defines; d && d->Name; ++d) {
    preamble += "#define ";
    preamble += d->Name;
    preamble += ' ';
    preamble += d->Definition ? d->Definition : "1";
    preamble += '\n';
  }
  return preamble;
}

// Parses, links and translates one shader. Failures after which no code exists append to errors
// and return false, and the fallback texts make sure there is some message even when glslang's log
// yields none.
bool ToSpirv(const Request& request, std::vector<unsigned>* spirv, std::string* errors) {
  const EShLanguage language = LanguageOf(request.stage);
  glslang::TShader shader(language);
  // glslang keeps these pointers and does not copy the text, so the source, its name and the
  // preamble below must stay alive until parsing is done.
  const char* text = request.source.c_str();
  const int length = static_cast<int>(request.source.size());
  const char* name = request.sourceName.c_str();
  shader.setStringsWithLengthsAndNames(&text, &length, &name, 1);
  const std::string preamble = Preamble(request.defines);
  shader.setPreamble(preamble.c_str());
  shader.setEntryPoint(request.entryPoint.c_str());
  shader.setSourceEntryPoint(request.entryPoint.c_str());
  shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
  shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  // Makes glslang write HLSL semantics into the SPIR-V as decorations; ToGlsl needs them to place
  // varyings and to name vertex inputs.
  shader.setEnvTargetHlslFunctionality1();
  shader.setHlslIoMapping(true);
  // Gives resources declared without a register a binding; ToGlsl refuses textures it can find no
  // register for.
  shader.setAutoMapBindings(true);
  shader.setNoStorageFormat(true);
  shader.setShiftBinding(glslang::EResUbo, ShiftConstant);
  shader.setShiftBinding(glslang::EResTexture, ShiftTexture);
  shader.setShiftBinding(glslang::EResSampler, ShiftSampler);
  // Images and buffers share the u registers in HLSL, so the three classes below get the same
  // shift.
  shader.setShiftBinding(glslang::EResUav, ShiftUnordered);
  shader.setShiftBinding(glslang::EResImage, ShiftUnordered);
  shader.setShiftBinding(glslang::EResSsbo, ShiftUnordered);
  const auto messages =
      static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl | EShMsgHlslOffsets);
  Includer includer(request);
  if (!shader.parse(GetDefaultResources(), 100, false, messages, includer)) {
    *errors += FormatLog(shader.getInfoLog(), request.sourceName);
    if (errors->empty()) *errors = request.sourceName + ": error: compilation failed\n";
    return false;
  }
  // Declared after the shader and so destroyed before it, as glslang requires of a program that
  // refers to a shader.
  glslang::TProgram program;
  program.addShader(&shader);
  // mapIO applies the shifts and automatic bindings, so it must succeed before SPIR-V is
  // generated.
  if (!program.link(messages) || !program.mapIO()) {
    *errors += FormatLog(program.getInfoLog(), request.sourceName);
    if (errors->empty()) *errors = request.sourceName + ": error: linking failed\n";
    return false;
  }
  glslang::SpvOptions options;
  options.disableOptimizer = false;
  options.validate = true;
  spv::SpvBuildLogger logger;
  glslang::GlslangToSpv(*program.getIntermediate(language), *spirv, &logger, &options);
  const std::string log = logger.getAllMessages();
  // Empty output is what counts as failure. Messages logged beside generated code are not
  // reported.
  if (spirv->empty()) {
    *errors += request.sourceName + ": error: " + (log.empty() ? std::string("no code generated") : log) + "\n";
    return false;
  }
  return true;
}

// Owns the SPIRV-Cross context, and through it the parsed module, the compiler and the strings
// they return. The destructor covers ToGlsl's many early returns; text that must outlive the
// function has to be copied.
struct CrossContext {
  CrossContext() { spvc_context_create(&context); }
  ~CrossContext() { spvc_context_destroy(context); }
  spvc_context context = nullptr;
};

// Flattened cbuffers come out of SPIRV-Cross as "uniform vec4 NAME[N];"; they become a uniform block
// of the same vec4 array, which is exactly the HLSL register layout, so the D3D buffer binds as it is.
bool BlockFromFlattened(std::string* glsl, const std::vector<std::string>& names, UINT binding, UINT* registers) {
  // The caller passes the variable's name and the block type's name, because the array may carry
  // either. The type loop covers the float, int and uint forms.
  for (const std::string& name : names) {
    for (const char* type : {"vec4", "ivec4", "uvec4"}) {
      const std::string head = std::string("uniform ") + type + " " + name + "[";
      const std::size_t at = glsl->find(head);
      // The declaration must start its line, so a match in the middle of other text is not
      // rewritten.
      if (at == std::string::npos || (at > 0 && (*glsl)[at - 1] != '\n')) continue;
      const std::size_t close = glsl->find("];", at + head.size());
      if (close == std::string::npos) continue;
      const std::string count = glsl->substr(at + head.size(), close - at - head.size());
      // Digits alone are accepted, which keeps stoul from throwing on a named constant.
      if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos) continue;
      *registers = static_cast<UINT>(std::stoul(count));
      // "uniform vec4 Globals[3];" with binding 2 becomes a std140 block Globals_block, bound at
      // 2, holding "vec4 Globals[3];", and registers becomes 3. The block has no instance name, so
      // the array stays visible as Globals and the shader's accesses need no change.
      const std::string block = "layout(binding = " + std::to_string(binding) + ", std140) uniform " + name +
                                "_block\n{\n    " + type + " " + name + "[" + count + "];\n};";
      glsl->replace(at, close + 2 - at, block);
      return true;
    }
  }
  return false;
}

// std430 placement of structured-buffer elements. D3D packs structured elements tightly, as C does
// with 4-byte values (a float3 after a float at offset 4, strides like 300); GLSL can only say std430,
// so the element is re-laid in std430 in the SPIR-V decorations and the bytes that move are listed
// for the layer to repack.
class Std430 {
 public:
  Std430(spvc_compiler compiler, std::vector<ShaderBytecode::Copy>* copies) : compiler_(compiler), copies_(copies) {}

  // A float3 is {12, 16, 12}: its alignment exceeds its size, which is where the two layouts part.
  struct Placed {
    UINT size;       // std430
    UINT alignment;  // std430
    UINT packed;     // D3D's tight size
  };

  // A type that may be an array; false for what this layer does not repack (matrices other than
  // float4x4, 64-bit types).
  bool Place(spvc_type_id id, UINT hlsl, UINT gl, Placed* out) {
    spvc_type type = spvc_compiler_get_type_handle(compiler_, id);
    const unsigned dimensions = spvc_type_get_num_array_dimensions(type);
    if (dimensions == 0) return PlaceElement(type, hlsl, gl, out);
    // Arrays of arrays and lengths set by a specialization constant are refused.
    if (dimensions > 1 || !spvc_type_array_dimension_is_literal(type, 0)) return false;
    const UINT count = spvc_type_get_array_dimension(type, 0);
    Placed element = {4, 4, 4};
    UINT glStride = 0;
    // Each element adds its own copies, at offsets built from the sizes found for the one before;
    // for element 0 they are multiplied by 0, so the starting values do not matter. A float3[2]
    // has tight offsets 0 and 12 but std430 offsets 0 and 16.
    for (UINT i = 0; i < count; ++i) {
      if (!PlaceElement(type, hlsl + i * element.packed, gl + i * glStride, &element)) return false;
      glStride = RoundUp(element.size, element.alignment);
    }
    spvc_compiler_set_decoration(compiler_, id, SpvDecorationArrayStride, glStride);
    *out = {glStride * count, element.alignment, element.packed * count};
    return true;
  }

  // The element of a type with its array dimensions set aside.
  bool PlaceElement(spvc_type type, UINT hlsl, UINT gl, Placed* out) {
    // Members go in order with two cursors, one per layout. For {float; float3} the float3 sits at
    // 4 in D3D and at RoundUp(4, 16) = 16 in std430; the struct is 16 tight bytes and RoundUp(28,
    // 16) = 32 in std430.
    if (spvc_type_get_basetype(type) == SPVC_BASETYPE_STRUCT) {
      const spvc_type_id structure = spvc_type_get_base_type_id(type);
      UINT cursor = 0, packed = 0, alignment = 4;
      for (unsigned m = 0; m < spvc_type_get_num_member_types(type); ++m) {
        const spvc_type_id member = spvc_type_get_member_type(type, m);
        std::vector<ShaderBytecode::Copy> scratch;
        // A member's offset depends on its alignment, which is known after placing it. This first
        // pass places it at 0 with a throwaway copy list; the second uses the real offsets and
        // records the copies.
        Std430 measure(compiler_, &scratch);
        Placed probe = {};
        if (!measure.Place(member, 0, 0, &probe)) return false;
        const UINT glOffset = RoundUp(cursor, probe.alignment);
        Placed placed = {};
        if (!Place(member, hlsl + packed, gl + glOffset, &placed)) return false;
        // Member offsets are relative to their struct, so the struct's own position is left out.
        // The decoration is written into the SPIR-V, which makes the generated GLSL follow this
        // layout.
        spvc_compiler_set_member_decoration(compiler_, structure, m, SpvDecorationOffset, glOffset);
        cursor = glOffset + placed.size;
        packed += placed.packed;
        alignment = std::max(alignment, placed.alignment);
      }
      *out = {RoundUp(cursor, alignment), alignment, packed};
      return true;
    }
    if (spvc_type_get_bit_width(type) != 32) return false;
    const UINT components = spvc_type_get_vector_size(type);
    if (spvc_type_get_columns(type) > 1) {
      // A float4x4 is four 16-byte vectors in either order, so D3D's 64 tight bytes are std430's too and
      // move as one block; other shapes would need padding between their vectors.
      if (spvc_type_get_columns(type) != 4 || components != 4) return false;
      Add({hlsl, gl, 64});
      *out = {64, 16, 64};
      return true;
    }
    // A float3 aligns to 16 but takes 12 bytes, so a float after it fits at 12 in both layouts.
    const UINT size = 4 * components;
    Add({hlsl, gl, size});
    *out = {size, components == 1 ? 4u : components == 2 ? 8u : 16u, size};
    return true;
  }

  // Works for alignments that are not powers of two as well; RoundUp(300, 16) is 304.
  static UINT RoundUp(UINT value, UINT alignment) { return (value + alignment - 1) / alignment * alignment; }

 private:
  // Joins a copy to the last one when it continues it in both layouts: four floats end as one copy
  // of 16 bytes. PlaceStructured relies on this, as it takes a single copy for a sign that nothing
  // moves.
  void Add(ShaderBytecode::Copy copy) {
    if (!copies_->empty()) {
      ShaderBytecode::Copy& last = copies_->back();
      if (last.hlslOffset + last.size == copy.hlslOffset && last.glOffset + last.size == copy.glOffset) {
        last.size += copy.size;
        return;
      }
    }
    copies_->push_back(copy);
  }

  spvc_compiler compiler_;
  std::vector<ShaderBytecode::Copy>* copies_;
};

// Lays a structured buffer's element out in std430; `storage` gets the repack list when bytes move.
bool PlaceStructured(spvc_compiler compiler, spvc_type_id block, ShaderBytecode::Storage* storage) {
  spvc_type type = spvc_compiler_get_type_handle(compiler, block);
  // Blocks that are not one runtime-sized array are left as they are, and this counts as success.
  if (spvc_type_get_num_member_types(type) != 1) return true;
  const spvc_type_id array = spvc_type_get_member_type(type, 0);
  spvc_type arrayType = spvc_compiler_get_type_handle(compiler, array);
  if (spvc_type_get_num_array_dimensions(arrayType) != 1 || spvc_type_get_array_dimension(arrayType, 0) != 0)
    return true;
  std::vector<ShaderBytecode::Copy> copies;
  Std430 layout(compiler, &copies);
  Std430::Placed element = {};
  if (!layout.PlaceElement(arrayType, 0, 0, &element)) return false;
  const UINT glStride = Std430::RoundUp(element.size, element.alignment);
  spvc_compiler_set_decoration(compiler, array, SpvDecorationArrayStride, glStride);
  // No repacking is needed when the strides agree and one copy covers the element. {float3; float}
  // is 16 bytes both ways and passes; a lone float3 has strides 12 and 16 and does not.
  const bool same = glStride == element.packed && copies.size() == 1 && copies[0].glOffset == 0 &&
                    copies[0].size == element.packed;
  if (!same) {
    storage->hlslStride = element.packed;
    storage->glStride = glStride;
    storage->copies = std::move(copies);
  }
  return true;
}

// Flattening needs one basic type (float, int or uint) through the whole block.
bool OneBasicType(spvc_compiler compiler, spvc_type_id block) {
  spvc_type type = spvc_compiler_get_type_handle(compiler, block);
  const unsigned members = spvc_type_get_num_member_types(type);
  spvc_basetype common = SPVC_BASETYPE_UNKNOWN;
  for (unsigned m = 0; m < members; ++m) {
    const spvc_basetype base =
        spvc_type_get_basetype(spvc_compiler_get_type_handle(compiler, spvc_type_get_member_type(type, m)));
    // A nested struct is refused without looking inside, and the mixing test starts at the second
    // member, when there is something to compare with. A block without members also gives false.
    if (base == SPVC_BASETYPE_STRUCT || (m > 0 && base != common)) return false;
    common = base;
  }
  return members > 0;
}

// `flatten`: cbuffers of one basic type as an array of registers (any HLSL packing, one basic type); otherwise blocks with
// explicit offsets (mixed types, packings std140 can express).
bool ToGlsl(const std::vector<unsigned>& spirv, const Request& request, bool flatten, ShaderBytecode* out,
            std::string* errors) {
  CrossContext cross;
  std::string crossError;
  // The callback overwrites the string, so it holds the latest message when a call fails.
  spvc_context_set_error_callback(
      cross.context, [](void* user, const char* e) { *static_cast<std::string*>(user) = e; }, &crossError);
  spvc_parsed_ir ir = nullptr;
  spvc_compiler compiler = nullptr;
  if (spvc_context_parse_spirv(cross.context, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
      spvc_context_create_compiler(cross.context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                   &compiler) != SPVC_SUCCESS) {
    *errors += request.sourceName + ": error: " + crossError + "\n";
    return false;
  }
  spvc_compiler_options options = nullptr;
  spvc_compiler_create_compiler_options(compiler, &options);
  spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 450);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
  // Plain OpenGL output has no separate textures and samplers, hence the combining step further
  // down.
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_VULKAN_SEMANTICS, SPVC_FALSE);
  // Stages may then be linked as separate programs, which makes explicit varying locations matter.
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_SEPARATE_SHADER_OBJECTS, SPVC_TRUE);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION, SPVC_TRUE);
  spvc_compiler_install_compiler_options(compiler, options);
  // The render targets are top row first (clip control upper-left): GL's default fragment origin already agrees.
  spvc_compiler_unset_execution_mode(compiler, SpvExecutionModeOriginUpperLeft);

  const UINT stage = static_cast<UINT>(request.stage);
  spvc_resources resources = nullptr;
  spvc_compiler_create_shader_resources(compiler, &resources);
  const spvc_reflected_resource* list = nullptr;
  std::size_t count = 0;
  auto binding = [&](spvc_variable_id id) { return spvc_compiler_get_decoration(compiler, id, SpvDecorationBinding); };
  // Descriptor sets do not exist in OpenGL, so that decoration goes when the GL binding is set.
  auto bind = [&](spvc_variable_id id, UINT value) {
    spvc_compiler_unset_decoration(compiler, id, SpvDecorationDescriptorSet);
    spvc_compiler_set_decoration(compiler, id, SpvDecorationBinding, value);
  };

  // Both lists run parallel to out->constants; the rewriting after compilation uses the same index
  // for the three.
  std::vector<std::vector<std::string>> blockNames;
  std::vector<bool> flattened;
  spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count);
  for (std::size_t i = 0; i < count; ++i) {
    // The slot is unsigned, so one comparison with the upper limit is enough.
    const UINT slot = binding(list[i].id) - ShiftConstant;
    if (slot >= ConstantBindingsPerStage) {
      *errors += request.sourceName + ": error: constant buffer register b" + std::to_string(slot) + " out of range\n";
      return false;
    }
    std::size_t size = 0;
    spvc_compiler_get_declared_struct_size(compiler, spvc_compiler_get_type_handle(compiler, list[i].base_type_id),
                                           &size);
    // Rounds up to whole 16-byte registers: 20 bytes give (20 + 15) / 16 = 2. For a flattened
    // block the array length in the GLSL replaces this later.
    const UINT registers = static_cast<UINT>((size + 15) / 16);
    // A flattened block becomes a plain uniform array, so its binding is not set here;
    // BlockFromFlattened writes it into the text.
    if (flatten && OneBasicType(compiler, list[i].base_type_id))
      spvc_compiler_flatten_buffer_block(compiler, list[i].id);
    else
      bind(list[i].id, stage * ConstantBindingsPerStage + slot);
    // Stages get consecutive ranges of bindings, so slot 0 of two stages does not collide. An
    // empty block still counts as one register.
    out->constants.push_back({slot, stage * ConstantBindingsPerStage + slot, registers ? registers : 1});
    flattened.push_back(flatten && OneBasicType(compiler, list[i].base_type_id));
    const char* variable = spvc_compiler_get_name(compiler, list[i].id);
    const char* type = spvc_compiler_get_name(compiler, list[i].base_type_id);
    blockNames.push_back({variable ? variable : "", type ? type : ""});
  }

  spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STORAGE_IMAGE, &list, &count);
  for (std::size_t i = 0; i < count; ++i) {
    // A binding below the shift wraps to a huge number and fails the same range test.
    const UINT slot = binding(list[i].id) - ShiftUnordered;
    if (slot >= ImageUnitsPerStage) {
      *errors += request.sourceName + ": error: unordered-access register u" + std::to_string(slot) + " out of range\n";
      return false;
    }
    bind(list[i].id, stage * ImageUnitsPerStage + slot);
    out->images.push_back({slot, stage * ImageUnitsPerStage + slot});
  }

  spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STORAGE_BUFFER, &list, &count);
  for (std::size_t i = 0; i < count; ++i) {
    const UINT b = binding(list[i].id);
    // Read-only and read-write structured buffers arrive in one list: 1002 is t2 and 3002 is u2.
    const bool unordered = b >= ShiftUnordered;
    const UINT slot = unordered ? b - ShiftUnordered : b - ShiftTexture;
    if (out->storage.size() >= StorageBindingsPerStage) {
      *errors += request.sourceName + ": error: too many structured buffers\n";
      return false;
    }
    // Numbered in the order found and not by slot, because t0 and u0 may both be present. The
    // recorded entry ties register to binding.
    const UINT gl = stage * StorageBindingsPerStage + static_cast<UINT>(out->storage.size());
    bind(list[i].id, gl);
    ShaderBytecode::Storage storage = {static_cast<BYTE>(unordered ? 'u' : 't'), slot, gl, 0, 0, {}};
    if (!PlaceStructured(compiler, list[i].base_type_id, &storage)) {
      *errors += request.sourceName + ": error: the structured buffer at " + (unordered ? "u" : "t") +
                 std::to_string(slot) +
                 " holds a type this layer cannot lay out (matrices other than float4x4, 64-bit values)\n";
      return false;
    }
    // A read-write buffer is accepted when its bytes lie the same way in both layouts. An element
    // of one float3 is refused; {float3; float} passes.
    if (unordered && !storage.copies.empty()) {
      *errors += request.sourceName + ": error: the read-write structured buffer at u" + std::to_string(slot) +
                 " needs float3 and float4 members on 16-byte boundaries and a stride of whole 16 bytes\n";
      return false;
    }
    out->storage.push_back(std::move(storage));
  }

  spvc_variable_id dummySampler = 0;
  spvc_compiler_build_dummy_sampler_for_combined_images(compiler, &dummySampler);
  spvc_compiler_build_combined_image_samplers(compiler);
  const spvc_combined_image_sampler* pairs = nullptr;
  std::size_t pairCount = 0;
  spvc_compiler_get_combined_image_samplers(compiler, &pairs, &pairCount);
  if (pairCount > TextureUnitsPerStage) {
    *errors += request.sourceName + ": error: too many texture and sampler pairs\n";
    return false;
  }
  // glslang gives a texture read both with and without comparison a second, undecorated image: it is
  // the same register, found by name.
  std::map<std::string, UINT> registerOfImage;
  spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, &list, &count);
  for (std::size_t i = 0; i < count; ++i)
    if (binding(list[i].id) >= ShiftTexture) registerOfImage[list[i].name] = binding(list[i].id) - ShiftTexture;
  for (std::size_t i = 0; i < pairCount; ++i) {
    const UINT unit = stage * TextureUnitsPerStage + static_cast<UINT>(i);
    // For an undecorated image this subtraction wraps; the test below catches that case and
    // replaces the value.
    UINT texture = binding(pairs[i].image_id) - ShiftTexture;
    if (binding(pairs[i].image_id) < ShiftTexture || binding(pairs[i].image_id) >= ShiftSampler) {
      const char* name = spvc_compiler_get_name(compiler, pairs[i].image_id);
      auto known = registerOfImage.find(name ? name : "");
      if (known == registerOfImage.end()) {
        *errors += request.sourceName + ": error: a texture has no register\n";
        return false;
      }
      texture = known->second;
    }
    // -1 marks a pair that uses no real sampler; s3 arrives as 2003 and gives 3.
    const INT sampler = dummySampler && pairs[i].sampler_id == dummySampler
                            ? -1
                            : static_cast<INT>(binding(pairs[i].sampler_id)) - static_cast<INT>(ShiftSampler);
    // Units go to pairs and not to textures, so one texture read through two samplers takes two
    // units.
    bind(pairs[i].combined_id, unit);
    out->textures.push_back({unit, texture, sampler});
  }
  // Typed buffers read by Load need no sampler and stay separate images: a unit each as well.
  spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, &list, &count);
  // Images that are already part of a pair have their unit and are skipped in the loop below.
  std::set<spvc_variable_id> combined;
  for (std::size_t i = 0; i < pairCount; ++i) combined.insert(pairs[i].image_id);
  for (std::size_t i = 0; i < count; ++i) {
    const UINT b = binding(list[i].id);
    if (combined.count(list[i].id) || b < ShiftTexture || b >= ShiftSampler) continue;
    if (out->textures.size() >= TextureUnitsPerStage) {
      *errors += request.sourceName + ": error: too many texture and sampler pairs\n";
      return false;
    }
    // The table holds one entry per pair at this point, so the numbering carries on after the last
    // pair.
    const UINT unit = stage * TextureUnitsPerStage + static_cast<UINT>(out->textures.size());
    bind(list[i].id, unit);
    out->textures.push_back({unit, b - ShiftTexture, -1});
  }

  auto semanticOf = [&](spvc_variable_id id) -> std::string {
    const char* s = spvc_compiler_get_decoration_string(compiler, id, SpvDecorationHlslSemanticGOOGLE);
    return s && *s ? NormalisedSemantic(s) : std::string();
  };
  // Derives locations from semantics alone, so a vertex output and the pixel input of the same
  // name meet at one location although the shaders are compiled apart. Variables without a
  // semantic keep the location they have.
  auto placeVaryings = [&](spvc_resource_type type) {
    std::map<UINT, std::string> used;
    spvc_resources_get_resource_list_for_type(resources, type, &list, &count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::string semantic = semanticOf(list[i].id);
      if (semantic.empty()) continue;
      const UINT location = VaryingLocation(semantic);
      auto [it, inserted] = used.emplace(location, semantic);
      // Different semantics can hash to one location. That is reported as an error, since two
      // variables of one interface cannot share it.
      if (!inserted) {
        *errors += request.sourceName + ": error: semantics " + it->second + " and " + semantic +
                   " share varying location " + std::to_string(location) + "\n";
        return false;
      }
      spvc_compiler_set_decoration(compiler, list[i].id, SpvDecorationLocation, location);
    }
    return true;
  };
  // Vertex inputs keep glslang's locations and are listed with their semantics. Compute shaders
  // have no varyings, and pixel outputs are not moved.
  if (request.stage == ShaderStage::Vertex) {
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &count);
    for (std::size_t i = 0; i < count; ++i)
      out->inputs.push_back(
          {semanticOf(list[i].id), spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationLocation)});
  } else if (request.stage != ShaderStage::Compute && !placeVaryings(SPVC_RESOURCE_TYPE_STAGE_INPUT)) {
    return false;
  }
  if ((request.stage == ShaderStage::Vertex || request.stage == ShaderStage::Geometry) &&
      !placeVaryings(SPVC_RESOURCE_TYPE_STAGE_OUTPUT))
    return false;

  const char* glsl = nullptr;
  // The text is generated from the decorations, so the changes above must be finished before this
  // call.
  if (spvc_compiler_compile(compiler, &glsl) != SPVC_SUCCESS) {
    *errors += request.sourceName + ": error: " + crossError + "\n";
    return false;
  }
  // Copied, because the text belongs to the context that is destroyed on return.
  out->glsl = glsl;
  for (std::size_t i = 0; i < out->constants.size(); ++i) {
    if (flattened[i] && !BlockFromFlattened(&out->glsl, blockNames[i], out->constants[i].glBinding, &out->constants[i].registers)) {
      *errors += request.sourceName + ": error: constant buffer b" + std::to_string(out->constants[i].slot) +
                 " has a layout this layer cannot bind\n";
      return false;
    }
  }
  return true;
}

}  // namespace

// Matches the whole profile name, case included. A null or unlisted profile gives false and leaves
// the stage unset.
bool StageOfProfile(const char* profile, ShaderStage* stage) {
  static const struct {
    const char* profile;
    ShaderStage stage;
  } profiles[] = {{"vs_5_0", ShaderStage::Vertex},
                  {"gs_5_0", ShaderStage::Geometry},
                  {"ps_5_0", ShaderStage::Pixel},
                  {"cs_5_0", ShaderStage::Compute}};
  for (const auto& p : profiles) {
    if (profile && std::strcmp(profile, p.profile) == 0) {
      *stage = p.stage;
      return true;
    }
  }
  return false;
}

// Gives a semantic the same location in whichever shader it appears. Common names have fixed
// ranges: TEXCOORD3 is 0 + 3 = 3 and COLOR1 is 12 + 1 = 13. Others, and indices past a range such
// as TEXCOORD12, are hashed. Names must come in upper case, as NormalisedSemantic makes them.
UINT VaryingLocation(const std::string& semantic) {
  static const struct {
    const char* name;
    UINT first;
    UINT count;
  } fixed[] = {{"TEXCOORD", 0, 12}, {"COLOR", 12, 4}, {"NORMAL", 16, 2},  {"TANGENT", 18, 1},
               {"BINORMAL", 19, 1}, {"POSITION", 20, 2}, {"DIFFUSE", 22, 1}};
  // One past the last fixed location (DIFFUSE at 22); it must grow with the table or the ranges
  // overlap.
  constexpr UINT FirstHashed = 23;
  std::size_t digits = semantic.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1]))) --digits;
  const std::string name = semantic.substr(0, digits);
  const UINT index = digits < semantic.size() ? static_cast<UINT>(std::stoul(semantic.substr(digits))) : 0;
  for (const auto& f : fixed)
    if (name == f.name && index < f.count) return f.first + index;
  // FNV-1a over the full semantic, index included, with intended unsigned wrap-around. The
  // remainder by 32 - 23 = 9 lands in 23 to 31, so unlike names can coincide.
  UINT hash = 2166136261u;
  for (char c : semantic) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return FirstHashed + hash % (MaxVaryingLocations - FirstHashed);
}

// The output is assigned on success alone. Messages of the flattened attempt are held back and
// reach the caller when the second attempt fails too.
bool Compile(const Request& request, ShaderBytecode* out, std::string* errors) {
  InitialiseOnce();
  std::vector<unsigned> spirv;
  ShaderBytecode bytecode;
  bytecode.stage = request.stage;
  {
    std::lock_guard<std::mutex> guard(CompilerLock());
    if (!ToSpirv(request, &spirv, errors)) return false;
  }
  std::string flattenErrors;
  if (!ToGlsl(spirv, request, true, &bytecode, &flattenErrors)) {
    // The first attempt may have filled some tables before it failed; starting afresh keeps its
    // entries from mixing with the second's.
    bytecode = ShaderBytecode();
    bytecode.stage = request.stage;
    std::string layoutErrors;
    if (!ToGlsl(spirv, request, false, &bytecode, &layoutErrors)) {
      *errors += flattenErrors + layoutErrors;
      return false;
    }
  }
  *out = std::move(bytecode);
  return true;
}

}  // namespace HlslCompiler

namespace {

// The message blob includes the terminating null, and no messages means a null blob. On failure
// the code pointer is not touched, as the caller has already cleared it.
HRESULT Finish(bool ok, const ShaderBytecode& bytecode, const std::string& messages, ID3DBlob** code,
               ID3DBlob** errors) {
  if (errors) *errors = messages.empty() ? nullptr : NewBlob(messages.c_str(), messages.size() + 1);
  if (!ok) return E_FAIL;
  const std::vector<BYTE> bytes = bytecode.Serialize();
  *code = NewBlob(bytes.data(), bytes.size());
  return *code ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

}  // namespace D3D11Layer

using namespace D3D11Layer;

// Checks the arguments, builds the request and compiles. The two flag words are ignored. Bad
// arguments return without a message blob; a failed compilation returns E_FAIL with one.
HRESULT D3DCompile(const void* source, std::size_t size, LPCSTR sourceName, const D3D_SHADER_MACRO* defines,
                   ID3DInclude* include, LPCSTR entryPoint, LPCSTR target, UINT, UINT, ID3DBlob** code,
                   ID3DBlob** errors) {
  // Outputs are cleared before anything can fail, so an early return does not leave stale
  // pointers.
  if (errors) *errors = nullptr;
  if (!code) return E_POINTER;
  *code = nullptr;
  HlslCompiler::Request request;
  if (!source || !entryPoint || !HlslCompiler::StageOfProfile(target, &request.stage)) return E_INVALIDARG;
  request.source.assign(static_cast<const char*>(source), size);
  // The name appears in messages and gives the folder for includes; the fallback "source" has no
  // folder part.
  request.sourceName = sourceName && *sourceName ? sourceName : "source";
  request.entryPoint = entryPoint;
  request.defines = defines;
  request.include = include;
  request.includeFolder = HlslCompiler::FolderOf(request.sourceName);
  ShaderBytecode bytecode;
  std::string messages;
  const bool ok = HlslCompiler::Compile(request, &bytecode, &messages);
  return Finish(ok, bytecode, messages, code, errors);
}

// Reads the file and passes its path on as the source name, so messages show the path and the
// standard include handler looks beside the file.
HRESULT D3DCompileFromFile(LPCWSTR fileName, const D3D_SHADER_MACRO* defines, ID3DInclude* include,
                           LPCSTR entryPoint, LPCSTR target, UINT flags1, UINT flags2, ID3DBlob** code,
                           ID3DBlob** errors) {
  if (errors) *errors = nullptr;
  if (!code) return E_POINTER;
  *code = nullptr;
  if (!fileName) return E_INVALIDARG;
  const std::string path = Utf16ToUtf8(fileName);
  std::string source;
  if (!HlslCompiler::ReadWholeFile(path, &source)) {
    // A missing file has its own return code, but it also gets a message blob for callers that
    // just print errors.
    const std::string message = path + ": error: cannot open the file\n";
    if (errors) *errors = NewBlob(message.c_str(), message.size() + 1);
    return D3D11_ERROR_FILE_NOT_FOUND;
  }
  return D3DCompile(source.data(), source.size(), path.c_str(), defines, include, entryPoint, target, flags1, flags2,
                    code, errors);
}
