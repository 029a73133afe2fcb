/*
 * Provides what textures share: their attributes, filtered sampling, baking into bitmaps and the
 * check of linked inputs. PrepareSampling copies the filter attributes into a plain struct, and
 * Sample then works from that copy down through the filter and the coordinate wrapping to
 * SampleRaw, whose colour here is black. Changes raise a flag that Evaluate turns into a bake
 * state; Bake samples the texture into new bitmaps and hands them to its caller. The copy has to
 * be refreshed before sampling whenever the attributes change. The random and Halton tables behind
 * the filter are shared by all textures and filled by the first one constructed.
 */
#include "library/shading/Texture.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "library/core/ClassIds.h"
#include "library/core/Timer.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/Link.h"
#include "library/data/Preset.h"
#include "library/gui/Dialog.h"
#include "library/gui/WindowPlaceholder.h"
#include "library/gui/WindowServices.h"
#include "library/image/Bitmap.h"
#include "platform/win32/Threads.h"

namespace QEL {

namespace {

constexpr std::int32_t kBenchmarkSamples = 1000000;
constexpr Color kBlack{0.0, 0.0, 0.0, 1.0};

// One set for the whole process, reached through Tables(); the flag tells whether InitSampleTables
// has run.
struct SampleTables {
  Vector halton[Texture::kTableSize];
  Vector offsets[Texture::kTableSize];
  bool filled = false;
};

SampleTables& Tables() {
  // Being local to the function, the tables are built on first use, so a texture made during
  // static initialisation finds them ready.
  static SampleTables tables;
  return tables;
}

// Treats a missing group, a missing value and a value of another kind alike, as null, so the typed
// getters are not called on the wrong kind.
const Data* ValueOfKind(const DataContainer* group, std::int32_t id, std::int32_t kind) {
  const Data* value = group ? group->Find(id) : nullptr;
  return value && value->GetKind() == kind ? value : nullptr;
}

// The fallback of 0 is handled further on: a sample count of 0 means one plain sample, and a bake
// width of 0 is replaced by the computed size.
std::int32_t IntOf(const DataContainer* group, std::int32_t id) {
  const Data* value = ValueOfKind(group, id, DataKindInt32);
  return value ? value->GetInt32() : 0;
}

double Wrapped(double x) {
  const double wrapped = x - std::floor(x);
  // For a tiny negative x such as -1e-20 the subtraction rounds to exactly 1, which is outside the
  // range 0 to just under 1 that SampleRaw is given.
  return wrapped >= 1.0 ? 0.0 : wrapped;
}

// Within the unit cell of the centre unless the filter may cross the seam.
double Footprint(double centre, double offset, bool across) {
  const double x = centre + offset;
  if (across) return x;
  // A centre of 0.99 with an offset of 0.02 is held just under 1 instead of showing the colour at
  // 0.01 from the opposite edge. The upper bound is the double below the next whole number,
  // because the whole number itself would wrap to 0.
  const double cell = std::floor(centre);
  return std::clamp(x, cell, std::nextafter(cell + 1.0, cell));
}

// The 8-bit bake keeps channels in range; a NaN reads as 0.
double Unit(double value) { return value > 0.0 ? (value < 1.0 ? value : 1.0) : 0.0; }

// Adding a half rounds to the nearest step: 0.5 becomes 128, and 1 becomes 255 after the fraction
// is cut.
std::uint8_t ByteOf(double channel) { return static_cast<std::uint8_t>(static_cast<std::int32_t>(Unit(channel) * 255 + 0.5)); }

// Chains of inputs longer than this are refused, so that sampling never nests deeper.
constexpr std::int32_t kMaximumInputDepth = 32;
// The values visited in one walk; a scene beyond it is refused rather than walked further.
constexpr std::int32_t kMaximumWalk = 4096;

// Passed by reference through the whole recursion, so the count limits the walk in total and not
// per branch.
struct InputWalk {
  Document* document;
  const BaseClass* origin;
  std::int32_t visited = 0;
};

bool ReachesOrigin(InputWalk& walk, const DataContainer* group, std::int32_t depth);

// Whether a value (a link, a container or an array of them) leads to the origin.
bool ValueReachesOrigin(InputWalk& walk, const Data* value, std::int32_t depth) {
  // Running out of budget answers true, which callers read as a refusal. Nothing remembers the
  // values already seen, so an input reached along two paths counts twice.
  if (++walk.visited > kMaximumWalk) return true;
  switch (value->GetKind()) {
    case DataKindLink: {
      const Link* link = value->GetLink();
      BaseClass* target = link ? link->GetTarget(walk.document) : nullptr;
      // A broken link or a link to something other than a texture cannot close a loop of textures,
      // so it is passed over.
      if (!target || !IsClassIdOfKind(target->GetClassId(), Texture::kClassId, Texture::kClassIdMask)) return false;
      // The first input is walked at depth 1, so a chain may hold 32 inputs, and a link from the
      // last of them to yet another texture is refused.
      if (target == walk.origin || depth >= kMaximumInputDepth) return true;
      return ReachesOrigin(walk, target->GetLevel2Attributes(), depth + 1);
    }
    // Containers and arrays belong to the same texture, so they do not add to the depth; the count
    // of visited values bounds their nesting.
    case DataKindContainer: return ReachesOrigin(walk, value->GetContainer(), depth);
    case DataKindArray: {
      const ArrayPtr<Data>* items = value->GetArray();
      for (std::int32_t i = 0; items && i < items->GetCount(); ++i) {
        if ((*items)[i] && ValueReachesOrigin(walk, (*items)[i], depth)) return true;
      }
      return false;
    }
    default: return false;
  }
}

bool ReachesOrigin(InputWalk& walk, const DataContainer* group, std::int32_t depth) {
  if (!group) return false;
  Array<Data*> values;
  // Every value of the group is examined, whatever its id, so a class with more inputs needs no
  // change here.
  group->Collect(values);
  for (std::int32_t i = 0; i < values.GetCount(); ++i) {
    if (values[i] && ValueReachesOrigin(walk, values[i], depth)) return true;
  }
  return false;
}

std::int32_t PowerOfTwoNear(std::int32_t size) {
  // Rounds the exponent rather than the size, so the switch comes at about 1.41 times a power of
  // two: 600 becomes 512, while 725 becomes 1024.
  const double exponent = std::floor(std::log2(static_cast<double>(size)) + 0.5);
  // The exponent is limited before it is raised, which keeps the conversion to an integer in
  // range; the clamp then gives 16 to 8192.
  return std::clamp(static_cast<std::int32_t>(std::exp2(std::min(exponent, 14.0))), 16, 8192);
}

}  // namespace

BaseClass* Texture::NewObject() { return new (std::nothrow) Texture; }

// Registers the template that GetTemplate later looks up by class id; Init builds each texture's
// group from it. False when memory runs out.
bool Texture::BuildAttributeTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Texture", kClassId);
  if (!own) return false;
  own->AddAnimatedInt(u"Filter Type", kFilterTypeId, kFilterBox, 0, 4);
  own->AddAnimatedFloat(u"Filter Size", kFilterSizeId, 0.002, 0.0, 0.1, 0.001, 0.001);
  own->AddAnimatedInt(u"Filter Samples", kFilterSamplesId, 9, 1, 256);
  own->AddAnimatedBool(u"Filter Across U", kFilterAcrossUId, false);
  own->AddAnimatedBool(u"Filter Across V", kFilterAcrossVId, false);
  own->AddAnimatedBool(u"Filter Across W", kFilterAcrossWId, false);
  // Resolution is a code for BakeSizeOf: 0 follows the native size, and 1 to 10 pick a square. The
  // width and height beneath it are results that UpdateBakeSize writes.
  own->AddInt(kResolutionId, 0, 0, 10);
  own->AddInt(kBakeWidthId, 512, 16, 8192);
  own->AddInt(kBakeHeightId, 512, 16, 8192);
  RegisterTemplate(own);
  return true;
}

