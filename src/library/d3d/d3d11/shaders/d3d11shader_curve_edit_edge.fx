// The lines of a curve being edited: handles, control polygon and curve, each vertex with its colour.
#include "d3d11shader_primitives.hlsli"

struct Input {
  float3 position : POSITION;
  float4 color : DIFFUSE;
};

ColorVertex VS(Input i) { return MakeColorVertex(i.position, i.color); }

LINE_GEOMETRY_SHADER

COLOR_PIXEL_SHADER
