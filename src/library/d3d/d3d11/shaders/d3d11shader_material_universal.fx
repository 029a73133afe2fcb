// The universal material: diffuse, specular, luminance and reflectance layers with their textures,
// transparency, bump and normal maps, reflections of an environment cube and of the material's
// planar mirror, and the diffuse environment's irradiance. The material turns each layer on with a
// define; every define arrives as "1" or "0". The terms are those of the material's processor
// shading, summed in the same order, so a surface renders like its preview.
#include "d3d11shader_lighting.hlsli"
#include "d3d11shader_material_stages.hlsli"

#ifndef D3D_GROUP_SPECULAR
#define D3D_GROUP_SPECULAR 0
#endif
#ifndef D3D_GROUP_LUMINANCE
#define D3D_GROUP_LUMINANCE 0
#endif
#ifndef D3D_GROUP_REFLECTANCE
#define D3D_GROUP_REFLECTANCE 0
#endif
#ifndef D3D_GROUP_ALPHA
#define D3D_GROUP_ALPHA 0
#endif
#ifndef D3D_GROUP_BUMP
#define D3D_GROUP_BUMP 0
#endif
#ifndef D3D_GROUP_NORMAL
#define D3D_GROUP_NORMAL 0
#endif
#ifndef D3D_TEXTURE_DIFFUSE
#define D3D_TEXTURE_DIFFUSE 0
#endif
#ifndef D3D_TEXTURE_SPECULAR
#define D3D_TEXTURE_SPECULAR 0
#endif
#ifndef D3D_TEXTURE_LUMINANCE
#define D3D_TEXTURE_LUMINANCE 0
#endif
#ifndef D3D_TEXTURE_REFLECTANCE
#define D3D_TEXTURE_REFLECTANCE 0
#endif
#ifndef D3D_TEXTURE_ALPHA
#define D3D_TEXTURE_ALPHA 0
#endif
#ifndef D3D_ENVIRONMENT_DIFFUSE
#define D3D_ENVIRONMENT_DIFFUSE 0
#endif
#ifndef D3D_ENVIRONMENT_REFLECTANCE
#define D3D_ENVIRONMENT_REFLECTANCE 0
#endif
#ifndef D3D_PLANAR_REFLECTANCE
#define D3D_PLANAR_REFLECTANCE 0
#endif
#ifndef D3D_REFLECTANCE_ADDITIVE
#define D3D_REFLECTANCE_ADDITIVE 0
#endif
#ifndef D3D_REFLECTANCE_BUMP_NORMAL
#define D3D_REFLECTANCE_BUMP_NORMAL 0
#endif
#ifndef D3D_REFLECTANCE_FRESNEL
#define D3D_REFLECTANCE_FRESNEL 0
#endif
#ifndef D3D_REFLECTANCE_FRESNEL_INV
#define D3D_REFLECTANCE_FRESNEL_INV 0
#endif
#ifndef D3D_ALPHA_INV
#define D3D_ALPHA_INV 0
#endif

// 304 bytes as the material fills them. The irradiance matrices stand beside the environment's
// buffer at t10, which is what the effect reads: only the buffer holds a probe's harmonics.
cbuffer MaterialConstants : register(b4) {
  float4x4 IrradianceRed;          // 0
  float4x4 IrradianceGreen;        // 64
  float4x4 IrradianceBlue;         // 128
  float4 DiffuseColor;             // 192
  float4 SpecularColor;            // 208
  float4 LuminanceColor;           // 224
  float4 ReflectanceColor;         // 240
  float DiffuseEnvironment;        // 256
  float SpecularExponent;          // 260
  float EnvironmentMip;            // 264
  float PlanarMip;                 // 268
  float ReflectionEnvironment;     // 272
  float PlanarIntensity;           // 276
  float FresnelStrength;           // 280
  float FresnelPower;              // 284
  float FresnelF0;                 // 288
  float AlphaMultiplier;           // 292
  float NegatedBump;               // 296
  float NegatedNormal;             // 300
};

