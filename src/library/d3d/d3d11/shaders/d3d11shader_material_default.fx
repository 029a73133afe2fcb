// The material every surface without one of its own is drawn with: one colour, lit by the scene's
// lights with their shadows and by the environment's irradiance.
// Variants follow the global defines: flat shading, shadows, the clip plane of planar reflections,
// cube renders (all six faces in one pass) and renders into an environment's source cube.
#include "d3d11shader_lighting.hlsli"

// The material's constant block, as the default material fills it: its colour scaled for the
// ambient, diffuse and specular terms, each with the colour's opacity. The lights' ambient
// terms stand for the ambient row here; the processor preview uses it.
cbuffer Material : register(b4) {
  float4 MaterialAmbient;
  float4 MaterialDiffuse;
  float4 MaterialSpecular;
};

// The highlight of the base material.
static const float SpecularExponent = 13.5;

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
  float2 texcoord : TEXCOORD0;
};

struct Vertex {
  float4 position : SV_Position;
  float3 world : TEXCOORD1;
  float3 normal : NORMAL;
  float2 texcoord : TEXCOORD0;
#if D3D_GLOBAL_CUBE_MAP
  uint face : SV_RenderTargetArrayIndex;
#endif
};

WorldVertex VS(Input i) {
  WorldVertex o;
  const float4 world = mul(float4(i.position, 1), World);
  o.world = world.xyz;
  o.position = mul(float4(i.position, 1), WorldViewProjection);
  o.normal = mul(float4(i.normal, 0), World).xyz;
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
  o.texcoord = v.texcoord;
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

float4 PS(Vertex i) : SV_Target {
#if D3D_GLOBAL_CLIP_PLANE
  clip(dot(ClipPlane.xyz, i.world) + ClipPlane.w);
#endif
  float3 normal = normalize(i.normal + float3(0, 0, 1e-9));
  const float4 color = MaterialDiffuse;
  const SurfaceLight light = GatherLights(i.world, normal, CurrentEye(), SpecularExponent, i.position.xy);
  float3 result = color.rgb * (light.diffuse + EnvironmentIrradiance(normal) / Pi);
#if !D3D_GLOBAL_ENVIRONMENT_MAP
  // An environment's source cube gathers only light that does not depend on the viewer.
  result += MaterialSpecular.rgb * light.specular;
#endif
  return float4(result, color.a);
}
