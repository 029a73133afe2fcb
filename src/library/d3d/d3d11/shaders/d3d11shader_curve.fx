// Tessellated curves, each vertex with its colour; the colour is taken as opaque.
#include "d3d11shader_primitives.hlsli"

struct Input {
  float3 position : POSITION;
  float4 color : DIFFUSE;
};

ColorVertex VS(Input i) { return MakeColorVertex(i.position, float4(i.color.rgb, 1)); }

LINE_GEOMETRY_SHADER

COLOR_PIXEL_SHADER
