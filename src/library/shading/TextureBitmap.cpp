/*
 * Turns an image file into a texture's colour function. LoadImage finds the file, converts grey
 * and RGB pixels to four channels and puts the result with its size into the level 2 attribute
 * group, after a document loads and when the file attribute changes. PrepareSampling then caches
 * the image pointer, the tone values and a 256-entry level table. SampleRaw reads just that cache,
 * so sampling must be prepared again after a load or a change of intensity or gamma. The size,
 * range and compressed-image queries read the group instead and need no preparation.
 */
#include "library/shading/TextureBitmap.h"

#include <cmath>
#include <cstring>
#include <new>

#include "library/core/Folders.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/gui/Dialog.h"
#include "library/image/Bitmap.h"
#include "library/image/BitmapDDS.h"

namespace QEL {

namespace {

constexpr Color kBlack{0.0, 0.0, 0.0, 1.0};
constexpr std::int32_t kImageFiles = 6;
constexpr double kLevelScale = 0.0039215686;

bool IsCompressedType(std::int32_t type) { return type == RGBA8DDS || type == RGBAFloatDDS; }
// Picks both the pixel size PrepareSampling demands, 16 bytes against 4, and the path SampleRaw
// takes, so a new float type has to be added here.
bool IsFloatType(std::int32_t type) { return type == RGBAFloat || type == RGBAFloatDDS; }

// The column and row of the bilinear taps at a pixel coordinate, the index truncated and kept
// in the image while the fraction is measured from the kept index.
struct Tap {
  std::int32_t index;
  std::int32_t next;
  double fraction;
};

// With size 4, x = 2.25 gives index 2, next 3, fraction 0.25. At x = 3.6 both taps are column 3,
// so the fraction has no effect and the edge pixel is held. x must not be NaN, which would reach
// the integer cast; SampleRaw tests for that first.
Tap TapAt(double x, std::int32_t size) {
  Tap tap;
  tap.index = x < 0.0 ? 0 : (x >= size - 1 ? size - 1 : static_cast<std::int32_t>(x));
  tap.next = tap.index + 1 < size ? tap.index + 1 : size - 1;
  tap.fraction = x - tap.index;
  return tap;
}

// The bitmap's own bilinear sample with clamped columns, for float images whose pixels sit
// beside a compressed payload, which the bitmap's sampler does not read.
Color SampleFloatPixels(const Bitmap& image, double u, double v) {
  const std::int32_t width = image.GetWidth(), height = image.GetHeight();
  double fx = width * u, fy = height * v;
  // Written as a negated range test so that NaN fails it too. The bound stays inside 32 bits,
  // since casting a larger value to int32 is undefined.
  if (!(fx > -2.0e9 && fx < 2.0e9)) fx = 0.0;
  if (!(fy > -2.0e9 && fy < 2.0e9)) fy = 0.0;
  const std::int32_t ix = static_cast<std::int32_t>(std::floor(fx)), iy = static_cast<std::int32_t>(std::floor(fy));
  std::int32_t x0, x1;
  if (ix < 0) {
    x0 = 0;
    x1 = width > 1 ? 1 : 0;
  } else {
    x0 = ix < width - 1 ? ix : width - 1;
    x1 = x0 + 1 < width - 1 ? x0 + 1 : width - 1;
  }
  const std::int32_t y0 = iy < 0 ? 0 : (iy > height - 1 ? height - 1 : iy);
  const std::int32_t y1 = y0 + 1 < height - 1 ? y0 + 1 : height - 1;
  const double tx = fx - std::floor(fx), ty = fy - std::floor(fy);
  const float* pixels = reinterpret_cast<const float*>(image.GetPixels());
  auto at = [pixels, width](std::int32_t x, std::int32_t y) {
    // Rows are packed without padding, four floats to a pixel. The 64-bit product matters for
    // large images: at 32768 x 16384 the float offset reaches 2^31.
    return pixels + 4 * (static_cast<std::int64_t>(y) * width + x);
  };
  const float *p00 = at(x0, y0), *p10 = at(x1, y0), *p01 = at(x0, y1), *p11 = at(x1, y1);
  const double a = (1 - tx) * (1 - ty), b = tx * (1 - ty), c = (1 - tx) * ty, d = tx * ty;
  return Color{a * p00[0] + b * p10[0] + c * p01[0] + d * p11[0], a * p00[1] + b * p10[1] + c * p01[1] + d * p11[1],
               a * p00[2] + b * p10[2] + c * p01[2] + d * p11[2], 1.0};
}

// A negative channel has no power, and a damaged gamma can make one infinite: either is black
// rather than a value the float bake would upload.
double Toned(double channel, double intensity, double inverseGamma) {
  // The exponent is 1 / gamma alone, without the 2.2 factor of BuildLevelTable: at intensity 1 and
  // gamma 2.2, 0.5 becomes about 0.73 here, while a byte image keeps its levels apart from
  // truncation.
  const double scaled = channel * intensity;
  const double toned = scaled > 0.0 ? std::pow(scaled, inverseGamma) : 0.0;
  return std::isfinite(toned) ? toned : 0.0;
}

Bitmap* LoadFrom(const String& path) { return path.GetLength() > 0 ? Bitmap::LoadFromFile(path) : nullptr; }

}  // namespace

bool TextureBitmap::BuildAttributeTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Texture Bitmap", kClassId);
  if (!own) return false;
  own->AddString(kFileId, String());
  own->AddFloat(kIntensityId, 1.0, 0.01, 100.0, 0.01, 0.01);
  own->AddFloat(kGammaId, 2.2, 0.1, 10.0, 0.01, 0.01);
  own->AddInt(kImageWidthId, 0, 0, 0);
  own->AddInt(kImageHeightId, 0, 0, 0);
  RegisterTemplate(own);
  return true;
}

