// Depth of the scene as the light sees it, into one slice of the planar shadow array.
#include "d3d11shader_common.hlsli"

struct Vertex {
  float4 position : SV_Position;
};

Vertex VS(float3 position : POSITION) {
  Vertex o;
  o.position = mul(mul(float4(position, 1), World), ShadowViewProjection);
  return o;
}

[maxvertexcount(3)]
void GS(triangle Vertex t[3], inout TriangleStream<Vertex> stream) {
  for (int k = 0; k < 3; ++k) stream.Append(t[k]);
  stream.RestartStrip();
}

void PS(Vertex i) {}
