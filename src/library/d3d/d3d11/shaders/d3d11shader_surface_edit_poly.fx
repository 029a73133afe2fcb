// The faces of a mesh being edited and of its previews: their colour, shaded a little by a light at
// the eye so that neighbouring faces stay apart, their alpha kept for see-through faces.
#include "d3d11shader_common.hlsli"

struct Input {
  float3 position : POSITION;
  float3 normal : NORMAL;
  float4 color : DIFFUSE;
  float2 texcoord : TEXCOORD;
};

struct Vertex {
  float4 position : SV_Position;
  float3 normal : NORMAL;
  float4 color : COLOR0;
  float2 texcoord : TEXCOORD0;
};

Vertex VS(Input i) {
  Vertex o;
  o.position = mul(float4(i.position, 1), WorldViewProjection);
  o.normal = mul(mul(float4(i.normal, 0), World), View).xyz;
  o.color = i.color;
  o.texcoord = i.texcoord;
  return o;
}

[maxvertexcount(3)]
void GS(triangle Vertex t[3], inout TriangleStream<Vertex> stream) {
  for (int k = 0; k < 3; ++k) stream.Append(t[k]);
  stream.RestartStrip();
}

float4 PS(Vertex i) : SV_Target {
  const float facing = abs(normalize(i.normal + float3(0, 0, 1e-6)).z);
  return float4(i.color.rgb * (0.75 + 0.25 * facing), i.color.a);
}
