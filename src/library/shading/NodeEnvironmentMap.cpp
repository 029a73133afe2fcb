/*
 * Turns an image file into a latitude-longitude image and answers lookups, baked copies and
 * harmonics from it. LoadImage runs the whole path: decode, copy to RGBA, resample, store in the
 * attribute group, then project with neutral settings. The group owns the bitmap, while the
 * members hold a borrowed pointer and the settings last read. BeginSampling fills those members,
 * so it has to run before SampleLatLong and again after a setting changes. BakeLatLong and
 * ComputeHarmonics read the group themselves, so a new intensity needs no reload.
 */
#include "library/shading/NodeEnvironmentMap.h"

#include <cmath>
#include <cstring>
#include <new>

#include "library/core/Array.h"
#include "library/core/Assert.h"
#include "library/core/ClassIds.h"
#include "library/core/JobScheduler.h"
#include "library/core/ProgramServices.h"
#include "library/core/Timer.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/Preset.h"
#include "library/gui/Dialog.h"
#include "library/image/Bitmap.h"

namespace QEL {

namespace {

const Color kOpaqueBlack{0.0, 0.0, 0.0, 1.0};

// Block-compressed float counts as float too, so values above 1 survive the copy to RGBA instead
// of being cut to 8 bits.
bool IsFloatType(std::int32_t type) {
  return type == GreyFloat || type == RGBFloat || type == RGBAFloat || type == RGBAFloatDDS;
}

// Every file becomes 8-bit or float RGBA before it is converted, so that grey, RGB and
// block-compressed files give colour maps the renderer reads; null without pixels.
Bitmap* ColourImageOf(const Bitmap& file) {
  const std::int32_t type = file.GetType();
  const std::int32_t w = file.GetWidth(), h = file.GetHeight();
  if (!file.GetPixels() || w < 1 || h < 1) return nullptr;
  Bitmap* colour = Bitmap::CreateNew(IsFloatType(type) ? RGBAFloat : RGBA8, w, h);
  if (!colour) return nullptr;
  // A raw copy is right only because the source pixels already have the target's layout. The size
  // is computed in size_t: 16384 by 8192 pixels at 16 bytes each is 2^31 bytes, one more than a
  // 32-bit int holds.
  if (type == RGBA8DDS || type == RGBAFloatDDS || type == colour->GetType()) {
    // The block-compressed types keep their decoded pixels in the RGBA layouts.
    std::memcpy(colour->GetPixels(), file.GetPixels(),
                static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * Bitmap::GetBytesPerPixel(colour->GetType()));
    return colour;
  }
  const bool grey = type == Grey8 || type == GreyFloat;
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      Color c;
      file.GetPixel(c, PointInt{x, y});
      // A grey image carries its value in red, so red is spread over all three channels and alpha
      // becomes opaque.
      if (grey) c = Color{c.red, c.red, c.red, 1.0};
      colour->SetPixel(PointInt{x, y}, c);
    }
  }
  return colour;
}

// One job is shared by all row bands. The source is only read and each band writes its own rows,
// so no lock is needed. The job sits on the caller's stack, so the bands must finish before
// ConvertToLatLong returns.
struct ConversionJob {
  const Bitmap* source;
  Bitmap* target;
  std::int32_t layout;
  std::int32_t faceSize;
  std::int32_t width;
  std::int32_t height;
};

void ConvertRows(void* parameters, std::int32_t firstRow, std::int32_t endRow, std::int32_t) {
  const auto& job = *static_cast<const ConversionJob*>(parameters);
  for (std::int32_t i = firstRow; i < endRow; ++i) {
    for (std::int32_t j = 0; j < job.width; ++j) {
      // The coordinate is that of the pixel's left and top edge, not its centre: column 512 of
      // 1024 gives u = 0.5, and u never reaches 1.
      const PointFloat uv{static_cast<double>(j) / job.width, static_cast<double>(i) / job.height};
      PointFloat at = uv;
      // A source that is already latitude-longitude is read at the same coordinate, which makes
      // this a plain resize. Other layouts go through a direction: target pixel to direction,
      // direction to a place in the file.
      if (job.layout != NodeEnvironment::kLatLong) {
        at = NodeEnvironment::LayoutFromDirection(
            job.layout, NodeEnvironment::DirectionFromLayout(NodeEnvironment::kLatLong, uv), job.faceSize);
      }
      Color c;
      job.source->Sample(c, at, 0);
      job.target->SetPixel(PointInt{j, i}, c);
    }
  }
}

