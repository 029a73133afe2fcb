/*
 * Exercises D3D11Texture on an initialised engine: building textures from bitmaps, DDS payloads
 * and cube strips, rebuilding them from an owner object, and filling the constants for harmonics
 * and planar reflections. The GPU tests create a texture, then judge it by its description and by
 * texels copied to a staging texture and mapped. Subresources are numbered as Direct3D does, slice
 * times mip count plus mip, and DDS payloads carry that number in their bytes so that a misplaced
 * upload shows. The tests of mip counts, harmonics constants and mirror planes call static
 * functions and need no engine.
 */
#include "library/d3d/d3d11/D3D11Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <memory>
#include <vector>

#include "DdsFixtures.h"
#include "EngineFixture.h"
#include "library/core/Rect.h"
#include "library/d3d/d3d11/D3D11Buffers.h"
#include "library/d3d/d3d11/D3D11Environment.h"
#include "library/data/DataContainer.h"
#include "library/image/Bitmap.h"
#include "library/image/BitmapDDS.h"
#include "library/nodes/Node.h"
#include "library/shading/Material.h"
#include "library/shading/NodeEnvironment.h"
#include "library/shading/Texture.h"
#include "platform/d3d11/D3D11.h"
#include "platform/d3d11/D3DCompiler.h"

namespace QEL {
namespace {

using test::EngineTest;

// A legacy RGBA8 payload whose texel bytes are the index of their subresource.
void FillDds(BitmapDDS& dds, std::uint32_t side, std::uint32_t mips, std::uint32_t caps2, std::int32_t slices,
             std::int32_t shortBy) {
  // The header states the full chain and the faces, while the payload below may hold less. The
  // refusal cases are made from that difference.
  test::WriteDdsHeader(dds, side, side, mips, caps2);
  std::vector<std::uint8_t> bytes;
  std::uint8_t index = 0;
  for (std::int32_t s = 0; s < slices; ++s) {
    std::uint32_t w = side;
    // The index runs on across slices and so equals s * mips + m. With two mips, slice 4 starts at
    // 8 and its mip 1 is filled with 9.
    for (std::uint32_t m = 0; m < mips; ++m, ++index) {
      bytes.insert(bytes.end(), static_cast<std::size_t>(w) * w * 4, index);
      // Halving stops at 1. A side of 8 with four mips gives 256 + 64 + 16 + 4 = 340 bytes at four
      // bytes a texel.
      w = w > 1 ? w / 2 : 1;
    }
  }
  // The subtraction is unsigned, so shortBy must not exceed the payload built above.
  bytes.resize(bytes.size() - static_cast<std::size_t>(shortBy));
  // A failed ASSERT returns from this helper alone and the calling test runs on. It also obliges
  // the helper to return void.
  ASSERT_TRUE(dds.SetData(bytes.data(), static_cast<std::int32_t>(bytes.size())));
}

class TextureTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A fatal failure in SetUp makes the test framework skip the test body, so the tests can use
    // the engine without checking it again.
    ASSERT_TRUE(engine.InitCommon());
  }

  // The first bytes of texel (0, 0) of a subresource, read back through a staging copy.
  std::vector<std::uint8_t> ReadTexel(ID3D11Texture2D* texture, UINT subresource, std::size_t bytes) {
    Ref<ID3D11Texture2D> staging;
    test::CopyToStaging(engine, texture, staging);
    // An empty result stands for a failed copy or a failed Map, so callers check the size before
    // they index into it.
    if (!staging) return {};
    D3D11_MAPPED_SUBRESOURCE mapped{};
    std::vector<std::uint8_t> out;
    if (engine.GetContext()->Map(staging, subresource, D3D11_MAP_READ, 0, &mapped) >= 0) {
      const auto* p = static_cast<const std::uint8_t*>(mapped.pData);
      // The mapped pointer is at row 0, so texel (0, 0) needs no row pitch. A larger byte count
      // runs on into the next texels of that row and must stay within it.
      out.assign(p, p + bytes);
      engine.GetContext()->Unmap(staging, subresource);
    }
    return out;
  }
  // The texture must exist, since its pointer is dereferenced here. Callers assert that creation
  // succeeded first.
  D3D11_TEXTURE2D_DESC Describe(const D3D11Texture& texture) {
    D3D11_TEXTURE2D_DESC desc{};
    texture.GetTexture()->GetDesc(&desc);
    return desc;
  }

