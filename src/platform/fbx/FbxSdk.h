#pragma once
// The whole FBX SDK subset, for the code that reads and writes FBX files.
#include "platform/fbx/FbxAnimation.h"
#include "platform/fbx/FbxIO.h"
#include "platform/fbx/FbxMath.h"
#include "platform/fbx/FbxObject.h"
#include "platform/fbx/FbxScene.h"