// Tones all 256 byte levels once, so that SampleRaw needs a lookup instead of a pow per channel.
// At gamma 2.2 the exponent is 1; with intensity 1, entry 255 is 255 * 255 / 255.1 = 254.9,
// truncated to 254. With intensity 2, entry 128 comes to 1.004, is clamped to 1 and stored as 255.
void TextureBitmap::BuildLevelTable(std::uint8_t* table, double intensity, double inverseGamma) {
  for (std::int32_t i = 0; i < 256; ++i) {
    const double level = std::pow(i / 255.1 * intensity, inverseGamma * 2.2);
    // NaN from a damaged intensity or gamma reads as 0.
    const double clamped = level > 0.0 ? (level < 1.0 ? level : 1.0) : 0.0;
    table[i] = static_cast<std::uint8_t>(255 * clamped);
  }
}

// Keeps what follows the last separator of either kind: "C:\maps/wood.png" gives "wood.png". A
// path without separators comes back whole, one ending in a separator gives an empty string.
String TextureBitmap::FileNameOf(const String& path) {
  std::int32_t start = 0;
  for (std::int32_t i = 0; i < path.GetLength(); ++i) {
    if (path[i] == u'\\' || path[i] == u'/') start = i + 1;
  }
  return path.Mid(start, path.GetLength() - start);
}

// Consumes its argument: a converted image is deleted, even when the new bitmap cannot be made and
// null is returned, so callers may go on only with the result. Other types come back as the same
// pointer, including those sampling cannot read, which PrepareSampling sorts out.
Bitmap* TextureBitmap::ToSampledType(Bitmap* image) {
  if (!image) return nullptr;
  const std::int32_t type = image->GetType();
  if (type != Grey8 && type != GreyFloat && type != RGB8 && type != RGBFloat) return image;
  const bool floats = type == GreyFloat || type == RGBFloat;
  Bitmap* converted = Bitmap::CreateNew(floats ? RGBAFloat : RGBA8, image->GetWidth(), image->GetHeight());
  if (converted) {
    for (std::int32_t y = 0; y < image->GetHeight(); ++y) {
      for (std::int32_t x = 0; x < image->GetWidth(); ++x) {
        Color c;
        image->GetPixel(c, PointInt{x, y});
        // Grey is taken from the red channel and spread to the other two.
        if (type == Grey8 || type == GreyFloat) c.green = c.blue = c.red;
        c.alpha = 1.0;
        converted->SetPixel(PointInt{x, y}, c);
      }
    }
  }
  delete image;
  return converted;
}

bool TextureBitmap::Init() {
  if (!InitTextureGroup(*this, kClassId)) return false;
  ApplyTexturePresets(*this, kClassId, u"TextureBitmap");
  DataContainer* group = GetLevel2Attributes();
  // The template has no entry for the loaded image, so it starts here as null. It is kept
  // non-persistent because OnLoaded reads the file again from its stored path; each SetBitmap on
  // this id is followed by the same flag.
  group->SetBitmap(kLoadedImageId, nullptr);
  group->SetPersistent(kLoadedImageId, false);
  return true;
}

