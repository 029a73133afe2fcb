// Depth of the scene around a point light, into the six faces of one cube of the cube shadow array
// in a single pass: each triangle goes to the faces the face mask names.
#include "d3d11shader_common.hlsli"

struct WorldVertex {
  float4 position : POSITION;
};

struct FaceVertex {
  float4 position : SV_Position;
  uint face : SV_RenderTargetArrayIndex;
};

WorldVertex VS(float3 position : POSITION) {
  WorldVertex o;
  o.position = mul(float4(position, 1), World);
  return o;
}

[maxvertexcount(18)]
void GS(triangle WorldVertex t[3], inout TriangleStream<FaceVertex> stream) {
  for (uint face = 0; face < 6; ++face) {
    if ((CubeFaceMask & (1 << face)) == 0) continue;
    for (int k = 0; k < 3; ++k) {
      FaceVertex o;
      o.position = mul(t[k].position, CubeViewProjection[face]);
      o.face = face;
      stream.Append(o);
    }
    stream.RestartStrip();
  }
}

void PS(FaceVertex i) {}
