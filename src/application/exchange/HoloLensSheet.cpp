/*
 * Computes and draws the preview sheet that shows a grid of rendered tiles. SheetKind gives
 * colours and grid sizes, and TileLook gives the scene settings for each tile.
 * CreateSheetBackground makes the ruled sheet first, and DrawTile then puts frames and image on
 * it, both using one CornerMask for the rounded frames. The only shared state is the presets
 * folder, which stays empty until it is set.
 */
#include "application/exchange/HoloLensSheet.h"

#include <algorithm>
#include <cmath>

#include "library/core/Folders.h"
#include "library/image/Bitmap.h"

namespace QEL {

namespace {

constexpr std::int32_t kRuleStep = 24;
constexpr std::int32_t kRuleFirst = 34;
constexpr std::int32_t kRuleWidth = 2;
constexpr std::int32_t kRuleStart = 10;
constexpr std::int32_t kFrameBorder = 6;
constexpr std::int32_t kLastMaskIndex = CornerMask::kSize - 1;

// Empty means the default folder beside the program.
String presetsFolder;

Color Bytes(double red, double green, double blue) { return Color{red / 255.0, green / 255.0, blue / 255.0, 1.0}; }

// The index into the mask of a position along an edge of the given length.
std::int32_t MaskIndex(std::int32_t position, std::int32_t length) {
  // Folds a position of any length onto the 32 mask entries: the near end counts up, the far end
  // counts down and the middle stays at 31. For a length of 100, position 5 gives 5, 50 gives 31
  // and 95 gives 5, so one corner serves all four.
  if (position <= kLastMaskIndex) return position;
  if (position >= length - kLastMaskIndex) return length - position;
  return kLastMaskIndex;
}

void FillClipped(Bitmap& bitmap, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                 const Color& colour) {
  // A rectangle wholly outside the bitmap ends up with its start at or past its end, so the loops
  // draw nothing.
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, bitmap.GetWidth());
  bottom = std::min(bottom, bitmap.GetHeight());
  for (std::int32_t y = top; y < bottom; ++y)
    for (std::int32_t x = left; x < right; ++x) bitmap.SetPixel(PointInt{x, y}, colour);
}

struct PresetVariant {
  const char16_t* preset;
  double diffuseEnvironment;
};

// Tiles 5 to 11 of kind 0.
constexpr PresetVariant kPresetVariants[] = {
    {u"GravelPlaza.hdr", 1.0},        {u"TopangaForest.hdr", 1.7},  {u"BarcelonaRooftop.hdr", 1.7},
    {u"MalibuOverlook.hdr", 1.2},     {u"MonValleyDirtRoad.hdr", 1.5}, {u"ArchesPineTree.hdr", 1.5},
    {u"MilkyWay.hdr", 7.0},
};

}  // namespace

// The first name has no row in kPresetVariants; the other seven stand in the same order as there.
const char16_t* const kPresetNames[kPresetCount] = {
    u"NewportLoft.hdr",    u"GravelPlaza.hdr",       u"TopangaForest.hdr",  u"BarcelonaRooftop.hdr",
    u"MalibuOverlook.hdr", u"MonValleyDirtRoad.hdr", u"ArchesPineTree.hdr", u"MilkyWay.hdr"};

// The default ends in a slash, while a folder that was set is returned exactly as given.
String GetPresetsFolder() { return presetsFolder.IsEmpty() ? GetProgramFolder() + u"presets/" : presetsFolder; }

void SetPresetsFolder(String folder) { presetsFolder = static_cast<String&&>(folder); }

SheetKind SheetKind::Of(std::int32_t kind) {
  switch (kind) {
    // The grids cover the same area: 8 columns of 376 + 128 and 4 columns of 880 + 128 both make
    // 4032 pixels, and 6 and 3 rows both make 3024.
    case 1: return SheetKind{Color{0.1, 0.9, 0.3, 1.0}, Color{0.0, 0.3, 0.1, 1.0}, 376, 6, 8};
    case 2: return SheetKind{Color{0.1, 0.3, 0.9, 1.0}, Color{0.0, 0.1, 0.3, 1.0}, 376, 6, 8};
    default: return SheetKind{Color{0.9, 0.1, 0.1, 1.0}, Color{0.3, 0.0, 0.0, 1.0}, 880, 3, 4};
  }
}