// Edge of one cube face in pixels. A vertical cross is four faces high, so 768 by 1024 gives 256.
// Integer division makes a cross under four pixels 0, which callers reject for cube layouts; for
// the other layouts 0 just means there are no faces.
std::int32_t FaceSizeOf(std::int32_t layout, std::int32_t w, std::int32_t h) {
  switch (layout) {
    case NodeEnvironment::kVerticalCross: return h / 4;
    case NodeEnvironment::kHorizontalCross: return w / 4;
    case NodeEnvironment::kVerticalStrip: return w;
    case NodeEnvironment::kHorizontalStrip: return h;
    default: return 0;
  }
}

// Relies on the four cube layouts having consecutive values. A new layout placed between them
// would be treated as a cube.
bool IsCubeLayout(std::int32_t layout) { return layout >= NodeEnvironment::kVerticalCross && layout <= NodeEnvironment::kHorizontalStrip; }

String Seconds(const Timer& timer) { return String::FromDouble(timer.GetSeconds(), -1, 2); }

}  // namespace

BaseClass* NodeEnvironmentMap::NewObject() { return new (std::nothrow) NodeEnvironmentMap; }

// The defaults here are repeated as fallbacks in BeginSampling and BakeLatLong, so change them
// together. Gamma starts at 0.1 because it is used as a divisor.
bool NodeEnvironmentMap::BuildAttributeTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Environment Map", kMapClassId);
  if (!own) return false;
  own->AddString(kFileNameId, String());
  own->AddInt(kFileLayoutId, kLatLong, 0, 4);
  own->AddFloat(kMapIntensityId, 1.0, 0.01, 100.0, 0.01, 0.01);
  own->AddFloat(kMapGammaId, 2.2, 0.1, 10.0, 0.01, 0.01);
  own->AddInt(kFileWidthId, 0, 0, 0);
  own->AddInt(kFileHeightId, 0, 0, 0);
  RegisterTemplate(own);
  return true;
}

AttributeTemplate* NodeEnvironmentMap::GetTemplate() { return FindTemplate(kMapClassId); }

// The exact class id is what makes the static_cast valid. An object with another id gives null,
// even if its class derives from this one.
NodeEnvironmentMap* NodeEnvironmentMap::FromObject(BaseClass* object) {
  return object && object->GetClassId() == kMapClassId ? static_cast<NodeEnvironmentMap*>(object) : nullptr;
}

NodeEnvironmentMap* NodeEnvironmentMap::Create(Document* document) {
  return FromObject(CreateOfClass(document, kMapClassId));
}

NodeEnvironmentMap::NodeEnvironmentMap() : NodeEnvironment(kMapClassId) {}

String NodeEnvironmentMap::GetClassName() const { return u"NodeEnvironmentMap"; }
std::int32_t NodeEnvironmentMap::GetClassIdMask() const { return 0xFFFF; }
std::int32_t NodeEnvironmentMap::GetClassLevel() const { return ClassLevel::Third; }
std::int32_t NodeEnvironmentMap::GetIconId() const { return kIconId; }

// The map's attributes live in the tree slot of the same level that GetClassLevel reports. Null
// when there is no tree or Init could not place the group.
DataContainer* NodeEnvironmentMap::MapGroup() const {
  DataContainer* tree = GetAttributeTree();
  return tree ? tree->GetContainer(ClassLevel::Third) : nullptr;
}

// The pointer is borrowed from the group: do not delete it, and do not keep it across LoadImage,
// which replaces the bitmap.
Bitmap* NodeEnvironmentMap::GetLatLongImage() const {
  const DataContainer* group = MapGroup();
  return group ? group->GetBitmap(kLatLongImageId) : nullptr;
}

CustomDataSphericalHarmonics* NodeEnvironmentMap::GetImageHarmonics() const {
  const DataContainer* group = MapGroup();
  return group ? dynamic_cast<CustomDataSphericalHarmonics*>(group->GetCustomData(kImageHarmonicsId)) : nullptr;
}

// The base goes first because it supplies the attribute tree used below. A group that cannot be
// made or placed still counts as success: loading then does nothing, and sampling falls back to
// black and default settings.
bool NodeEnvironmentMap::Init() {
  if (!NodeEnvironment::Init()) return false;
  AttributeTemplate* own = GetTemplate();
  DataContainer* group = own ? own->CreateContainer() : new (std::nothrow) DataContainer(String(), kMapClassId);
  if (!group || !GetAttributeTree()->SetContainer(ClassLevel::Third, group)) return true;
  ApplyClassPresets(kMapClassId, u"Environment Map", own, group);
  // Set after the presets, so the image starts empty whatever a preset contains. It is not saved
  // with the document, since OnDocumentLoaded rebuilds it from the file name.
  group->SetBitmap(kLatLongImageId, nullptr);
  group->SetPersistent(kLatLongImageId, false);
  group->SetCustomData(kImageHarmonicsId, new (std::nothrow) CustomDataSphericalHarmonics);
  return true;
}

