// What every effect shares: the frame's constant block, the sample patterns, the light records,
// the samplers, the shadow arrays and the environment's irradiance, bound where the engine puts them.
//
// Matrices arrive rows in order, as the engine keeps them; read with HLSL's default column-major
// packing they are the transposes, so vectors multiply them from the left: mul(v, M) is M v.
#ifndef D3D11SHADER_COMMON_HLSLI
#define D3D11SHADER_COMMON_HLSLI

// Effects are compiled with each global define passed as "1" or "0"; without them (the built-in
// programs) every define is off.
#ifndef D3D_GLOBAL_SHADOWS
#define D3D_GLOBAL_SHADOWS 0
#endif
#ifndef D3D_GLOBAL_FLAT_SHADING
#define D3D_GLOBAL_FLAT_SHADING 0
#endif
#ifndef D3D_GLOBAL_CUBE_MAP
#define D3D_GLOBAL_CUBE_MAP 0
#endif
#ifndef D3D_GLOBAL_CLIP_PLANE
#define D3D_GLOBAL_CLIP_PLANE 0
#endif
#ifndef D3D_GLOBAL_ENVIRONMENT_MAP
#define D3D_GLOBAL_ENVIRONMENT_MAP 0
#endif

cbuffer Global : register(b0) {
  float4x4 World;                  // 0
  float4x4 View;                   // 64
  float4x4 Projection;             // 128
  float4x4 WorldViewProjection;    // 192
  float4x4 ShadowViewProjection;   // 256
  float4x4 EnvironmentOrientation; // 320
  float4x4 MirrorView;             // 384
  float4x4 MirrorProjection;       // 448
  float4x4 MirrorViewProjection;   // 512
  float4x4 CubeView[6];            // 576
  float4x4 CubeViewProjection[6];  // 960
  float4 CameraPosition;           // 1344
  float4 CameraDirection;          // 1360
  float4 GlobalReserved;           // 1376
  float4 MirrorCameraPosition;     // 1392
  float4 MirrorViewColumn2;        // 1408
  float4 MirrorViewColumn1;        // 1424
  float4 MirrorViewColumn0;        // 1440
  float4 ClipPlane;                // 1456
  float4 DrawColor;                // 1472
  float4 ObjectColor;              // 1488
  float4 Viewport;                 // 1504: width, height, 1 / width, 1 / height
  float PointSize;                 // 1520
  float LineWidth;                 // 1524
  int LightCount;                  // 1528
  int CubeFaceMask;                // 1532
  int PlanarRandomize;             // 1536
  int PlanarSamples;               // 1540
  int PlanarSide;                  // 1544
  int PlanarPattern;               // 1548
  float PlanarStart;               // 1552
  float PlanarStep;                // 1556
  float PlanarTexelSize;           // 1560
  float PlanarBlur;                // 1564
  float ReflectionIntensity;       // 1568
};

// Poisson-disc points inside the unit disc, x and y of each entry.
cbuffer SamplePatterns : register(b1) {
  float4 Pattern[2048];
};

// One 300-byte record, packed tightly as the engine writes it.
struct LightRecord {
  int Type;                 // 0 ambient, 1 point, 2 spot, 3 directional
  int NoOverexposure;
  float3 Ambient;
  float3 Diffuse;
  float3 Specular;
  float3 Position;
  float3 Direction;         // towards the light: the light shines along its node's +z axis
  float K0;
  float K1;
  float K2;
  float Range;
  float CosInner;
  float CosOuter;
  float4x4 ShadowView;      // 92
  float4x4 ShadowViewProj;  // 156
  int ShadowKind;           // 220: 0 none, 1 planar, 2 cube
  int Boundary;             // outside the planar map: 0 lit, 1 shadowed, 2 the map's edge
  int ShadowIndex;
  float Bias;
  float Near;
  float Far;
  int FilterType;           // 0 one comparison, 1 filtered, 2 filtered by the blockers' distance
  int Randomize;
  int SearchSamples;
  int FilterSamples;
  int SearchSide;
  int FilterSide;
  int SearchPattern;
  int FilterPattern;
  float SearchStart;
  float FilterStart;
  float SearchStep;
  float FilterStep;
  float TexelSize;
  float FilterSize;         // 296
};

StructuredBuffer<LightRecord> Lights : register(t0);

SamplerState FaceSampler : register(s0);
SamplerState LinearWrap : register(s1);
SamplerState LinearBorder : register(s2);
SamplerState PointBorder : register(s3);
SamplerComparisonState ShadowCompare : register(s4);

static const float Pi = 3.14159265;

float3 EyeOfView(float4x4 view) {
  return -mul((float3x3)view, view[3].xyz);
}

// The eye the current pass looks from: the cube's centre in cube renders, else the view's.
float3 CurrentEye() {
#if D3D_GLOBAL_CUBE_MAP
  return EyeOfView(CubeView[0]);
#else
  return EyeOfView(View);
#endif
}

#endif
