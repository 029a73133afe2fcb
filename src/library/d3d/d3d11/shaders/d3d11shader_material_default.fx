// The material every surface without one of its own is drawn with: one colour, lit by the scene's
// lights with their shadows and by the environment's irradiance.
// Variants follow the global defines: flat shading, shadows, the clip plane of planar reflections,
// cube renders (all six faces in one pass) and renders into an environment's source cube.
#include "d3d11shader_lighting.hlsli"
#include "d3d11shader_material_stages.hlsli"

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

float4 PS(Pixel i) : SV_Target {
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