AttributeTemplate* Texture::GetTemplate() { return FindTemplate(kClassId); }

Texture* Texture::FromObject(BaseClass* object) {
  // The mask lets ids of derived texture classes through, which makes the static cast valid. A
  // null object gives null.
  return object && IsClassIdOfKind(object->GetClassId(), kClassId, kClassIdMask) ? static_cast<Texture*>(object)
                                                                                 : nullptr;
}

SizeInt Texture::BakeSizeOf(std::int32_t resolution, SizeInt native) {
  if (resolution >= 1 && resolution <= 10) {
    // Code 1 gives 16, code 6 gives 512 and code 10 gives 8192.
    const std::int32_t side = 1 << (resolution + 3);
    return SizeInt{side, side};
  }
  // A native size of 600 by 800 bakes at 512 by 1024, each side being rounded by itself. Without a
  // usable native size, or with an unknown code, the result is 512 by 512.
  if (resolution == 0 && native.cx >= 1 && native.cy >= 1) {
    return SizeInt{PowerOfTwoNear(native.cx), PowerOfTwoNear(native.cy)};
  }
  return SizeInt{512, 512};
}

Texture::Texture() { InitSampleTables(); }

Texture::~Texture() {
  // The image pointer is set when a bitmap arrives while there is no attribute group, and the
  // texture then owns it; otherwise it is null or left from that time.
  ReleaseD3DResources(resourceId);
  delete image;
}

