// Surface lighting from the light records: attenuation, spot cones, planar and cube shadow maps
// filtered with the sample patterns, and the environment's irradiance.
#ifndef D3D11SHADER_LIGHTING_HLSLI
#define D3D11SHADER_LIGHTING_HLSLI

#include "d3d11shader_common.hlsli"

// Red, green and blue, stored by rows; each is symmetric, so the packing does not matter.
StructuredBuffer<float4x4> Irradiance : register(t10);
Texture2DArray<float> PlanarShadows : register(t12);
TextureCubeArray<float> CubeShadows : register(t13);

// Irradiance of the environment for a world normal: (n, 1) M (n, 1) per colour channel.
float3 EnvironmentIrradiance(float3 normal) {
  const float4 n = float4(normalize(mul(float4(normal, 0), EnvironmentOrientation).xyz), 1);
  return max(float3(dot(n, mul(Irradiance[0], n)), dot(n, mul(Irradiance[1], n)), dot(n, mul(Irradiance[2], n))), 0);
}

// A per-pixel rotation, so that the few samples of a pattern do not band.
float2x2 PatternRotation(float2 pixel, int randomize) {
  if (randomize == 0) return float2x2(1, 0, 0, 1);
  const float angle = 2 * Pi * frac(sin(dot(pixel, float2(12.9898, 78.233))) * 43758.5453);
  const float c = cos(angle), s = sin(angle);
  return float2x2(c, -s, s, c);
}

// Sample k of a pattern side x side: the Poisson-disc point when randomized, else the regular grid.
float2 PatternPoint(int k, int side, int pattern, float start, float step, float2x2 rotation, int randomize) {
  if (randomize != 0) return mul(rotation, Pattern[pattern + k].xy);
  return float2(start + step * (k % side), start + step * (k / side));
}

// The filter radius in map coordinates: the texel size widened by the light's filter size.
float FilterRadius(LightRecord light) {
  return light.TexelSize * (1 + 10 * light.FilterSize);
}

float PlanarVisibility(LightRecord light, float3 position, float2 pixel) {
  const float4 projected = mul(float4(position, 1), light.ShadowViewProj);
  if (projected.w <= 0) return light.Boundary == 1 ? 0 : 1;
  const float3 p = projected.xyz / projected.w;
  float2 uv = p.xy * float2(0.5, -0.5) + 0.5;
  const bool outside = any(uv < 0) || any(uv > 1) || p.z > 1;
  if (outside) {
    if (light.Boundary == 0) return 1;
    if (light.Boundary == 1) return 0;
    uv = saturate(uv);
  }
  const float depth = saturate(p.z) - light.Bias;
  const float slice = light.ShadowIndex;
  if (light.FilterType == 0) return PlanarShadows.SampleCmp(ShadowCompare, float3(uv, slice), depth);
  const float2x2 rotation = PatternRotation(pixel, light.Randomize);
  float radius = FilterRadius(light);
  if (light.FilterType == 2) {
    float blockers = 0, blockerDepth = 0;
    for (int s = 0; s < light.SearchSamples && s < 256; ++s) {
      const float2 offset = PatternPoint(s, light.SearchSide, light.SearchPattern, light.SearchStart,
                                         light.SearchStep, rotation, light.Randomize) * radius * 2;
      const float stored = PlanarShadows.SampleLevel(PointBorder, float3(uv + offset, slice), 0);
      if (stored < depth) {
        blockers += 1;
        blockerDepth += stored;
      }
    }
    if (blockers == 0) return 1;
    blockerDepth /= blockers;
    // The penumbra widens with the gap between the blockers and the receiver.
    radius *= clamp(2 * (depth - blockerDepth) / max(depth, 1e-4), 0.25, 2);
  }
  float lit = 0;
  int count = 0;
  for (int k = 0; k < light.FilterSamples && k < 256; ++k) {
    const float2 offset = PatternPoint(k, light.FilterSide, light.FilterPattern, light.FilterStart, light.FilterStep,
                                       rotation, light.Randomize) * radius;
    lit += PlanarShadows.SampleCmp(ShadowCompare, float3(uv + offset, slice), depth);
    ++count;
  }
  return count > 0 ? lit / count : 1;
}

