/*
 * Translates DXGI formats into the numbers OpenGL needs to store, upload and read back textures,
 * and to describe vertex attributes. FindGlFormat scans constant tables and returns a pointer into
 * them, so the result stays valid for the life of the process and is not to be freed. With that
 * entry RowPitch and Rows give the size of an image in memory, for plain and block-compressed
 * formats alike. FindGlVertexFormat is separate, with a shorter table of its own. Nothing here
 * calls GL or changes shared state, so no context has to be current.
 */
#include "platform/d3d11/GlFormat.h"

#include <GL/glcorearb.h>
#include <GL/glext.h>

namespace D3D11Layer {

namespace {

// clang-format off
const GlFormat Formats[] = {
  {DXGI_FORMAT_R32G32B32A32_TYPELESS, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false, false, false, false},
  {DXGI_FORMAT_R32G32B32A32_FLOAT, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false, false, false, false},
  {DXGI_FORMAT_R32G32B32A32_UINT, GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, 16, false, false, false, false},
  {DXGI_FORMAT_R32G32B32A32_SINT, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, 16, false, false, false, false},
  {DXGI_FORMAT_R32G32B32_TYPELESS, GL_RGB32F, GL_RGB, GL_FLOAT, 12, false, false, false, false},
  {DXGI_FORMAT_R32G32B32_FLOAT, GL_RGB32F, GL_RGB, GL_FLOAT, 12, false, false, false, false},
  {DXGI_FORMAT_R32G32B32_UINT, GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT, 12, false, false, false, false},
  {DXGI_FORMAT_R32G32B32_SINT, GL_RGB32I, GL_RGB_INTEGER, GL_INT, 12, false, false, false, false},
  {DXGI_FORMAT_R16G16B16A16_TYPELESS, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false, false, false, false},
  {DXGI_FORMAT_R16G16B16A16_FLOAT, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false, false, false, false},
  {DXGI_FORMAT_R16G16B16A16_UNORM, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 8, false, false, false, false},
  {DXGI_FORMAT_R16G16B16A16_UINT, GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, 8, false, false, false, false},
  {DXGI_FORMAT_R16G16B16A16_SNORM, GL_RGBA16_SNORM, GL_RGBA, GL_SHORT, 8, false, false, false, false},
  {DXGI_FORMAT_R16G16B16A16_SINT, GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT, 8, false, false, false, false},
  {DXGI_FORMAT_R32G32_TYPELESS, GL_RG32F, GL_RG, GL_FLOAT, 8, false, false, false, false},
  {DXGI_FORMAT_R32G32_FLOAT, GL_RG32F, GL_RG, GL_FLOAT, 8, false, false, false, false},
  {DXGI_FORMAT_R32G32_UINT, GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT, 8, false, false, false, false},
  {DXGI_FORMAT_R32G32_SINT, GL_RG32I, GL_RG_INTEGER, GL_INT, 8, false, false, false, false},
  {DXGI_FORMAT_R10G10B10A2_TYPELESS, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4, false, false, false, false},
  {DXGI_FORMAT_R10G10B10A2_UNORM, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4, false, false, false, false},
  {DXGI_FORMAT_R10G10B10A2_UINT, GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV, 4, false, false, false, false},
  {DXGI_FORMAT_R11G11B10_FLOAT, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, 4, false, false, false, false},
  {DXGI_FORMAT_R8G8B8A8_TYPELESS, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false, false, false},
  {DXGI_FORMAT_R8G8B8A8_UNORM, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false, false, false},
  {DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false, false, false},
  {DXGI_FORMAT_R8G8B8A8_UINT, GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, 4, false, false, false, false},
  {DXGI_FORMAT_R8G8B8A8_SNORM, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, 4, false, false, false, false},
  {DXGI_FORMAT_R8G8B8A8_SINT, GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE, 4, false, false, false, false},
  {DXGI_FORMAT_R16G16_TYPELESS, GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, false, false, false, false},
  {DXGI_FORMAT_R16G16_FLOAT, GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, false, false, false, false},
  {DXGI_FORMAT_R16G16_UNORM, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, 4, false, false, false, false},
  {DXGI_FORMAT_R16G16_UINT, GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT, 4, false, false, false, false},
  {DXGI_FORMAT_R16G16_SNORM, GL_RG16_SNORM, GL_RG, GL_SHORT, 4, false, false, false, false},
  {DXGI_FORMAT_R16G16_SINT, GL_RG16I, GL_RG_INTEGER, GL_SHORT, 4, false, false, false, false},
  {DXGI_FORMAT_R32_TYPELESS, GL_R32F, GL_RED, GL_FLOAT, 4, false, false, false, false},
  {DXGI_FORMAT_D32_FLOAT, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, false, true, false, false},
  {DXGI_FORMAT_R32_FLOAT, GL_R32F, GL_RED, GL_FLOAT, 4, false, false, false, false},
  {DXGI_FORMAT_R32_UINT, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, 4, false, false, false, false},
  {DXGI_FORMAT_R32_SINT, GL_R32I, GL_RED_INTEGER, GL_INT, 4, false, false, false, false},
  {DXGI_FORMAT_D24_UNORM_S8_UINT, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, false, true, false, false},
  {DXGI_FORMAT_R8G8_TYPELESS, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, false, false, false, false},
  {DXGI_FORMAT_R8G8_UNORM, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, false, false, false, false},
  {DXGI_FORMAT_R8G8_UINT, GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE, 2, false, false, false, false},
  {DXGI_FORMAT_R8G8_SNORM, GL_RG8_SNORM, GL_RG, GL_BYTE, 2, false, false, false, false},
  {DXGI_FORMAT_R8G8_SINT, GL_RG8I, GL_RG_INTEGER, GL_BYTE, 2, false, false, false, false},
  {DXGI_FORMAT_R16_TYPELESS, GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false, false, false, false},
  {DXGI_FORMAT_R16_FLOAT, GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false, false, false, false},
  {DXGI_FORMAT_D16_UNORM, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, false, true, false, false},
  {DXGI_FORMAT_R16_UNORM, GL_R16, GL_RED, GL_UNSIGNED_SHORT, 2, false, false, false, false},
  {DXGI_FORMAT_R16_UINT, GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, 2, false, false, false, false},
  {DXGI_FORMAT_R16_SNORM, GL_R16_SNORM, GL_RED, GL_SHORT, 2, false, false, false, false},
  {DXGI_FORMAT_R16_SINT, GL_R16I, GL_RED_INTEGER, GL_SHORT, 2, false, false, false, false},
  {DXGI_FORMAT_R8_TYPELESS, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false, false, false},
  {DXGI_FORMAT_R8_UNORM, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false, false, false},
  {DXGI_FORMAT_R8_UINT, GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, 1, false, false, false, false},
  {DXGI_FORMAT_R8_SNORM, GL_R8_SNORM, GL_RED, GL_BYTE, 1, false, false, false, false},
  {DXGI_FORMAT_R8_SINT, GL_R8I, GL_RED_INTEGER, GL_BYTE, 1, false, false, false, false},
  {DXGI_FORMAT_A8_UNORM, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false, false, true},
  {DXGI_FORMAT_R9G9B9E5_SHAREDEXP, GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, 4, false, false, false, false},
  {DXGI_FORMAT_BC1_TYPELESS, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 8, true, false, false, false},
  {DXGI_FORMAT_BC1_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 8, true, false, false, false},
  {DXGI_FORMAT_BC1_UNORM_SRGB, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 0, 0, 8, true, false, false, false},
  {DXGI_FORMAT_BC2_TYPELESS, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 16, true, false, false, false},
  {DXGI_FORMAT_BC2_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 16, true, false, false, false},
  {DXGI_FORMAT_BC2_UNORM_SRGB, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 0, 0, 16, true, false, false, false},
  {DXGI_FORMAT_BC3_TYPELESS, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 16, true, false, false, false},
  {DXGI_FORMAT_BC3_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 16, true, false, false, false},
  {DXGI_FORMAT_BC3_UNORM_SRGB, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0, 16, true, false, false, false},
  {DXGI_FORMAT_BC4_TYPELESS, GL_COMPRESSED_RED_RGTC1, 0, 0, 8, true, false, false, false},
  {DXGI_FORMAT_BC4_UNORM, GL_COMPRESSED_RED_RGTC1, 0, 0, 8, true, false, false, false},
  {DXGI_FORMAT_BC4_SNORM, GL_COMPRESSED_SIGNED_RED_RGTC1, 0, 0, 8, true, false, false, false},
  {DXGI_FORMAT_BC5_TYPELESS, GL_COMPRESSED_RG_RGTC2, 0, 0, 16, true, false, false, false},
  {DXGI_FORMAT_BC5_UNORM, GL_COMPRESSED_RG_RGTC2, 0, 0, 16, true, false, false, false},
  {DXGI_FORMAT_BC5_SNORM, GL_COMPRESSED_SIGNED_RG_RGTC2, 0, 0, 16, true, false, false, false},
  {DXGI_FORMAT_B5G6R5_UNORM, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, false, false, false, false},
  {DXGI_FORMAT_B5G5R5A1_UNORM, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, false, false, false, false},
  {DXGI_FORMAT_B8G8R8A8_UNORM, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false, false, false},
  {DXGI_FORMAT_B8G8R8X8_UNORM, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false, true, false},
  {DXGI_FORMAT_B8G8R8A8_TYPELESS, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false, false, false},
  {DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false, false, false},
  {DXGI_FORMAT_B8G8R8X8_TYPELESS, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false, true, false},
  {DXGI_FORMAT_B8G8R8X8_UNORM_SRGB, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false, true, false},
  {DXGI_FORMAT_BC6H_TYPELESS, GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, 0, 0, 16, true, false, false, false},
  {DXGI_FORMAT_BC6H_UF16, GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, 0, 0, 16, true, false, false, false},
  {DXGI_FORMAT_BC6H_SF16, GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT, 0, 0, 16, true, false, false, false},
  {DXGI_FORMAT_BC7_TYPELESS, GL_COMPRESSED_RGBA_BPTC_UNORM, 0, 0, 16, true, false, false, false},
  {DXGI_FORMAT_BC7_UNORM, GL_COMPRESSED_RGBA_BPTC_UNORM, 0, 0, 16, true, false, false, false},
  {DXGI_FORMAT_BC7_UNORM_SRGB, GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM, 0, 0, 16, true, false, false, false},
  {DXGI_FORMAT_B4G4R4A4_UNORM, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, false, false, false, false},
};
// clang-format on

const GlFormat DepthFromTypeless[] = {
    {DXGI_FORMAT_R32_TYPELESS, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, false, true, false, false},
    {DXGI_FORMAT_R24G8_TYPELESS, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, false, true, false,
     false},
    {DXGI_FORMAT_R16_TYPELESS, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, false, true, false,
     false},
};

}  // namespace

// Bytes in one tightly packed row. For compressed formats a row is a line of 4x4 blocks, and a
// partly covered block counts in full. A BC1 image 10 pixels wide gives (10 + 3) / 4 = 3 blocks of
// 8 bytes, 24 in all; the same width in R8G8B8A8 gives 10 * 4 = 40. Small mip levels work the same
// way: a BC1 level 1 pixel wide still takes a whole block, 8 bytes. Width 0 gives 0. The
// arithmetic is 32-bit unsigned, so the product must fit in a UINT.
UINT GlFormat::RowPitch(UINT width) const {
  return compressed ? ((width + 3) / 4) * blockBytes : width * blockBytes;
}

// Number of rows of RowPitch bytes, so RowPitch(width) * Rows(height) is the size of one tightly
// packed slice. A compressed image 10 pixels high has (10 + 3) / 4 = 3 block rows, which makes a
// 10x10 BC1 image 24 * 3 = 72 bytes. A level 2 pixels high has 1 block row. Code that walks a
// compressed image line by line has to step through this count and not through the pixel height.
UINT GlFormat::Rows(UINT height) const { return compressed ? (height + 3) / 4 : height; }

// A typeless format has no single meaning, so the caller's use decides. R32_TYPELESS gives
// GL_DEPTH_COMPONENT32F with depthUse and GL_R32F without it; R16_TYPELESS gives
// GL_DEPTH_COMPONENT16 or GL_R16F. A texture and its views have to ask with the same depthUse, or
// they get different storage for one format. The result is shared constant data.
const GlFormat* FindGlFormat(DXGI_FORMAT format, bool depthUse) {
  // The depth table comes first because R32_TYPELESS and R16_TYPELESS stand in both tables, and
  // the general one would answer with colour storage.
  if (depthUse)
    for (const GlFormat& f : DepthFromTypeless)
      if (f.format == format) return &f;
  // Also reached with depthUse set when the format is not in the depth table. D32_FLOAT lands here
  // and finds its depth entry, but a colour format such as R8G8B8A8_UNORM finds its colour entry
  // too, so depthUse alone does not promise depth storage; the entry's depth field tells. Formats
  // are listed once each, so the scan order does not affect the result.
  for (const GlFormat& f : Formats)
    if (f.format == format) return &f;
  // Formats in neither table end here, and so does R24G8_TYPELESS without depthUse, since it has
  // an entry for depth use alone. Callers must test for null before using the entry.
  return nullptr;
}

// Fills in how a vertex attribute is read and returns true, or returns false and leaves the output
// untouched. The list is much shorter than the texture one, so a format that FindGlFormat knows,
// such as R16G16_UNORM, may have no shape here. The output pointer is written without a test and
// must not be null.
bool FindGlVertexFormat(DXGI_FORMAT format, GlVertexFormat* out) {
  static const struct {
    DXGI_FORMAT format;
    // The last two flags choose how the shader sees the bytes. A byte of 255 arrives as 1.0 from
    // R8G8B8A8_UNORM (normalised), and as the integer 255 from R8G8B8A8_UINT (integer). The flags
    // are never both set. Integer shapes need GL's integer attribute call, because the ordinary
    // one converts values to float.
    GlVertexFormat shape;
  } table[] = {
      {DXGI_FORMAT_R32G32B32A32_FLOAT, {4, GL_FLOAT, false, false}},
      {DXGI_FORMAT_R32G32B32_FLOAT, {3, GL_FLOAT, false, false}},
      {DXGI_FORMAT_R32G32_FLOAT, {2, GL_FLOAT, false, false}},
      {DXGI_FORMAT_R32_FLOAT, {1, GL_FLOAT, false, false}},
      {DXGI_FORMAT_R32G32B32A32_UINT, {4, GL_UNSIGNED_INT, false, true}},
      {DXGI_FORMAT_R32G32B32_UINT, {3, GL_UNSIGNED_INT, false, true}},
      {DXGI_FORMAT_R32G32_UINT, {2, GL_UNSIGNED_INT, false, true}},
      {DXGI_FORMAT_R32_UINT, {1, GL_UNSIGNED_INT, false, true}},
      {DXGI_FORMAT_R32G32B32A32_SINT, {4, GL_INT, false, true}},
      {DXGI_FORMAT_R32_SINT, {1, GL_INT, false, true}},
      {DXGI_FORMAT_R8G8B8A8_UNORM, {4, GL_UNSIGNED_BYTE, true, false}},
      {DXGI_FORMAT_R8G8B8A8_UINT, {4, GL_UNSIGNED_BYTE, false, true}},
      {DXGI_FORMAT_R16G16_FLOAT, {2, GL_HALF_FLOAT, false, false}},
      {DXGI_FORMAT_R16G16B16A16_FLOAT, {4, GL_HALF_FLOAT, false, false}},
  };
  // A linear scan is enough for a table this small, and the match is exact: typeless formats are
  // not resolved to a typed neighbour.
  for (const auto& entry : table) {
    if (entry.format == format) {
      *out = entry.shape;
      return true;
    }
  }
  return false;
}

}  // namespace D3D11Layer
