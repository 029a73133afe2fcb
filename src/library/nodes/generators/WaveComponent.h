#pragma once
// One wave component's value at the parameter u of a ring (0 at its start, 1 after a full
// turn) and the wave time: a periodic form of the component's frequency travelling with
// the time cycle, scaled by the amplitude and passed through the inverter.
#include <cstdint>

namespace QEL {

struct WaveComponent {
  // 0 sine, 1 square, 2 sawtooth, 3 triangle; any other form is 0.
  std::int32_t form = 0;
  // 0 none, 1 negative values cut to 0, 2 negative values folded up.
  std::int32_t inverter = 0;
  double amplitude = 0.0;
  std::int32_t frequency = 0;
  double timeOffset = 0.0;
  // A magnitude of 1e-7 or less stops the wave.
  double timeCycle = 0.0;

  // The phase e of q = (u - d) x frequency, with d = (time - offset) / cycle, is its
  // fractional part for q > 0 and that part plus 1 otherwise: 0 for positive whole q, 1 for
  // q = 0 and negative whole q. Stored values too large to make a phase of give 0, so that
  // neither the curve nor the surface receives NaN.
  double Evaluate(double u, double time) const;
};

}  // namespace QEL