  D3D11Engine engine{D3D11Engine::kRenderEngineId};
};

// The expected counts fit a chain that ends once the smaller side is 4 or less. For 512x256, 256
// is halved six times to reach 4, which makes seven levels; 5 is halved once to 2, which makes
// two.
TEST(D3D11TextureLevels, MipLevelsFollowTheSmallerSide) {
  const struct {
    std::int32_t w, h, levels;
  } cases[] = {{512, 256, 7}, {3, 100, 1}, {512, 512, 8}, {4, 4, 1}, {5, 5, 2}, {1, 1, 1}};
  for (const auto& c : cases) EXPECT_EQ(D3D11Texture::MipLevels(c.w, c.h), c.levels) << c.w << "x" << c.h;
}

TEST_F(TextureTest, FloatBitmapsGiveAFloatTextureWithAHalvedChain) {
  std::unique_ptr<Bitmap> bitmap(Bitmap::CreateNew(RGBAFloat, 16, 16));
  // The blue of 2.0 lies above what a normalised format can hold, so it survives only if the data
  // stays floating point. A uniform fill also keeps its value when averaged, so the last level
  // must still show the same colour.
  bitmap->DrawFill(PointInt{0, 0}, PointInt{15, 15}, Color{0.25, 0.5, 2.0, 1.0});
  D3D11Texture texture(&engine, nullptr);
  ASSERT_TRUE(texture.CreateFromBitmap(u"float", bitmap.get()));
  const D3D11_TEXTURE2D_DESC desc = Describe(texture);
  EXPECT_EQ(desc.Format, DXGI_FORMAT_R32G32B32A32_FLOAT);
  EXPECT_EQ(desc.MipLevels, 3u);
  // Subresource 2 is the 4x4 level of the chain 16, 8, 4, and 16 bytes are one texel of four
  // floats.
  const std::vector<std::uint8_t> texel = ReadTexel(texture.GetTexture(), 2, 16);
  ASSERT_EQ(texel.size(), 16u);
  float rgba[4];
  std::memcpy(rgba, texel.data(), 16);
  EXPECT_FLOAT_EQ(rgba[1], 0.5f);
  EXPECT_FLOAT_EQ(rgba[2], 2.0f);
}

TEST_F(TextureTest, BitmapsOfOtherTypesAreConvertedNotLeftUndefined) {
  const struct {
    std::int32_t type;
    DXGI_FORMAT format;
  } cases[] = {{Grey8, DXGI_FORMAT_B8G8R8A8_UNORM},
               {RGB8, DXGI_FORMAT_B8G8R8A8_UNORM},
               {GreyFloat, DXGI_FORMAT_R32G32B32A32_FLOAT},
               {RGBFloat, DXGI_FORMAT_R32G32B32A32_FLOAT}};
  for (const auto& c : cases) {
    std::unique_ptr<Bitmap> bitmap(Bitmap::CreateNew(c.type, 8, 8));
    // The fill has alpha 0, but these bitmap types have no alpha channel, so the converted texture
    // is expected to be opaque.
    bitmap->DrawFill(PointInt{0, 0}, PointInt{7, 7}, Color{0.6, 0.6, 0.6, 0.0});
    D3D11Texture texture(&engine, nullptr);
    ASSERT_TRUE(texture.CreateFromBitmap(u"plain", bitmap.get())) << c.type;
    EXPECT_EQ(Describe(texture).Format, c.format) << c.type;
    // Sixteen bytes serve both formats: one float texel, or four 8-bit texels of a row that is
    // eight wide.
    const std::vector<std::uint8_t> texel = ReadTexel(texture.GetTexture(), 0, 16);
    ASSERT_FALSE(texel.empty());
    if (c.format == DXGI_FORMAT_B8G8R8A8_UNORM) {
      // 0.6 * 255 is 153, with one step of slack for rounding. Grey input makes the colour
      // channels equal, so the channel order does not matter here.
      EXPECT_NEAR(texel[1], 153, 1) << c.type;
      EXPECT_EQ(texel[3], 255) << c.type;
    } else {
      float rgba[4];
      std::memcpy(rgba, texel.data(), 16);
      EXPECT_NEAR(rgba[0], 0.6f, 1e-3) << c.type;
      EXPECT_EQ(rgba[3], 1.0f) << c.type;
    }
  }
  // A null bitmap counts as success but creates no texture, so callers must still test the
  // pointer.
  D3D11Texture none(&engine, nullptr);
  EXPECT_TRUE(none.CreateFromBitmap(u"none", nullptr));
  EXPECT_EQ(none.GetTexture(), nullptr);
}