TileLook TileLook::Of(std::int32_t kind, std::int32_t row, std::int32_t column, std::int32_t columns) {
  TileLook look;
  // Tiles are numbered row by row; with 4 columns, row 1, column 2 is tile 6.
  const std::int32_t j = row * columns + column;
  if (kind == 1) {
    // Intensity runs from 0 to 1 over the eight columns. Rows work in pairs: blurriness alternates
    // between 0 and 70, and the whole-number division row / 2 gives strengths of 0, 0.4 and 0.8.
    look.reflectanceIntensity = column / 7.0;
    look.reflectanceBlurriness = row % 2 == 1 ? 70.0 : 0.0;
    look.fresnelStrength = (row / 2) * 0.4;
    return look;
  }
  if (kind == 2) {
    ColorHSV hsv;
    // Hue moves by 15 degrees per tile, so 24 tiles complete the circle. The next 24 repeat it at
    // half saturation: tile 30 gives 450 - 360 = 90 degrees.
    hsv.hue = static_cast<float>(j <= 23 ? j * 15 : j * 15 - 360);
    hsv.saturation = j <= 23 ? 1.0f : 0.5f;
    hsv.value = 1.0f;
    look.diffuse.SetFromHSV(hsv);
    look.diffuse.alpha = 1.0;
    return look;
  }
  look.lightsVisible = j <= 3;
  // Replaces the member's default of 1.3, so tiles 0 and 2, which set no value of their own, get
  // no light from the environment.
  look.diffuseEnvironment = 0.0;
  switch (j) {
    case 0:
    case 1: {
      const Color grey = j == 0 ? Bytes(240, 240, 240) : Bytes(168, 168, 168);
      look.setsLightColors = true;
      for (Color& light : look.lightColors) light = grey;
      if (j == 1) look.diffuseEnvironment = 0.7;
      break;
    }
    case 2:
      look.setsLightColors = true;
      look.lightColors[0] = Bytes(255, 220, 160);
      look.lightColors[1] = Bytes(140, 220, 255);
      look.lightColors[2] = Color{1.0, 1.0, 1.0, 1.0};
      break;
    case 3:
      look.setsLightColors = true;
      look.lightColors[0] = Color{0.7, 154 / 255.0, 112 / 255.0, 1.0};
      look.lightColors[1] = Color{98 / 255.0, 154 / 255.0, 0.7, 1.0};
      look.lightColors[2] = Color{0.7, 0.7, 0.7, 1.0};
      look.diffuseEnvironment = 0.7;
      break;
    case 4:
      look.diffuseEnvironment = 2.0;
      break;
    default:
      // The range matches the seven rows of kPresetVariants; any later tile keeps the environment
      // already loaded.
      if (j >= 5 && j <= 11) {
        look.preset = kPresetVariants[j - 5].preset;
        look.diffuseEnvironment = kPresetVariants[j - 5].diffuseEnvironment;
      }
      break;
  }
  return look;
}

CornerMask::CornerMask() {
  for (std::int32_t r = 0; r < kSize; ++r) {
    for (std::int32_t c = 0; c < kSize; ++c) {
      // Distances are measured from the point just past the last entry. In row 31, columns 0 to 2
      // are outside, 3 to 10 are border and from 11 on is interior, which gives the 8-pixel band.
      const double u = kSize - r, v = kSize - c;
      const double d = std::sqrt(u * u + v * v);
      values[r][c] = d < 22.0 ? 2 : (d < 30.0 ? 1 : 0);
    }
  }
}

void DrawCornerFrame(Bitmap& bitmap, const CornerMask& mask, const RectInt& rect, const Color& border,
                     const Color& fill, bool filled) {
  const std::int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  // Clipping happens in the frame's own coordinates, so a cut-off frame still reads the right mask
  // entries. With rect.left at -10, x starts at 10.
  const std::int32_t firstY = std::max(0, -rect.top), lastY = std::min(height, bitmap.GetHeight() - rect.top);
  const std::int32_t firstX = std::max(0, -rect.left), lastX = std::min(width, bitmap.GetWidth() - rect.left);
  for (std::int32_t y = firstY; y < lastY; ++y) {
    const std::int32_t row = MaskIndex(y, height);
    for (std::int32_t x = firstX; x < lastX; ++x) {
      // Mask value 0 is not drawn, so what lies behind the rounded corners stays visible.
      const std::int32_t value = mask.values[row][MaskIndex(x, width)];
      if (value == 1) {
        bitmap.SetPixel(PointInt{rect.left + x, rect.top + y}, border);
      } else if (value == 2 && filled) {
        bitmap.SetPixel(PointInt{rect.left + x, rect.top + y}, fill);
      }
    }
  }
}

