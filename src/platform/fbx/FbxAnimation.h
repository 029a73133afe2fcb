#pragma once
// Animation of the FBX SDK subset: stacks of layers of curve nodes, one curve per animated
// component, and the evaluator of node transforms at a time.
#include <string>
#include <vector>

#include "platform/fbx/FbxScene.h"

class FbxAnimCurveDef {
 public:
  enum EInterpolationType : int { eInterpolationConstant = 0x2, eInterpolationLinear = 0x4, eInterpolationCubic = 0x8 };
  enum ETangentMode : int {
    eTangentAuto = 0x100, eTangentTCB = 0x200, eTangentUser = 0x400, eTangentGenericBreak = 0x800,
    eTangentBreak = eTangentGenericBreak | eTangentUser
  };
  enum EWeightedMode : int { eWeightedNone = 0, eWeightedRight = 0x1000000, eWeightedNextLeft = 0x2000000 };
  enum EVelocityMode : int { eVelocityNone = 0 };
  enum EConstantMode : int { eConstantStandard = 0, eConstantNext = 0x100 };
};

class FbxAnimCurve : public FbxObject {
  FBX_OBJECT_CLASS(FbxAnimCurve, FbxObject)
  struct Key {
    FbxLongLong time = 0;
    float value = 0;
    int flags = static_cast<int>(FbxAnimCurveDef::eInterpolationCubic) | static_cast<int>(FbxAnimCurveDef::eTangentAuto);
    float rightSlope = 0;
    float nextLeftSlope = 0;
    bool automatic = true;  // slopes follow the neighbours
  };

  void KeyModifyBegin() {}
  // Brings the automatic tangents up to date.
  void KeyModifyEnd();
  void KeyClear() { mKeys.clear(); }
  int KeyGetCount() const { return static_cast<int>(mKeys.size()); }
  // The index of the key at that time, made when there is none; keys stay in time order.
  int KeyAdd(FbxTime time, int* lastIndex = nullptr);
  void KeySet(int index, FbxTime time, float value,
              FbxAnimCurveDef::EInterpolationType interpolation = FbxAnimCurveDef::eInterpolationCubic,
              FbxAnimCurveDef::ETangentMode tangent = FbxAnimCurveDef::eTangentAuto, float data0 = 0,
              float data1 = 0, FbxAnimCurveDef::EWeightedMode weighted = FbxAnimCurveDef::eWeightedNone,
              float weight0 = 1.0f / 3, float weight1 = 1.0f / 3, float velocity0 = 0, float velocity1 = 0);
  FbxTime KeyGetTime(int index) const;
  float KeyGetValue(int index) const;
  void KeySetValue(int index, float value);
  FbxAnimCurveDef::EInterpolationType KeyGetInterpolation(int index) const;
  float KeyGetRightDerivative(int index) const;
  float KeyGetLeftDerivative(int index) const;
  // The value at the time by the keys' interpolation; before the first key the first
  // value, after the last the last. lastIndex is a search hint and receives the segment.
  float Evaluate(FbxTime time, int* lastIndex = nullptr) const;

  std::vector<Key>& Keys() { return mKeys; }
  const std::vector<Key>& Keys() const { return mKeys; }

 private:
  void UpdateAutomaticSlopes();
  std::vector<Key> mKeys;
};

class FbxAnimCurveNode : public FbxObject {
  FBX_OBJECT_CLASS(FbxAnimCurveNode, FbxObject)
  int AddChannel(const char* name, double value);
  int FindChannel(const char* name) const;
  unsigned int GetChannelsCount() const { return static_cast<unsigned int>(mChannels.size()); }
  const char* GetChannelName(int channel) const;
  double GetChannelValue(int channel, double fallback) const;
  void SetChannelValue(int channel, double value);
  FbxAnimCurve* GetCurve(int channel, int index = 0) const;
  int GetCurveCount(int channel) const { return GetCurve(channel) ? 1 : 0; }
  bool ConnectToChannel(FbxAnimCurve* curve, int channel);
  // The value of a channel at the time: its curve, else its value.
  double Evaluate(int channel, FbxTime time) const;

  void SetTarget(FbxObject* object, const char* property);
  FbxObject* GetTargetObject() const { return mTarget; }
  const char* GetTargetProperty() const { return mTargetProperty.c_str(); }
  void ForgetReference(FbxObject* object) override;

 private:
  struct Channel {
    std::string name;
    double value;
    FbxAnimCurve* curve;
  };
  std::vector<Channel> mChannels;
  FbxObject* mTarget = nullptr;
  std::string mTargetProperty;
};

class FbxAnimLayer : public FbxCollection {
  FBX_OBJECT_CLASS(FbxAnimLayer, FbxCollection)
  FbxPropertyT<FbxDouble> Weight{AddProperty<FbxDouble>("Weight", "Number", 100.0, true)};
};

class FbxAnimStack : public FbxCollection {
  FBX_OBJECT_CLASS(FbxAnimStack, FbxCollection)
  FbxTimeSpan GetLocalTimeSpan() const { return FbxTimeSpan(LocalStart.Get(), LocalStop.Get()); }
  void SetLocalTimeSpan(const FbxTimeSpan& span);
  FbxTimeSpan GetReferenceTimeSpan() const { return FbxTimeSpan(ReferenceStart.Get(), ReferenceStop.Get()); }
  void SetReferenceTimeSpan(const FbxTimeSpan& span);
  FbxPropertyT<FbxString> Description{AddProperty<FbxString>("Description", "KString", FbxString())};
  FbxPropertyT<FbxTime> LocalStart{AddProperty<FbxTime>("LocalStart", "KTime", FbxTime(0))};
  FbxPropertyT<FbxTime> LocalStop{AddProperty<FbxTime>("LocalStop", "KTime", FbxTime(0))};
  FbxPropertyT<FbxTime> ReferenceStart{AddProperty<FbxTime>("ReferenceStart", "KTime", FbxTime(0))};
  FbxPropertyT<FbxTime> ReferenceStop{AddProperty<FbxTime>("ReferenceStop", "KTime", FbxTime(0))};
};

class FbxAnimEvaluator {
 public:
  explicit FbxAnimEvaluator(FbxScene* scene) : mScene(scene) {}
  // The node's transform in the scene at the time with the current stack's curves:
  // T * Roff * Rp * Rpre * R * Rpost^-1 * Rp^-1 * Soff * Sp * S * Sp^-1 below its parent's,
  // pre- and post-rotation and the rotation order only while RotationActive is on.
  FbxAMatrix& GetNodeGlobalTransform(FbxNode* node, FbxTime time = FBXSDK_TIME_INFINITE,
                                     FbxNode::EPivotSet pivotSet = FbxNode::eSourcePivot, bool applyTarget = false,
                                     bool forceEval = false);
  FbxAMatrix& GetNodeLocalTransform(FbxNode* node, FbxTime time = FBXSDK_TIME_INFINITE,
                                    FbxNode::EPivotSet pivotSet = FbxNode::eSourcePivot, bool applyTarget = false,
                                    bool forceEval = false);
  // A property's value at the time (up to four components) through the current stack.
  FbxDouble4 EvaluateProperty(const FbxProperty& property, FbxTime time);

 private:
  FbxAMatrix Local(FbxNode* node, FbxTime time, FbxNode::EPivotSet pivotSet);
  FbxScene* mScene;
  FbxAMatrix mResult;
};
