// Handles and symbols in the object colour, shaded by a light at the eye so that their shape reads
// in any view.
#include "d3d11shader_common.hlsli"

struct Input {
  float3 position : POSITION;
  float3 normal : NORMAL;
};

struct Vertex {
  float4 position : SV_Position;
  float3 normal : NORMAL;
};

Vertex VS(Input i) {
  Vertex o;
  o.position = mul(float4(i.position, 1), WorldViewProjection);
  o.normal = mul(mul(float4(i.normal, 0), World), View).xyz;
  return o;
}

float4 PS(Vertex i) : SV_Target {
  const float3 n = normalize(i.normal + float3(0, 0, 1e-6));
  return float4(ObjectColor.rgb * (0.45 + 0.55 * abs(n.z)), ObjectColor.a);
}
