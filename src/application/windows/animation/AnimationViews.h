#pragma once
// The curve editor and the timeline of the animation window, which share the window's view
// centre and scale.
#include "application/windows/animation/ControlAnimationTimeline.h"
#include "application/windows/animation/ControlAnimationView.h"