TEST_F(TextureTest, DdsPayloadsUploadEverySliceOrAreRefused) {
  // 0x200 marks a cube and the six bits of 0xFC00 stand for one face each. The two-face case below
  // sets just 0x400 and 0x800.
  constexpr std::uint32_t kAllFaces = 0x200 | 0xFC00;
  {
    BitmapDDS cube;
    FillDds(cube, 8, 2, kAllFaces, 6, 0);
    D3D11Texture texture(&engine, nullptr);
    ASSERT_TRUE(texture.CreateFromDDS(u"cube", &cube));
    const D3D11_TEXTURE2D_DESC desc = Describe(texture);
    EXPECT_EQ(desc.ArraySize, 6u);
    EXPECT_TRUE(desc.MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE);
    EXPECT_TRUE(texture.HasFlag(D3D11Texture::FlagCube));
    // Face 4, mip 1 is subresource 9 and was uploaded from its own bytes.
    EXPECT_EQ(ReadTexel(texture.GetTexture(), 9, 4), (std::vector<std::uint8_t>{9, 9, 9, 9}));
  }
  // At side 8 level 0 takes 256 bytes and the four-level chain 340. Short by 1 leaves 339 bytes,
  // and short by 84 leaves exactly the 256 of level 0. The two-face cube carries six slices of
  // data, so it has to be refused for its flags rather than for missing bytes.
  const struct {
    const char* name;
    std::uint32_t mips, caps2;
    std::int32_t slices, shortBy;
  } refused[] = {
      {"cube of two faces", 1, 0x200 | 0x400 | 0x800, 6, 0},
      {"truncated mip chain", 4, 0, 1, 1},
      {"level 0 only", 4, 0, 1, 84},
      {"cube short of a face", 1, kAllFaces, 5, 0},
  };
  for (const auto& c : refused) {
    BitmapDDS dds;
    FillDds(dds, 8, c.mips, c.caps2, c.slices, c.shortBy);
    D3D11Texture texture(&engine, nullptr);
    EXPECT_FALSE(texture.CreateFromDDS(u"bad", &dds)) << c.name;
    // A refusal must also leave no half-built texture behind.
    EXPECT_EQ(texture.GetTexture(), nullptr) << c.name;
  }
}

