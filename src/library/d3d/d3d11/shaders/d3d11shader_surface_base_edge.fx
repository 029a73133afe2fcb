// The edges and the normal whiskers of a surface in the draw colour.
#include "d3d11shader_primitives.hlsli"

ColorVertex VS(float3 position : POSITION) { return MakeColorVertex(position, DrawColor); }

LINE_GEOMETRY_SHADER

COLOR_PIXEL_SHADER
