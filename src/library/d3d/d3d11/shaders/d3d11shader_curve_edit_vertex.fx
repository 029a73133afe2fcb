// The points of a curve being edited: control points, handle ends and samples, each with its colour.
#include "d3d11shader_primitives.hlsli"

struct Input {
  float3 position : POSITION;
  float4 color : DIFFUSE;
};

ColorVertex VS(Input i) { return MakeColorVertex(i.position, i.color); }

POINT_GEOMETRY_SHADER

COLOR_PIXEL_SHADER