Bitmap* TextureBitmap::GetLoadedImage() const {
  const DataContainer* group = GetLevel2Attributes();
  return group ? group->GetBitmap(kLoadedImageId) : nullptr;
}

// The pixel-size test at the end protects SampleRaw, which indexes by 4 bytes or 4 floats per
// pixel and would run past a smaller buffer. Without a group, intensity is 0 and the inverse gamma
// infinite, which makes the whole table 0.
void TextureBitmap::PrepareSampling() {
  Texture::PrepareSampling();
  const DataContainer* group = GetLevel2Attributes();
  image = GetLoadedImage();
  intensity = group ? group->GetFloat64(kIntensityId) : 0.0;
  const double gamma = group ? group->GetFloat64(kGammaId) : 0.0;
  inverseGamma = 1.0 / gamma;
  BuildLevelTable(levels, intensity, inverseGamma);
  // An image without pixels or of a type sampling cannot read is no image.
  if (image && (!image->GetPixels() || image->GetWidth() < 1 || image->GetHeight() < 1 ||
                Bitmap::GetBytesPerPixel(image->GetType()) != (IsFloatType(image->GetType()) ? 16 : 4))) {
    image = nullptr;
  }
}

// Drops just the cached pointer; the bitmap stays in the group. SampleRaw answers black until
// sampling is prepared again.
void TextureBitmap::ReleaseSampling() {
  image = nullptr;
  Texture::ReleaseSampling();
}

Color TextureBitmap::SampleRaw(double u, double v, double) {
  if (!image) return kBlack;
  if (IsFloatType(image->GetType())) {
    Color c;
    if (image->GetType() == RGBAFloat) {
      image->Sample(c, PointFloat{u, v}, 2);
    } else {
      c = SampleFloatPixels(*image, u, v);
    }
    // Float pixels are toned after blending, whereas the byte path below looks up each tap's level
    // first and blends the toned values.
    return Color{Toned(c.red, intensity, inverseGamma), Toned(c.green, intensity, inverseGamma),
                 Toned(c.blue, intensity, inverseGamma), 1.0};
  }
  const std::int32_t width = image->GetWidth(), height = image->GetHeight();
  // No half-pixel shift: with width 4, u = 0.625 gives x = 2.5, midway between columns 2 and 3.
  const double x = width * u, y = height * v;
  if (!std::isfinite(x) || !std::isfinite(y)) return kBlack;
  const Tap column = TapAt(x, width), row = TapAt(y, height);
  const std::uint8_t* pixels = image->GetPixels();
  auto word = [pixels, width](std::int32_t px, std::int32_t py) {
    std::uint32_t value;
    std::memcpy(&value, pixels + 4 * (static_cast<std::int64_t>(py) * width + px), 4);
    return value;
  };
  const std::uint32_t p00 = word(column.index, row.index), p10 = word(column.next, row.index);
  const std::uint32_t p01 = word(column.index, row.next), p11 = word(column.next, row.next);
  const double fx = column.fraction, fy = row.fraction;
  // The weights sum to 1: fractions 0.25 and 0.5 give 0.375, 0.125, 0.375 and 0.125.
  const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
  auto channel = [&](std::int32_t shift) {
    auto level = [this, shift](std::uint32_t pixel) { return levels[(pixel >> shift) & 0xFF] * kLevelScale; };
    return level(p00) * w00 + level(p10) * w10 + level(p01) * w01 + level(p11) * w11;
  };
  // Red sits in bits 16 to 23 of the pixel word, green in 8 to 15, blue in 0 to 7. The stored
  // alpha is ignored and the result is opaque.
  return Color{channel(16), channel(8), channel(0), 1.0};
}

bool TextureBitmap::IsHighDynamicRange() const {
  const Bitmap* loaded = GetLoadedImage();
  // Narrower than IsFloatType: a float image with a compressed payload answers false. GreyFloat
  // and RGBFloat files count, since LoadImage has made them RGBAFloat.
  return loaded && loaded->GetType() == RGBAFloat;
}

SizeInt TextureBitmap::GetNativeSize() const {
  const Bitmap* loaded = GetLoadedImage();
  return loaded ? SizeInt{loaded->GetWidth(), loaded->GetHeight()} : SizeInt{0, 0};
}

const Bitmap* TextureBitmap::GetCompressedImage() const {
  const Bitmap* loaded = GetLoadedImage();
  return loaded && IsCompressedType(loaded->GetType()) && loaded->GetDDS() ? loaded : nullptr;
}

