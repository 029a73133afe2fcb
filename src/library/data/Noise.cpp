/*
 * Defines the attributes that describe a noise and turns a set of them into the plain parameters
 * that the sampling functions take. RegisterTemplate has to run before FindTemplate can find
 * anything; CreateParameters needs just an attribute container.
 */
#include "library/data/Noise.h"

#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"

namespace QEL {

bool Noise::RegisterTemplate() {
  // The class id and the amplitude's id are both 0x1B00: the one identifies the template, the
  // other a value inside it.
  auto* noise = new (std::nothrow) AttributeTemplate(u"Noise", kClassId);
  if (!noise) return false;
  noise->AddAnimatedFloat(u"Amplitude", kAmplitudeId, 0.5, 0.0, 10.0, 0.01, 0.01);
  noise->AddAnimatedFloat(u"Amplitude Ratio", kAmplitudeRatioId, 0.5, 0.0, 10.0, 0.01, 0.01);
  noise->AddAnimatedFloat(u"Frequency", kFrequencyId, 1.0, 0.0, 10.0, 0.01, 0.01);
  noise->AddAnimatedFloat(u"Frequency Ratio", kFrequencyRatioId, 2.0, 0.0, 10.0, 0.01, 0.01);
  noise->AddAnimatedFloat(u"Threshold", kThresholdId, 0.0, 0.0, 1.0, 0.01, 0.01);
  noise->AddAnimatedFloat(u"Time", kTimeId, 0.0, -10000.0, 10000.0, 0.1, 0.1);
  noise->AddAnimatedInt(u"Depth", kDepthId, 8, 0, 16);
  noise->AddAnimatedBool(u"Smooth", kSmoothId, false);
  noise->AddAnimatedBool(u"Time Animatable", kTimeAnimatableId, false);
  // The qualifier is needed, because the plain name would find this member, which takes no
  // argument.
  return QEL::RegisterTemplate(noise);
}

AttributeTemplate* Noise::FindTemplate() { return QEL::FindTemplate(kClassId); }

// The result is a snapshot that the caller owns: later changes to the attributes do not reach it,
// so it has to be built again after an edit.
NoiseParameters* Noise::CreateParameters(const DataContainer& attributes) {
  auto* p = new (std::nothrow) NoiseParameters;
  if (!p) return nullptr;
  p->amplitude = attributes.GetFloat64(kAmplitudeId);
  p->amplitudeRatio = attributes.GetFloat64(kAmplitudeRatioId);
  p->frequency = attributes.GetFloat64(kFrequencyId);
  p->frequencyRatio = attributes.GetFloat64(kFrequencyRatioId);
  p->threshold = attributes.GetFloat64(kThresholdId);
  p->time = attributes.GetFloat64(kTimeId);
  p->depth = attributes.GetInt32(kDepthId);
  p->smooth = attributes.GetBool(kSmoothId);
  p->timeAnimatable = attributes.GetBool(kTimeAnimatableId);
  return p;
}

}  // namespace QEL