TEST_F(TextureTest, CubeStripsUploadFacesInTheirOrder) {
  // The strip stacks six 8x8 faces from top to bottom, hence 48 rows. Face f gets the red value f
  // / 5, so two swapped faces would show.
  std::unique_ptr<Bitmap> strip(Bitmap::CreateNew(RGBA8, 8, 48));
  for (std::int32_t f = 0; f < 6; ++f) {
    strip->DrawFill(PointInt{0, 8 * f}, PointInt{7, 8 * f + 7}, Color{f / 5.0, 0.0, 0.0, 1.0});
  }
  D3D11Texture texture(&engine, nullptr, D3D11Texture::FlagCube);
  ASSERT_TRUE(texture.CreateCubeFromBitmap(u"strip", strip.get(), 0));
  ASSERT_EQ(texture.GetMipLevelCount(), 2);
  for (std::int32_t f = 0; f < 6; ++f) {
    // With two levels per face, mip 0 of face f is subresource f * 2.
    const std::vector<std::uint8_t> texel = ReadTexel(texture.GetTexture(), static_cast<UINT>(f * 2), 4);
    ASSERT_EQ(texel.size(), 4u);
    // Byte 2 is red in blue-green-red-alpha order. Face 1 gives 0.2 * 255 + 0.5 = 51.5, which the
    // cast cuts to 51.
    EXPECT_EQ(texel[2], static_cast<std::uint8_t>(f / 5.0 * 255.0 + 0.5)) << f;
  }
  // Forty rows hold five faces of eight, one too few for a cube.
  std::unique_ptr<Bitmap> shortStrip(Bitmap::CreateNew(RGBA8, 8, 40));
  EXPECT_FALSE(texture.CreateCubeFromBitmap(u"short", shortStrip.get(), 0));
}

// Samples the cube at t0 towards +x, -x, +y, -y, +z and -z as a shader does.
constexpr char kAxisSampler[] =
    "TextureCube<float4> Cube : register(t0);\n"
    "SamplerState Point : register(s0);\n"
    "RWStructuredBuffer<float4> Output : register(u0);\n"
    "[numthreads(6, 1, 1)] void AxesCS(uint3 id : SV_DispatchThreadID) {\n"
    "  float3 axes[6] = {float3(1, 0, 0), float3(-1, 0, 0), float3(0, 1, 0),\n"
    "                    float3(0, -1, 0), float3(0, 0, 1), float3(0, 0, -1)};\n"
    "  Output[id.x] = Cube.SampleLevel(Point, axes[id.x], 0);\n"
    "}\n";