// Clears size and image before searching, so a failed load leaves 0 x 0 and no image, while the
// path and any new name stay. The first hit wins: the path as given, then relative to the
// document's folder, the current folder, the search folders and last the resources.
bool TextureBitmap::LoadImage(String path, bool rename) {
  DataContainer* group = GetLevel2Attributes();
  if (!group) return false;
  group->SetInt32(kImageWidthId, 0);
  group->SetInt32(kImageHeightId, 0);
  group->SetBitmap(kLoadedImageId, nullptr);
  group->SetPersistent(kLoadedImageId, false);
  group->SetString(kFileId, path);
  const String fileName = FileNameOf(path);
  if (rename) SetName(String(u"Bitmap \"") + fileName + String(u"\""));

  Bitmap* loaded = LoadFrom(path);
  const Document* document = GetDocument();
  const String scene = document ? document->GetFilePath() : String();
  if (!loaded && scene.GetLength() > 0) {
    loaded = LoadFrom(String::ResolveRelativePath(String::GetPathFolder(String::NormalizePath(scene, false)), path));
  }
  if (!loaded) loaded = LoadFrom(String::ResolveRelativePath(GetCurrentFolder(), path));
  const ProgramServices& services = Services();
  for (std::int32_t i = 0; !loaded && i < services.GetSearchFolderCount(); ++i) {
    const String folder = services.GetSearchFolder(i);
    // Search folders are tried with the bare file name: for "maps\wood.png" just "wood.png" is
    // looked up in each.
    if (folder.GetLength() > 0) loaded = LoadFrom(String::ResolveRelativePath(folder, fileName));
  }
  if (!loaded) loaded = Bitmap::LoadFromResources(path);
  loaded = ToSampledType(loaded);
  if (!loaded) return false;
  group->SetInt32(kImageWidthId, loaded->GetWidth());
  group->SetInt32(kImageHeightId, loaded->GetHeight());
  group->SetBitmap(kLoadedImageId, loaded);
  group->SetPersistent(kLoadedImageId, false);
  return true;
}

void TextureBitmap::OnLoaded() {
  Texture::OnLoaded();
  const DataContainer* group = GetLevel2Attributes();
  // The stored name is kept, and the result is ignored: a missing file leaves a texture that
  // samples black.
  LoadImage(group ? group->GetString(kFileId) : String(), false);
}

void TextureBitmap::OnAttributesChanged(std::int32_t attributeId) {
  if (attributeId == kFileId) {
    const DataContainer* group = GetLevel2Attributes();
    // Loads before the base handler runs, so that it finds the new image and size in the group.
    // The updates below follow a change of any attribute, not just the file.
    LoadImage(group ? group->GetString(kFileId) : String(), true);
  }
  Texture::OnAttributesChanged(attributeId);
  UpdateDocument();
  SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, 0);
  SendMessage(MESSAGE_UI_MANAGER_NODES_UPDATE, 0);
  SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
}

bool TextureBitmap::IsAttributeEnabled(std::int32_t attributeId) {
  if (attributeId == kResolutionId || attributeId == kIntensityId || attributeId == kGammaId) {
    // A compressed image is baked unchanged, so resolution, intensity and gamma could not affect
    // the baked image.
    return GetCompressedImage() == nullptr;
  }
  return Texture::IsAttributeEnabled(attributeId);
}

Dialog* TextureBitmap::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  BuildNamePanel(*dialog, parent);
  BuildPreviewPanel(*dialog, parent);
  // The rows below pass only attribute ids, so the container and template are set before they are
  // added.
  dialog->SetData(GetLevel2Attributes(), FindTemplate(), kClassId);
  Control* group = dialog->AddGroup(parent, kGroupId, Dialog::kGroupOuter);
  dialog->AddEdit(group, kFileId, Dialog::kEditOpenFile, kImageFiles, true, false);
  dialog->AddEdit(group, kIntensityId, Dialog::kEditNumeric, 0, true, false);
  dialog->AddEdit(group, kGammaId, Dialog::kEditNumeric, 0, true, false);
  dialog->AddSeparator(group, kSeparatorId);
  // Width and height are results that LoadImage writes, unlike the three inputs above.
  dialog->AddEdit(group, kImageWidthId, Dialog::kEditNumeric, 0, true, true);
  dialog->AddEdit(group, kImageHeightId, Dialog::kEditNumeric, 0, true, true);
  return dialog;
}

}  // namespace QEL