Texture2D DiffuseTexture : register(t1);
Texture2D SpecularTexture : register(t2);
Texture2D LuminanceTexture : register(t3);
Texture2D ReflectanceTexture : register(t4);
Texture2D AlphaTexture : register(t5);
Texture2D BumpTexture : register(t6);
Texture2D NormalTexture : register(t7);
TextureCube ReflectionCube : register(t8);
Texture2D PlanarReflection : register(t9);

float Coverage(float4 c) { return (c.r + c.g + c.b) * 0.3333333; }

float3 SafeNormalize(float3 v) {
  const float length2 = dot(v, v);
  return length2 > 0 ? v * rsqrt(length2) : float3(0, 0, 0);
}

float Alpha(float2 uv) {
  float a = 1;
#if D3D_GROUP_ALPHA
  float coverage = 1;
#if D3D_TEXTURE_ALPHA
  coverage = Coverage(AlphaTexture.Sample(FaceSampler, uv));
#endif
  a = AlphaMultiplier * coverage;
#if D3D_ALPHA_INV
  a = 1 - a;
#endif
#endif
  return a;
}

// The shading normal after the bump map (unfiltered differences along u and v) and the normal map.
float3 BumpedNormal(Pixel i, float3 n) {
  const float3 t = i.tangent, b = i.binormal;
#if D3D_GROUP_BUMP
  const float s0 = Coverage(BumpTexture.SampleLevel(FaceSampler, i.texcoord, 0));
  const float s1 = Coverage(BumpTexture.SampleLevel(FaceSampler, i.texcoord + float2(0.01, 0), 0));
  const float s2 = Coverage(BumpTexture.SampleLevel(FaceSampler, i.texcoord + float2(0, 0.01), 0));
  const float du = (s1 - s0) * NegatedBump, dv = (s2 - s0) * NegatedBump;
  n = SafeNormalize(n + du * t + dv * b);
#endif
#if D3D_GROUP_NORMAL
  const float4 c = NormalTexture.Sample(FaceSampler, i.texcoord);
  const float3 m = (2 * c.r - 1) * t + (2 * c.g - 1) * b + (2 * c.b - 1) * n;
  const float strength = -NegatedNormal;
  n = SafeNormalize(strength * m + (1 - strength) * n);
#endif
  return n;
}

// The planar mirror's image at the point, seen through the mirrored view-projection and spread
// over the engine's sample pattern.
float3 PlanarImage(float3 world, float2 pixel) {
  const float4 projected = mul(float4(world, 1), MirrorViewProjection);
  if (projected.w <= 0) return 0;
  const float2 uv = projected.xy / projected.w * float2(0.5, -0.5) + 0.5;
  const int samples = clamp(PlanarSamples, 1, 256);
  const float2x2 rotation = PatternRotation(pixel, PlanarRandomize);
  float3 sum = 0;
  for (int k = 0; k < samples; ++k) {
    const float2 offset = samples > 1 ? PatternPoint(k, PlanarSide, PlanarPattern, PlanarStart, PlanarStep, rotation,
                                                     PlanarRandomize) * PlanarTexelSize : float2(0, 0);
    sum += PlanarReflection.SampleLevel(LinearBorder, uv + offset, PlanarMip).rgb;
  }
  return sum / samples;
}

