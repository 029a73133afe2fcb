// The debug material: the shading normal, tangent or binormal as colours, the texture
// coordinates, or a checkerboard of them, chosen by the mode at b4; other modes show grey.
#include "d3d11shader_material_stages.hlsli"

cbuffer MaterialDebug : register(b4) {
  int Mode;
};

// Interpolated frames are made unit length again; a degenerate one shows as grey.
float3 Encoded(float3 v) {
  const float length2 = dot(v, v);
  return (length2 > 0 ? v * rsqrt(length2) : v) * 0.5 + 0.5;
}

float4 PS(Pixel i) : SV_Target {
  if (Mode == 0) return float4(Encoded(i.normal), 1);
  if (Mode == 1) return float4(Encoded(i.tangent), 1);
  if (Mode == 2) return float4(Encoded(i.binormal), 1);
  if (Mode == 3) return float4(i.texcoord, 0, 1);
  if (Mode == 4) {
    // Truncation and a remainder with the dividend's sign, so squares mirror across zero.
    const float a = fmod(trunc(16 * i.texcoord.x), 2), b = fmod(trunc(16 * i.texcoord.y), 2);
    return a == b ? float4(0.7, 0.7, 0.7, 1) : float4(0.3, 0.3, 0.3, 1);
  }
  return float4(0.5, 0.5, 0.5, 1);
}
