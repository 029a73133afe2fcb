// The vertex and geometry stages every material effect shares: the material vertex layout, world
// positions and frames for the pixel stage, and the passes the geometry stage serves. Cube renders
// draw each triangle into every face the mask selects; planar reflections cut what lies behind
// the mirror with a clip distance (the combined matrix holds the mirrored product in that pass);
// other passes keep the combined matrix's position.
#ifndef D3D11SHADER_MATERIAL_STAGES_HLSLI
#define D3D11SHADER_MATERIAL_STAGES_HLSLI

#include "d3d11shader_common.hlsli"

// Position 0, normal 12, tangent 24, binormal 36, texture coordinates 48: 56 bytes.
struct Input {
  float3 position : POSITION;
  float3 normal : NORMAL;
  float3 tangent : TANGENT;
  float3 binormal : BINORMAL;
  float2 texcoord : TEXCOORD;
};

struct WorldVertex {
  float4 position : SV_Position;
  float3 world : TEXCOORD1;
  float3 normal : NORMAL;
  float3 tangent : TANGENT;
  float3 binormal : BINORMAL;
  float2 texcoord : TEXCOORD0;
};

struct Vertex {
  float4 position : SV_Position;
  float3 world : TEXCOORD1;
  float3 normal : NORMAL;
  float3 tangent : TANGENT;
  float3 binormal : BINORMAL;
  float2 texcoord : TEXCOORD0;
#if D3D_GLOBAL_CLIP_PLANE
  float clip : SV_ClipDistance0;
#endif
#if D3D_GLOBAL_CUBE_MAP
  uint face : SV_RenderTargetArrayIndex;
#endif
};

// What the pixel stage reads of a vertex; the system values stay with the rasterizer.
struct Pixel {
  float4 position : SV_Position;
  float3 world : TEXCOORD1;
  float3 normal : NORMAL;
  float3 tangent : TANGENT;
  float3 binormal : BINORMAL;
  float2 texcoord : TEXCOORD0;
};

WorldVertex VS(Input i) {
  WorldVertex o;
  const float4 world = mul(float4(i.position, 1), World);
  o.world = world.xyz;
  o.position = mul(float4(i.position, 1), WorldViewProjection);
  o.normal = mul(float4(i.normal, 0), World).xyz;
  o.tangent = mul(float4(i.tangent, 0), World).xyz;
  o.binormal = mul(float4(i.binormal, 0), World).xyz;
  o.texcoord = i.texcoord;
  return o;
}

// The face's own normal, on the side its vertex normals point to.
float3 FaceNormal(WorldVertex t[3]) {
  float3 n = cross(t[1].world - t[0].world, t[2].world - t[0].world);
  if (dot(n, t[0].normal + t[1].normal + t[2].normal) < 0) n = -n;
  return dot(n, n) > 0 ? normalize(n) : t[0].normal;
}

Vertex Emit(WorldVertex v, float3 normal) {
  Vertex o;
  o.position = v.position;
  o.world = v.world;
  o.normal = normal;
  o.tangent = v.tangent;
  o.binormal = v.binormal;
  o.texcoord = v.texcoord;
#if D3D_GLOBAL_CLIP_PLANE
  o.clip = dot(ClipPlane.xyz, v.world) + ClipPlane.w;
#endif
#if D3D_GLOBAL_CUBE_MAP
  o.face = 0;
#endif
  return o;
}

[maxvertexcount(18)]
void GS(triangle WorldVertex t[3], inout TriangleStream<Vertex> stream) {
  float3 normals[3] = {t[0].normal, t[1].normal, t[2].normal};
#if D3D_GLOBAL_FLAT_SHADING
  const float3 flat = FaceNormal(t);
  normals[0] = flat;
  normals[1] = flat;
  normals[2] = flat;
#endif
#if D3D_GLOBAL_CUBE_MAP
  for (uint face = 0; face < 6; ++face) {
    if ((CubeFaceMask & (1 << face)) == 0) continue;
    for (int k = 0; k < 3; ++k) {
      Vertex o = Emit(t[k], normals[k]);
      o.position = mul(float4(t[k].world, 1), CubeViewProjection[face]);
      o.face = face;
      stream.Append(o);
    }
    stream.RestartStrip();
  }
#else
  for (int k = 0; k < 3; ++k) stream.Append(Emit(t[k], normals[k]));
  stream.RestartStrip();
#endif
}

#endif
