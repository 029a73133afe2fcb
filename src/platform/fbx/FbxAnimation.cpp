/*
 * Stores animation curves and evaluates them into property values and node matrices. A curve keeps
 * its keys sorted by time and interpolates between two of them; a curve node groups channels, each
 * with a constant value and optionally a curve. The evaluator starts from a property's static
 * value, replaces it with the curve node found on a layer of the scene's current stack, and
 * combines a node's translation, rotation, scaling and pivots into a matrix. Global matrices come
 * from multiplying local ones up the parent chain.
 */
#include "platform/fbx/FbxAnimation.h"

#include <algorithm>

FBX_OBJECT_CREATE(FbxAnimCurve)
FBX_OBJECT_CREATE(FbxAnimCurveNode)
FBX_OBJECT_CREATE(FbxAnimLayer)
FBX_OBJECT_CREATE(FbxAnimStack)

namespace {

// Selects bits 1 to 3 of a key's flags, where the interpolation type is kept apart from the
// tangent bits stored in the same integer.
constexpr int kInterpolationMask = 0xE;

}  // namespace

// Finds the sorted place for the time and inserts a default key there, unless one with exactly
// that time exists, whose index is then returned. With keys at 10 and 30, adding 20 returns 1 and
// moves the key at 30 to index 2, so indices obtained earlier may be out of date.
int FbxAnimCurve::KeyAdd(FbxTime time, int* lastIndex) {
  auto it = std::lower_bound(mKeys.begin(), mKeys.end(), time.Get(),
                             [](const Key& k, FbxLongLong t) { return k.time < t; });
  if (it == mKeys.end() || it->time != time.Get()) {
    Key key;
    key.time = time.Get();
    it = mKeys.insert(it, key);
  }
  const int index = static_cast<int>(it - mKeys.begin());
  if (lastIndex) *lastIndex = index;
  return index;
}

