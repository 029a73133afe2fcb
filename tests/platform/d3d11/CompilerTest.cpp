/*
 * Runs HLSL source through D3DCompile and D3DCompileFromFile and judges the result code, the error
 * text and the returned blob. Source comes from memory, from an ID3DInclude handler or from files
 * in a temporary folder. Where bytecode itself is in question, it goes on to the shared device
 * from Gpu::Get(), either to draw one pixel or to be refused. Blobs and shaders are held in Ref,
 * and a fresh pair is declared where a second result must not be confused with the first.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Gpu.h"
#include "platform/d3d11/D3DCompiler.h"

namespace {

// Null gives an empty string. The text is read up to its terminating zero and not by
// GetBufferSize, so this suits error messages and not bytecode, which can hold zero bytes
// anywhere.
std::string Text(ID3DBlob* blob) {
  return blob ? std::string(static_cast<const char*>(blob->GetBufferPointer())) : std::string();
}

TEST(Compiler, ErrorsNameTheFileAndLine) {
  const std::string source = "float4 PS() : SV_Target\n{\n  return undefinedThing;\n}\n";
  Ref<ID3DBlob> code, errors;
  EXPECT_EQ(D3DCompile(source.data(), source.size(), "shaders/broken.fx", nullptr, nullptr, "PS", "ps_5_0", 0, 0,
                       &code, &errors),
            E_FAIL);
  EXPECT_EQ(code.p, nullptr);
  const std::string text = Text(errors);
  // The path is only a label handed to D3DCompile with in-memory source, yet it must come back as
  // the prefix of the error.
  EXPECT_NE(text.find("shaders/broken.fx(3): error"), std::string::npos) << text;
}

// The two refusals differ: an unsupported profile is a bad argument, while a missing entry point
// is a failed compile that must also explain itself in the error blob.
TEST(Compiler, RefusesUnknownProfilesAndMissingEntryPoints) {
  const std::string source = "float4 PS() : SV_Target { return 1; }";
  Ref<ID3DBlob> code, errors;
  EXPECT_EQ(D3DCompile(source.data(), source.size(), "a", nullptr, nullptr, "PS", "ps_4_0_level_9_1", 0, 0, &code, &errors),
            E_INVALIDARG);
  // New Refs keep a message from the first call from satisfying the check on the second.
  Ref<ID3DBlob> code2, errors2;
  EXPECT_EQ(D3DCompile(source.data(), source.size(), "a", nullptr, nullptr, "Main", "ps_5_0", 0, 0, &code2, &errors2), E_FAIL);
  EXPECT_FALSE(Text(errors2).empty());
}

TEST(Compiler, SameSourceGivesTheSameBlob) {
  const std::string source = std::string(FullscreenVertexSource);
  Ref<ID3DBlob> a, b;
  // Compile returns a blob the caller owns, so it is stored straight into the Ref's pointer.
  a.p = Compile(source, "VS", "vs_5_0");
  b.p = Compile(source, "VS", "vs_5_0");
  ASSERT_TRUE(a.p && b.p);
  // Equal sizes are asserted first because memcmp reads a's length from both blobs.
  ASSERT_EQ(a->GetBufferSize(), b->GetBufferSize());
  EXPECT_EQ(std::memcmp(a->GetBufferPointer(), b->GetBufferPointer(), a->GetBufferSize()), 0);
}

// Includes come from the caller's ID3DInclude, macros from the define list ("1"/"0" as the renderer passes them).
TEST(Compiler, IncludeInterfaceAndMacros) {
  // Serves one include from memory. Open hands out a pointer to the member text, so Close has
  // nothing to free and just counts.
  struct Package final : ID3DInclude {
    HRESULT Open(D3D_INCLUDE_TYPE, LPCSTR name, const void*, const void** data, UINT* bytes) override {
      if (std::strcmp(name, "common.hlsl") != 0) return E_FAIL;
      *data = text;
      *bytes = static_cast<UINT>(std::strlen(text));
      // Counted after the name check, so a refused name does not upset the comparison with closed.
      ++opened;
      return S_OK;
    }
    HRESULT Close(const void*) override {
      ++closed;
      return S_OK;
    }
    // The macro picks the colour: "1" gives red, "0" gives green.
    const char* text = "float4 Shade() { return _FLAT_SHADING ? float4(1, 0, 0, 1) : float4(0, 1, 0, 1); }\n";
    int opened = 0, closed = 0;
  } package;
  const std::string source = "#include \"common.hlsl\"\nfloat4 PS() : SV_Target { return Shade(); }\n";
  for (const char* flat : {"1", "0"}) {
    // The pair of nulls ends the list; D3DCompile is given no count.
    const D3D_SHADER_MACRO defines[] = {{"_FLAT_SHADING", flat}, {"D3D_GLOBAL_SHADOWS", "0"}, {nullptr, nullptr}};
    Ref<ID3DBlob> code, errors;
    ASSERT_EQ(D3DCompile(source.data(), source.size(), "material.fx", defines, &package, "PS", "ps_5_0", 0x800, 0,
                         &code, &errors),
              S_OK)
        << Text(errors);
    Ref<ID3D11PixelShader> ps;
    ASSERT_EQ(Gpu::Get().device->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &ps), S_OK);
    Target t(1, 1, DXGI_FORMAT_R8G8B8A8_UNORM);
    t.Bind();
    DrawFullscreen(ps);
    const auto px = t.Read();
    // Red is bytes 255, 0 and green is 0, 255, so the first two channels tell which macro value
    // reached the included text.
    EXPECT_EQ(px[0], flat[0] == '1' ? 255 : 0);
    EXPECT_EQ(px[1], flat[0] == '1' ? 0 : 255);
  }
  // One include in each of two compiles makes two opens, and each must have been closed.
  EXPECT_EQ(package.opened, 2);
  EXPECT_EQ(package.closed, package.opened);
  const std::string missing = "#include \"absent.hlsl\"\nfloat4 PS() : SV_Target { return 1; }\n";
  Ref<ID3DBlob> code, errors;
  EXPECT_EQ(D3DCompile(missing.data(), missing.size(), "m.fx", nullptr, &package, "PS", "ps_5_0", 0, 0, &code, &errors), E_FAIL);
}

// The "-debug" path: a source-tree file, its includes opened beside it, errors naming the included file.
TEST(Compiler, FromFileWithTheStandardInclude) {
  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char folderTemplate[] = "/tmp/vantor-hlsl-XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  const std::string folder = folderTemplate;
  auto write = [&](const std::string& name, const std::string& text) {
    std::FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  };
  write("common.hlsl", "float4 Base() { return float4(0, 0, 1, 1); }\n");
  write("good.fx", "#include \"common.hlsl\"\nfloat4 PS() : SV_Target { return Base(); }\n");
  write("broken.hlsl", "float4 Broken()\n{\n  return missing;\n}\n");
  write("bad.fx", "#include \"broken.hlsl\"\nfloat4 PS() : SV_Target { return Broken(); }\n");
  // Widens each byte to one 16-bit unit, which is correct for ASCII paths such as these. The
  // returned temporary lives until the end of the calling expression, long enough for the c_str()
  // passed on.
  auto wide = [&](const std::string& name) {
    const std::string path = folder + "/" + name;
    return std::u16string(path.begin(), path.end());
  };
  Ref<ID3DBlob> code, errors;
  EXPECT_EQ(D3DCompileFromFile(reinterpret_cast<LPCWSTR>(wide("good.fx").c_str()), nullptr,
                               D3D_COMPILE_STANDARD_FILE_INCLUDE, "PS", "ps_5_0", 0x1 | 0x4 | 0x800, 0, &code, &errors),
            S_OK)
      << Text(errors);
  Ref<ID3DBlob> badCode, badErrors;
  EXPECT_EQ(D3DCompileFromFile(reinterpret_cast<LPCWSTR>(wide("bad.fx").c_str()), nullptr,
                               D3D_COMPILE_STANDARD_FILE_INCLUDE, "PS", "ps_5_0", 0x800, 0, &badCode, &badErrors),
            E_FAIL);
  EXPECT_NE(Text(badErrors).find("broken.hlsl(3): error"), std::string::npos) << Text(badErrors);
  Ref<ID3DBlob> noCode, noErrors;
  EXPECT_EQ(D3DCompileFromFile(reinterpret_cast<LPCWSTR>(wide("absent.fx").c_str()), nullptr,
                               D3D_COMPILE_STANDARD_FILE_INCLUDE, "PS", "ps_5_0", 0, 0, &noCode, &noErrors),
            D3D11_ERROR_FILE_NOT_FOUND);
  // rmdir removes only an empty folder, so the four files go first.
  for (const char* name : {"common.hlsl", "good.fx", "broken.hlsl", "bad.fx"}) std::remove((folder + "/" + name).c_str());
  rmdir(folder.c_str());
}

TEST(Compiler, CorruptBytecodeIsRefusedByCreateCalls) {
  Ref<ID3DBlob> code;
  code.p = Compile("float4 PS() : SV_Target { return 1; }", "PS", "ps_5_0");
  ASSERT_TRUE(code.p);
  std::string bytes(static_cast<const char*>(code->GetBufferPointer()), code->GetBufferSize());
  // Flips a single bit in the middle of a copy; the length stays right, so the refusal has to come
  // from looking at the contents.
  bytes[bytes.size() / 2] ^= 1;
  Ref<ID3D11PixelShader> ps;
  EXPECT_EQ(Gpu::Get().device->CreatePixelShader(bytes.data(), bytes.size(), nullptr, &ps), E_INVALIDARG);
  EXPECT_EQ(ps.p, nullptr);
}

}  // namespace
