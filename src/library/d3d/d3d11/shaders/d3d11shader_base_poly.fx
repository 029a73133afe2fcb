// Filled polygons in world space, each vertex with its colour.
#include "d3d11shader_primitives.hlsli"

struct Input {
  float3 position : POSITION;
  float4 color : DIFFUSE;
};

ColorVertex VS(Input i) { return MakeColorVertex(i.position, i.color); }

[maxvertexcount(3)]
void GS(triangle ColorVertex t[3], inout TriangleStream<ColorVertex> stream) {
  for (int k = 0; k < 3; ++k) stream.Append(t[k]);
  stream.RestartStrip();
}

COLOR_PIXEL_SHADER