void FbxAnimCurve::KeySet(int index, FbxTime time, float value, FbxAnimCurveDef::EInterpolationType interpolation,
                          FbxAnimCurveDef::ETangentMode tangent, float data0, float data1,
                          FbxAnimCurveDef::EWeightedMode, float, float, float, float) {
  // An index outside the curve is ignored; the key must have been made with KeyAdd first.
  if (index < 0 || index >= KeyGetCount()) return;
  Key& key = mKeys[index];
  key.time = time.Get();
  key.value = value;
  key.flags = static_cast<int>(interpolation) | (interpolation == FbxAnimCurveDef::eInterpolationCubic ? static_cast<int>(tangent) : 0);
  // Cubic keys without the user tangent bit have their slopes computed, which replaces the data0
  // and data1 stored below.
  key.automatic = interpolation == FbxAnimCurveDef::eInterpolationCubic && (tangent & FbxAnimCurveDef::eTangentUser) == 0;
  // A key describes the segment it starts: the slope leaving it and the slope arriving at the next
  // key.
  key.rightSlope = data0;
  key.nextLeftSlope = data1;
  // The new time may move the key past its neighbours, and both the searches and the slopes rely
  // on sorted order. After this the given index may refer to a different key.
  std::stable_sort(mKeys.begin(), mKeys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
  UpdateAutomaticSlopes();
}

void FbxAnimCurve::KeyModifyEnd() { UpdateAutomaticSlopes(); }

void FbxAnimCurve::UpdateAutomaticSlopes() {
  const int n = KeyGetCount();
  // Automatic tangents take the slope between the neighbours, flat at the ends; a key's
  // slope is its right slope and the left slope stored with the key before it.
  for (int i = 0; i < n; ++i) {
    if (!mKeys[i].automatic) continue;
    float slope = 0;
    if (i > 0 && i + 1 < n) {
      // Slopes are per second, not per tick. Values 0, 5 and 10 at 0, 1 and 2 seconds give the
      // middle key (10 - 0) / 2 = 5.
      const double dt = static_cast<double>(mKeys[i + 1].time - mKeys[i - 1].time) / FbxTime::kTicksPerSecond;
      if (dt > 0) slope = static_cast<float>((mKeys[i + 1].value - mKeys[i - 1].value) / dt);
    }
    mKeys[i].rightSlope = slope;
    // The same slope on both sides lets the curve pass through the key without a kink.
    if (i > 0) mKeys[i - 1].nextLeftSlope = slope;
  }
}

FbxTime FbxAnimCurve::KeyGetTime(int index) const {
  return index >= 0 && index < KeyGetCount() ? FbxTime(mKeys[index].time) : FbxTime(0);
}

float FbxAnimCurve::KeyGetValue(int index) const {
  return index >= 0 && index < KeyGetCount() ? mKeys[index].value : 0.0f;
}

// Does not refresh the automatic slopes that depend on this value; KeyModifyEnd does that once
// after a series of edits.
void FbxAnimCurve::KeySetValue(int index, float value) {
  if (index >= 0 && index < KeyGetCount()) mKeys[index].value = value;
}

FbxAnimCurveDef::EInterpolationType FbxAnimCurve::KeyGetInterpolation(int index) const {
  if (index < 0 || index >= KeyGetCount()) return FbxAnimCurveDef::eInterpolationConstant;
  const int flags = mKeys[index].flags & kInterpolationMask;
  if (flags & FbxAnimCurveDef::eInterpolationCubic) return FbxAnimCurveDef::eInterpolationCubic;
  if (flags & FbxAnimCurveDef::eInterpolationLinear) return FbxAnimCurveDef::eInterpolationLinear;
  return FbxAnimCurveDef::eInterpolationConstant;
}

float FbxAnimCurve::KeyGetRightDerivative(int index) const {
  return index >= 0 && index < KeyGetCount() ? mKeys[index].rightSlope : 0.0f;
}

// The arriving slope is stored with the preceding key, so the first key has none and answers 0.
float FbxAnimCurve::KeyGetLeftDerivative(int index) const {
  return index > 0 && index < KeyGetCount() ? mKeys[index - 1].nextLeftSlope : 0.0f;
}

// Returns the first or last value outside the keyed range and 0 for an empty curve. The optional
// lastIndex is both a hint and a result: passing the same variable for successive times skips the
// search while the time stays in one segment.
float FbxAnimCurve::Evaluate(FbxTime time, int* lastIndex) const {
  const int n = KeyGetCount();
  if (n == 0) return 0.0f;
  const FbxLongLong t = time.Get();
  if (t <= mKeys[0].time) {
    if (lastIndex) *lastIndex = 0;
    return mKeys[0].value;
  }
  if (t >= mKeys[n - 1].time) {
    if (lastIndex) *lastIndex = n - 1;
    return mKeys[n - 1].value;
  }
  int i = -1;
  if (lastIndex && *lastIndex >= 0 && *lastIndex + 1 < n && mKeys[*lastIndex].time <= t && t < mKeys[*lastIndex + 1].time) {
    i = *lastIndex;
  } else {
    // Takes the last key at or before the time: with keys at 0, 10 and 20, time 10 gives index 1.
    // The range checks above guarantee a following key, and its time is strictly later, so the
    // divisions below cannot be by zero.
    auto it = std::upper_bound(mKeys.begin(), mKeys.end(), t, [](FbxLongLong v, const Key& k) { return v < k.time; });
    i = static_cast<int>(it - mKeys.begin()) - 1;
  }
  if (lastIndex) *lastIndex = i;
  const Key& a = mKeys[i];
  const Key& b = mKeys[i + 1];
  const int interpolation = a.flags & kInterpolationMask;
  if (interpolation & FbxAnimCurveDef::eInterpolationCubic) {
    const double dt = static_cast<double>(b.time - a.time) / FbxTime::kTicksPerSecond;
    const double s = static_cast<double>(t - a.time) / static_cast<double>(b.time - a.time);
    const double s2 = s * s, s3 = s2 * s;
    // Cubic Hermite weights for the two values and two slopes. The slopes are multiplied by the
    // segment's length in seconds because s runs from 0 to 1. Halfway the weights are 0.5, 0.125,
    // 0.5 and -0.125, so flat slopes between 0 and 10 give 5.
    const double h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return static_cast<float>(h00 * a.value + h10 * dt * a.rightSlope + h01 * b.value + h11 * dt * a.nextLeftSlope);
  }
  if (interpolation & FbxAnimCurveDef::eInterpolationLinear) {
    // A quarter of the way from 2 to 6 gives 2 + 4 * 0.25 = 3.
    const double s = static_cast<double>(t - a.time) / static_cast<double>(b.time - a.time);
    return static_cast<float>(a.value + (b.value - a.value) * s);
  }
  return (a.flags & FbxAnimCurveDef::eConstantNext) ? b.value : a.value;
}

// The returned position is the channel number that the other methods take.
int FbxAnimCurveNode::AddChannel(const char* name, double value) {
  mChannels.push_back({name ? name : "", value, nullptr});
  return static_cast<int>(mChannels.size()) - 1;
}

int FbxAnimCurveNode::FindChannel(const char* name) const {
  for (size_t i = 0; i < mChannels.size(); ++i) {
    if (mChannels[i].name == name) return static_cast<int>(i);
  }
  // A single-valued property answers its only channel whatever the name.
  return mChannels.size() == 1 && (!name || !*name) ? 0 : -1;
}

const char* FbxAnimCurveNode::GetChannelName(int channel) const {
  return channel >= 0 && channel < static_cast<int>(mChannels.size()) ? mChannels[channel].name.c_str() : "";
}

double FbxAnimCurveNode::GetChannelValue(int channel, double fallback) const {
  return channel >= 0 && channel < static_cast<int>(mChannels.size()) ? mChannels[channel].value : fallback;
}

void FbxAnimCurveNode::SetChannelValue(int channel, double value) {
  if (channel >= 0 && channel < static_cast<int>(mChannels.size())) mChannels[channel].value = value;
}

FbxAnimCurve* FbxAnimCurveNode::GetCurve(int channel, int index) const {
  // A channel holds at most one curve, so only index 0 can find one.
  if (index != 0 || channel < 0 || channel >= static_cast<int>(mChannels.size())) return nullptr;
  return mChannels[channel].curve;
}

bool FbxAnimCurveNode::ConnectToChannel(FbxAnimCurve* curve, int channel) {
  if (channel < 0 || channel >= static_cast<int>(mChannels.size())) return false;
  // This pointer is what Evaluate reads; the object connection made next records the curve as a
  // source of this node. A null curve just empties the channel.
  mChannels[channel].curve = curve;
  if (curve) ConnectSrcObject(curve);
  return true;
}

double FbxAnimCurveNode::Evaluate(int channel, FbxTime time) const {
  if (channel < 0 || channel >= static_cast<int>(mChannels.size())) return 0.0;
  const Channel& c = mChannels[channel];
  // A curve without keys would evaluate to 0, so the channel's constant value is used in that
  // case.
  if (c.curve && c.curve->KeyGetCount() > 0) return c.curve->Evaluate(time);
  return c.value;
}

void FbxAnimCurveNode::SetTarget(FbxObject* object, const char* property) {
  mTarget = object;
  mTargetProperty = property ? property : "";
}

// Drops the raw pointers to the object so that none is followed later; a channel that loses its
// curve evaluates to its constant value again.
void FbxAnimCurveNode::ForgetReference(FbxObject* object) {
  if (mTarget == object) mTarget = nullptr;
  for (Channel& c : mChannels) {
    if (c.curve == object) c.curve = nullptr;
  }
}

void FbxAnimStack::SetLocalTimeSpan(const FbxTimeSpan& span) {
  LocalStart.Set(span.GetStart());
  LocalStop.Set(span.GetStop());
}

void FbxAnimStack::SetReferenceTimeSpan(const FbxTimeSpan& span) {
  ReferenceStart.Set(span.GetStart());
  ReferenceStop.Set(span.GetStop());
}

// Yields the property's static value when there is no scene, stack, slot or matching curve node.
FbxDouble4 FbxAnimEvaluator::EvaluateProperty(const FbxProperty& property, FbxTime time) {
  const FbxPropertyValue value = property.GetValue();
  FbxDouble4 result(value.number[0], value.number[1], value.number[2], value.number[3]);
  if (value.type != eFbxDouble && value.type != eFbxFloat && value.type != eFbxDouble2 &&
      value.type != eFbxDouble3 && value.type != eFbxDouble4) {
    // Types other than the floating-point ones keep their value in the integer field, so it
    // becomes the first component.
    result[0] = static_cast<double>(value.integer);
  }
  FbxAnimStack* stack = mScene ? mScene->GetCurrentAnimationStack() : nullptr;
  const FbxPropertySlot* slot = property.Slot();
  if (!stack || !slot) return result;
  // Layers are not blended: the first layer with a curve node for this property decides the
  // result.
  for (int l = 0; l < stack->GetSrcObjectCount<FbxAnimLayer>(); ++l) {
    const FbxAnimLayer* layer = stack->GetSrcObject<FbxAnimLayer>(l);
    for (const auto& entry : slot->curveNodes) {
      if (entry.first != layer) continue;
      const FbxAnimCurveNode* node = entry.second;
      // Components beyond the node's channels keep their static value: a one-channel node changes
      // only result[0].
      for (unsigned int c = 0; c < node->GetChannelsCount() && c < 4; ++c) result[c] = node->Evaluate(c, time);
      return result;
    }
  }
  return result;
}

namespace {

FbxAMatrix Translation(const FbxDouble4& v, double sign = 1.0) {
  FbxAMatrix m;
  m.SetT(FbxVector4(v[0] * sign, v[1] * sign, v[2] * sign));
  return m;
}

FbxVector4 V(const FbxVector4& v) { return v; }

}  // namespace

FbxAMatrix FbxAnimEvaluator::Local(FbxNode* node, FbxTime time, FbxNode::EPivotSet set) {
  const FbxDouble4 t = EvaluateProperty(node->LclTranslation, time);
  const FbxDouble4 r = EvaluateProperty(node->LclRotation, time);
  const FbxDouble4 s = EvaluateProperty(node->LclScaling, time);
  const bool active = node->RotationActive.Get();
  // With rotation inactive, the order falls back to XYZ and the pre- and post-rotation stay
  // identity, while the pivots and offsets still apply.
  const EFbxRotationOrder order = active ? node->RotationOrder.Get() : eEulerXYZ;
  FbxAMatrix scale;
  for (int i = 0; i < 3; ++i) scale.mData[i][i] = s[i];
  FbxAMatrix pre, post;
  if (active) {
    pre = FbxAMatrix::FromEuler(V(node->GetPreRotation(set)), eEulerXYZ);
    post = FbxAMatrix::FromEuler(V(node->GetPostRotation(set)), eEulerXYZ);
  }
  const FbxVector4 rp = node->GetRotationPivot(set), ro = node->GetRotationOffset(set);
  const FbxVector4 sp = node->GetScalingPivot(set), so = node->GetScalingOffset(set);
  // The rightmost factor acts first: scaling happens about its pivot and is shifted by its offset,
  // then the inverse post-rotation, the rotation and the pre-rotation turn about the rotation
  // pivot, and the rotation offset and translation follow. Matrix products do not commute, so the
  // order must stay as it is.
  return Translation(t) * Translation(ro) * Translation(rp) * pre *
         FbxAMatrix::FromEuler(FbxVector4(r[0], r[1], r[2], 0), order) * post.Inverse() * Translation(rp, -1) *
         Translation(so) * Translation(sp) * scale * Translation(sp, -1);
}

// The reference points to a member that the next local or global query overwrites, so copy the
// matrix before asking for another. A null node gives the default matrix.
FbxAMatrix& FbxAnimEvaluator::GetNodeLocalTransform(FbxNode* node, FbxTime time, FbxNode::EPivotSet set, bool, bool) {
  mResult = node ? Local(node, time, set) : FbxAMatrix();
  return mResult;
}

FbxAMatrix& FbxAnimEvaluator::GetNodeGlobalTransform(FbxNode* node, FbxTime time, FbxNode::EPivotSet set, bool, bool) {
  FbxAMatrix global;
  // Each parent is multiplied on the left, so for a node C under B under A the result is A * B *
  // C. The ancestors are evaluated anew at the given time on each call.
  for (FbxNode* n = node; n; n = n->GetParent()) global = Local(n, time, set) * global;
  mResult = global;
  return mResult;
}