String Texture::GetClassName() const { return u"Texture"; }
std::int32_t Texture::GetClassId() const { return kClassId; }
std::int32_t Texture::GetClassIdMask() const { return kClassIdMask; }
std::int32_t Texture::GetClassLevel() const { return ClassLevel::First; }
std::int32_t Texture::GetIconId() const { return kIconId; }

bool Texture::Init() {
  if (!BaseClass::Init()) return false;
  AttributeTemplate* own = GetTemplate();
  // Without a registered template the texture still gets an empty group, and the readers above
  // fall back to 0 and false.
  DataContainer* group = own ? own->CreateContainer() : new (std::nothrow) DataContainer(String(), kClassId);
  if (!group || !GetAttributeTree()->SetContainer(ClassLevel::First, group)) return false;
  ApplyClassPresets(kClassId, u"Texture", own, group);
  group->SetBitmap(kThumbnailId, Bitmap::CreateNew(RGBA8, kThumbnailSize, kThumbnailSize));
  group->SetBitmap(kPreviewId, Bitmap::CreateNew(RGBA8, kPreviewSize, kPreviewSize));
  group->SetBitmap(kImageBitmapId, Bitmap::CreateNew(RGBA8, 512, 512));
  // The preview and the full image can be produced again by a bake, so they are marked as not
  // persistent; the thumbnail is left as it was created.
  group->SetPersistent(kPreviewId, false);
  group->SetPersistent(kImageBitmapId, false);
  group->SetInt32(kBakeStateId, kBakeNew);
  return true;
}

void Texture::OnAttributesRestored(std::int32_t) { SetChangeFlags(kChangeFlag); }
void Texture::OnTimeChanged() { SetChangeFlags(kChangeFlag); }

void Texture::OnDependencyChanged(std::int32_t changeFlags) {
  // Passes on a texture change from something this texture depends on, so a change deep in a chain
  // marks the textures above it. Other flags are ignored.
  if (changeFlags & kChangeFlag) SetChangeFlags(kChangeFlag);
}

void Texture::OnAttributesChanged(std::int32_t) {
  // The stored size is brought up to date before the change is announced, so whoever reacts to it
  // finds width and height matching the resolution.
  UpdateBakeSize();
  SetChangeFlags(kChangeFlag);
  Document* document = GetDocument();
  if (ClassLibrary* library = document ? document->GetClassLibrary() : nullptr) library->Update();
}

void Texture::Evaluate(std::int32_t pass) {
  // Acts in pass 2 alone and only after a change. Clearing the flag makes one change yield one new
  // bake state, however often the pass returns.
  if (pass != 2 || !HasChangeFlags(kChangeFlag)) return;
  ClearChangeFlags();
  UpdateBakeSize();
  if (DataContainer* group = GetAttributes()) group->SetInt32(kBakeStateId, kBakeChanged);
}

void Texture::CacheValues() { PrepareSampling(); }

void Texture::OnControlCommand(std::int32_t attributeId, std::int32_t argument) {
  if (attributeId == kBenchmarkButtonId) {
    RunSamplingBenchmark();
    return;
  }
  BaseClass::OnControlCommand(attributeId, argument);
}

bool Texture::EnterEvaluation() {
  // A refused call leaves the counter alone, so LeaveEvaluation belongs only after a true result;
  // an extra call would unbalance the depth that Sample tests.
  if (depth > kMaximumDepth) return false;
  ++depth;
  return true;
}