// The reflection term; lowers the diffuse scale k unless the reflection is additive.
float3 Reflectance(Pixel i, float3 shading, float3 geometric, float3 toEye, inout float k) {
  float3 result = 0;
#if D3D_GROUP_REFLECTANCE && !D3D_GLOBAL_ENVIRONMENT_MAP
#if D3D_REFLECTANCE_BUMP_NORMAL
  const float3 n = shading;
#else
  const float3 n = geometric;
#endif
  const float3 reflected = 2 * dot(n, toEye) * n - toEye;
  float f = 1;
#if D3D_REFLECTANCE_FRESNEL
  const float c = saturate(dot(reflected, n));
  float F = pow(1 - c, FresnelPower) * (1 - FresnelF0) + FresnelF0;
#if D3D_REFLECTANCE_FRESNEL_INV
  F = saturate(1 - F);
#endif
  f = FresnelStrength * F + (1 - FresnelStrength);
#endif
#if !D3D_REFLECTANCE_ADDITIVE
  k = 1 - saturate(max(ReflectanceColor.r, max(ReflectanceColor.g, ReflectanceColor.b)) * f);
#endif
  float4 colour = float4(ReflectanceColor.rgb * f, ReflectanceColor.a);
#if D3D_TEXTURE_REFLECTANCE
  colour *= ReflectanceTexture.Sample(FaceSampler, i.texcoord);
#endif
  result = colour.rgb;
#if D3D_ENVIRONMENT_REFLECTANCE
  const float3 direction = mul(float4(reflected, 0), EnvironmentOrientation).xyz;
  const float4 e = ReflectionCube.SampleLevel(LinearWrap, direction, EnvironmentMip);
  result *= ReflectionEnvironment * e.rgb;
#endif
#if D3D_PLANAR_REFLECTANCE
  // The mirror's image holds everything seen in the mirror, the environment included: at full
  // intensity it takes the environment's place.
  result = result * (1 - saturate(PlanarIntensity)) + colour.rgb * PlanarIntensity * PlanarImage(i.world, i.position.xy);
#endif
#endif
  return result;
}

float4 PS(Pixel i) : SV_Target {
  const float a = Alpha(i.texcoord);
  if (a == 0) return float4(0, 0, 0, 0);
  const float3 geometric = SafeNormalize(i.normal);
  const float3 n = BumpedNormal(i, geometric);
  const float3 toEye = normalize(CurrentEye() - i.world);

  float k = 1;
  const float3 reflection = Reflectance(i, n, geometric, toEye, k);

  float3 diffuseColour = DiffuseColor.rgb;
#if D3D_TEXTURE_DIFFUSE
  diffuseColour *= DiffuseTexture.Sample(FaceSampler, i.texcoord).rgb;
#endif
  float4 specularColour = SpecularColor;
#if D3D_TEXTURE_SPECULAR
  specularColour *= SpecularTexture.Sample(FaceSampler, i.texcoord);
#endif
  float3 diffuse = 0, specular = 0;
  for (int l = 0; l < LightCount && l < 16; ++l) {
    const LightRecord light = Lights[l];
    // The ambient record lights every side alike.
    diffuse += diffuseColour * light.Ambient;
    if (light.Type < 1 || light.Type > 3) continue;
    float3 toLight;
    const float attenuation = LightIncidence(light, i.world, toLight);
    if (attenuation <= 0) continue;
    const float facing = dot(n, toLight);
    const float reflected = dot(toEye, 2 * facing * n - toLight);
    if (facing <= 0 && (!D3D_GROUP_SPECULAR || reflected <= 0)) continue;
    const float visible = ShadowVisibility(light, i.world, i.position.xy) * attenuation;
    float3 d = facing > 0 ? diffuseColour * light.Diffuse * facing * visible : float3(0, 0, 0);
    float3 s = 0;
#if D3D_GROUP_SPECULAR && !D3D_GLOBAL_ENVIRONMENT_MAP
    if (reflected > 0) s = specularColour.rgb * light.Specular * pow(reflected, SpecularExponent) * visible;
#endif
    if (light.NoOverexposure != 0) {
      d = saturate(d);
      s = saturate(s);
    }
    diffuse += d;
    specular += s;
  }
#if D3D_ENVIRONMENT_DIFFUSE
  diffuse += EnvironmentIrradiance(n) * diffuseColour * DiffuseEnvironment;
#endif

  float3 luminance = 0;
#if D3D_GROUP_LUMINANCE
  luminance = LuminanceColor.rgb;
#if D3D_TEXTURE_LUMINANCE
  luminance *= LuminanceTexture.Sample(FaceSampler, i.texcoord).rgb;
#endif
#endif
  return float4(reflection + k * diffuse + specular + luminance, a);
}