TEST_F(TextureTest, AnEnvironmentsStripSampledAlongTheAxesGivesEachFacesColour) {
  // The six colours differ from one another, so a swapped pair of faces or a flipped axis cannot
  // pass unnoticed.
  const Color faces[6] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};
  Bitmap* strip = Bitmap::CreateNew(RGBA8, 16, 96);
  ASSERT_NE(strip, nullptr);
  for (std::int32_t f = 0; f < 6; ++f) strip->DrawFill(PointInt{0, 16 * f}, PointInt{15, 16 * f + 15}, faces[f]);
  // Declared before the texture, which keeps a pointer to it as its owner, so that it is destroyed
  // after the texture.
  NodeEnvironment environment;
  environment.SetStrip(strip);
  D3D11Texture texture(&engine, &environment, D3D11Texture::FlagCube);
  ASSERT_TRUE(texture.Rebuild(nullptr));
  ASSERT_NE(texture.GetShaderResourceView(), nullptr);

  Ref<ID3DBlob> code, errors;
  // The length leaves out the string's terminating zero.
  ASSERT_EQ(D3DCompile(kAxisSampler, sizeof(kAxisSampler) - 1, "axes", nullptr, nullptr, "AxesCS", "cs_5_0", 0, 0,
                       &code, &errors),
            S_OK);
  Ref<ID3D11ComputeShader> shader;
  ASSERT_EQ(engine.GetDevice()->CreateComputeShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &shader),
            S_OK);
  D3D11_SAMPLER_DESC pointDesc{};
  // Point filtering returns one texel unblended, so the result can be compared with the face's
  // colour directly.
  pointDesc.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
  pointDesc.AddressU = pointDesc.AddressV = pointDesc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
  pointDesc.MaxLOD = D3D11_FLOAT32_MAX;
  Ref<ID3D11SamplerState> sampler;
  ASSERT_EQ(engine.GetDevice()->CreateSamplerState(&pointDesc, &sampler), S_OK);
  // Six elements of 16 bytes, one float4 for each axis. A default-usage buffer cannot be read by
  // the processor, which is why a staging copy follows the dispatch.
  D3D11_BUFFER_DESC outputDesc = {6 * 16, D3D11_USAGE_DEFAULT, D3D11_BIND_UNORDERED_ACCESS, 0,
                                  D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 16};
  Ref<ID3D11Buffer> output;
  ASSERT_EQ(engine.GetDevice()->CreateBuffer(&outputDesc, nullptr, &output), S_OK);
  D3D11_UNORDERED_ACCESS_VIEW_DESC viewDesc{};
  // Direct3D requires an unknown format for a view of a structured buffer, because the element
  // size comes from the buffer's stride.
  viewDesc.Format = DXGI_FORMAT_UNKNOWN;
  viewDesc.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
  viewDesc.Buffer = {0, 6, 0};
  Ref<ID3D11UnorderedAccessView> outputView;
  ASSERT_EQ(engine.GetDevice()->CreateUnorderedAccessView(output, &viewDesc, &outputView), S_OK);

  ID3D11DeviceContext* context = engine.GetContext();
  ID3D11ShaderResourceView* inputs[] = {texture.GetShaderResourceView()};
  ID3D11SamplerState* samplers[] = {sampler};
  ID3D11UnorderedAccessView* outputs[] = {outputView};
  context->CSSetShader(shader, nullptr, 0);
  context->CSSetShaderResources(0, 1, inputs);
  context->CSSetSamplers(0, 1, samplers);
  context->CSSetUnorderedAccessViews(0, 1, outputs, nullptr);
  // One group is enough, since the shader declares six threads and each writes the element of its
  // own id.
  context->Dispatch(1, 1, 1);
  // The context would otherwise go on holding the test's texture and output buffer in its slots.
  ID3D11ShaderResourceView* noInput[] = {nullptr};
  ID3D11UnorderedAccessView* noOutput[] = {nullptr};
  context->CSSetShaderResources(0, 1, noInput);
  context->CSSetUnorderedAccessViews(0, 1, noOutput, nullptr);
  context->CSSetShader(nullptr, nullptr, 0);

  D3D11_BUFFER_DESC stagingDesc = {6 * 16, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
  Ref<ID3D11Buffer> staging;
  ASSERT_EQ(engine.GetDevice()->CreateBuffer(&stagingDesc, nullptr, &staging), S_OK);
  context->CopyResource(staging, output);
  D3D11_MAPPED_SUBRESOURCE mapped{};
  ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
  float sampled[24];
  std::memcpy(sampled, mapped.pData, sizeof(sampled));
  context->Unmap(staging, 0);

  // Same order as the axes in the shader, so index f names the same face in both lookups. The w of
  // 0 makes these directions rather than points.
  const Vector axes[6] = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}};
  for (std::int32_t f = 0; f < 6; ++f) {
    EXPECT_NEAR(sampled[4 * f], faces[f].red, 1e-3) << "face " << f;
    EXPECT_NEAR(sampled[4 * f + 1], faces[f].green, 1e-3) << "face " << f;
    EXPECT_NEAR(sampled[4 * f + 2], faces[f].blue, 1e-3) << "face " << f;
    // The processor's lookup of the same strip agrees with the renderer's.
    const Color cpu = environment.SampleStrip(axes[f]);
    EXPECT_NEAR(cpu.red, faces[f].red, 1e-3) << "face " << f;
    EXPECT_NEAR(cpu.green, faces[f].green, 1e-3) << "face " << f;
    EXPECT_NEAR(cpu.blue, faces[f].blue, 1e-3) << "face " << f;
  }
}

// A material with just enough attributes for a planar texture to read its settings from; the tests
// write them through GetLevel2Attributes().
class PlanarMaterial : public Material {
 public:
  PlanarMaterial() : tree(u"", 0) {
    tree.SetContainer(0x200, new DataContainer(u"", 0));
    SetAttributeTree(&tree);
  }
  // The tree is a member and dies before the base class part, so the base must let go of the
  // pointer first.
  ~PlanarMaterial() override { SetAttributeTree(nullptr); }
  std::int32_t GetClassId() const override { return 0x3010; }
  DataContainer tree;
};