void Texture::LeaveEvaluation() { --depth; }

void Texture::UpdateBakeSize() {
  DataContainer* group = GetAttributes();
  if (!group) return;
  // Bake repeats this calculation for stored sizes that are out of range, so both places must
  // follow the same rule.
  const SizeInt size = BakeSizeOf(IntOf(group, kResolutionId), GetNativeSize());
  group->SetInt32(kBakeWidthId, size.cx);
  group->SetInt32(kBakeHeightId, size.cy);
}

void Texture::SetResourcesDirty(bool dirty) { SetD3DResourcesDirty(resourceId, dirty); }

// Mirrors the digits of i behind the point, in base 2 for x and base 3 for y, which spreads the
// points evenly for any count. For i = 5, binary 101 gives x = 0.5 + 0.125 = 0.625, and ternary 12
// gives y = 2/3 + 1/9, about 0.778.
Vector Texture::GetHaltonPoint(std::int32_t i) {
  Vector point;
  double weight = 0.5;
  for (std::int32_t k = i; k > 0; k >>= 1, weight *= 0.5) point.x += (k & 1) * weight;
  const double third = 0.3333333333333333;
  weight = third;
  for (std::int32_t k = i; k > 0; k /= 3, weight *= third) point.y += (k % 3) * weight;
  return point;
}

Vector Texture::GetRandomOffset(std::int32_t) {
  Vector offset;
  // The draws are made in the order z, y, x; another order would hand the same numbers to other
  // axes. The index plays no part, so a table entry depends on the draws before it.
  offset.z = CrtRand() / 32767.0;
  offset.y = CrtRand() / 32767.0;
  offset.x = CrtRand() / 32767.0;
  return offset;
}

void Texture::InitSampleTables() {
  SampleTables& tables = Tables();
  // Later textures leave the tables alone, so the jitter pattern stays the same for the rest of
  // the run.
  if (tables.filled) return;
  for (std::int32_t i = 0; i < kTableSize; ++i) {
    tables.halton[i] = GetHaltonPoint(i);
    tables.offsets[i] = GetRandomOffset(i);
  }
  tables.filled = true;
}

const Vector& Texture::GetTableHalton(std::int32_t i) { return Tables().halton[std::clamp(i, 0, kTableSize - 1)]; }
const Vector& Texture::GetTableOffset(std::int32_t i) { return Tables().offsets[std::clamp(i, 0, kTableSize - 1)]; }

// Filters at the outermost evaluation alone. If nested textures filtered too, the costs would
// multiply: 9 samples on each of two levels are already 81.
Color Texture::Sample(double u, double v, bool filtered) {
  if (depth <= 1 && filtered && filter.type != kFilterNone) {
    return SampleFiltered(u, v, filter.type, filter.size, filter.samples, filter.acrossU, filter.acrossV);
  }
  return SamplePlain(u, v);
}

Color Texture::Sample3D(double u, double v, double w, bool filtered) {
  // Needs no test for the unfiltered type, because SampleFiltered3D falls back to a plain sample
  // for types it does not know.
  if (depth <= 1 && filtered) return SampleFiltered3D(u, v, w, filter);
  return SamplePlain3D(u, v, w);
}

Color Texture::SamplePlain(double u, double v) {
  // Infinity minus its own floor is NaN, so such coordinates are answered here and SampleRaw sees
  // finite ones.
  if (!std::isfinite(u) || !std::isfinite(v)) return kBlack;
  // A two-dimensional lookup takes the middle of the third axis; SampleFiltered uses the same 0.5,
  // so both read the same slice.
  return SampleRaw(Wrapped(u), Wrapped(v), 0.5);
}

Color Texture::SamplePlain3D(double u, double v, double w) {
  if (!std::isfinite(u) || !std::isfinite(v) || !std::isfinite(w)) return kBlack;
  return SampleRaw(Wrapped(u), Wrapped(v), Wrapped(w));
}

Color Texture::SampleFiltered(double u, double v, std::int32_t type, double size, std::int32_t samples,
                              bool acrossU, bool acrossV) {
  TextureFilter footprint;
  footprint.type = type;
  footprint.size = size;
  footprint.samples = samples;
  footprint.acrossU = acrossU;
  footprint.acrossV = acrossV;
  footprint.acrossW = true;
  return SampleFiltered3D(u, v, 0.5, footprint);
}

