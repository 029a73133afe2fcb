// Points and lines are widened on the GPU into screen-aligned quads, because the rasteriser draws
// them one pixel wide: points PointSize pixels square, lines LineWidth pixels across.
#ifndef D3D11SHADER_PRIMITIVES_HLSLI
#define D3D11SHADER_PRIMITIVES_HLSLI

#include "d3d11shader_common.hlsli"

struct ColorVertex {
  float4 position : SV_Position;
  float4 color : COLOR0;
  float2 texcoord : TEXCOORD0;
};

ColorVertex MakeColorVertex(float3 position, float4 color) {
  ColorVertex o;
  o.position = mul(float4(position, 1), WorldViewProjection);
  o.color = color;
  o.texcoord = 0;
  return o;
}

// A distance in pixels as a clip-space offset per unit of w.
float2 PixelsToClip(float pixels) {
  return pixels * 2 * Viewport.zw;
}

void EmitPointQuad(ColorVertex p, inout TriangleStream<ColorVertex> stream) {
  if (p.position.w <= 0) return;
  const float2 half = PixelsToClip(max(PointSize, 1) * 0.5) * p.position.w;
  // Counter-clockwise, as the engine's front faces are, so that the default culling keeps it.
  const float2 corners[4] = {float2(-1, 1), float2(-1, -1), float2(1, 1), float2(1, -1)};
  for (int k = 0; k < 4; ++k) {
    ColorVertex o = p;
    o.position.xy += corners[k] * half;
    stream.Append(o);
  }
  stream.RestartStrip();
}

// Lines crossing the near plane are cut at it first: past it w changes sign and the quad would flip.
bool ClipToNear(inout ColorVertex a, inout ColorVertex b) {
  const float da = a.position.z, db = b.position.z;
  if (da < 0 && db < 0) return false;
  if (da < 0 || db < 0) {
    const float t = da / (da - db);
    ColorVertex cut;
    cut.position = lerp(a.position, b.position, t);
    cut.color = lerp(a.color, b.color, t);
    cut.texcoord = lerp(a.texcoord, b.texcoord, t);
    if (da < 0) a = cut;
    else b = cut;
  }
  return a.position.w > 0 && b.position.w > 0;
}

void EmitLineQuad(ColorVertex a, ColorVertex b, inout TriangleStream<ColorVertex> stream) {
  if (!ClipToNear(a, b)) return;
  const float2 sa = a.position.xy / a.position.w, sb = b.position.xy / b.position.w;
  float2 along = (sb - sa) * Viewport.xy;
  along = dot(along, along) > 0 ? normalize(along) : float2(1, 0);
  const float2 across = float2(-along.y, along.x) * PixelsToClip(max(LineWidth, 1) * 0.5);
  ColorVertex o = a;
  o.position.xy = a.position.xy + across * a.position.w;
  stream.Append(o);
  o.position.xy = a.position.xy - across * a.position.w;
  stream.Append(o);
  o = b;
  o.position.xy = b.position.xy + across * b.position.w;
  stream.Append(o);
  o.position.xy = b.position.xy - across * b.position.w;
  stream.Append(o);
  stream.RestartStrip();
}

#define POINT_GEOMETRY_SHADER                                              \
  [maxvertexcount(4)] void GS(point ColorVertex p[1], inout TriangleStream<ColorVertex> stream) { \
    EmitPointQuad(p[0], stream);                                           \
  }

#define LINE_GEOMETRY_SHADER                                               \
  [maxvertexcount(4)] void GS(line ColorVertex l[2], inout TriangleStream<ColorVertex> stream) { \
    EmitLineQuad(l[0], l[1], stream);                                      \
  }

#define COLOR_PIXEL_SHADER                                                 \
  float4 PS(ColorVertex i) : SV_Target { return i.color; }

#endif