void DrawFrame(Bitmap& bitmap, const RectInt& rect, const Color& border, const Color& fill, bool filled) {
  const std::int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  const std::int32_t firstY = std::max(0, -rect.top), lastY = std::min(height, bitmap.GetHeight() - rect.top);
  const std::int32_t firstX = std::max(0, -rect.left), lastX = std::min(width, bitmap.GetWidth() - rect.left);
  for (std::int32_t y = firstY; y < lastY; ++y) {
    // The second test is strict: at a height of 100 it takes rows 95 to 99, while the first takes
    // rows 0 to 5.
    const bool edgeRow = y < kFrameBorder || y > height - kFrameBorder;
    for (std::int32_t x = firstX; x < lastX; ++x) {
      const bool isBorder = edgeRow || x < kFrameBorder || x > width - kFrameBorder;
      if (isBorder) {
        bitmap.SetPixel(PointInt{rect.left + x, rect.top + y}, border);
      } else if (filled) {
        bitmap.SetPixel(PointInt{rect.left + x, rect.top + y}, fill);
      }
    }
  }
}

// The caller owns the new bitmap; null when it cannot be made.
Bitmap* CreateSheetBackground(const SheetKind& kind, const CornerMask& mask) {
  Bitmap* sheet = Bitmap::CreateNew(RGBA8, SheetKind::kWidth, SheetKind::kHeight);
  if (!sheet) return nullptr;
  FillClipped(*sheet, 0, 0, SheetKind::kWidth, SheetKind::kHeight, kind.background);
  // Drawn unfilled because the whole sheet already has the background colour.
  DrawCornerFrame(*sheet, mask, RectInt{0, 0, SheetKind::kWidth, SheetKind::kHeight}, kind.border, kind.background,
                  false);
  // Rules run at 34, 58, 82 and so on. They start on the frame's last border column, 10, and end
  // just before its right band begins at width - 10, so they meet the frame without a gap.
  for (std::int32_t y = kRuleFirst; y < SheetKind::kHeight; y += kRuleStep) {
    FillClipped(*sheet, kRuleStart, y, SheetKind::kWidth - kRuleStart, y + kRuleWidth, kind.border);
  }
  for (std::int32_t x = kRuleFirst; x < SheetKind::kWidth; x += kRuleStep) {
    FillClipped(*sheet, x, kRuleStart, x + kRuleWidth, SheetKind::kHeight - kRuleStart, kind.border);
  }
  return sheet;
}

void DrawTile(Bitmap& sheet, const SheetKind& kind, const CornerMask& mask, std::int32_t row, std::int32_t column,
              const Bitmap* tile) {
  const std::int32_t t = kind.tileSize;
  // For kind 0, row 1, column 2, x is 92 + 2 * 1008 = 2108 and y is 1008, so the image goes to
  // 2112, 1112.
  const std::int32_t x = SheetKind::kTileLeft + column * kind.GetPitch(), y = row * kind.GetPitch();
  // The outer frame is filled to cover the rules behind the tile, so it must be drawn before the
  // inner frame and the image.
  DrawCornerFrame(sheet, mask, RectInt{x - 32, y + 68, x + t + 40, y + t + 140}, kind.border, kind.background, true);
  DrawFrame(sheet, RectInt{x, y + 100, x + t + 12, y + t + 112}, kind.border, kind.background, false);
  if (tile) sheet.DrawBitmap(PointInt{x + 4, y + 104}, *tile, 1.0, 1.0);
}

String GetEnvironmentDataPath(const String& imagePath) {
  const String folder = String::GetPathFolder(imagePath);
  const String name = String::GetPathFileName(imagePath);
  // Turns sky.hdr, sky and sky. alike into sky.data. The test for a final dot separates a name
  // without an extension from one with an empty extension, whose dot must go. The empty name is
  // tested first because it has no last character.
  const String extension = String::GetPathExtension(name);
  const String stem = extension.IsEmpty() && (name.IsEmpty() || name[name.GetLength() - 1] != u'.')
                          ? name
                          : name.Mid(0, name.GetLength() - extension.GetLength() - 1);
  return folder + stem + u".data";
}

}  // namespace QEL