// Averages samples around the point in a square or disc as wide as the filter size, spread in u
// and v while w stays fixed. Each sample goes through SamplePlain3D, so it wraps and cannot start
// another filter on this texture.
Color Texture::SampleFiltered3D(double u, double v, double w, const TextureFilter& f) {
  if (!std::isfinite(u) || !std::isfinite(v) || !std::isfinite(w)) return kBlack;
  // The count may not exceed the tables, since jitter reads one offset per sample. A size that is
  // not finite counts as 0.
  const std::int32_t count = std::clamp(f.samples, 1, kTableSize);
  const double size = std::isfinite(f.size) ? std::clamp(f.size, 0.0, 1.0) : 0.0;
  if (f.type < kFilterBox || f.type > kFilterDisc || count == 1 || size == 0.0) return SamplePlain3D(u, v, w);
  const SampleTables& tables = Tables();
  Color sum{0.0, 0.0, 0.0, 0.0};
  double total = 0.0;
  for (std::int32_t i = 0; i < count; ++i) {
    // Halton points from 1, so that no two samples of the footprint coincide.
    const Vector& h = tables.halton[(i + 1) % kTableSize];
    // Centres the points on 0, so they reach half the filter size either way. The first sample has
    // h = (0.5, 0.333), giving s = 0 and t = -0.167.
    double s = h.x - 0.5, t = h.y - 0.5, weight = 1.0;
    if (f.type == kFilterTent) {
      // The weight falls from 1 at the centre to 0 at the edges; the first sample gets 1 * 0.667.
      weight = (1.0 - 2.0 * std::fabs(s)) * (1.0 - 2.0 * std::fabs(t));
    } else if (f.type == kFilterJitter) {
      const Vector& o = tables.offsets[i];
      // The shift shrinks with the count, so it breaks up the regular pattern without moving
      // points far: with 9 samples it is at most 1/18 of the size.
      s += (o.x - 0.5) / count;
      t += (o.y - 0.5) / count;
    } else if (f.type == kFilterDisc) {
      // The square root keeps the density even over the disc; without it the samples would crowd
      // at the centre.
      const double radius = 0.5 * std::sqrt(h.x), angle = 2.0 * 3.14159265358979323846 * h.y;
      s = radius * std::cos(angle);
      t = radius * std::sin(angle);
    }
    const Color c = SamplePlain3D(Footprint(u, s * size, f.acrossU), Footprint(v, t * size, f.acrossV), w);
    sum.red += c.red * weight;
    sum.green += c.green * weight;
    sum.blue += c.blue * weight;
    sum.alpha += c.alpha * weight;
    total += weight;
  }
  // Tent weights can be 0, so an empty total falls back to a single sample instead of dividing by
  // zero.
  if (!(total > 0.0)) return SamplePlain3D(u, v, w);
  // Dividing by the summed weights leaves an even colour unchanged, whatever the type or the
  // count.
  return Color{sum.red / total, sum.green / total, sum.blue / total, sum.alpha / total};
}

// Takes a snapshot so that sampling need not search the attributes at every call. Missing values
// become 0 or false, and a size of 0 leads to plain sampling.
void Texture::PrepareSampling() {
  const DataContainer* group = GetAttributes();
  auto flag = [group](std::int32_t id) {
    const Data* value = ValueOfKind(group, id, DataKindBool);
    return value && value->GetBool();
  };
  const Data* size = ValueOfKind(group, kFilterSizeId, DataKindFloat64);
  filter.type = IntOf(group, kFilterTypeId);
  filter.size = size ? size->GetFloat64() : 0.0;
  filter.samples = IntOf(group, kFilterSamplesId);
  filter.acrossU = flag(kFilterAcrossUId);
  filter.acrossV = flag(kFilterAcrossVId);
  filter.acrossW = flag(kFilterAcrossWId);
}

Color Texture::SampleRaw(double, double, double) { return kBlack; }

Color Texture::SamplePreview(double u, double v, std::int32_t repeatU, std::int32_t repeatV) {
  // Previews are flat, and textures reporting another sample space show black in them.
  if (GetSampleSpace() != 1) return kBlack;
  // Repeats carry the coordinates past 1, and the wrapping in SamplePlain turns that into tiles.
  return Sample(repeatU * u, repeatV * v, true);
}

