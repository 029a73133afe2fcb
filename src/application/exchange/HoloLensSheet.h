#pragma once
// The preview sheet of the HoloLens environment presets: its three kinds (the scene under
// the preset environments and four lighting variants, and two grids of material
// variations), the frames with curved corners drawn around each tile, the grid background,
// and the look of every tile. Pure drawing and arithmetic: the window renders the tiles.
#include <cstdint>

#include "library/core/Color.h"
#include "library/core/Rect.h"
#include "library/core/String.h"

namespace QEL {

class Bitmap;

struct SheetKind {
  static constexpr std::int32_t kWidth = 4096;
  static constexpr std::int32_t kHeight = 3104;
  static constexpr std::int32_t kTileLeft = 92;
  static constexpr std::int32_t kTileGap = 128;

  Color border;
  Color background;
  std::int32_t tileSize = 0;
  std::int32_t rows = 0;
  std::int32_t columns = 0;

  // Kinds 0 to 2; any other value is kind 0.
  static SheetKind Of(std::int32_t kind);
  std::int32_t GetPitch() const { return tileSize + kTileGap; }
};

// What one tile changes in the sample scene before it is rendered.
struct TileLook {
  Color diffuse{1.0, 1.0, 1.0, 1.0};
  double reflectanceIntensity = 0.25;
  double reflectanceBlurriness = 80.0;
  double fresnelStrength = 0.7;
  // Kind 0 only: the three lights, their colours and the environment's part.
  bool lightsVisible = false;
  bool setsLightColors = false;
  Color lightColors[3];
  double diffuseEnvironment = 1.3;
  // The preset the environment loads for the tile; null keeps the one loaded.
  const char16_t* preset = nullptr;

  static TileLook Of(std::int32_t kind, std::int32_t row, std::int32_t column, std::int32_t columns);
};

// A quarter disc of 32 x 32 values: 1 the 8-pixel border band, 2 the interior, 0 outside.
struct CornerMask {
  static constexpr std::int32_t kSize = 32;
  CornerMask();
  std::int32_t values[kSize][kSize];
};

// The eight preset files, in the order the sheet of kind 0 uses them.
constexpr std::int32_t kPresetCount = 8;
extern const char16_t* const kPresetNames[kPresetCount];
// Where the preset files are read from; beside the program unless set.
String GetPresetsFolder();
void SetPresetsFolder(String folder);

// The rectangle runs from its left-top corner up to, not including, its right-bottom one;
// pixels outside the bitmap are left alone.
void DrawCornerFrame(Bitmap& bitmap, const CornerMask& mask, const RectInt& rect, const Color& border,
                     const Color& fill, bool filled);
// 6 border pixels at the top and left, 5 at the bottom and right.
void DrawFrame(Bitmap& bitmap, const RectInt& rect, const Color& border, const Color& fill, bool filled);
// The sheet's background: filled, framed and ruled every 24 pixels, the rules clipped to it.
Bitmap* CreateSheetBackground(const SheetKind& kind, const CornerMask& mask);
// Draws the frames of the tile and the tile itself (when there is one).
void DrawTile(Bitmap& sheet, const SheetKind& kind, const CornerMask& mask, std::int32_t row, std::int32_t column,
              const Bitmap* tile);

// The environment data file of an image: its extension replaced by "data", or ".data"
// appended to a name without one.
String GetEnvironmentDataPath(const String& imagePath);

}  // namespace QEL
