#pragma once
// A simulated headset for tests: while one is attached, ovr_Create opens a session on it, the eye poses
// follow a script of head poses, swap-chain and mirror textures are real textures of the caller's
// device, and submitted frames and recenter requests are recorded.
#include <vector>

#include "platform/hmd/OVR.h"

namespace OVRSimulation {

struct HeadPose {
  ovrPosef pose;
  double sampleTime;
};

struct SubmittedFrame {
  long long frameIndex;
  ovrLayerEyeFov layer;
  // The swap-chain index each eye had committed when the frame went in.
  int committedIndex[ovrEye_Count];
};

// A fixed description ("Simulated Headset", firmware 1.23, 2160 x 1200), symmetric eye fields of view and
// eyes 64 mm apart, on the renderer layer's first adapter.
ovrHmdDesc DefaultDescription();
void Attach(const ovrHmdDesc& description);
void Detach();
bool IsAttached();

// Poses are used in order, one per ovr_GetEyePoses; the last one stays once the script runs out.
void QueueHeadPose(const HeadPose& pose);
// The next ovr_GetSessionStatus asks to recenter, once.
void RequestRecenter();

std::vector<SubmittedFrame> Submitted();
std::vector<long long> PoseFrameIndices();
int RecenterCount();
ovrTrackingOrigin TrackingOrigin();
// Live swap chains and mirror textures, so that tests see everything destroyed.
int LiveTextureObjects();

}  // namespace OVRSimulation
