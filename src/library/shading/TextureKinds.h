#pragma once
// The eight concrete texture classes, for the code that makes or registers all of them.
#include "library/shading/TextureBitmap.h"
#include "library/shading/TextureChecker.h"
#include "library/shading/TextureColorMap.h"
#include "library/shading/TextureNoise.h"
#include "library/shading/TextureRamp.h"
#include "library/shading/TextureTile.h"
#include "library/shading/TextureWaves.h"
