/*
 * Turns an image file into a shadowed picture through one chain that the control handlers set off.
 * LoadSource keeps the image, enlarged four times, in source. Generate copies it onto a canvas and
 * marks the copied pixels in a mask, CastShadowRows fills in the unmarked pixels, and the canvas
 * is halved twice. ShowResult then puts the outcome into values, the container that also holds the
 * settings and that the panel and the image view are bound to, so the attributes must exist before
 * the controls.
 */
#include "application/windows/WindowArtMaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "application/Shortcut.h"
#include "library/core/Color.h"
#include "library/core/JobScheduler.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/DataContainer.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlImageView.h"
#include "library/gui/Dialog.h"
#include "library/gui/WindowServices.h"
#include "library/image/Bitmap.h"

namespace QEL {

namespace {

constexpr std::int32_t kMinimumSide = 600;
constexpr std::int32_t kImageGroupWidth = 380;
constexpr std::int32_t kPanelWidth = 494;
constexpr std::int32_t kSaveDialogMode = 2;
constexpr std::int32_t kImageFiles = 6;
constexpr std::int32_t kRedrawUpdate = 0x10;
// The same offset is used across and down, so 0.707 of the distance on each axis makes the
// diagonal shift about as long as the distance set.
constexpr double kShadowDirection = 0.707;
// No pixel of a larger image can reach the widest canvas, so none is kept.
constexpr std::int32_t kMaxKeptSide = WindowArtMaker::kMaxPictureSide + 2 * WindowArtMaker::kMaxShapeValue;
constexpr char16_t kSaveFilter[] =
    u"BMP Files (*.bmp)|*.bmp|GIF Files (*.gif)|*.gif|JPG Files (*.jpg)|*.jpg|JPEG Files (*.jpeg)|*.jpeg|PNG Files "
    u"(*.png)|*.png|TIF Files (*.tif)|*.tif|TIFF Files (*.tiff)|*.tiff|TGA Files (*.tga)|*.tga|All Files "
    u"(*.*)|*.*||";

std::uint8_t ChannelByte(double value) {
  // Rounds to the nearest step, so 0.5 becomes 128. The clamp comes before the cast because
  // converting a double outside the byte's range is undefined.
  return static_cast<std::uint8_t>(std::clamp(std::floor(value * 255.0 + 0.5), 0.0, 255.0));
}

// Grey images have no 32-bit conversion of their own; their one channel is every colour.
Bitmap* ToRGBA8(const Bitmap& image) {
  if (image.GetType() != Grey8 && image.GetType() != GreyFloat) return image.ConvertToRGBA8();
  Bitmap* colours = Bitmap::CreateNew(RGBA8, image.GetWidth(), image.GetHeight());
  Color pixel;
  // A failed allocation skips the loop and returns null. Alpha is set to 1.0 throughout, so grey
  // images come out opaque.
  for (std::int32_t y = 0; colours && y < image.GetHeight(); ++y) {
    for (std::int32_t x = 0; x < image.GetWidth(); ++x) {
      image.GetPixel(pixel, PointInt{x, y});
      colours->SetPixel(PointInt{x, y}, Color{pixel.red, pixel.red, pixel.red, 1.0});
    }
  }
  return colours;
}

// Only what fits: a picture area narrower or lower than the image must not write past the
// canvas or the mask.
void CopyWithCurvedCorners(const Bitmap& source, std::int64_t radius, Bitmap& canvas, Bitmap& mask) {
  const std::int64_t sourceWidth = source.GetWidth();
  const std::int64_t canvasWidth = canvas.GetWidth();
  const std::int64_t width = std::min(sourceWidth, canvasWidth);
  const std::int64_t height = std::min<std::int64_t>(source.GetHeight(), canvas.GetHeight());
  const std::int64_t radiusSquared = radius * radius;
  for (std::int64_t y = 0; y < height; ++y) {
    const std::uint8_t* from = source.GetPixels() + y * sourceWidth * 4;
    std::uint8_t* to = canvas.GetPixels() + y * canvasWidth * 4;
    std::uint8_t* covered = mask.GetPixels() + y * canvasWidth;
    // The radius arrives in canvas pixels: a setting of 6 gives 24. In a copy 400 rows high, rows
    // 0 to 24 and 376 to 399 are then tested pixel by pixel, and the rows between are copied
    // whole.
    const bool cornerRow = y <= radius || y >= height - radius;
    if (!cornerRow) {
      std::memcpy(to, from, static_cast<std::size_t>(width * 4));
      std::memset(covered, 1, static_cast<std::size_t>(width));
      continue;
    }
    const std::int64_t dy = y - (y <= radius ? radius : height - radius);
    for (std::int64_t x = 0; x < width; ++x) {
      if (x <= radius || x >= width - radius) {
        // Distances run from the centre of the nearest corner's circle. With radius 24, pixel (0,
        // 0) gives 576 + 576 = 1152, which is over 576, so it is skipped; pixel (24, 0) gives 0 +
        // 576 and is copied. A skipped pixel stays unmarked in the mask, which leaves it to the
        // shadow. Radius 0 skips nothing.
        const std::int64_t dx = x - (x <= radius ? radius : width - radius);
        if (dx * dx + dy * dy > radiusSquared) continue;
      }
      std::memcpy(to + x * 4, from + x * 4, 4);
      covered[x] = 1;
    }
  }
}

// Offset and softness are in canvas pixels, four to one pixel of the result; opacity runs from 0
// to 1. The sample count must be above zero because the hit count is divided by it.
struct Shadow {
  double offset;
  double softness;
  double opacity;
  Color color;
  std::int32_t samples;
};

// Borrows everything it points to. The row bands share it and only read the mask and the shadow;
// each band writes its own rows of the canvas, so no locking is needed.
struct ShadowJob {
  const Shadow* shadow;
  std::uint32_t seed;
  const Bitmap* mask;
  Bitmap* canvas;
};

// A splitmix64 step: each row draws from its own stream, made from the seed and the row,
// so that the picture is the same however the rows are shared out among the threads.
std::uint64_t NextBits(std::uint64_t& state) {
  state += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Maps 0 to -1 and the largest 32-bit value to just under 1.
double Signed(std::uint32_t bits) { return static_cast<double>(bits) * (2.0 / 4294967296.0) - 1.0; }

// Sample points are floored, not truncated, so that points just left of or above the canvas
// miss it instead of counting as its first column or row; the bias keeps every point
// positive, where the integer conversion floors without a call.
constexpr double kFloorBias = 1048576.0;

// For -0.3 the biased value 1048575.7 truncates to 1048575, which gives -1, where a plain cast
// would give 0. Values must stay above -1048576; the largest offset and softness reach only about
// 219 pixels beyond the canvas.
std::int64_t Floor(double value) { return static_cast<std::int64_t>(value + kFloorBias) - static_cast<std::int64_t>(kFloorBias); }

void CastShadowRows(void* parameters, std::int32_t firstRow, std::int32_t endRow, std::int32_t) {
  const ShadowJob& job = *static_cast<const ShadowJob*>(parameters);
  const Shadow& shadow = *job.shadow;
  const std::int64_t width = job.canvas->GetWidth();
  const std::int64_t height = job.canvas->GetHeight();
  const std::uint8_t* covered = job.mask->GetPixels();
  for (std::int64_t y = firstRow; y < endRow; ++y) {
    // The seed fills the upper half and the row the lower, so no two rows of one seed start from
    // the same state. The first step's output then replaces that state, which scatters
    // neighbouring rows.
    std::uint64_t state = static_cast<std::uint64_t>(job.seed) << 32 | static_cast<std::uint64_t>(y);
    state = NextBits(state);
    std::uint8_t* to = job.canvas->GetPixels() + y * width * 4;
    // Each pixel looks back up and to the left by the offset, and that is what throws the shadow
    // down and to the right.
    const double top = static_cast<double>(y) - shadow.offset;
    for (std::int64_t x = 0; x < width; ++x) {
      // Picture pixels are left as copied. They draw no numbers either, so a change in the mask
      // also changes the samples of later pixels in the same row.
      if (covered[y * width + x]) continue;
      const double left = static_cast<double>(x) - shadow.offset;
      std::int32_t count = 0;
      for (std::int32_t i = 0; i < shadow.samples; ++i) {
        // One 64-bit draw serves both axes, the upper half for x and the lower for y. The points
        // spread over a square around the shifted position; with softness 0 they all coincide and
        // the edge is hard.
        const std::uint64_t bits = NextBits(state);
        const std::int64_t sx = Floor(left + Signed(static_cast<std::uint32_t>(bits >> 32)) * shadow.softness);
        const std::int64_t sy = Floor(top + Signed(static_cast<std::uint32_t>(bits)) * shadow.softness);
        // The bounds are tested before the mask is read, so a point off the canvas counts as a
        // miss.
        if (sx >= 0 && sy >= 0 && sx < width && sy < height && covered[sy * width + sx]) ++count;
      }
      // The share of hits both darkens the colour and becomes the alpha. With 4 hits of 16 at full
      // opacity k is 0.25, so a white shadow colour gives 191 in each colour byte and 64 in alpha;
      // with no hits the pixel keeps the plain colour at alpha 0.
      const double k = static_cast<double>(count) / shadow.samples * shadow.opacity;
      std::uint8_t* pixel = to + x * 4;
      pixel[0] = ChannelByte(shadow.color.blue * (1.0 - k));
      pixel[1] = ChannelByte(shadow.color.green * (1.0 - k));
      pixel[2] = ChannelByte(shadow.color.red * (1.0 - k));
      pixel[3] = ChannelByte(k);
    }
  }
}

void CastShadow(const Shadow& shadow, std::uint32_t seed, const Bitmap& mask, Bitmap& canvas) {
  // The job lives on this stack frame, so RunRowBands has to finish every row before it returns.
  // Without a scheduler the calling thread does all rows and gets the same pixels, since the
  // random streams depend only on seed and row.
  ShadowJob job{&shadow, seed, &mask, &canvas};
  JobScheduler* scheduler = Services().GetJobScheduler();
  if (scheduler) {
    scheduler->RunRowBands(canvas.GetWidth(), canvas.GetHeight(), CastShadowRows, &job);
  } else {
    CastShadowRows(&job, 0, canvas.GetHeight(), canvas.GetWidth());
  }
}

void ShowError(const String& text) { GetWindowServices().ShowErrorMessage(text); }

}  // namespace

WindowArtMaker::WindowArtMaker() {
  SetTitle(GetString(kTitleId));
  SetHasTitleBar(false);
  SetHasWindowMenuBox(false);
  SetSizeLimits(kMinimumSide, kMinimumSide, -1, -1);
  CreateAttributes();
  CreateControls();
  CreateTopLevel(kPlaceInWorkArea, GetTitle(), RectInt{100, 20, 1270, 600}, kClassId, false, false);
  RegisterOpenWindow(this);
  Redraw(u"WindowArtMaker::WindowArtMaker", kRedrawAll);
}

WindowArtMaker::~WindowArtMaker() {
  UnregisterOpenWindow(this);
  // The controls go first because they are bound to entries of values; the container in turn goes
  // before the template it was created from.
  RemoveControls(true);
  delete source;
  delete values;
  delete attributeTemplate;
}

void WindowArtMaker::CreateAttributes() {
  attributeTemplate = new (std::nothrow) AttributeTemplate(u"Undefined", -1);
  if (!attributeTemplate) return;
  attributeTemplate->AddFloat(kZoomId, 1.0, 0.1, 10.0, 0.1, 0.1);
  attributeTemplate->AddColor(kShadowColorId, Color{1.0, 1.0, 1.0, 1.0});
  attributeTemplate->AddString(kPathId, String());
  for (const std::int32_t id : {kImageWidthId, kImageHeightId}) attributeTemplate->AddInt(id, 0, 0, 0);
  for (const std::int32_t id : {kPictureWidthId, kPictureHeightId}) attributeTemplate->AddInt(id, 0, 0, kMaxPictureSide);
  for (const std::int32_t id : {kResultWidthId, kResultHeightId}) attributeTemplate->AddInt(id, 0, 0, 0);
  attributeTemplate->AddInt(kCornerRadiusId, 6, 0, kMaxShapeValue);
  attributeTemplate->AddInt(kShadowDistanceId, 8, 0, kMaxShapeValue);
  attributeTemplate->AddInt(kShadowSoftnessId, 8, 0, kMaxShapeValue);
  attributeTemplate->AddInt(kShadowOpacityId, 100, 0, 100);
  values = attributeTemplate->CreateContainer();
  // The template declares no entry for the result, so a null bitmap is stored here before
  // CreateControls looks the entry up for the image view.
  if (values) values->SetBitmap(kResultId, nullptr);
}

void WindowArtMaker::CreateControls() {
  imageGroup = new (std::nothrow) ControlGroup(this);
  if (imageGroup) {
    imageGroup->SetGroupKind(ControlGroup::kKindCaption);
    imageGroup->Bind(nullptr, nullptr, kImageGroupId, -1, kClassId);
    imageGroup->Create(0, 0, kImageGroupWidth, -1, 0);
    AddControl(imageGroup);
  }
  imageView = new (std::nothrow) ControlImageView(this);
  if (imageView) {
    imageView->Bind(nullptr, values ? values->FindAny(kResultId) : nullptr, kResultId, -1, kClassId);
    imageView->SetZoomValue(values ? values->Find(kZoomId) : nullptr);
    AddControl(imageView);
    auto* row = imageGroup ? new (std::nothrow) GroupRow(nullptr, imageView) : nullptr;
    if (row) imageGroup->AddRow(row);
  }
  rootGroup = new (std::nothrow) ControlGroup(this);
  if (!rootGroup) return;
  rootGroup->SetGroupKind(ControlGroup::kKindRoot);
  rootGroup->Bind(nullptr, nullptr, kRootGroupId, -1, kClassId);
  rootGroup->Create(0, 0, 100, 100, 0);
  AddControl(rootGroup);
  BuildPanel(this, rootGroup);
  SetFocusControl(rootGroup);
}

void WindowArtMaker::BuildPanel(Window* window, Control* group) {
  Dialog dialog(window);
  // The dialog is local to this call. The section states are members of the window, so the
  // addresses handed out below stay valid as long as the window does.
  dialog.SetData(values, attributeTemplate, kClassId);
  Control* panel = dialog.AddGroup(group, kPanelGroupId, ControlGroup::kKindHeader, &sectionStates[0]);
  Control* view = dialog.AddSection(panel, kViewSectionId, &sectionStates[1]);
  dialog.AddEdit(view, kZoomId, Dialog::kEditNumeric, 0, true, false);
  dialog.AddColor(view, kShadowColorId);
  Control* image = dialog.AddSection(panel, kImageSectionId, &sectionStates[2]);
  dialog.AddEdit(image, kPathId, Dialog::kEditOpenFile, kImageFiles, true, false);
  // Spin buttons would offer changes that read-only values cannot take.
  dialog.AddEdit(image, kImageWidthId, Dialog::kEditPlain, 0, true, true);
  dialog.AddEdit(image, kImageHeightId, Dialog::kEditPlain, 0, true, true);
  Control* shape = dialog.AddSection(panel, kShapeSectionId, &sectionStates[3]);
  dialog.AddEdit(shape, kPictureWidthId, Dialog::kEditNumeric, 0, true, false);
  dialog.AddEdit(shape, kPictureHeightId, Dialog::kEditNumeric, 0, true, false);
  dialog.AddEdit(shape, kResultWidthId, Dialog::kEditPlain, 0, true, true);
  dialog.AddEdit(shape, kResultHeightId, Dialog::kEditPlain, 0, true, true);
  for (const std::int32_t id : {kCornerRadiusId, kShadowDistanceId, kShadowSoftnessId, kShadowOpacityId})
    dialog.AddEdit(shape, id, Dialog::kEditNumeric, 0, true, false);
  dialog.AddButton(shape, kSaveId);
}

const Bitmap* WindowArtMaker::GetResult() const { return values ? values->GetBitmap(kResultId) : nullptr; }

std::int32_t WindowArtMaker::ValueOf(std::int32_t id, std::int32_t maximum) const {
  // Clamps again on reading, whatever the container holds, so the sizes worked out in Generate
  // stay bounded. Without a container everything reads as 0.
  return values ? std::clamp(values->GetInt32(id), 0, maximum) : 0;
}

void WindowArtMaker::ShowResult(Bitmap* result) {
  if (values) {
    // The result passes to the container here, so callers must not delete it afterwards; with no
    // container to take it, it is deleted at once.
    values->SetBitmap(kResultId, result);
  } else {
    delete result;
  }
  if (imageView) {
    imageView->SetValue(0);
    imageView->Refresh();
  }
}

void WindowArtMaker::ClearSource() {
  delete source;
  source = nullptr;
  if (values) {
    // The picture width and height keep their old values until the next successful load sets them.
    for (const std::int32_t id : {kImageWidthId, kImageHeightId, kResultWidthId, kResultHeightId}) values->SetInt32(id, 0);
  }
  ShowResult(nullptr);
}

bool WindowArtMaker::LoadSource() {
  // Clearing first means that a failed load leaves no old image behind.
  ClearSource();
  const String path = values ? values->GetString(kPathId) : String();
  Bitmap* loaded = path.IsEmpty() ? nullptr : Bitmap::LoadFromFile(path);
  if (!loaded) return false;
  const std::int32_t width = loaded->GetWidth();
  const std::int32_t height = loaded->GetHeight();
  Bitmap* kept = loaded;
  if (width > kMaxKeptSide || height > kMaxKeptSide) {
    // The limit is 4096 + 2 * 32 = 4160. A 6000 x 3000 image is cut to 4160 x 3000, while the size
    // shown below is still 6000 x 3000 and the picture width becomes 4096.
    kept = loaded->CreateCrop(RectInt{0, 0, std::min(width, kMaxKeptSide), std::min(height, kMaxKeptSide)});
  }
  Bitmap* colours = kept ? ToRGBA8(*kept) : nullptr;
  // The crop is a separate bitmap only when one was made, hence the test against a double delete.
  // Both are released before the enlargement is allocated, which lowers the peak memory use.
  if (kept != loaded) delete kept;
  delete loaded;
  const std::int64_t enlargedWidth = colours ? static_cast<std::int64_t>(colours->GetWidth()) * kWorkScale : 0;
  const std::int64_t enlargedHeight = colours ? static_cast<std::int64_t>(colours->GetHeight()) * kWorkScale : 0;
  source = colours ? colours->Resample(static_cast<std::int32_t>(enlargedWidth), static_cast<std::int32_t>(enlargedHeight),
                                       false)
                   : nullptr;
  delete colours;
  if (!source) {
    ShowError(String(u"There is not enough memory to work on \"") + path + String(u"\" at four times its size."));
    return false;
  }
  // A non-empty path can only have come from values, so it is not null here. The picture size must
  // be written before Generate, which reads it back. Generate's answer is ignored: the image
  // counts as loaded even if no result could be made.
  values->SetInt32(kImageWidthId, width);
  values->SetInt32(kImageHeightId, height);
  values->SetInt32(kPictureWidthId, std::min(width, kMaxPictureSide));
  values->SetInt32(kPictureHeightId, std::min(height, kMaxPictureSide));
  Generate(false);
  return true;
}

bool WindowArtMaker::Generate(bool final) {
  if (!values) return false;
  const std::int32_t distance = ValueOf(kShadowDistanceId, kMaxShapeValue);
  const std::int32_t softness = ValueOf(kShadowSoftnessId, kMaxShapeValue);
  // An 800 x 600 picture with distance 8 and softness 8 gives 816 x 616, and a canvas of 3264 x
  // 2464. The largest canvas side is 4160 * 4 = 16640.
  const std::int32_t resultWidth = ValueOf(kPictureWidthId, kMaxPictureSide) + distance + softness;
  const std::int32_t resultHeight = ValueOf(kPictureHeightId, kMaxPictureSide) + distance + softness;
  values->SetInt32(kResultWidthId, resultWidth);
  values->SetInt32(kResultHeightId, resultHeight);
  if (!source) return false;
  // Reached only when a picture side, the distance and the softness are all 0.
  if (resultWidth < 1 || resultHeight < 1) {
    ShowResult(nullptr);
    return false;
  }
  const std::int64_t canvasWidth = static_cast<std::int64_t>(resultWidth) * kWorkScale;
  const std::int64_t canvasHeight = static_cast<std::int64_t>(resultHeight) * kWorkScale;
  Bitmap* canvas = Bitmap::CreateNew(RGBA8, static_cast<std::int32_t>(canvasWidth), static_cast<std::int32_t>(canvasHeight));
  Bitmap* mask = canvas ? Bitmap::CreateNew(Grey8, canvas->GetWidth(), canvas->GetHeight()) : nullptr;
  Bitmap* result = nullptr;
  if (mask) {
    CopyWithCurvedCorners(*source, static_cast<std::int64_t>(ValueOf(kCornerRadiusId, kMaxShapeValue)) * kWorkScale,
                          *canvas, *mask);
    // A distance of 8 becomes an offset of 0.707 * 8 * 4 = 22.624 canvas pixels, and a softness of
    // 8 a spread of 32 either way.
    const Shadow shadow{kShadowDirection * distance * kWorkScale, static_cast<double>(softness) * kWorkScale,
                        ValueOf(kShadowOpacityId, 100) / 100.0, values->GetColor(kShadowColorId),
                        final ? kFinalSamples : kPreviewSamples};
    CastShadow(shadow, randomSeed, *mask, *canvas);
    delete mask;
    Bitmap* half = canvas->CreateHalfSize();
    delete canvas;
    // Cleared so that the delete after this block does not free the canvas twice. That delete has
    // work to do only when the canvas was made but the mask was not.
    canvas = nullptr;
    result = half ? half->CreateHalfSize() : nullptr;
    delete half;
  }
  delete canvas;
  ShowResult(result);
  if (!result) {
    ShowError(String(u"There is not enough memory to make the art at ") + String::FromIntDefault(resultWidth) +
              String(u" x ") + String::FromIntDefault(resultHeight) + String(u" pixels."));
  }
  return result != nullptr;
}

WindowArtMaker::SaveResult WindowArtMaker::Save() {
  // The final version is made before the dialog opens, so a lack of memory shows up before a file
  // name is asked for.
  Generate(true);
  const Bitmap* result = GetResult();
  if (!result) return kNoResult;
  SaveResult outcome = kCancelled;
  const String path = GetWindowServices().ShowFileDialog(kSaveDialogMode, String(), kSaveFilter, u".*");
  if (!path.IsEmpty()) {
    if (Bitmap::SaveToFile(path, *result)) {
      outcome = kSaved;
    } else {
      outcome = kWriteFailed;
      ShowError(String(u"The art could not be written to \"") + path + String(u"\"."));
    }
  }
  // The result pointer is dead after this call, because Generate replaces the stored bitmap; the
  // file must be written first. It runs after a cancel or a failed write too, so the preview
  // always returns.
  Generate(false);
  return outcome;
}

bool WindowArtMaker::IsControlEnabled(Control* control) {
  switch (control ? control->GetId() : -1) {
    case kImageWidthId:
    case kImageHeightId:
    case kPictureWidthId:
    case kPictureHeightId:
    case kResultWidthId:
    case kResultHeightId:
    case kCornerRadiusId:
    case kShadowDistanceId:
    case kShadowSoftnessId:
    case kShadowOpacityId:
    case kSaveId:
      return source != nullptr;
    default:
      return Window::IsControlEnabled(control);
  }
}

void WindowArtMaker::ControlNotifyCommand(Control* control, std::int32_t argument) {
  if (control && control->GetId() == kSaveId) Save();
  Window::ControlNotifyCommand(control, argument);
}

void WindowArtMaker::ControlNotifyChange(Control* control) {
  switch (control ? control->GetId() : -1) {
    case kPathId:
      // LoadSource makes the preview itself, so this case needs no Generate of its own.
      LoadSource();
      break;
    case kZoomId:
    case kShadowColorId:
    case kPictureWidthId:
    case kPictureHeightId:
    case kCornerRadiusId:
    case kShadowDistanceId:
    case kShadowSoftnessId:
    case kShadowOpacityId:
      Generate(false);
      break;
    default:
      break;
  }
  Window::ControlNotifyChange(control);
}

void WindowArtMaker::OnSize(std::int32_t width, std::int32_t height) {
  const std::int32_t top = GetClientArea().top;
  if (imageView) imageView->SetRect(8, 40, 0, height - 30);
  // The panel takes the right-hand 500 units and the image group the rest, less a gap of 2: at
  // width 1270 the group ends at 768 and the panel runs from 770 to 1264. The null tests cover
  // controls whose allocation failed.
  if (imageGroup) imageGroup->SetRect(0, top + 6, width - 502, imageGroup->GetHeight());
  if (rootGroup) rootGroup->SetRect(width - 500, top + 6, kPanelWidth, height - top - 10);
  Window::OnSize(width, height);
}

void WindowArtMaker::OnMessage(std::int32_t id, std::int64_t parameter) {
  Window::OnMessage(id, parameter);
  if (id == MESSAGE_UI_REBUILD) Redraw(u"WindowArtMaker::MessageHandler", kRedrawAll);
  if (id == MESSAGE_UI_UPDATE) Redraw(u"WindowArtMaker::MessageHandler", kRedrawUpdate);
}

}  // namespace QEL