TEST_F(TextureTest, RebuildFollowsTheOwner) {
  PlanarMaterial material;
  material.GetLevel2Attributes()->SetInt32(D3D11Texture::kPlanarResolutionId, 1);
  D3D11Texture planar(&engine, &material, D3D11Texture::FlagRenderTarget);
  ASSERT_TRUE(planar.Rebuild(nullptr));
  EXPECT_EQ(planar.GetWidth(), 128);
  EXPECT_NE(planar.GetTargetView(), nullptr);
  EXPECT_NE(planar.GetDepthView(), nullptr);
  ID3D11Texture2D* first = planar.GetTexture();
  // With an unchanged owner a second Rebuild has to keep the same texture object, so pointers
  // taken earlier stay good.
  ASSERT_TRUE(planar.Rebuild(nullptr));
  EXPECT_EQ(planar.GetTexture(), first);

  NodeEnvironmentProbe probe;
  probe.resolutionIndex = 0;
  D3D11Texture cube(&engine, &probe, D3D11Texture::FlagCube);
  ASSERT_TRUE(cube.Rebuild(nullptr));
  EXPECT_EQ(cube.GetWidth(), 64);
  // A cube built for a probe comes with a child texture of the same size.
  ASSERT_NE(cube.GetChild(), nullptr);
  EXPECT_EQ(cube.GetChild()->GetFlags(), 0x3D);
  EXPECT_EQ(cube.GetChild()->GetWidth(), 64);
  ASSERT_TRUE(cube.ReadBackCube(&probe));
  ASSERT_NE(probe.GetRenderedStrip(), nullptr);
  // The read-back stacks the six faces vertically: 6 * 64 = 384 rows of float pixels.
  EXPECT_EQ(probe.GetRenderedStrip()->GetHeight(), 6 * 64);
  EXPECT_EQ(probe.GetRenderedStrip()->GetType(), RGBAFloat);

  Texture object;
  Bitmap* image = Bitmap::CreateNew(RGBA8, 4, 4);
  object.SetImageBitmap(image);
  // With a Texture object as owner, the size comes from that object's bitmap.
  D3D11Texture fromObject(&engine, &object);
  ASSERT_TRUE(fromObject.Rebuild(nullptr));
  EXPECT_EQ(fromObject.GetWidth(), 4);
}

TEST(D3D11TextureHarmonics, ConstantsHoldTheFaceFramesAndTheWeight) {
  double W = 0.0;
  for (int j = 0; j < 64; ++j) {
    for (int i = 0; i < 64; ++i) {
      // u and v run from -1 up to, but not including, 1, in steps of 1/32. A texel weighs 4 /
      // r2^1.5, less the further it lies from the face's centre; i = j = 32 gives u = v = 0 and
      // adds 6 * 4 = 24 for the six faces.
      const double u = 2.0 * i / 64 - 1, v = 2.0 * j / 64 - 1, r2 = u * u + v * v + 1;
      W += 6 * 4 / (r2 * std::sqrt(r2));
    }
  }
  EXPECT_NEAR(D3D11Texture::GetHarmonicsTexelWeight(), W, 1e-9 * W);
  float block[100];
  D3D11Texture::FillHarmonicsConstants(block);
  // The first 96 floats are six 4x4 matrices. The factor after them scales the summed weights to 4
  // pi, the solid angle of the full sphere.
  EXPECT_FLOAT_EQ(block[96], static_cast<float>(4 * std::numbers::pi / W));
  // Row 2 of face f is the direction A_f; every frame is orthonormal and right-handed.
  const float along[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int f = 0; f < 6; ++f) {
    const float* m = block + 16 * f;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(m[8 + k], along[f][k]) << f;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        // The dot product of rows r and c has to be 1 on the diagonal and 0 elsewhere, which is
        // what makes the frame orthonormal.
        const float dot = m[4 * r] * m[4 * c] + m[4 * r + 1] * m[4 * c + 1] + m[4 * r + 2] * m[4 * c + 2];
        EXPECT_NEAR(dot, r == c ? 1.0f : 0.0f, 1e-6) << f;
      }
    }
    EXPECT_EQ(m[15], 1.0f);
  }
}