double Texture::MeasureSampling(std::int32_t count) {
  Timer timer;
  timer.Start();
  for (std::int32_t i = 0; i < count; ++i) {
    // The random coordinates are drawn inside the timed loop, so their cost is part of the result.
    const double u = CrtRand() / 32767.0;
    const double v = CrtRand() / 32767.0;
    Sample(u, v, true);
  }
  timer.Stop();
  return timer.GetSeconds();
}

void Texture::RunSamplingBenchmark() {
  // The benchmark runs outside a normal evaluation, so it prepares the filter itself and releases
  // it before reporting.
  PrepareSampling();
  const double seconds = MeasureSampling(kBenchmarkSamples);
  ReleaseSampling();
  new (std::nothrow) WindowPlaceholder(nullptr, String(u"Sampling time: ") + String::FromDouble(seconds, 1, 2));
}

bool Texture::IsSelected() {
  Document* document = GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  return library && library->IsSelected(ClassLibrary::kSelectionTextures, this);
}

// Fills the bitmap row by row. False means it was stopped, with the rows so far already written,
// so the caller should discard the target.
bool Texture::BakeInto(Bitmap& target, bool preview, TextureBakeStop stop, void* context) {
  const std::int32_t width = target.GetWidth(), height = target.GetHeight();
  const bool bytes = target.GetType() == RGBA8;
  const bool floats = target.GetType() == RGBAFloat;
  // Rows are written in place, as the pixel setter lays them out, since the setter's
  // per-pixel bookkeeping would cost more than a trivial colour function.
  std::uint8_t* pixels = target.GetPixels();
  for (std::int32_t y = 0; y < height; ++y) {
    // Samples at the pixel's edge, not its centre: four columns read 0, 0.25, 0.5 and 0.75. The
    // coordinate stays under 1, so the last column does not repeat the first.
    const double v = static_cast<double>(y) / height;
    for (std::int32_t x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width;
      const Color c = preview ? SamplePreview(u, v, 1, 1) : Sample(u, v, true);
      // Widened before multiplying so that a large bitmap does not overflow a 32-bit index.
      const std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x;
      if (bytes) {
        std::uint8_t* at = pixels + 4 * index;
        // Byte pixels are stored blue first, float pixels red first.
        at[0] = ByteOf(c.blue);
        at[1] = ByteOf(c.green);
        at[2] = ByteOf(c.red);
        at[3] = ByteOf(c.alpha);
      } else if (floats) {
        float* at = reinterpret_cast<float*>(pixels) + 4 * index;
        // Float channels are not limited to 0 to 1, which preserves high dynamic range values.
        at[0] = static_cast<float>(c.red);
        at[1] = static_cast<float>(c.green);
        at[2] = static_cast<float>(c.blue);
        at[3] = static_cast<float>(c.alpha);
      } else {
        target.SetPixel(PointInt{x, y}, c);
      }
    }
    // Asked once per row, which keeps the cost low and still lets a long bake end soon.
    if (stop && stop(context)) return false;
  }
  return true;
}

// On true the caller owns the three bitmaps; on false they are all freed and the result stays
// empty. The filter copy is used as it stands, so PrepareSampling has to come first.
bool Texture::Bake(TextureBakeResult& result, TextureBakeStop stop, void* context) {
  result = TextureBakeResult{};
  Bitmap* thumbnail = Bitmap::CreateNew(RGBA8, kThumbnailSize, kThumbnailSize);
  Bitmap* preview = Bitmap::CreateNew(RGBA8, kPreviewSize, kPreviewSize);
  Bitmap* baked = nullptr;
  if (const Bitmap* compressed = GetCompressedImage()) {
    // A compressed image is copied as it is, so neither the filter nor the stored bake size
    // affects it.
    baked = compressed->Clone();
  } else {
    const DataContainer* group = GetAttributes();
    const SizeInt size = BakeSizeOf(IntOf(group, kResolutionId), GetNativeSize());
    // A stored size out of the attributes' range is taken as the rule's, never allocated.
    std::int32_t width = IntOf(group, kBakeWidthId), height = IntOf(group, kBakeHeightId);
    if (width < 1 || width > 8192) width = size.cx;
    if (height < 1 || height > 8192) height = size.cy;
    baked = Bitmap::CreateNew(IsHighDynamicRange() ? RGBAFloat : RGBA8, width, height);
    // A failed allocation skips this block and is caught by the joint test below.
    if (baked && !BakeInto(*baked, false, stop, context)) {
      delete baked;
      baked = nullptr;
      delete thumbnail;
      delete preview;
      return false;
    }
  }
  // The null tests stand before the calls because BakeInto writes to its target at once.
  if (!thumbnail || !preview || !baked || !BakeInto(*thumbnail, true, stop, context) ||
      !BakeInto(*preview, true, stop, context)) {
    delete thumbnail;
    delete preview;
    delete baked;
    return false;
  }
  result.thumbnail = thumbnail;
  result.preview = preview;
  result.image = baked;
  return true;
}