void NodeEnvironmentMap::OnDocumentLoaded(std::int32_t value) {
  NodeEnvironment::OnDocumentLoaded(value);
  const DataContainer* group = MapGroup();
  LoadImage(group ? group->GetString(kFileNameId) : String());
}

void NodeEnvironmentMap::OnAttributesChanged(std::int32_t attributeId) {
  // Only the file and its layout change the stored pixels. Intensity and gamma are applied when
  // the image is read, so they skip the costly reload. The base handler runs last and finds the
  // new image in place.
  if (attributeId == kFileNameId || attributeId == kFileLayoutId) {
    const DataContainer* group = MapGroup();
    LoadImage(group ? group->GetString(kFileNameId) : String());
  }
  NodeEnvironment::OnAttributesChanged(attributeId);
}

// Rounds an estimated panorama width to a power of two, kept between 128 and 8192. A 768 by 1024
// vertical cross gives 2 * 768 = 1536, which is not above 1536 and so becomes 1024. The estimate
// is 64-bit so that multiplying a large size cannot overflow. An unknown layout gets the smallest
// width.
std::int32_t NodeEnvironmentMap::GetLatLongWidth(std::int32_t fileLayout, std::int32_t width, std::int32_t height) {
  std::int64_t a = 0;
  switch (fileLayout) {
    case kMirrorBall:
    case kAngular:
    case kLatLong: a = width; break;
    case kVerticalCross: a = 2LL * width; break;
    case kHorizontalCross: a = 2LL * height; break;
    case kVerticalStrip: a = 4LL * width; break;
    case kHorizontalStrip: a = 4LL * height; break;
    default: return 128;
  }
  if (a > 6112) return 8192;
  if (a > 3072) return 4096;
  if (a > 1536) return 2048;
  if (a > 768) return 1024;
  if (a > 384) return 512;
  if (a > 192) return 256;
  return 128;
}

Bitmap* NodeEnvironmentMap::ConvertToLatLong(const Bitmap& file, std::int32_t fileLayout, std::int32_t width,
                                             JobScheduler* scheduler) {
  const std::int32_t faceSize = FaceSizeOf(fileLayout, file.GetWidth(), file.GetHeight());
  // A width below 2 would give a height of zero, because the height is width / 2.
  if ((IsCubeLayout(fileLayout) && faceSize < 1) || width < 2) return nullptr;
  Bitmap* converted = Bitmap::CreateNew(file.GetType(), width, width / 2);
  if (!converted) return nullptr;
  ConversionJob job{&file, converted, fileLayout, faceSize, width, width / 2};
  if (scheduler) {
    scheduler->RunRowBands(width, width / 2, ConvertRows, &job);
  } else {
    ConvertRows(&job, 0, width / 2, width);
  }
  return converted;
}