TEST_F(TextureTest, HarmonicsCubesIntegrateIntoTheirProbesEnvironment) {
  NodeEnvironmentProbe probe;
  D3D11Texture cube(&engine, &probe);
  ASSERT_TRUE(cube.CreateCube(u"sh", 64, 64, 0x39));
  ASSERT_NE(cube.GetHarmonicsRows(), nullptr);
  ASSERT_NE(cube.GetHarmonicsSums(), nullptr);
  ASSERT_NE(cube.GetArrayView(), nullptr);
  // Without the probe's environment for this engine nothing runs.
  EXPECT_FALSE(cube.ComputeHarmonics(&probe));
  // The probe is tied to the resource list by id before the environment joins the list. After that
  // the call that was refused above succeeds.
  D3DResourceList* list = RegisterD3DResourceList();
  ASSERT_NE(list, nullptr);
  probe.SetD3DResourceId(0, list->GetResourceId());
  auto* environment = new D3D11Environment(&engine, &probe);
  list->Add(environment);
  ASSERT_TRUE(environment->UpdateHarmonics(nullptr));
  EXPECT_TRUE(cube.ComputeHarmonics(&probe));
  // The environment points at the engine and the probe, so it is released while both still exist,
  // and the probe's id is then reset.
  ReleaseD3DResources(list->GetResourceId());
  probe.SetD3DResourceId(0, -1);
}

// A node that has just bounds and a world matrix, which is what the mirror plane is computed from.
class MirrorNode : public Node {
 public:
  MirrorNode(const Vector& low, const Vector& high, const Matrix& world) : tree(u"", 0) {
    auto* group = new DataContainer(u"", 0x100);
    group->SetVector(kBoundsMinimumId, low);
    group->SetVector(kBoundsMaximumId, high);
    group->SetMatrix(kWorldMatrixId, world);
    tree.SetContainer(0x100, group);
    SetAttributeTree(&tree);
  }
  ~MirrorNode() override { SetAttributeTree(nullptr); }
  DataContainer tree;
};

TEST(D3D11TextureMirror, PlanesFacingTheCameraWithUnitNormals) {
  Matrix scaled = Matrix::Identity();
  scaled.m[1][1] = 3.0;
  scaled.m[1][3] = 2.0;
  Matrix turned = Matrix::Identity();
  turned.SetRotationZ(90.0);
  // A floor tilted by 45 degrees under a parent stretched 3 times along x and squeezed to a
  // half along y: its plane's normal is no longer the stretched axis.
  Matrix stretch = Matrix::Identity();
  stretch.m[0][0] = 3.0;
  stretch.m[1][1] = 0.5;
  Matrix tilt = Matrix::Identity();
  tilt.SetRotationZ(45.0);
  Matrix stretchedTilt;
  MultiplyMatrix(stretchedTilt, stretch, tilt);
  // Each box is 0.2 thick along one axis and 10 along the other two, and the thin axis gives the
  // plane's normal: y for the floors, x for the wall.
  const MirrorNode floor({-5, -0.1, -5, 1}, {5, 0.1, 5, 1}, scaled);
  const MirrorNode wall({-0.1, -5, -5, 1}, {0.1, 5, 5, 1}, turned);
  const MirrorNode stretched({-5, -0.1, -5, 1}, {5, 0.1, 5, 1}, stretchedTilt);
  Vector inPlane;
  // Transforms a direction that lies within the floor. Swapping its x and y and negating one gives
  // the perpendicular, and dividing by the length makes the expected unit normal.
  Matrix::TransformVector(inPlane, stretchedTilt, Vector{1, 0, 0, 0});
  const double across = std::sqrt(inPlane.x * inPlane.x + inPlane.y * inPlane.y);
  const struct {
    const char* name;
    const Node* mirror;
    Vector camera;
    Vector normal;
    double d;
  } cases[] = {
      {"no mirror, camera above", nullptr, {0, 4, 0, 1}, {0, 1, 0, 0}, -0.0001},
      {"no mirror, camera below", nullptr, {0, -4, 0, 1}, {0, -1, 0, 0}, -0.0001},
      {"scaled floor", &floor, {1, 9, 1, 1}, {0, 1, 0, 0}, -2.0001},
      {"wall turned onto y", &wall, {0, -9, 0, 1}, {0, -1, 0, 0}, -0.0001},
      {"tilted floor, stretched parent", &stretched, {0, 9, 0, 1}, {-inPlane.y / across, inPlane.x / across, 0, 0},
       -0.0001},
  };
  for (const auto& c : cases) {
    Vector n;
    double d = 0;
    D3D11Texture::ComputeMirrorPlane(c.mirror, c.camera, n, d);
    EXPECT_NEAR(n.x, c.normal.x, 1e-9) << c.name;
    EXPECT_NEAR(n.y, c.normal.y, 1e-9) << c.name;
    EXPECT_NEAR(n.z, c.normal.z, 1e-9) << c.name;
    EXPECT_NEAR(d, c.d, 1e-9) << c.name;
  }
}