// The depth a cube face's perspective projection gives at the distance along its axis.
float CubeDepth(LightRecord light, float3 offset) {
  const float3 a = abs(offset);
  const float axis = max(a.x, max(a.y, a.z));
  const float range = light.Far - light.Near;
  if (axis <= 0 || range <= 0) return 0;
  return light.Far / range * (1 - light.Near / axis);
}

float CubeVisibility(LightRecord light, float3 position, float2 pixel) {
  const float3 offset = position - light.Position;
  const float depth = CubeDepth(light, offset) - light.Bias;
  const float cube = light.ShadowIndex;
  if (light.FilterType == 0) return CubeShadows.SampleCmp(ShadowCompare, float4(offset, cube), depth);
  const float3 axis = normalize(offset);
  const float3 helper = abs(axis.y) < 0.99 ? float3(0, 1, 0) : float3(1, 0, 0);
  const float3 tangent = normalize(cross(helper, axis));
  const float3 bitangent = cross(axis, tangent);
  const float2x2 rotation = PatternRotation(pixel, light.Randomize);
  const float radius = FilterRadius(light) * 2;
  float lit = 0;
  int count = 0;
  for (int k = 0; k < light.FilterSamples && k < 256; ++k) {
    const float2 p = PatternPoint(k, light.FilterSide, light.FilterPattern, light.FilterStart, light.FilterStep,
                                  rotation, light.Randomize) * radius;
    lit += CubeShadows.SampleCmp(ShadowCompare, float4(axis + tangent * p.x + bitangent * p.y, cube), depth);
    ++count;
  }
  return count > 0 ? lit / count : 1;
}

float ShadowVisibility(LightRecord light, float3 position, float2 pixel) {
#if D3D_GLOBAL_SHADOWS
  if (light.ShadowKind == 1) return PlanarVisibility(light, position, pixel);
  if (light.ShadowKind == 2) return CubeVisibility(light, position, pixel);
#endif
  return 1;
}

struct SurfaceLight {
  float3 diffuse;
  float3 specular;
};

// The direction from a point towards a record's light and the light's attenuation there (falloff,
// range and spot cone), before shadows.
float LightIncidence(LightRecord light, float3 position, out float3 toLight) {
  if (light.Type == 3) {
    toLight = normalize(light.Direction);
    return 1;
  }
  const float3 offset = light.Position - position;
  const float distance = length(offset);
  toLight = distance > 0 ? offset / distance : float3(0, 0, 1);
  const float falloff = light.K0 + light.K1 * distance + light.K2 * distance * distance;
  float attenuation = falloff > 0 ? 1 / falloff : 1;
  if (light.Range > 0 && distance > light.Range) attenuation = 0;
  if (light.Type == 2) {
    const float cone = dot(toLight, normalize(light.Direction));
    attenuation *= smoothstep(light.CosOuter, light.CosInner, cone);
  }
  return attenuation;
}

// The lights of the records in use on a surface point; record 0 carries the ambient light.
SurfaceLight GatherLights(float3 position, float3 normal, float3 eye, float power, float2 pixel) {
  SurfaceLight sum;
  sum.diffuse = 0;
  sum.specular = 0;
  const float3 toEye = normalize(eye - position);
  for (int i = 0; i < LightCount && i < 16; ++i) {
    const LightRecord light = Lights[i];
    float3 diffuse = light.Ambient;
    float3 specular = 0;
    if (light.Type >= 1 && light.Type <= 3) {
      float3 toLight;
      const float attenuation = LightIncidence(light, position, toLight);
      const float facing = saturate(dot(normal, toLight));
      if (facing > 0 && attenuation > 0) {
        const float visible = ShadowVisibility(light, position, pixel);
        const float3 halfway = normalize(toLight + toEye);
        float3 d = light.Diffuse * facing * attenuation * visible;
        float3 s = light.Specular * pow(saturate(dot(normal, halfway)), max(power, 1)) * attenuation * visible;
        if (light.NoOverexposure != 0) {
          d = saturate(d);
          s = saturate(s);
        }
        diffuse += d;
        specular += s;
      }
    }
    sum.diffuse += diffuse;
    sum.specular += specular;
  }
  return sum;
}

#endif