void NodeEnvironmentMap::LoadImage(const String& fileName) {
  DataContainer* group = MapGroup();
  if (!group) return;
  // The cached pointer is dropped before the group lets go of the bitmap it points to. Clearing
  // the image and sizes up front also means that every failure below leaves the empty state.
  image = nullptr;
  group->SetBitmap(kLatLongImageId, nullptr);
  group->SetPersistent(kLatLongImageId, false);
  group->SetInt32(kFileWidthId, 0);
  group->SetInt32(kFileHeightId, 0);
  Timer load, process;
  load.Start();
  Bitmap* file = fileName.IsEmpty() ? nullptr : Bitmap::LoadFromFile(fileName);
  // The name is tried as a file on disk first and as a resource only when that fails.
  if (!file && !fileName.IsEmpty()) file = Bitmap::LoadFromResources(fileName);
  load.Stop();
  process.Start();
  auto* projection = new (std::nothrow) CustomDataSphericalHarmonics;
  Bitmap* colour = file ? ColourImageOf(*file) : nullptr;
  // The size is noted before the decoded file is deleted. The RGBA copy has its own pixels, so the
  // file is no longer needed.
  const std::int32_t w = file ? file->GetWidth() : 0, h = file ? file->GetHeight() : 0;
  delete file;
  const std::int32_t fileLayout = group->GetInt32(kFileLayoutId);
  const std::int32_t faceSize = FaceSizeOf(fileLayout, w, h);
  // A cross or strip too small for one pixel per face holds no environment.
  if (colour && IsCubeLayout(fileLayout) && faceSize < 1) {
    delete colour;
    colour = nullptr;
  }
  if (colour) {
    const std::int32_t width = GetLatLongWidth(fileLayout, w, h);
    Bitmap* converted = colour;
    // A 2048 by 1024 panorama already fits and is stored as it is; 2000 by 1000 is resampled to
    // 2048 by 1024. Either the copy itself goes to the group or it is deleted after conversion,
    // never both.
    if (fileLayout != kLatLong || w != width || h != width / 2) {
      converted = ConvertToLatLong(*colour, fileLayout, width, Services().GetJobScheduler());
      delete colour;
    }
    if (converted) {
      group->SetBitmap(kLatLongImageId, converted);
      group->SetPersistent(kLatLongImageId, false);
      group->SetInt32(kFileWidthId, w);
      group->SetInt32(kFileHeightId, h);
      // Has to follow SetBitmap, because it takes the image from the group, and precede the
      // projection, which samples through this object.
      BeginSampling();
      // The image's own projection, unscaled and whatever the switch says: the switch and
      // the intensities act in ComputeHarmonics.
      DataContainer settings(String(), kMapClassId);
      settings.SetBool(kComputeId, true);
      settings.SetFloat64(kIntensityId, 1.0);
      Array<Vector> sums;
      if (projection) ComputeEnvironmentSH(*projection, sums, &settings, *this, false);
      EndSampling();
    }
  }
  // After a failed load the harmonics are zero, so the scene is not lit by an image that
  // is gone.
  group->SetCustomData(kImageHarmonicsId, projection);
  process.Stop();
  DebugOutput(String(u" --- Environment Map Loading ---\n"), false);
  DebugOutput(String(u" Load:    ") + Seconds(load) + String(u"\n"), false);
  DebugOutput(String(u" Process: ") + Seconds(process) + String(u"\n"), false);
  DebugOutput(String(u"\n"), false);
}

void NodeEnvironmentMap::LimitMapSize(std::int32_t& sizeIndex) {
  const Bitmap* loaded = GetLatLongImage();
  // The limit matches widths of 128 << index: a 1024 image gives 3, so a requested 5 drops to 3
  // and a requested 1 stays. Without an image the limit is 2, or 512.
  std::int32_t limit = 2;
  if (loaded) {
    const std::int32_t w = loaded->GetWidth();
    limit = w >= 8192 ? 6 : w >= 4096 ? 5 : w >= 2048 ? 4 : w >= 1024 ? 3 : w >= 512 ? 2 : w >= 256 ? 1 : 0;
  }
  if (limit < sizeIndex) sizeIndex = limit;
}

void NodeEnvironmentMap::BeginSampling() {
  const DataContainer* group = MapGroup();
  image = GetLatLongImage();
  layout = group ? group->GetInt32(kFileLayoutId) : kLatLong;
  intensity = group ? group->GetFloat64(kMapIntensityId) : 1.0;
  gamma = group ? group->GetFloat64(kMapGammaId) : 2.2;
  // Values that would spoil every sample are replaced by the defaults: an infinite or NaN
  // intensity, and a gamma that is not finite or not positive.
  if (!std::isfinite(intensity)) intensity = 1.0;
  if (!std::isfinite(gamma) || gamma <= 0.0) gamma = 2.2;
  // An existing chain is reused, so repeated calls are cheap. A newly loaded bitmap has no levels
  // yet and gets its own.
  if (!image || image->GetMipLevels().GetCount() > 0) return;
  const Bitmap* level = image;
  // Each level is made from the one before until a side reaches 1: 2048 by 1024 gets ten levels,
  // the last 2 by 1. A level that cannot be added is still ours to delete, and the shorter chain
  // stays in use.
  while (level->GetWidth() > 1 && level->GetHeight() > 1) {
    Bitmap* half = level->CreateHalfSize();
    if (!half || !image->GetMipLevels().Add(half)) {
      delete half;
      break;
    }
    level = half;
  }
}