Bitmap* Texture::GetThumbnailBitmap() const {
  const Data* value = ValueOfKind(GetAttributes(), kThumbnailId, DataKindBitmap);
  return value ? value->GetBitmap() : nullptr;
}

std::int32_t Texture::GetBakeState() const { return IntOf(GetAttributes(), kBakeStateId); }

void Texture::OnImageChanged() { ++imageChanges; }

void Texture::SetImageBitmap(Bitmap* bitmap) {
  // Setting the bitmap already held must do nothing, or the branch without a group would delete it
  // and then keep the dangling pointer.
  if (bitmap == GetImageBitmap()) return;
  if (DataContainer* group = GetAttributes()) {
    group->SetBitmap(kImageBitmapId, bitmap);
    group->SetPersistent(kImageBitmapId, false);
  } else {
    delete image;
    // Without a group the texture itself keeps the bitmap and deletes it on replacement or
    // destruction.
    image = bitmap;
  }
  OnImageChanged();
}

Bitmap* Texture::GetImageBitmap() const {
  const DataContainer* group = GetAttributes();
  // Once a group exists it alone is consulted, and null comes back if it holds no bitmap.
  if (!group) return image;
  const Data* value = ValueOfKind(group, kImageBitmapId, DataKindBitmap);
  return value ? value->GetBitmap() : nullptr;
}

// Gives null for a missing document, a broken link, an object that is not a texture, the texture
// itself and inputs that lead back to it. If A links to B and B to A, asking A for B finds A among
// B's values and refuses. Each call walks the chain afresh, so the answer follows later edits of
// the links.
Texture* Texture::ResolveInput(const Link* link) const {
  Document* document = GetDocument();
  BaseClass* target = link && document ? link->GetTarget(document) : nullptr;
  Texture* input = FromObject(target);
  if (!input || input == this) return nullptr;
  InputWalk walk{document, this};
  return ReachesOrigin(walk, input->GetLevel2Attributes(), 1) ? nullptr : input;
}

void Texture::BuildNamePanel(Dialog& dialog, Control* parent) {
  dialog.SetData(GetAttributes(), GetTemplate(), kClassId);
  Control* group = dialog.AddGroup(parent, kNameGroupId, Dialog::kGroupOuter);
  // The name is edited on the attribute tree, not in the texture's group, so the data source is
  // switched between adding the group and adding the edit.
  dialog.SetData(GetAttributeTree(), nullptr, kClassId);
  dialog.AddEdit(group, kNameId, Dialog::kEditPlain, 0, true, false);
}

void Texture::BuildPreviewPanel(Dialog& dialog, Control* parent) {
  dialog.SetData(GetAttributes(), GetTemplate(), kClassId);
  Control* group = dialog.AddGroup(parent, kPreviewGroupId, Dialog::kGroupOuter);
  dialog.AddImage(group, kPreviewId);
  // Its command arrives in OnControlCommand, which starts the benchmark.
  if (GetWindowServices().IsDebugMode()) dialog.AddButton(parent, kBenchmarkButtonId);
  Control* section = dialog.AddGroup(parent, kResolutionSectionId, Dialog::kGroupSection);
  dialog.AddCombo(section, kResolutionId);
  // Width and height follow the resolution: UpdateBakeSize rewrites both after an attribute
  // change.
  dialog.AddEdit(section, kBakeWidthId, Dialog::kEditNumeric, 0, true, true);
  dialog.AddEdit(section, kBakeHeightId, Dialog::kEditNumeric, 0, true, true);
}

}  // namespace QEL
