// Lines in window pixels (origin top left, depth in z), dashed along the distance in the texture
// coordinate's x: 6 pixels drawn, 4 left out.
#include "d3d11shader_primitives.hlsli"

struct Input {
  float3 position : POSITION;
  float4 color : DIFFUSE;
  float2 texcoord : TEXCOORD;
};

ColorVertex VS(Input i) {
  ColorVertex o;
  o.position = float4(i.position.xy * 2 * Viewport.zw * float2(1, -1) + float2(-1, 1), i.position.z, 1);
  o.color = i.color;
  o.texcoord = i.texcoord;
  return o;
}

LINE_GEOMETRY_SHADER

float4 PS(ColorVertex i) : SV_Target {
  if (fmod(i.texcoord.x, 10) >= 6) discard;
  return i.color;
}