Color NodeEnvironmentMap::SampleLatLong(double u, double v, double du, double dv, bool raw) {
  if (!image) return kOpaqueBlack;
  Color c;
  // Raw lookups skip mip levels, intensity and gamma, so the footprint du, dv has no effect on
  // them.
  if (raw) return image->Sample(c, PointFloat{u, v}, 2);
  image->SampleMipMapped(c, PointFloat{u, v}, PointFloat{du, dv});
  // Intensity is applied before gamma, and alpha is left alone. With intensity 2 and gamma 2, a
  // channel of 0.125 becomes 0.25 and then 0.5.
  double* channels[] = {&c.red, &c.green, &c.blue};
  for (double* channel : channels) {
    *channel *= intensity;
    if (gamma != 1.0) *channel = std::pow(*channel, 1.0 / gamma);
  }
  return c;
}

Bitmap* NodeEnvironmentMap::BakeLatLong(std::int32_t width, std::int32_t height, bool adjust) {
  if (width < 1 || height < 1) return nullptr;
  // Falls back to the group's image, so baking also works before BeginSampling has run.
  const Bitmap* source = image ? image : GetLatLongImage();
  Bitmap* result = nullptr;
  if (!source) {
    result = Bitmap::CreateNew(RGBA8, width, height);
    if (result) result->DrawFill(PointInt{0, 0}, PointInt{width, height}, kOpaqueBlack);
    return result;
  }
  const std::int32_t e = source->GetWidth();
  if (width == e) {
    result = source->Clone();
  } else if (width > e) {
    result = source->Resample(width, height, true);
  } else {
    // Halving stops at the first width not above the one asked for: 2048 with 600 wanted goes to
    // 1024, then 512. The height argument plays no part here, so the image keeps its own
    // proportions.
    result = source->CreateHalfSize();
    while (result && result->GetWidth() > width) {
      Bitmap* half = result->CreateHalfSize();
      delete result;
      result = half;
    }
  }
  if (result && adjust) {
    const DataContainer* group = MapGroup();
    double x = group ? group->GetFloat64(kMapIntensityId) : 1.0;
    double g = group ? group->GetFloat64(kMapGammaId) : 2.2;
    if (!std::isfinite(x)) x = 1.0;
    if (!std::isfinite(g) || g <= 0.0) g = 2.2;
    // The two formats take different exponents. At gamma 2.2 the float image gets 1 / 2.2, about
    // 0.45, while the 8-bit image gets 2.2 / 2.2 = 1 and is left untouched at intensity 1.
    if (result->GetType() == RGBAFloat) {
      result->ApplyExposureGammaFloat(x, 1.0 / g);
    } else if (x != 1.0 || 2.2 / g != 1.0) {
      // The 8-bit table rounds every value down a step: the neutral settings leave the bytes alone.
      result->ApplyExposureGamma(x, 2.2 / g);
    }
  }
  return result;
}

void NodeEnvironmentMap::ComputeHarmonics() {
  DataContainer* group = WritableGroup();
  if (!group) return;
  const DataContainer* own = MapGroup();
  double scale = 0.0;
  if (GetComputeHarmonics()) {
    const double x = own ? own->GetFloat64(kMapIntensityId) : 1.0;
    scale = x * GetIntensity();
  }
  // Scaling happens on a fresh copy, because scaling the stored projection would compound: two
  // calls at intensity 2 would give 4. A map intensity of 2 with a base intensity of 0.5 scales by
  // 1. A product that is not finite counts as zero.
  auto* copy = new (std::nothrow) CustomDataSphericalHarmonics;
  if (!copy) return;
  if (const CustomDataSphericalHarmonics* projection = GetImageHarmonics()) copy->CopyFrom(*projection);
  copy->Scale(std::isfinite(scale) ? scale : 0.0);
  group->SetCustomData(kHarmonicsId, copy);
}

Dialog* NodeEnvironmentMap::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NodeEnvironment::BuildDialog(window, parent);
  if (!dialog) return nullptr;
  // The data is switched after the base has built its controls, so the ids added below refer to
  // the map's own group and template.
  dialog->SetData(MapGroup(), GetTemplate(), kMapClassId);
  Control* group = dialog->AddGroup(parent, kMapGroupId, Dialog::kGroupOuter);
  dialog->AddEdit(group, kFileNameId, Dialog::kEditOpenFile, 7, false, false);
  dialog->AddCombo(group, kFileLayoutId);
  dialog->AddEdit(group, kMapIntensityId, Dialog::kEditNumeric, 0, true, false);
  dialog->AddEdit(group, kMapGammaId, Dialog::kEditNumeric, 0, true, false);
  dialog->AddSeparator(group, kMapSeparatorId);
  dialog->AddEdit(group, kFileWidthId, Dialog::kEditNumeric, 0, true, true);
  dialog->AddEdit(group, kFileHeightId, Dialog::kEditNumeric, 0, true, true);
  return dialog;
}

}  // namespace QEL