TEST_F(TextureTest, PlanarSamplingConstantsFollowTheMaterial) {
  PlanarMaterial material;
  DataContainer* a = material.GetLevel2Attributes();
  // Settings 1 to 15 give a side one larger, and values outside that range fall back to 1. The
  // offset counts the samples of the smaller patterns stored before: side 3 starts after 2 * 2 =
  // 4, and side 16 after 4 + 9 + ... + 225 = 1239.
  const struct {
    std::int32_t samples;
    std::int32_t side, offset;
  } cases[] = {{0, 1, 0}, {1, 2, 0}, {2, 3, 4}, {15, 16, 1239}, {16, 1, 0}, {-3, 1, 0}};
  D3D11Texture planar(&engine, &material, D3D11Texture::FlagRenderTarget);
  for (const auto& c : cases) {
    a->SetInt32(D3D11Texture::kPlanarSamplesId, c.samples);
    a->SetBool(D3D11Texture::kPlanarRandomizeId, c.samples == 2);
    a->SetInt32(D3D11Texture::kPlanarResolutionId, 2);
    planar.SetPlanarReflectionConstants();
    std::int32_t ints[4];
    float floats[4];
    // Four integers and then four floats, 16 bytes apart. They are copied out because the block is
    // plain bytes.
    std::memcpy(ints, engine.GetConstantBlock() + 1536, sizeof ints);
    std::memcpy(floats, engine.GetConstantBlock() + 1552, sizeof floats);
    EXPECT_EQ(ints[0], c.samples == 2 ? 1 : 0) << c.samples;
    EXPECT_EQ(ints[1], c.side * c.side) << c.samples;
    EXPECT_EQ(ints[2], c.side) << c.samples;
    EXPECT_EQ(ints[3], c.offset) << c.samples;
    // The centre of the first cell when the range -1 to 1 is cut into side cells, followed by the
    // step between cells. A side of 2 gives -0.5 and 1.
    EXPECT_FLOAT_EQ(floats[0], 2.0f / c.side * 0.5f - 1.0f) << c.samples;
    EXPECT_FLOAT_EQ(floats[1], 2.0f / c.side) << c.samples;
    // Resolution setting 2 stands for 256 pixels, as setting 1 stood for 128 in the rebuild test.
    EXPECT_FLOAT_EQ(floats[2], 4.0f / 256) << c.samples;
    EXPECT_FLOAT_EQ(floats[3], 0.02f) << c.samples;
  }
}

}  // namespace
}  // namespace QEL
