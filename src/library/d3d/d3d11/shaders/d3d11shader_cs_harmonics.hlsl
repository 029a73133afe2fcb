// Projects a 64 x 64 cube onto the nine spherical-harmonic coefficients of bands 0 to 2 and turns
// them into the environment's three irradiance matrices, in three passes:
//   IntegrateCS, one group per face row (1 x 64 x 6): texel (x, y) of face f has the corner
//     coordinates u = 2 x / 64 - 1, v = 2 y / 64 - 1, the direction normalize(F_f^T (u, -v, 1)) with
//     F_f the face matrix, and the weight 4 / ((u^2 + v^2 + 1) sqrt(u^2 + v^2 + 1)); the row's sums of
//     colour x weight x Y_k go to element (f x 64 + y) x 9 + k.
//   ReduceCS, one group per face and coefficient (1 x 9 x 6): element f x 9 + k = the sum of the
//     face's 64 rows.
//   FinalizeCS, one group per colour channel (3 x 1 x 1): L_k = the sum over the faces times 4 pi / W,
//     then the channel's irradiance matrix (odd orders negated into the sign-free basis).
// Y_k, k = l (l + 1) + m, is the project's real basis with its signs for odd m.

cbuffer Harmonics : register(b0) {
  float4x4 FaceMatrix[6];  // look-at matrices, rows in order
  float4 Normalisation;    // x: 4 pi / W
};

Texture2DArray<float4> CubeFaces : register(t0);
Buffer<float4> Partial : register(t0);
RWBuffer<float4> Sums : register(u0);

struct IrradianceMatrix {
  float4x4 M;
};

RWStructuredBuffer<IrradianceMatrix> Irradiance : register(u0);

static const uint FaceSize = 64;
static const uint Coefficients = 9;

void Basis(float3 d, out float y[9]) {
  y[0] = 0.282095;
  y[1] = -0.488603 * d.y;
  y[2] = 0.488603 * d.z;
  y[3] = -0.488603 * d.x;
  y[4] = 1.092548 * d.x * d.y;
  y[5] = -1.092548 * d.y * d.z;
  y[6] = 0.315392 * (2 * d.z * d.z - d.x * d.x - d.y * d.y);
  y[7] = -1.092548 * d.x * d.z;
  y[8] = 0.546274 * (d.x * d.x - d.y * d.y);
}

groupshared float4 RowSums[FaceSize][Coefficients];

[numthreads(64, 1, 1)]
void IntegrateCS(uint3 group : SV_GroupID, uint3 thread : SV_GroupThreadID) {
  const uint x = thread.x, row = group.y, face = group.z;
  const float u = 2.0 * x / FaceSize - 1, v = 2.0 * row / FaceSize - 1;
  const float r2 = u * u + v * v + 1;
  const float weight = 4 / (r2 * sqrt(r2));
  // The face matrix takes world directions into the face's frame; its transpose turns back.
  const float3 direction = normalize(mul((float3x3)FaceMatrix[face], float3(u, -v, 1)));
  const float4 color = float4(CubeFaces.Load(int4(x, row, face, 0)).rgb, 0) * weight;
  float y[9];
  Basis(direction, y);
  for (uint k = 0; k < Coefficients; ++k) RowSums[x][k] = color * y[k];
  GroupMemoryBarrierWithGroupSync();
  if (x < Coefficients) {
    float4 sum = 0;
    for (uint c = 0; c < FaceSize; ++c) sum += RowSums[c][x];
    Sums[(face * FaceSize + row) * Coefficients + x] = sum;
  }
}

[numthreads(1, 1, 1)]
void ReduceCS(uint3 group : SV_GroupID) {
  const uint k = group.y, face = group.z;
  float4 sum = 0;
  for (uint row = 0; row < FaceSize; ++row) sum += Partial.Load((face * FaceSize + row) * Coefficients + k);
  Sums[face * Coefficients + k] = sum;
}

[numthreads(1, 1, 1)]
void FinalizeCS(uint3 group : SV_GroupID) {
  const uint channel = group.x;
  float L[9];
  for (uint k = 0; k < Coefficients; ++k) {
    float sum = 0;
    for (uint face = 0; face < 6; ++face) sum += Partial.Load(face * Coefficients + k)[channel];
    L[k] = sum * Normalisation.x;
  }
  // The irradiance formula is that of the sign-free basis: the odd orders enter negated.
  L[1] = -L[1];
  L[3] = -L[3];
  L[5] = -L[5];
  L[7] = -L[7];
  const float c1 = 0.429043, c2 = 0.511664, c3 = 0.743125, c4 = 0.886227, c5 = 0.247708;
  IrradianceMatrix result;
  result.M = float4x4(c1 * L[8], c1 * L[4], c1 * L[7], c2 * L[3],
                      c1 * L[4], -c1 * L[8], c1 * L[5], c2 * L[1],
                      c1 * L[7], c1 * L[5], c3 * L[6], c2 * L[2],
                      c2 * L[3], c2 * L[1], c2 * L[2], c4 * L[0] - c5 * L[6]);
  Irradiance[channel] = result;
}
