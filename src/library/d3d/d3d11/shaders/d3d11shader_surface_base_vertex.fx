// The vertices of a surface as points in the draw colour.
#include "d3d11shader_primitives.hlsli"

ColorVertex VS(float3 position : POSITION) { return MakeColorVertex(position, DrawColor); }

POINT_GEOMETRY_SHADER

COLOR_PIXEL_SHADER
