// The environment's sky sphere behind everything: centred on the eye, turned with the environment,
// textured with the environment image and pushed to the far plane so that it never hides geometry.
// Cube renders draw it into all six faces at once.
#include "d3d11shader_common.hlsli"

Texture2D EnvironmentImage : register(t1);

struct Input {
  float3 position : POSITION;
  float2 texcoord : TEXCOORD;
};

struct WorldVertex {
  float4 position : POSITION;
  float2 texcoord : TEXCOORD0;
};

struct Vertex {
  float4 position : SV_Position;
  float2 texcoord : TEXCOORD0;
#if D3D_GLOBAL_CUBE_MAP
  uint face : SV_RenderTargetArrayIndex;
#endif
};

WorldVertex VS(Input i) {
  WorldVertex o;
  // The orientation takes world directions into the environment's frame; its transpose turns back.
  const float3 direction = mul((float3x3)EnvironmentOrientation, i.position);
  o.position = float4(direction + CurrentEye(), 1);
  o.texcoord = i.texcoord;
  return o;
}

Vertex Project(WorldVertex v, float4x4 viewProjection) {
  Vertex o;
  o.position = mul(v.position, viewProjection);
  o.position.z = o.position.w * 0.999999;
  o.texcoord = v.texcoord;
#if D3D_GLOBAL_CUBE_MAP
  o.face = 0;
#endif
  return o;
}

#if D3D_GLOBAL_CUBE_MAP
[maxvertexcount(18)]
void GS(triangle WorldVertex t[3], inout TriangleStream<Vertex> stream) {
  for (uint face = 0; face < 6; ++face) {
    for (int k = 0; k < 3; ++k) {
      Vertex o = Project(t[k], CubeViewProjection[face]);
      o.face = face;
      stream.Append(o);
    }
    stream.RestartStrip();
  }
}
#else
[maxvertexcount(3)]
void GS(triangle WorldVertex t[3], inout TriangleStream<Vertex> stream) {
  const float4x4 viewProjection = mul(View, Projection);
  for (int k = 0; k < 3; ++k) stream.Append(Project(t[k], viewProjection));
  stream.RestartStrip();
}
#endif

float4 PS(Vertex i) : SV_Target {
  return float4(EnvironmentImage.Sample(LinearWrap, i.texcoord).rgb, 1);
}
